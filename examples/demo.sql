CREATE TABLE artikel (
  artikel     VARCHAR(12) NOT NULL,
  lager       VARCHAR(8)  NOT NULL,
  bezeichnung VARCHAR(40),
  menge       INTEGER,
  preis       NUMERIC(12,2),
  geaendert   DATE,
  bemerkung   VARCHAR(40)
);
INSERT INTO artikel VALUES
  ('A-1001', 'L1', 'Schrauben M4',        1200, 0.05,   '2026-11-02', NULL),
  ('A-1002', 'L1', 'Äpfel, rot',            80, 2.49,   '2026-12-01', 'Kühlung'),
  ('a-1003', 'L2', 'apfelsaft',             24, 1.19,   '2026-12-14', NULL),
  ('B-2001', 'L2', 'Bohrmaschine "Pro"',     3, 149.90, '2026-10-20', 'Vorführgerät'),
  ('b-2002', 'L3', 'Zange',                 15, 12.5,   '2026-09-30', NULL);
CREATE TABLE terminal_lager (terminal VARCHAR(12), lager VARCHAR(8));
INSERT INTO terminal_lager VALUES ('TPORT01', 'L1'), ('TPORT01', 'L2'), ('TPORT02', 'L3');
