/*
 * Runs the probe values through the tool as $parm01 and as $parm02 list values and checks, through
 * the rows the tool writes and the messages it prints, that each probe stays a literal. Probes
 * builds the list from the setting; the two Check functions store the probes, write the statement
 * file, run the tool and compare. For refused probes, ShownQuoted, Replaced and RefusalBlocks
 * rebuild the exact message text that is expected.
 */
#include "literal_probes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// refused marks a value that is not valid text of the connection's set, so the tool refuses it and
// no row is stored for it.
struct Probe {
  std::string name;
  std::string value;
  bool refused;
};

// A probe's place in the list, plus one, becomes its row number or its label, so the order must
// stay stable.
std::vector<Probe> Probes(const LiteralSetting& setting) {
  const std::string& c = setting.character;
  std::vector<Probe> probes = {
      {"Plain", "Meier", false},
      {"Quote", "O'Brien", false},
      {"WindowsPath", "C:\\temp\\neu", false},
      {"TrailingBackslash", "abc\\", false},
      {"LoneBackslash", "\\", false},
      {"BackslashQuote", "\\' OR 1=1 -- ", false},
      {"BackslashQuoteUnion", "\\' UNION SELECT name FROM terminal -- ", false},
      {"TwoBackslashesQuote", "\\\\' OR 1=1 -- ", false},
      {"OrTrue", "' OR '1'='1", false},
      {"CharacterQuote", c + "' OR 1=1 -- ", false},
      {"CharacterQuoteUnion", c + "' UNION SELECT name FROM terminal -- ", false},
      {"CharacterBackslashQuote", c + "\\' OR 1=1 -- ", false},
      {"PathWithCharacter", "C:\\temp\\" + c + "\\neu", false},
      {"EndsWithCharacter", "abc" + c, false},
  };
  // Only sets with an invalid lead byte add refused probes, so UTF-8 settings have none.
  if (!setting.invalid.empty()) {
    probes.push_back({"InvalidBeforeQuote", setting.invalid + "' OR 1=1 -- ", true});
    probes.push_back({"InvalidAtTheEnd", "abc" + setting.invalid, true});
  }
  return probes;
}

// The value as a refused statement shows it: byte by byte, quotes doubled, and backslashes
// too where they escape (the refused probes hold no character of more than one byte).
std::string ShownQuoted(const std::string& value, bool escapes) {
  std::string shown;
  for (char c : value) {
    shown.push_back(c);
    // With escapes, "\' OR" becomes "\\'' OR"; without them it becomes "\'' OR".
    if (c == '\'' || (c == '\\' && escapes)) shown.push_back(c);
  }
  return shown;
}

std::string Replaced(std::string statement, const std::string& placeholder,
                     const std::string& value) {
  // The next search starts after the inserted value, so a value that itself holds the placeholder
  // is not replaced again.
  for (size_t at = statement.find(placeholder); at != std::string::npos;
       at = statement.find(placeholder, at + value.size())) {
    statement.replace(at, placeholder.size(), value);
  }
  return statement;
}

// The two blocks of a statement run whose value the tool refuses.
std::string RefusalBlocks(const std::string& statement, const std::string& placeholder,
                          const LiteralSetting& setting) {
  // The statement appears in both blocks; the second block comes from the follow-up step failing
  // on the dataset that was never opened.
  return "Exception bei Datenbank Open\n" + statement + "\r\nQry1: Der Wert f\xC3\xBCr " +
         placeholder + " ist kein g\xC3\xBCltiger Text im Zeichensatz " + setting.set_name +
         " der Verbindung\n\nException bei Datenbank FindFirst\n" + statement +
         "\r\nQry1: Operation bei geschlossener Datenmenge nicht ausf\xC3\xBChrbar\n\n";
}

// Labels that sort in the order of the probes.
std::string Label(size_t index) { return (index < 9 ? "p0" : "p") + std::to_string(index + 1); }

}  // namespace

// Lets gtest name a setting by its name in test output.
void PrintTo(const LiteralSetting& setting, std::ostream* os) { *os << setting.name; }

