#!/usr/bin/env bash
# What many list values cost: GETFIR1 yields N values, and the main statement, which holds
# $parm02, runs once per value and finds one row of an indexed SQLite table each time. Prints,
# for each N, the tool's wall time, CPU time and peak RSS, the time per statement run, and
# whether the download file holds every value's row once; and, as "list alone", the wall time
# and peak RSS of a run whose main statement holds no $parm02 and runs once: the list's own
# cost, fetched and held.
#
#   bench/list_values.sh                       N = 1000, 10000, 100000
#   bench/list_values.sh --values 100000,300000
#   bench/list_values.sh --exe FILE            this executable (default build/QUARNELSTROBEX.EXE)
#
# SQLite through its ODBC driver with StepAPI=1; needs sqlite3 and GNU time.
set -euo pipefail
export LC_ALL=C

REPO_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
EXE=$REPO_DIR/build/QUARNELSTROBEX.EXE
VALUES=(1000 10000 100000)

while [ $# -gt 0 ]; do
  case "$1" in
    --exe) EXE=$2; shift ;;
    --values) IFS=, read -r -a VALUES <<<"$2"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$EXE" ] || { echo "no executable $EXE (build it, or give --exe FILE)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/quarnel-list.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/Files" "$WORK/jobs/run" "$WORK/odbc"
cp "$EXE" "$WORK/bin/QUARNELSTROBEX.EXE"
printf '[SQLite3]\nDriver=libsqlite3odbc.so\n' > "$WORK/odbc/odbcinst.ini"
printf '[DB]\nDriver=SQLite3\nDatabase=%s\nStepAPI=1\n' "$WORK/db.sqlite" > "$WORK/odbc/odbc.ini"
cat > "$WORK/Files/12345" <<'LOGIN'
K;ALLGEMEIN;1
10;DB_SYSTEM;SQLITE
K;ALLGEMEIN;2
11;DATABASE;DB
K;ALLGEMEIN;3
12;LOGIN;leser
K;ALLGEMEIN;4
13;PASS;geheim
LOGIN
cat > "$WORK/bin/QUARNELSTROBEX.SQLITE.INI" <<'INI'
[GETFIR1]
SQL001=SELECT schluessel FROM liste WHERE n <= $parm01 ORDER BY n
[LISTE]
SQL001=SELECT schluessel, text FROM daten WHERE schluessel = '$parm02'
[EINMAL]
SQL001=SELECT 1
INI
max=0
for n in "${VALUES[@]}"; do [ "$n" -gt "$max" ] && max=$n; done
sqlite3 "$WORK/db.sqlite" <<SQL
CREATE TABLE liste (n INTEGER PRIMARY KEY, schluessel TEXT);
CREATE TABLE daten (schluessel TEXT PRIMARY KEY, text TEXT);
WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < $max)
INSERT INTO liste SELECT i, printf('K-%08d', i) FROM g;
INSERT INTO daten SELECT schluessel, 'Wert ' || n FROM liste;
SQL

# Runs section $1 with $2 list values; GNU time's figures in $WORK/time.
measure() {
  (cd "$WORK/jobs/run" &&
    ODBCSYSINI=$WORK/odbc ODBCINI=$WORK/odbc/odbc.ini /usr/bin/time -f '%e %U %S %M' \
      -o "$WORK/time" "$WORK/bin/QUARNELSTROBEX.EXE" "$1" "$2" out.dta 1 >"$WORK/out" 2>&1) ||
    { echo "run of $1 with $2 values failed:" >&2; cat "$WORK/out" >&2; exit 1; }
}

echo "| list values | wall | CPU | peak RSS | per statement run | rows | file right | list alone: wall, peak RSS |"
echo "|---:|---:|---:|---:|---:|---:|---|---:|"
for n in "${VALUES[@]}"; do
  measure EINMAL "$n"
  read -r alone_wall _ _ alone_rss <"$WORK/time"
  measure LISTE "$n"
  read -r wall user sys rss <"$WORK/time"
  rows=$(wc -l <"$WORK/jobs/run/out.dta")
  expected=$(sqlite3 "$WORK/db.sqlite" \
    "SELECT printf('\"%s\",\"%s\"', schluessel, 'Wert ' || n) FROM liste WHERE n <= $n ORDER BY n" |
    sed 's/$/\r/' | md5sum)
  right=no
  [ "$(md5sum <"$WORK/jobs/run/out.dta")" = "$expected" ] && right=yes
  awk -v n="$n" -v w="$wall" -v u="$user" -v s="$sys" -v m="$rss" -v r="$rows" -v ok="$right" \
    -v aw="$alone_wall" -v am="$alone_rss" \
    'BEGIN { printf "| %d | %.2f s | %.2f s | %.1f MiB | %.0f µs | %d | %s | %.2f s, %.1f MiB |\n",
             n, w, u + s, m / 1024, w / n * 1e6, r, ok, aw, am / 1024 }'
done
