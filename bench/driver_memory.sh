#!/usr/bin/env bash
# Memory per driver and setting: the peak RSS of QUARNELSTROBEX.EXE and the size of the
# download file for one table of six columns, read through each driver with its defaults
# (where the tool asks the driver to stream) and with the driver's own setting that turns
# streaming off or on. Private PostgreSQL and MariaDB servers are started for the run, as
# the end-to-end tests start theirs.
#
#   bench/driver_memory.sh [--rows 1000000,10000000] [--memory 64M] [--exe FILE]
#
# Prints one line a data source and size: driver, setting, rows, seconds, peak RSS (MiB),
# file (MiB), peak / file, and the bytes a row beyond the peak of the SQLite data source that
# streams by its own setting (StepAPI=1) of the same size: what a driver that holds the
# result holds per row, as the tool's own part is the same for every driver.
set -euo pipefail
export LC_ALL=C

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$BENCH_DIR/.." && pwd)
ROWS=(1000000 10000000)
MEMORY=64M
EXE="$REPO_DIR/build/QUARNELSTROBEX.EXE"

while [ $# -gt 0 ]; do
  case "$1" in
    --rows) IFS=, read -r -a ROWS <<<"$2"; shift 2 ;;
    --memory) MEMORY=$2; shift 2 ;;
    --exe) EXE=$2; shift 2 ;;
    *) echo "usage: ${0##*/} [--rows LIST] [--memory SIZE] [--exe FILE]" >&2; exit 2 ;;
  esac