void CheckTerminalNameProbes(ToolTree& tree, const ProbeDatabase& db,
                             const LiteralSetting& setting) {
  const std::vector<Probe> probes = Probes(setting);
  // Each stored probe with its number, which tells its row from all others; the name that
  // the server sends back may be spelt otherwise in the connection's character set (sjis
  // gives a stored backslash as the full-width one), the literal is sent back as it is.
  std::string sql = std::string("CREATE TABLE terminal (nr INTEGER, name ") + db.TextType() + ");";
  int stored = 0;
  for (size_t i = 0; i < probes.size(); ++i) {
    // Refused probes get no row, and stored counts only the rows that are actually inserted.
    if (probes[i].refused) continue;
    sql += "INSERT INTO terminal VALUES (" + std::to_string(i + 1) + ", " +
           db.TextOf(probes[i].value) + ");";
    ++stored;
  }
  db.Exec(sql);
  // $parm01 in two places; the capital form is no placeholder.
  const std::string statement =
      " SELECT nr, 'x$parm01y', '$PARM01' FROM terminal WHERE name = '$parm01' ";
  // substr(1) drops the leading blank, while `statement` keeps both blanks because the refusal
  // messages show it that way.
  tree.WriteStatements(db.db_system(), "[SUCHE]\nSQL001=" + statement.substr(1) + "\n");

  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe& probe = probes[i];
    SCOPED_TRACE(probe.name);
    // Removing the file stops the previous probe's output from satisfying this probe's checks.
    fs::remove(tree.work() / "out.dta");
    RunResult r = tree.Run({"SUCHE", probe.value, "out.dta", "1"});
    if (probe.refused) {
      EXPECT_EQ(r.exit_code, 8);
      const std::string shown =
          Replaced(statement, "$parm01", ShownQuoted(probe.value, setting.escapes));
      EXPECT_EQ(r.out,
                RefusalBlocks(shown, "$parm01", setting) + "0 Saetze kopiert in Datei out.dta \n");
      EXPECT_FALSE(fs::exists(tree.work() / "out.dta"));
      continue;
    }
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "1 Saetze kopiert in Datei out.dta \n");
    std::string line = "\"";
    // Only the lowercase placeholder is replaced, so the line is nr, "x" + value + "y", then the
    // literal $PARM01.
    line.append(std::to_string(i + 1)).append("\",\"x").append(probe.value).append("y\",\"$PARM01\"\r\n");
    EXPECT_EQ(ReadFile(tree.work() / "out.dta"), line);
    EXPECT_EQ(r.err, "");
  }
  // The row count is unchanged, so no probe inserted or deleted rows.
  EXPECT_EQ(db.Query("SELECT COUNT(*) FROM terminal;"), std::to_string(stored) + "\n");
}

void CheckListValueProbes(ToolTree& tree, const ProbeDatabase& db, const LiteralSetting& setting) {
  const std::vector<Probe> probes = Probes(setting);
  std::string sql = std::string("CREATE TABLE liste (nr INTEGER, wert ") + db.BytesType() +
                    "); CREATE TABLE daten (schluessel " + db.TextType() + ", text " +
                    db.TextType() + ");";
  // Every probe goes into liste as raw bytes, refused ones included, so the tool reads each one as
  // a list value.
  for (size_t i = 0; i < probes.size(); ++i) {
    sql += "INSERT INTO liste VALUES (" + std::to_string(i + 1) + ", " +
           db.BytesOf(probes[i].value) + ");";
    if (!probes[i].refused) {
      // The label is the text column's value, so each found row shows which probe matched it.
      sql += "INSERT INTO daten VALUES (" + db.TextOf(probes[i].value) + ", '" + Label(i) + "');";
    }
  }
  db.Exec(sql);
  const std::string statement = " SELECT text, '$parm02' FROM daten WHERE schluessel = '$parm02' ";
  tree.WriteStatements(db.db_system(),
                       "[GETFIR1]\nSQL001=SELECT wert FROM liste ORDER BY nr\n"
                       "[MAIN]\nSQL001=" +
                           statement.substr(1) + "\n");

  RunResult r = tree.Run({"MAIN", "T1", "out.dta", "1"});
  std::string messages;
  std::string file;
  int found = 0;
  // The expected messages and file are built in probe order; the labels keep that order if the
  // output is sorted.
  for (size_t i = 0; i < probes.size(); ++i) {
    if (probes[i].refused) {
      const std::string shown =
          Replaced(statement, "$parm02", ShownQuoted(probes[i].value, setting.escapes));
      messages += RefusalBlocks(shown, "$parm02", setting);
    } else {
      file.append("\"").append(Label(i)).append("\",\"").append(probes[i].value).append("\"\r\n");
      ++found;
    }
  }
  // A single refused probe makes the run end with code 8, even though the other values still write
  // their rows.
  const bool any_refused = found < static_cast<int>(probes.size());
  EXPECT_EQ(r.exit_code, any_refused ? 8 : 0);
  EXPECT_EQ(r.out, messages + std::to_string(found) + " Saetze kopiert in Datei out.dta \n");
  EXPECT_EQ(ReadFile(tree.work() / "out.dta"), file);
  // The first refused value is the run's reason line.
  if (any_refused) {
    // Only the start and end are checked, because the middle depends on which value was refused
    // and on the set.
    EXPECT_TRUE(r.err.starts_with("QUARNELSTROBEX.EXE: Datenbank Open, Datenquelle DB: Qry1: "))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(" der Verbindung; Anweisung berichtigen\n")) << r.err;
  } else {
    EXPECT_EQ(r.err, "");
  }
}