done
[ -x "$EXE" ] || { echo "no executable at $EXE (cmake --build build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/quarnel-drivermem.XXXXXX)
chmod 755 "$work"
pg_env=$work/pg.env
maria_env=$work/maria.env
cleanup() {
  "$REPO_DIR/tests/e2e/pg_server.sh" stop "$pg_env" >/dev/null 2>&1 || true
  "$REPO_DIR/tests/e2e/mariadb_server.sh" stop "$maria_env" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "starting the servers" >&2
"$REPO_DIR/tests/e2e/pg_server.sh" start "$pg_env" >&2
"$REPO_DIR/tests/e2e/mariadb_server.sh" start "$maria_env" >&2
# shellcheck disable=SC1090
. "$pg_env"
maria_socket=$(sed -n 's/^MARIASOCKET=//p' "$maria_env" 2>/dev/null || true)
maria_user=$(sed -n 's/^MARIAUSER=//p' "$maria_env" 2>/dev/null || true)
maria_password=$(sed -n 's/^MARIAPASSWORD=//p' "$maria_env" 2>/dev/null || true)
maria_db=$(sed -n 's/^MARIADB=//p' "$maria_env" 2>/dev/null || true)

mkdir -p "$work/bin" "$work/Files" "$work/jobs/run" "$work/odbc"
cp "$EXE" "$work/bin/QUARNELSTROBEX.EXE"
printf '[PostgreSQL ANSI]\nDriver=psqlodbca.so\n\n[SQLite3]\nDriver=libsqlite3odbc.so\n\n[MariaDB]\nDriver=libmaodbc.so\n' \
  >"$work/odbc/odbcinst.ini"
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/user.ini
: >"$ODBCINI"
for db in SQLITE PGSQL MARIA; do
  printf '[EXPORT]\nSQL001=SELECT id, name, qty, price, day, note FROM t\n' \
    >"$work/bin/QUARNELSTROBEX.$db.INI"
done

# Writes the data sources for a table of $1 rows.
data_sources() {
  local sqlite=$work/t$1.sqlite
  {
    printf '[sqlite-default]\nDriver=SQLite3\nDatabase=%s\n\n' "$sqlite"
    printf '[sqlite-StepAPI=0]\nDriver=SQLite3\nDatabase=%s\nStepAPI=0\n\n' "$sqlite"
    printf '[sqlite-StepAPI=1]\nDriver=SQLite3\nDatabase=%s\nStepAPI=1\n\n' "$sqlite"
    local pg="Driver=PostgreSQL ANSI\nServername=$PGHOST\nPort=$PGPORT\nDatabase=$PGTESTDB\nConnSettings=SET search_path TO r$1\n"
    printf "[pg-default]\n$pg\n"
    printf "[pg-UseDeclareFetch=0]\n${pg}UseDeclareFetch=0\n\n"
    printf "[pg-UseDeclareFetch=1]\n${pg}UseDeclareFetch=1\nFetch=10000\n\n"
    if [ -n "$maria_socket" ]; then
      local maria="Driver=MariaDB\nSocket=$maria_socket\nDatabase=r$1\n"
      printf "[maria-default]\n$maria\n"
      printf "[maria-NO_CACHE=1]\n${maria}NO_CACHE=1\nFORWARDONLY=1\n\n"
    fi
  } >"$work/odbc/odbc.ini"
}

make_tables() {
  local n=$1
  echo "making the tables of $n rows" >&2
  sqlite3 "$work/t$n.sqlite" "CREATE TABLE t (id INTEGER, name TEXT, qty INTEGER, price REAL, day DATE, note TEXT);
    INSERT INTO t WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < $n)
    SELECT i, 'Artikel ' || i, i % 1000, (i % 100000) / 100.0,
           date('2004-08-23', '+' || (i % 3000) || ' days'), 'Notiz ' || (i % 97) FROM g;"
  PGPASSWORD=$PGTESTPASSWORD psql -q -h "$PGHOST" -p "$PGPORT" -U "$PGTESTUSER" -d "$PGTESTDB" <<SQL >&2
CREATE SCHEMA r$n;
CREATE TABLE r$n.t AS SELECT g AS id, 'Artikel ' || g AS name, g % 1000 AS qty,
  (g % 100000) / 100.0 AS price, DATE '2004-08-23' + g % 3000 AS day, 'Notiz ' || (g % 97) AS note
  FROM generate_series(1, $n) g;
SQL
  if [ -n "$maria_socket" ]; then
    mariadb --no-defaults -S "$maria_socket" -u root <<SQL >&2
CREATE DATABASE r$n;
USE r$n;
GRANT ALL ON r$n.* TO '$maria_user'@'localhost';
CREATE TABLE r$n.t (id INT, name VARCHAR(40), qty INT, price DECIMAL(10,2), day DATE, note VARCHAR(20));
INSERT INTO r$n.t SELECT seq, CONCAT('Artikel ', seq), seq % 1000, (seq % 100000) / 100.0,
  DATE '2004-08-23' + INTERVAL (seq % 3000) DAY, CONCAT('Notiz ', seq % 97) FROM seq_1_to_$n;
SQL
  fi
}

# Runs the tool through data source $1 (login of $2) and prints its line.
measure() {
  local dsn=$1 db_system=$2 user=$3 password=$4 rows=$5
  printf 'K;ALLGEMEIN;1\n10;DB_SYSTEM;%s\nK;ALLGEMEIN;2\n11;DATABASE;%s\nK;ALLGEMEIN;3\n12;LOGIN;%s\nK;ALLGEMEIN;4\n13;PASS;%s\n' \
    "$db_system" "$dsn" "$user" "$password" >"$work/Files/12345"
  local out=$work/time.txt
  (cd "$work/jobs/run" && QUARNELSTROBEX_SORT_MEMORY=$MEMORY LC_ALL=de_DE.UTF-8 \
    /usr/bin/time -f '%e %M' -o "$out" "$work/bin/QUARNELSTROBEX.EXE" EXPORT T1 out.dta 1 >/dev/null)
  local seconds peak file
  read -r seconds peak <"$out"
  [ "$BASE_KIB" -gt 0 ] || BASE_KIB=$peak
  file=$(stat -c %s "$work/jobs/run/out.dta")
  awk -v d="${dsn%%-*}" -v s="${dsn#*-}" -v n="$rows" -v t="$seconds" -v p="$peak" -v f="$file" \
    -v base="$BASE_KIB" 'BEGIN {
      held = (p - base) * 1024 / n;
      printf "%-7s %-18s %9d %7.1f %9.0f %8.0f %6.2f %8.0f\n", d, s, n, t, p / 1024, f / 1048576,
             p * 1024 / f, held }'
}

printf '%-7s %-18s %9s %7s %9s %8s %6s %8s\n' driver setting rows seconds "peak MiB" "file MiB" \
  peak/f "B/row"
for n in "${ROWS[@]}"; do
  make_tables "$n"
  data_sources "$n"
  BASE_KIB=0
  for dsn in sqlite-StepAPI=1 sqlite-default sqlite-StepAPI=0; do
    measure "$dsn" SQLITE leser geheim "$n"
  done
  for dsn in pg-default pg-UseDeclareFetch=0 pg-UseDeclareFetch=1; do
    measure "$dsn" PGSQL "$PGTESTUSER" "$PGTESTPASSWORD" "$n"
  done
  if [ -n "$maria_socket" ]; then
    for dsn in maria-default maria-NO_CACHE=1; do
      measure "$dsn" MARIA "$maria_user" "$maria_password" "$n"
    done
  fi
  rm -f "$work/t$n.sqlite" "$work/jobs/run/out.dta"
done
