#!/usr/bin/env bash
# Download benchmark: QUARNELSTROBEX.EXE against shell pipelines that do the same work
# (read the table, quote the fields, sort the lines case-insensitively, end them with CR LF).
#
#   bench/run.sh                 10^4, 10^5 and 10^6 rows, 11 / 7 / 5 timed runs
#   bench/run.sh --quick         10^4 and 10^5 rows, 3 timed runs each
#   bench/run.sh --rows 100000   only the given sizes (comma-separated list)
#   bench/run.sh --scale         also the scale run: 10^7 rows, with and without a 64 MiB sort budget
#   bench/run.sh --cpus 2        every measured program and the PostgreSQL server on 2 CPUs
#   bench/run.sh --rows 100000,1000000 --scale --picture bench/speed.svg
#                                also draws time and peak memory against rows (gnuplot)
#   bench/run.sh --drivers       also the two psqlODBC drivers: their bytes and their time
#   bench/run.sh --help          all options
#
# Progress goes to stderr, the result table to stdout (and to --out FILE if given).
set -euo pipefail
# The script computes with '.' as decimal point; the measured programs get the German locale.
export LC_ALL=C
unset LANGUAGE

SCRIPT_START=$EPOCHREALTIME
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$BENCH_DIR/.." && pwd)

RUN_LOCALE=de_DE.UTF-8
SIZES=(10000 100000 1000000)
RUNS=""
QUICK=0
SCALE_ONLY=0
KEEP=0
INSTALL=1
EXE=""
BUILD_DIR="$BENCH_DIR/build"
OUT_FILE=""
TIMEOUT=900
PG_PORT=54329
DB_USER=bench
DB_PASS=secret
QUERY="SELECT id, name, qty, price, day, note FROM t"
TRACE_PAUSE=0.9
SCALE_ROWS=""
SCALE_RUNS=1
SCALE_MEMORY=64M
SCALE_DBS=(sqlite pg)
CPUS=""
PICTURE=""
RESULTS_OUT=""
DRIVERS=0

usage() {
  cat <<EOF
usage: ${0##*/} [options]
  --quick            10^4 and 10^5 rows, 3 timed runs each
  --rows LIST        table sizes, comma-separated (default 10000,100000,1000000)
  --runs N           timed runs per size (default 11 below 10^5, 7 below 10^6, else 5)
  --exe FILE         measure this executable instead of building one
  --build-dir DIR    build directory (default bench/build)
  --out FILE         also write the result table to FILE
  --timeout SEC      limit for a single measured command (default $TIMEOUT)
  --no-install       do not install missing packages
  --keep             keep the temporary work directory
  --scale[=N]        also the scale run at N rows (default 10000000): the tool without and
                     with QUARNELSTROBEX_SORT_MEMORY=$SCALE_MEMORY, and the fetch alone
  --scale-runs N     timed runs of the scale run (default $SCALE_RUNS)
  --scale-only       only the scale run
  --scale-databases LIST
                     the databases of the scale run, comma-separated: sqlite, pg (default both)
  --cpus N|LIST      run every measured program and the PostgreSQL server on N CPUs (the
                     first N this script may use) or on the CPUs of LIST (taskset, e.g. 6,7)
  --picture FILE     draw time and peak memory against rows as SVG into FILE (gnuplot,
                     bench/picture.sh; installs gnuplot-nox when missing and run as root)
  --results FILE     also keep the timed runs' raw results (tab-separated) in FILE
  --drivers          also the psqlODBC study: the tool through the ANSI and the Unicode
                     driver under UTF-8 and ISO-8859-1 locales against a UTF8 and a LATIN1
                     database (bytes compared), and timed through both at every size
EOF
}

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1; SIZES=(10000 100000) ;;
    --rows) [ $# -ge 2 ] || { usage >&2; exit 2; }; IFS=, read -r -a SIZES <<<"$2"; shift ;;
    --rows=*) IFS=, read -r -a SIZES <<<"${1#*=}" ;;
    --runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; RUNS=$2; shift ;;
    --runs=*) RUNS=${1#*=} ;;
    --exe) [ $# -ge 2 ] || { usage >&2; exit 2; }; EXE=$2; shift ;;
    --exe=*) EXE=${1#*=} ;;
    --build-dir) [ $# -ge 2 ] || { usage >&2; exit 2; }; BUILD_DIR=$2; shift ;;
    --build-dir=*) BUILD_DIR=${1#*=} ;;
    --out) [ $# -ge 2 ] || { usage >&2; exit 2; }; OUT_FILE=$2; shift ;;
    --out=*) OUT_FILE=${1#*=} ;;
    --timeout) [ $# -ge 2 ] || { usage >&2; exit 2; }; TIMEOUT=$2; shift ;;
    --timeout=*) TIMEOUT=${1#*=} ;;
    --no-install) INSTALL=0 ;;
    --keep) KEEP=1 ;;
    --scale) SCALE_ROWS=10000000 ;;
    --scale=*) SCALE_ROWS=${1#*=} ;;
    --scale-runs) [ $# -ge 2 ] || { usage >&2; exit 2; }; SCALE_RUNS=$2; shift ;;
    --scale-runs=*) SCALE_RUNS=${1#*=} ;;
    --scale-databases) [ $# -ge 2 ] || { usage >&2; exit 2; }; IFS=, read -r -a SCALE_DBS <<<"$2"; shift ;;
    --scale-databases=*) IFS=, read -r -a SCALE_DBS <<<"${1#*=}" ;;
    --scale-only) SCALE_ONLY=1; [ -n "$SCALE_ROWS" ] || SCALE_ROWS=10000000 ;;
    --cpus) [ $# -ge 2 ] || { usage >&2; exit 2; }; CPUS=$2; shift ;;
    --cpus=*) CPUS=${1#*=} ;;
    --picture) [ $# -ge 2 ] || { usage >&2; exit 2; }; PICTURE=$2; shift ;;
    --picture=*) PICTURE=${1#*=} ;;
    --results) [ $# -ge 2 ] || { usage >&2; exit 2; }; RESULTS_OUT=$2; shift ;;
    --results=*) RESULTS_OUT=${1#*=} ;;
    --drivers) DRIVERS=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

for n in "${SIZES[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "bad row count: $n" >&2; exit 2; }
done
[ -z "$RUNS" ] || [[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "bad run count: $RUNS" >&2; exit 2; }
[ -z "$SCALE_ROWS" ] || [[ $SCALE_ROWS =~ ^[1-9][0-9]*$ ]] || { echo "bad scale row count: $SCALE_ROWS" >&2; exit 2; }
[[ $SCALE_RUNS =~ ^[1-9][0-9]*$ ]] || { echo "bad scale run count: $SCALE_RUNS" >&2; exit 2; }
[ "${#SCALE_DBS[@]}" -gt 0 ] || { echo "no scale database given" >&2; exit 2; }
for db in "${SCALE_DBS[@]}"; do
  case "$db" in sqlite|pg) ;; *) echo "bad scale database: $db (sqlite or pg)" >&2; exit 2 ;; esac
done
# The files that the run writes are named from the directory it was started in; the script
# works elsewhere.
for file_var in OUT_FILE PICTURE RESULTS_OUT; do
  [ -z "${!file_var}" ] || printf -v "$file_var" '%s' "$(realpath -m -- "${!file_var}")"
done
[ "$SCALE_ONLY" = 0 ] || SIZES=()
# Sizes ascending, without repeats, so the growth table compares neighbours.
[ "${#SIZES[@]}" -eq 0 ] || mapfile -t SIZES < <(printf '%s\n' "${SIZES[@]}" | sort -n -u)

log() { printf '%s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

# --cpus: the CPUs of every measured program and of the PostgreSQL server (taskset), so that
# a machine with many cores gives the figures of a small one. A number is a count of CPUs.
cpu_lines() { # "0-3,6" -> one CPU number a line
  tr ',' '\n' <<<"$1" | awk -F- 'NF == 1 { print $1 } NF == 2 { for (c = $1; c <= $2; c++) print c }'
}
PIN=()
CPU_LIST=""
if [ -n "$CPUS" ]; then
  if [[ $CPUS =~ ^[1-9][0-9]*$ ]]; then
    CPU_LIST=$(cpu_lines "$(taskset -pc $$ | sed 's/.*: //')" | head -n "$CPUS" | paste -sd, -)
    [ "$(cpu_lines "$CPU_LIST" | wc -l)" -eq "$CPUS" ] || die "--cpus $CPUS: this script may use only the CPUs $CPU_LIST"
  elif [[ $CPUS =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]]; then
    CPU_LIST=$CPUS
  else
    die "bad --cpus: $CPUS (a count such as 2, or a list such as 6,7)"
  fi
  taskset -c "$CPU_LIST" true 2>/dev/null || die "--cpus: cannot run on the CPUs $CPU_LIST"
  PIN=(taskset -c "$CPU_LIST")
  CPU_COUNT=$(cpu_lines "$CPU_LIST" | sort -un | wc -l)
else
  CPU_COUNT=$(nproc)
fi

runs_for() {
  local n=$1
  if [ -n "$RUNS" ]; then echo "$RUNS"
  elif [ "$QUICK" = 1 ]; then echo 3
  elif [ "$n" -ge 1000000 ]; then echo 5
  elif [ "$n" -ge 100000 ]; then echo 7
  else echo 11
  fi
}

# ---------------------------------------------------------------- packages

install_packages() {
  if [ -f "$REPO_DIR/tools/setup.sh" ]; then
    log "== checking packages (tools/setup.sh)"
    bash "$REPO_DIR/tools/setup.sh" >&2
    return
  fi
  log "== checking packages"
  local packages=(g++ cmake make pkg-config unixodbc unixodbc-dev libicu-dev
                  sqlite3 libsqliteodbc postgresql odbc-postgresql locales time coreutils)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || die "missing packages (run as root to install): ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  fi
  if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    [ "$(id -u)" -eq 0 ] || die "locale $RUN_LOCALE missing (run as root to generate it)"
    grep -qxF 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  fi
}

# What only the benchmark needs, not the build or the tests: gnuplot for the picture, and the
# German ISO-8859-1 locale for the driver study (tools/setup.sh generates it for the tests).
install_bench_packages() {
  if [ -n "$PICTURE" ] && ! command -v gnuplot >/dev/null; then
    [ "$(id -u)" -eq 0 ] || die "gnuplot missing (run as root to install gnuplot-nox)"
    log "== installing gnuplot-nox"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends gnuplot-nox >&2 ||
      { apt-get update -q -o DPkg::Lock::Timeout=600 >&2 &&
        apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends gnuplot-nox >&2; }
  fi
  if [ "$DRIVERS" = 1 ] && ! locale -a 2>/dev/null | grep -qx 'de_DE'; then
    [ "$(id -u)" -eq 0 ] || die "locale de_DE (ISO-8859-1) missing (run as root to generate it)"
    grep -qxF 'de_DE ISO-8859-1' /etc/locale.gen 2>/dev/null || echo 'de_DE ISO-8859-1' >>/etc/locale.gen
    locale-gen --keep-existing >/dev/null
  fi
}

if [ "$INSTALL" = 1 ]; then
  install_packages
  install_bench_packages
fi

for c in sqlite3 psql isql odbcinst sort sed timeout; do
  command -v "$c" >/dev/null || die "$c not found"
done
[ -x /usr/bin/time ] || die "GNU time (/usr/bin/time) not found"
locale -a 2>/dev/null | grep -qix 'de_DE.utf8' || die "locale $RUN_LOCALE not available"
[ -z "$PICTURE" ] || command -v gnuplot >/dev/null || die "gnuplot not found (Debian package gnuplot-nox)"
if [ "$DRIVERS" = 1 ]; then
  locale -a 2>/dev/null | grep -qx 'de_DE' || die "locale de_DE (ISO-8859-1) not available"
  command -v iconv >/dev/null || die "iconv not found"
fi

PG_BIN=/usr/lib/postgresql/15/bin
if [ ! -x "$PG_BIN/initdb" ]; then
  PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$PG_BIN" ] && [ -x "$PG_BIN/initdb" ] || die "PostgreSQL server binaries not found"
fi

find_driver() {
  local f
  for f in /usr/lib/*/odbc/"$1" /usr/lib/odbc/"$1" /usr/lib64/odbc/"$1"; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  die "ODBC driver $1 not found"
}
SQLITE_DRIVER=$(find_driver libsqlite3odbc.so)
PG_DRIVER=$(find_driver psqlodbcw.so)
PG_ANSI_DRIVER=""
[ "$DRIVERS" = 0 ] || PG_ANSI_DRIVER=$(find_driver psqlodbca.so)

# ---------------------------------------------------------------- build

if [ -z "$EXE" ]; then
  log "== building the tool (Release) in $BUILD_DIR"
  mkdir -p "$BUILD_DIR"
  if ! { cmake -S "$REPO_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
         cmake --build "$BUILD_DIR" -j"$(nproc)" --target quarnelstrobex fetch_alone odbc_floor; } >"$BUILD_DIR/bench-build.log" 2>&1; then
    tail -n 40 "$BUILD_DIR/bench-build.log" >&2
    die "build failed (log: $BUILD_DIR/bench-build.log)"
  fi
  EXE="$BUILD_DIR/QUARNELSTROBEX.EXE"
fi
[ -x "$EXE" ] || die "executable not found: $EXE"
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
# The fetch alone and the floor lie beside the tool; with --exe FILE they are measured when
# they are there.
FETCH=$(dirname "$EXE")/fetch_alone
[ -x "$FETCH" ] || { log "   no fetch_alone beside $EXE: the fetch-alone rows stay empty"; FETCH=""; }
FLOOR=$(dirname "$EXE")/odbc_floor
[ -x "$FLOOR" ] || { log "   no odbc_floor beside $EXE: the floor rows stay empty"; FLOOR=""; }

# ---------------------------------------------------------------- work directory, cleanup

IS_ROOT=0
[ "$(id -u)" -eq 0 ] && IS_ROOT=1
if [ "$IS_ROOT" = 1 ]; then
  id postgres >/dev/null 2>&1 || die "OS user 'postgres' missing (package postgresql not installed?)"
fi

as_pg() {
  if [ "$IS_ROOT" = 1 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarnelstrobex-bench.XXXXXX")
PG_STARTED=0
PGDATA="$WORK/pg/data"
PG_SOCK="$WORK/pg/sock"

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ "$PG_STARTED" = 1 ]; then
    if ! as_pg "$PG_BIN/pg_ctl" -D "$PGDATA" -m fast -w -t 60 stop >/dev/null 2>&1; then
      local pid
      pid=$(head -n 1 "$PGDATA/postmaster.pid" 2>/dev/null || true)
      [[ $pid =~ ^[0-9]+$ ]] && kill -TERM "$pid" 2>/dev/null || true
    fi
  fi
  if [ "$KEEP" = 1 ]; then
    log "work directory kept: $WORK"
  else
    rm -rf "$WORK"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

chmod 755 "$WORK"
mkdir -p "$WORK/bin" "$WORK/db" "$WORK/odbc" "$WORK/case" "$WORK/pg" "$WORK/spill"
RESULTS="$WORK/results.tsv"   # size db prog rep wall cpu rss rc
CHECKS="$WORK/checks.tsv"
: >"$RESULTS"
: >"$CHECKS"

# The statement file lies beside the executable, so the tool is copied into a directory of its own.
cp "$EXE" "$WORK/bin/QUARNELSTROBEX.EXE"
BIN="$WORK/bin/QUARNELSTROBEX.EXE"
for system in SQLITE POSTGRES; do
  cat >"$WORK/bin/QUARNELSTROBEX.$system.INI" <<EOF
[EXPORT]
SQL001=SELECT id, name, qty, price, day, note
SQL002=FROM t
EOF
done
printf '%s\n' "$QUERY" >"$WORK/query.sql"

# ---------------------------------------------------------------- PostgreSQL server

log "== starting a private PostgreSQL server"
mkdir -p "$PGDATA" "$PG_SOCK"
[ "$IS_ROOT" = 1 ] && chown postgres: "$WORK/pg" "$PGDATA" "$PG_SOCK"
chmod 700 "$PGDATA"
if [ "$IS_ROOT" = 1 ] && ! runuser -u postgres -- test -w "$PG_SOCK"; then
  die "user postgres cannot reach $WORK (set TMPDIR to a directory open to it)"
fi
as_pg "$PG_BIN/initdb" -D "$PGDATA" -U postgres -A trust -E UTF8 --locale=C >"$WORK/pg/initdb.log" 2>&1 ||
  { cat "$WORK/pg/initdb.log" >&2; die "initdb failed"; }
cat >>"$PGDATA/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$PG_SOCK'
port = $PG_PORT
fsync = off
synchronous_commit = off
full_page_writes = off
max_wal_size = 4GB
shared_buffers = 256MB
EOF
PG_STARTED=1
# With --cpus the postmaster, and so every backend it starts, runs on the CPUs of the programs.
as_pg "${PIN[@]}" "$PG_BIN/pg_ctl" -D "$PGDATA" -l "$WORK/pg/server.log" -w -t 60 start >/dev/null ||
  { cat "$WORK/pg/server.log" >&2; die "PostgreSQL did not start"; }

pg_admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCK" -p "$PG_PORT" -U postgres -d postgres "$@"; }
pg_admin -c "CREATE ROLE $DB_USER LOGIN PASSWORD '$DB_PASS'" >/dev/null

# ---------------------------------------------------------------- ODBC data sources

cat >"$WORK/odbc/odbcinst.ini" <<EOF
[BenchSQLite3]
Driver=$SQLITE_DRIVER
UsageCount=1

[BenchPostgreSQL]
Driver=$PG_DRIVER
Debug=0
CommLog=0
UsageCount=1
EOF
if [ "$DRIVERS" = 1 ]; then
  cat >>"$WORK/odbc/odbcinst.ini" <<EOF

[BenchPostgreSQLAnsi]
Driver=$PG_ANSI_DRIVER
Debug=0
CommLog=0
UsageCount=1
EOF
fi
: >"$WORK/odbc/odbc.ini"
export ODBCSYSINI="$WORK/odbc"
export ODBCINI="$WORK/odbc/odbc.ini"

# ---------------------------------------------------------------- data

# Words for the name and note columns: mixed case, umlauts and sharp s.
WORDS=("müller" "Straße" "ÄRGER" "öl" "Über" "haus" "BACH" "Zeit"
       "ÖKO" "grün" "Fuß" "Apfel" "zürich" "MASS" "übel" "Äther")

sql_word_list() {
  local out="" i
  for i in "${!WORDS[@]}"; do
    out+="${out:+,}"
    if [ "$1" = values ]; then out+="($i,'${WORDS[$i]}')"; else out+="'${WORDS[$i]}'"; fi
  done
  printf '%s' "$out"
}

# Row i (0 .. n-1): id is a permutation of 1 .. n (7919 is coprime to every power of ten),
# so the table is not stored in output order; note is NULL in every third row.
generate_sqlite() {
  local n=$1 db=$2 width=$3
  rm -f "$db"
  sqlite3 -batch "$db" >/dev/null <<EOF
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE w (k INTEGER PRIMARY KEY, v TEXT NOT NULL);
INSERT INTO w VALUES $(sql_word_list values);
CREATE TABLE t (id TEXT, name TEXT, qty INTEGER, price NUMERIC(12,2), day DATE, note TEXT);
WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i < $n - 1)
INSERT INTO t
SELECT printf('ID%0${width}d', (g.i * 7919) % $n + 1),
       a.v || '-' || b.v || ' ' || c.v,
       (g.i * 37) % 20001 - 10000,
       ((g.i * 104729) % 10000000) / 100.0,
       date('2000-01-01', '+' || (g.i % 9000) || ' days'),
       CASE WHEN g.i % 3 = 0 THEN NULL ELSE 'Notiz ' || d.v || ' ' || g.i END
FROM g
JOIN w a ON a.k = g.i % 16
JOIN w b ON b.k = (g.i / 16) % 16
JOIN w c ON c.k = (g.i / 256) % 16
JOIN w d ON d.k = (g.i * 5) % 16;
DROP TABLE w;
EOF
}

generate_pg() {
  local n=$1 dbname=$2 width=$3
  pg_admin -c "CREATE DATABASE $dbname OWNER $DB_USER TEMPLATE template0 ENCODING 'UTF8'" >/dev/null
  psql -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCK" -p "$PG_PORT" -U "$DB_USER" -d "$dbname" >/dev/null <<EOF
CREATE TABLE t (id text, name text, qty integer, price numeric(12,2), day date, note text);
INSERT INTO t
SELECT 'ID' || lpad(((g.i * 7919) % $n + 1)::text, $width, '0'),
       w.v[1 + g.i % 16] || '-' || w.v[1 + (g.i / 16) % 16] || ' ' || w.v[1 + (g.i / 256) % 16],
       ((g.i * 37) % 20001 - 10000)::integer,
       ((g.i * 104729) % 10000000) / 100.0,
       date '2000-01-01' + (g.i % 9000)::integer,
       CASE WHEN g.i % 3 = 0 THEN NULL ELSE 'Notiz ' || w.v[1 + (g.i * 5) % 16] || ' ' || g.i END
FROM generate_series(0::bigint, $n - 1) AS g(i),
     (SELECT ARRAY[$(sql_word_list array)] AS v) AS w;
VACUUM (FREEZE, ANALYZE) t;
EOF
}

# The data source NAME of the PostgreSQL database DATABASE through the driver DRIVER, with
# the setting EXTRA (a line such as ConnSettings=...) when one is given.
pg_source() {
  local name=$1 driver=$2 database=$3 extra=${4:-}
  cat <<EOF
[$name]
Driver=$driver
Servername=$PG_SOCK
Port=$PG_PORT
Database=$database
Username=$DB_USER
Password=$DB_PASS
SSLmode=disable
UseDeclareFetch=1
Fetch=10000
EOF
  [ -z "$extra" ] || printf '%s\n' "$extra"
  echo
}

add_dsns() {
  local n=$1
  cat >>"$ODBCINI" <<EOF
[bench_sqlite_$n]
Driver=BenchSQLite3
Database=$WORK/db/bench_$n.sqlite
StepAPI=1
Timeout=10000

EOF
  pg_source "bench_pg_$n" BenchPostgreSQL "bench_$n" >>"$ODBCINI"
  [ "$DRIVERS" = 0 ] || pg_source "bench_pga_$n" BenchPostgreSQLAnsi "bench_$n" >>"$ODBCINI"
  cp "$ODBCINI" "$ODBCSYSINI/odbc.ini.tmp" && mv "$ODBCSYSINI/odbc.ini.tmp" "$ODBCSYSINI/odbc.ini"
}

# The tool reads its login from ../../Files/12345 relative to the working directory.
make_case_dir() {
  local db=$1 n=$2 system=$3
  local base="$WORK/case/${db}_$n"
  mkdir -p "$base/Files" "$base/run/dl"
  printf '%s\n' "K;ALLGEMEIN;1" "10;DB_SYSTEM;$system" \
                "K;ALLGEMEIN;2" "11;DATABASE;bench_${db}_$n" \
                "K;ALLGEMEIN;3" "12;LOGIN;$DB_USER" \
                "K;ALLGEMEIN;4" "13;PASS;$DB_PASS" >"$base/Files/12345"
  chmod 600 "$base/Files/12345"
  echo "$base/run/dl"
}

# ---------------------------------------------------------------- measuring

now() { echo "$EPOCHREALTIME"; }

# measure DIR NAME CMD... : runs CMD in DIR under GNU time, its output in DIR/NAME.stdout and
# DIR/NAME.stderr; sets M_WALL (s), M_CPU (s), M_RSS (KiB) and M_RC.
measure() {
  local dir=$1 name=$2; shift 2
  local tf="$WORK/time.txt" t0 t1
  M_RC=0
  cd "$dir"
  t0=$(now)
  LC_ALL=$RUN_LOCALE /usr/bin/time -v -o "$tf" "${PIN[@]}" timeout "$TIMEOUT" "$@" >"$dir/$name.stdout" 2>"$dir/$name.stderr" || M_RC=$?
  t1=$(now)
  cd "$WORK"
  M_WALL=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')
  M_RSS=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tf")
  M_CPU=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } END { printf "%.2f", u + s }' "$tf")
  [ -n "$M_RSS" ] || M_RSS=0
}

# tool_pga is the tool through psqlODBC's ANSI driver (--drivers); tool_pg goes through the
# Unicode one, as every other PostgreSQL program.
PROGS=(tool_sqlite fetch_sqlite floor_sqlite sqlite3 twostep_sqlite isql_sqlite tool_pg)
[ "$DRIVERS" = 0 ] || PROGS+=(tool_pga)
PROGS+=(fetch_pg floor_pg psql twostep_pg isql_pg)
# The fastest pipeline of a database, the one the goals compare with.
fast_pipe() { [ "$1" = pg ] && echo psql || echo sqlite3; }
# The scale run: the tool without and with the small budget, the fetch alone, and the
# yardsticks of the picture beside them (the floor, the fastest pipeline and the two-step).
SCALE_PROGS=()
for db in "${SCALE_DBS[@]}"; do
  SCALE_PROGS+=("tool_$db" "tool64_$db" "fetch_$db" "floor_$db" "$(fast_pipe "$db")" "twostep_$db")
done

prog_db() { case "$1" in *_pga|*pg|*psql) echo pg ;; *) echo sqlite ;; esac; }
# The case directory of a program: its converted settings file names its data source.
prog_case() { case "$1" in *_pga) echo pga ;; *) prog_db "$1" ;; esac; }
# The floor's rows per fetch: the faster one for each driver. With SQLite's columns bound at
# their described width (64 KiB for TEXT), rowsets of 20 rows are slower than single rows.
floor_rowset() { [ "$1" = pg ] && echo 20 || echo 1; }

# run_prog PROG N [EXTRA-TOOL-ARG] : one run of a program on the table of N rows, output in its case dir.
run_prog() {
  local prog=$1 n=$2 extra=${3:-}
  local db dir
  db=$(prog_db "$prog")
  dir=$WORK/case/$(prog_case "$prog")_${n}/run/dl
  case "$prog" in
    fetch_*)
      if [ -z "$FETCH" ]; then M_RC=0 M_WALL=nan M_CPU=nan M_RSS=0; return; fi
      measure "$dir" "$prog" "$FETCH" "bench_${db}_$n" "$DB_USER" "$DB_PASS" "$QUERY" ;;
    floor_*)
      if [ -z "$FLOOR" ]; then M_RC=0 M_WALL=nan M_CPU=nan M_RSS=0; return; fi
      measure "$dir" "$prog" "$FLOOR" --rowset "$(floor_rowset "$db")" "bench_${db}_$n" \
        "$DB_USER" "$DB_PASS" "$QUERY" ;;
    tool64_*)
      measure "$dir" "$prog" env QUARNELSTROBEX_SORT_MEMORY="$SCALE_MEMORY" TMPDIR="$WORK/spill" \
        "$BIN" EXPORT TERM01 out.dta 1 ;;
    tool_*)
      if [ -n "$extra" ]; then
        measure "$dir" "$prog" "$BIN" EXPORT TERM01 out.dta 1 "$extra"
      else
        measure "$dir" "$prog" "$BIN" EXPORT TERM01 out.dta 1
      fi ;;
    sqlite3)
      measure "$dir" "$prog" bash -c 'set -o pipefail; sqlite3 -batch -quote "$1" "$2" | sort -f | sed "s/\$/\r/" >out_sqlite3.txt' \
        _ "$WORK/db/bench_$n.sqlite" "$QUERY" ;;
    psql)
      measure "$dir" "$prog" bash -c 'set -o pipefail; psql -X -q -h "$1" -p "$2" -U "$3" -d "$4" -c "\\copy ($5) TO STDOUT WITH (FORMAT csv, FORCE_QUOTE *)" | sort -f | sed "s/\$/\r/" >out_psql.txt' \
        _ "$PG_SOCK" "$PG_PORT" "$DB_USER" "bench_$n" "$QUERY" ;;
    # The two-step: the export into a file first, then GNU sort on the file, which sorts
    # with a thread per CPU the process may use; the wall time is both steps together.
    twostep_sqlite)
      measure "$dir" "$prog" bash -c 'sqlite3 -batch -quote "$1" "$2" >export_sqlite3.txt && sort -f export_sqlite3.txt | sed "s/\$/\r/" >out_twostep.txt' \
        _ "$WORK/db/bench_$n.sqlite" "$QUERY"
      rm -f "$dir/export_sqlite3.txt" ;;
    twostep_pg)
      measure "$dir" "$prog" bash -c 'psql -X -q -h "$1" -p "$2" -U "$3" -d "$4" -c "\\copy ($5) TO export_psql.csv WITH (FORMAT csv, FORCE_QUOTE *)" && sort -f export_psql.csv | sed "s/\$/\r/" >out_twostep.txt' \
        _ "$PG_SOCK" "$PG_PORT" "$DB_USER" "bench_$n" "$QUERY"
      rm -f "$dir/export_psql.csv" ;;
    isql_*)
      measure "$dir" "$prog" bash -c 'set -o pipefail; isql -b -d, -q "$1" "$2" "$3" <"$4" | sort -f | sed "s/\$/\r/" >out_isql.txt' \
        _ "bench_${db}_$n" "$DB_USER" "$DB_PASS" "$WORK/query.sql" ;;
  esac
  if [ "$M_RC" != 0 ]; then
    log "   $prog at $n rows exited with $M_RC; stderr:"
    head -c 2000 "$dir/$prog.stderr" >&2 || true
    head -c 1000 "$dir/$prog.stdout" >&2 || true
  fi
}

# record N PROG REP : one timed run into the results.
record() {
  [ "$M_WALL" != nan ] || return 0
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$(prog_db "$2")" "$2" "$3" "$M_WALL" "$M_CPU" "$M_RSS" "$M_RC" >>"$RESULTS"
}

first_field() { cut -d, -f1 "$1" | tr -d "\"'\r"; }

# Compares the tool's warm-up output with the expected row count and with a pipeline's line order.
check_output() {
  local db=$1 n=$2 ref=$3
  local dir=$WORK/case/${db}_$n/run/dl f reported lines crlf nulls exp_nulls order size twostep
  f=$dir/out.dta
  reported=$(sed -n 's/^\([0-9][0-9]*\) Saetze kopiert.*/\1/p' "$dir/tool_$db.stdout" | head -n 1)
  [ -n "$reported" ] || reported="?"
  if [ -f "$f" ]; then
    lines=$(wc -l <"$f")
    crlf=$(grep -c $'\r$' "$f" || true)
    nulls=$(grep -c ',""'$'\r''$' "$f" || true)
    size=$(stat -c %s "$f")
    if [ "$ref" = none ]; then
      order=–
    elif [ -f "$dir/$ref" ] && cmp -s <(first_field "$f") <(first_field "$dir/$ref"); then
      order=same
    else
      order=DIFFERENT
    fi
  else
    lines=0; crlf=0; nulls=0; size=0; order="no file"
  fi
  # The two-step sorts the same export as the pipeline, on a file: the same bytes are expected.
  if [ "$ref" = none ] || [ ! -f "$dir/out_twostep.txt" ]; then
    twostep=–
  elif cmp -s "$dir/out_twostep.txt" "$dir/$ref"; then
    twostep=same
  else
    twostep=DIFFERENT
  fi
  exp_nulls=$(( (n + 2) / 3 ))
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$db" "$reported" "$lines" "$crlf" "$nulls" "$exp_nulls" "$order" "$size" "$twostep" >>"$CHECKS"
  if [ "$reported" != "$n" ] || [ "$lines" != "$n" ] || [ "$crlf" != "$n" ] || [ "$nulls" != "$exp_nulls" ] || { [ "$order" != same ] && [ "$order" != – ]; } ||
     [ "$twostep" = DIFFERENT ]; then
    log "   check $db $n rows: reported=$reported lines=$lines crlf=$crlf null-notes=$nulls/$exp_nulls order=$order two-step=$twostep"
  fi
  if [ "$db" = pg ] && [ "$DRIVERS" = 1 ] && [ -f "$WORK/case/pga_$n/run/dl/out.dta" ]; then
    if cmp -s "$f" "$WORK/case/pga_$n/run/dl/out.dta"; then DRIVER_SAME[$n]=same; else DRIVER_SAME[$n]=DIFFERENT; log "   check $n rows: the files of the two psqlODBC drivers differ"; fi
  fi
  if [ "$n" = "${SIZES[0]:-}" ] && [ -f "$f" ]; then cp "$f" "$WORK/sample_${db}_$n.dta"; fi
}

# ---------------------------------------------------------------- the psqlODBC driver study

# Texts of the study, UTF-8 here, with the row's key before the bar: umlauts and sharp s and
# other letters of Latin-1, and the euro sign and letters that Latin-1 has not.
STUDY_TEXTS=("1|Müller Straße ÄÖÜ äöü ß" "2|naïve café ½ ©" "3|Preis 5 €" "4|Łódź" "5|日本語")
STUDY_LATIN1_KEYS=2   # keys 1 .. 2 are Latin-1 texts, the only ones the LATIN1 database takes
# Settings of the run: a locale and, after a colon, a data source variant ("cs": the data
# source sets the connection's character set itself with ConnSettings).
STUDY_SETTINGS=("de_DE.UTF-8:" "de_DE:" "de_DE.ISO-8859-1:" "de_DE:cs")
STUDY_LINES=()
declare -A DRIVER_SAME=()

study_dsn() { # name database driver variant
  local extra=""
  [ "$4" != cs ] || extra="ConnSettings=SET client_encoding TO 'LATIN1'"
  pg_source "bench_text_$1" "$3" "$2" "$extra" >>"$ODBCINI"
}

# One run of the tool on a study data source; prints "rc<TAB>client_encoding<TAB>SQLSTATE" and
# leaves the file as DIR/out.dta (if the tool wrote one).
study_run() { # dsn-suffix locale section
  local dir=$WORK/case/text_$1/run/dl rc=0 state encoding
  rm -f "$dir/out.dta" "$dir/encoding.dta"
  (cd "$dir" && LC_ALL=$2 "$BIN" ENCODING TERM01 encoding.dta 1 >/dev/null 2>&1) || true
  encoding=$(tr -d '"\r\n' <"$dir/encoding.dta" 2>/dev/null || true)
  (cd "$dir" && LC_ALL=$2 "$BIN" "$3" TERM01 out.dta 1 >"$dir/tool.stdout" 2>"$dir/tool.stderr") || rc=$?
  state=$(grep -a -o -m 1 '^[0-9A-Z]\{5\}: ERROR' "$dir/tool.stdout" | cut -c1-5 || true)
  printf '%s\t%s\t%s\n' "$rc" "${encoding:-?}" "$state"
}

# What a file should hold: the database's texts in the locale's character set, as the tool's
# lines ("key","text", CR LF, in key order). Empty when the locale's character set cannot
# hold them: then the right outcome is a refusal without a file.
study_expect() { # database keys locale out
  local charset
  PGCLIENTENCODING=UTF8 psql -X -q -A -t -v ON_ERROR_STOP=1 -h "$PG_SOCK" -p "$PG_PORT" -U "$DB_USER" -d "$1" \
    -c "SELECT '\"' || k || '\",\"' || v || '\"' FROM texte WHERE k <= $2 ORDER BY k" |
    sed 's/$/\r/' >"$4.utf8"
  charset=$(LC_ALL=$3 locale charmap)
  if [ "$charset" = UTF-8 ]; then cp "$4.utf8" "$4"
  elif ! iconv -f UTF-8 -t "$charset" <"$4.utf8" >"$4" 2>/dev/null; then : >"$4"
  fi
}

study_outcome() { # file rc state expected
  local f=$1 rc=$2 state=$3 exp=$4
  if [ "$rc" = 0 ] && [ -f "$f" ]; then
    if [ -s "$exp" ] && cmp -s "$f" "$exp"; then echo "right"
    elif cmp -s "$f" "$exp.utf8"; then echo "UTF-8 bytes: wrong"
    else echo "other bytes: wrong"
    fi
  elif [ "$rc" != 0 ] && [ ! -f "$f" ] && [ ! -s "$exp" ]; then
    echo "refused (exit $rc${state:+, $state}), no file: right"
  elif [ -f "$f" ]; then
    echo "exit $rc and a file: wrong"
  else
    echo "exit $rc${state:+, $state}, no file: wrong"
  fi
}

driver_study() {
  log "== psqlODBC driver study: the ANSI and the Unicode driver, UTF8 and LATIN1 databases"
  local t k v keys db enc suffix drv variant setting loc line ra rw same ea ew sa sw oa ow exp fa fw
  pg_admin -c "CREATE DATABASE bench_text_utf8 OWNER $DB_USER TEMPLATE template0 ENCODING 'UTF8'" >/dev/null
  pg_admin -c "CREATE DATABASE bench_text_latin1 OWNER $DB_USER TEMPLATE template0 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C'" >/dev/null
  for db in utf8 latin1; do
    {
      echo "CREATE TABLE texte (k integer, v text);"
      for t in "${STUDY_TEXTS[@]}"; do
        k=${t%%|*} v=${t#*|}
        [ "$db" = utf8 ] || [ "$k" -le "$STUDY_LATIN1_KEYS" ] || continue
        echo "INSERT INTO texte VALUES ($k, '$v');"
      done
    } | PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCK" -p "$PG_PORT" -U "$DB_USER" -d "bench_text_$db" >/dev/null
  done
  cat >>"$WORK/bin/QUARNELSTROBEX.POSTGRES.INI" <<EOF
[TEXTE_LATIN1]
SQL001=SELECT k, v FROM texte WHERE k <= $STUDY_LATIN1_KEYS
[TEXTE]
SQL001=SELECT k, v FROM texte
[ENCODING]
SQL001=SELECT current_setting('client_encoding')
EOF
  for db in utf8 latin1; do
    for variant in "" cs; do
      for drv in ansi unicode; do
        suffix=${db}_${drv}${variant:+_$variant}
        if [ "$drv" = ansi ]; then study_dsn "$suffix" "bench_text_$db" BenchPostgreSQLAnsi "$variant"
        else study_dsn "$suffix" "bench_text_$db" BenchPostgreSQL "$variant"; fi
        make_case_dir text "$suffix" POSTGRES >/dev/null
      done
    done
  done
  for setting in "${STUDY_SETTINGS[@]}"; do
    loc=${setting%%:*} variant=${setting#*:}
    for db in utf8 latin1; do
      for keys in "$STUDY_LATIN1_KEYS" "${#STUDY_TEXTS[@]}"; do
        [ "$db" = utf8 ] || [ "$keys" = "$STUDY_LATIN1_KEYS" ] || continue
        if [ "$keys" = "$STUDY_LATIN1_KEYS" ]; then t=TEXTE_LATIN1; else t=TEXTE; fi
        exp=$WORK/case/expected_${db}_${keys}_$loc
        study_expect "bench_text_$db" "$keys" "$loc" "$exp"
        IFS=$'\t' read -r ra ea sa <<<"$(study_run "${db}_ansi${variant:+_$variant}" "$loc" "$t")"
        IFS=$'\t' read -r rw ew sw <<<"$(study_run "${db}_unicode${variant:+_$variant}" "$loc" "$t")"
        fa=$WORK/case/text_${db}_ansi${variant:+_$variant}/run/dl/out.dta
        fw=$WORK/case/text_${db}_unicode${variant:+_$variant}/run/dl/out.dta
        if [ ! -f "$fa" ] && [ ! -f "$fw" ]; then same="no files"
        elif cmp -s "$fa" "$fw"; then same=same
        else same=DIFFERENT
        fi
        oa=$(study_outcome "$fa" "$ra" "$sa" "$exp")
        ow=$(study_outcome "$fw" "$rw" "$sw" "$exp")
        enc=$ea; [ "$ea" = "$ew" ] || enc="$ea / $ew"
        line="$loc|$variant|$db|$keys|$enc|$oa|$ow|$same"
        STUDY_LINES+=("$line")
        log "   $loc${variant:+ (ConnSettings)} $db texts 1-$keys: client_encoding $enc; ANSI $oa; Unicode $ow; files $same"
      done
    done
  done
}

[ "$DRIVERS" = 0 ] || driver_study

T_START=$(now)
LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
TRACE_SIZE=${SIZES[0]:-}
TRACE_LINES=()

for n in "${SIZES[@]}"; do
  width=${#n}; [ "$width" -ge 7 ] || width=7
  runs=$(runs_for "$n")
  log "== $n rows: generating"
  t0=$(now)
  generate_sqlite "$n" "$WORK/db/bench_$n.sqlite" "$width"
  t1=$(now)
  generate_pg "$n" "bench_$n" "$width"
  t2=$(now)
  log "   SQLite $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s, PostgreSQL $(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f", b - a }') s"
  add_dsns "$n"
  make_case_dir sqlite "$n" SQLITE >/dev/null
  make_case_dir pg "$n" POSTGRES >/dev/null
  [ "$DRIVERS" = 0 ] || make_case_dir pga "$n" POSTGRES >/dev/null

  log "== $n rows: warm-up run and output check"
  for p in "${PROGS[@]}"; do
    run_prog "$p" "$n"
    log "   $(printf '%-12s %8.3f s  %7d KiB  rc %s' "$p" "$M_WALL" "$M_RSS" "$M_RC")"
  done
  check_output sqlite "$n" out_sqlite3.txt
  check_output pg "$n" out_psql.txt

  log "== $n rows: $runs timed runs"
  for ((r = 1; r <= runs; r++)); do
    line="   run $r/$runs:"
    for p in "${PROGS[@]}"; do
      run_prog "$p" "$n"
      record "$n" "$p" "$r"
      line+=$(printf ' %s %s' "$p" "$M_WALL")
    done
    log "$line"
  done

  if [ "$n" = "$TRACE_SIZE" ]; then
    log "== $n rows: one run with /D"
    for p in tool_sqlite tool_pg; do
      run_prog "$p" "$n" /D
      TRACE_LINES+=("$n"$'\t'"$(prog_db "$p")"$'\t'"$M_WALL"$'\t'"$M_RC")
      log "   $p /D: $M_WALL s, rc $M_RC"
    done
  fi
  # The outputs of a size are not needed any more; keep the disk use small.
  rm -f "$WORK/case/sqlite_$n/run/dl/"out* "$WORK/case/pg_$n/run/dl/"out* "$WORK/case/pga_$n/run/dl/"out*
done

# The scale run: the tool with the default budget (every line in memory) and with a small
# one (sorted runs spill to run files), the fetch alone, the floor, the fastest pipeline and
# the two-step, at one large size.
SCALE_SIZES=()
declare -A SCALE_SAME=()
if [ -n "$SCALE_ROWS" ]; then
  n=$SCALE_ROWS
  SCALE_SIZES=("$n")
  width=${#n}; [ "$width" -ge 7 ] || width=7
  log "== scale run, $n rows: generating"
  if [ ! -d "$WORK/case/sqlite_$n" ]; then
    for db in "${SCALE_DBS[@]}"; do
      if [ "$db" = sqlite ]; then generate_sqlite "$n" "$WORK/db/bench_$n.sqlite" "$width"
      else generate_pg "$n" "bench_$n" "$width"; fi
    done
    add_dsns "$n"
    make_case_dir sqlite "$n" SQLITE >/dev/null
    make_case_dir pg "$n" POSTGRES >/dev/null
  fi
  log "== scale run, $n rows: $SCALE_RUNS timed runs, no warm-up"
  for ((r = 1; r <= SCALE_RUNS; r++)); do
    line="   run $r/$SCALE_RUNS:"
    for p in "${SCALE_PROGS[@]}"; do
      run_prog "$p" "$n"
      record "$n" "scale_$p" "$r"
      line+=$(printf ' %s %s s %s KiB' "$p" "$M_WALL" "$M_RSS")
      [ -z "$(ls -A "$WORK/spill")" ] || log "   run files left in $WORK/spill after $p"
      dir=$WORK/case/$(prog_db "$p")_$n/run/dl
      # The spilled run must write the bytes of the run that kept every line in memory.
      case "$p" in
        tool_*) mv "$dir/out.dta" "$dir/out_unbounded.dta" ;;
        tool64_*)
          if cmp -s "$dir/out.dta" "$dir/out_unbounded.dta"; then same=same; else same=DIFFERENT; log "   $p: the file differs from the unbounded run's"; fi
          SCALE_SAME[$(prog_db "$p")]=$same ;;
      esac
    done
    log "$line"
    if [ "$r" = 1 ]; then
      for db in "${SCALE_DBS[@]}"; do check_output "$db" "$n" "out_$(fast_pipe "$db").txt"; done
    fi
    rm -f "$WORK/case/sqlite_$n/run/dl/"out* "$WORK/case/pg_$n/run/dl/"out*
  done
fi
T_END=$(now)
LOAD_END=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------- report

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
col() { awk -F'\t' -v n="$1" -v p="$2" -v c="$3" '$1 == n && $3 == p && $8 == 0 { print $c }' "$RESULTS"; }
failures() { awk -F'\t' -v n="$1" -v p="$2" '$1 == n && $3 == p && $8 != 0 { k++ } END { print k + 0 }' "$RESULTS"; }
stat_of() { # n prog -> "median min cpu-median rss-max runs"
  local w
  w=$(col "$1" "$2" 5)
  if [ -z "$w" ]; then echo "nan nan nan 0 0"; return; fi
  printf '%s %s %s %s %s\n' \
    "$(printf '%s\n' "$w" | median)" \
    "$(printf '%s\n' "$w" | sort -g | head -n 1)" \
    "$(col "$1" "$2" 6 | median)" \
    "$(col "$1" "$2" 7 | sort -n | tail -n 1)" \
    "$(printf '%s\n' "$w" | wc -l)"
}

# pratio N A B : the median over the timed runs of A's wall time over B's in the same run
# (the programs of a run ran one after the other), runs where both succeeded.
pratio() {
  awk -F'\t' -v n="$1" -v a="$2" -v b="$3" '
    $1 == n && $8 == 0 && $3 == a { wa[$4] = $5 }
    $1 == n && $8 == 0 && $3 == b { wb[$4] = $5 }
    END { for (r in wa) if ((r in wb) && wb[r] > 0) print wa[r] / wb[r] }' "$RESULTS" | median |
    awk '{ if ($1 == "nan") print "–"; else printf "%.2f", $1 }'
}

fmt3() { awk -v x="$1" 'BEGIN { if (x == "nan" || x == "") print "–"; else printf "%.3f", x }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "nan" || b == "nan" || a == "" || b == "" || b == 0) print "–"; else printf "%.2f", a / b }'; }

prog_label() {
  case "$1" in
    tool_pga) echo "QUARNELSTROBEX.EXE, psqlODBC ANSI driver (psqlodbca.so)" ;;
    tool_*) echo "QUARNELSTROBEX.EXE" ;;
    tool64_*) echo "QUARNELSTROBEX.EXE, QUARNELSTROBEX_SORT_MEMORY=$SCALE_MEMORY" ;;
    fetch_*) echo "fetch alone (bench/fetch_alone: the tool's query layer, every field's text, nothing kept)" ;;
    floor_*) echo "floor (bench/odbc_floor: plain ODBC, every column bound as SQL_C_CHAR, rowsets of $(floor_rowset "$(prog_db "$1")"), a quoted line per row, not kept)" ;;
    sqlite3) echo 'sqlite3 -quote \| sort -f \| sed' ;;
    psql) echo 'psql \copy … (FORMAT csv, FORCE_QUOTE *) \| sort -f \| sed' ;;
    isql_*) echo 'isql -b -d, -q \| sort -f \| sed' ;;
    twostep_sqlite) echo 'two-step: sqlite3 -quote > FILE; sort -f FILE \| sed' ;;
    twostep_pg) echo 'two-step: psql \copy … TO FILE (FORMAT csv, FORCE_QUOTE *); sort -f FILE \| sed' ;;
  esac
}
db_label() { [ "$1" = pg ] && echo PostgreSQL || echo SQLite; }

cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
[ -n "$cpu_model" ] || cpu_model=unknown
mem_gib=$(awk '/^MemTotal/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo)
os_name=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")
pkg_ver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
commit=$(git -C "$REPO_DIR" rev-parse --short HEAD 2>/dev/null || echo "none")
if [ "$commit" != none ] && [ -n "$(git -C "$REPO_DIR" status --porcelain -- . ':!bench' 2>/dev/null)" ]; then
  commit+=" (with uncommitted changes)"
fi

report() {
  echo "## Download benchmark: QUARNELSTROBEX.EXE against shell pipelines"
  echo
  echo "- Machine: $(nproc) CPUs ($cpu_model), $mem_gib GiB RAM, $os_name, Linux $(uname -r)"
  echo "- Versions: sqlite3 $(sqlite3 --version | awk '{ print $1 }'), PostgreSQL $("$PG_BIN/postgres" --version | awk '{ print $3 }') (psql $(psql --version | awk '{ print $3 }')), $(odbcinst --version), sqliteodbc $(pkg_ver libsqliteodbc), psqlODBC $(pkg_ver odbc-postgresql), ICU $(pkg_ver libicu72), coreutils $(pkg_ver coreutils)"
  echo "- Tool: $(basename "$EXE"), commit $commit, $( [ "$EXE" = "$BUILD_DIR/QUARNELSTROBEX.EXE" ] && echo "Release build" || echo "given executable")"
  if [ -n "$CPU_LIST" ]; then
    echo "- Cores: $CPU_COUNT of $(nproc) (taskset -c $CPU_LIST for every measured program and the PostgreSQL server); GNU sort in the two-step sorts with $CPU_COUNT threads"
  else
    echo "- Cores: $CPU_COUNT (every measured program and the PostgreSQL server may use all of them); GNU sort in the two-step sorts with $CPU_COUNT threads"
  fi
  echo "- Run: LC_ALL=$RUN_LOCALE, one warm-up run, then the programs alternate within each timed run; wall time is the median; peak RSS is the maximum over the runs (for a pipeline: its largest process, measured with GNU time around bash -c); SQLite StepAPI=1, psqlODBC UseDeclareFetch=1 Fetch=10000"
  echo "- Query: \`$QUERY\`; data generation and runs $(awk -v a="$T_START" -v b="$T_END" 'BEGIN { printf "%.0f", b - a }') s, whole script $(awk -v a="$SCRIPT_START" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }') s; load average $LOAD_START before the runs, $LOAD_END after (other load makes the times noisy)"
  echo
  echo "| rows | database | program | runs | median s | min s | CPU s | × tool | peak RSS MiB | output MiB | RSS / output |"
  echo "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  local n p db med mn cpu rss cnt tmed size fails ratio rssratio outmib
  for n in "${SIZES[@]}"; do
    for db in sqlite pg; do
      read -r tmed _ <<<"$(stat_of "$n" "tool_$db")"
      size=$(awk -F'\t' -v n="$n" -v d="$db" '$1 == n && $2 == d { print $9 }' "$CHECKS")
      [ -n "$size" ] || size=0
      for p in "${PROGS[@]}"; do
        [ "$(prog_db "$p")" = "$db" ] || continue
        read -r med mn cpu rss cnt <<<"$(stat_of "$n" "$p")"
        fails=$(failures "$n" "$p")
        ratio=$(awk -v a="$med" -v b="$tmed" 'BEGIN { if (a == "nan" || b == "nan" || b == 0) print "–"; else printf "%.2f", a / b }')
        rssratio="" outmib=""
        if [[ $p == tool_* ]]; then
          outmib=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
          rssratio=$(awk -v r="$rss" -v s="$size" 'BEGIN { if (s > 0) printf "%.2f", r * 1024 / s; else print "–" }')
        fi
        [ "$fails" = 0 ] || cnt="$cnt (+$fails failed)"
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$(db_label "$db")" "$(prog_label "$p")" "$cnt" \
          "$(awk -v x="$med" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", x }')" \
          "$(awk -v x="$mn" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", x }')" \
          "$(awk -v x="$cpu" 'BEGIN { if (x == "nan") print "–"; else printf "%.2f", x }')" \
          "$ratio" "$(awk -v x="$rss" 'BEGIN { printf "%.1f", x / 1024 }')" "$outmib" "$rssratio"
      done
    done
  done
  echo
  echo "× tool: the program's median / the tool's median (above 1: the tool is faster). CPU s: user + system time of the program's own processes (the database server's work is not included)."

  if [ "${#SIZES[@]}" -gt 0 ]; then
    echo
    echo "The tool against the floor, the fetch alone, the fastest pipeline and the two-step (times: medians; ratios: medians of the ratios within each timed run):"
    echo
    echo "| rows | database | tool s | fetch alone s | floor s | fetch alone / floor | tool / floor | tool / fetch alone | fastest pipeline s | pipeline / tool | two-step s | two-step / tool | tool peak RSS MiB | RSS / output |"
    echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    local fmed lmed pmed wmed
    for n in "${SIZES[@]}"; do
      for db in sqlite pg; do
        read -r tmed _ _ rss _ <<<"$(stat_of "$n" "tool_$db")"
        read -r fmed _ <<<"$(stat_of "$n" "fetch_$db")"
        read -r lmed _ <<<"$(stat_of "$n" "floor_$db")"
        read -r pmed _ <<<"$(stat_of "$n" "$(fast_pipe "$db")")"
        read -r wmed _ <<<"$(stat_of "$n" "twostep_$db")"
        size=$(awk -F'\t' -v n="$n" -v d="$db" '$1 == n && $2 == d { print $9 }' "$CHECKS" | head -n 1)
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$(db_label "$db")" \
          "$(fmt3 "$tmed")" "$(fmt3 "$fmed")" "$(fmt3 "$lmed")" "$(pratio "$n" "fetch_$db" "floor_$db")" \
          "$(pratio "$n" "tool_$db" "floor_$db")" "$(pratio "$n" "tool_$db" "fetch_$db")" "$(fmt3 "$pmed")" \
          "$(pratio "$n" "$(fast_pipe "$db")" "tool_$db")" "$(fmt3 "$wmed")" "$(pratio "$n" "twostep_$db" "tool_$db")" \
          "$(awk -v x="$rss" 'BEGIN { printf "%.1f", x / 1024 }')" \
          "$(awk -v r="$rss" -v s="${size:-0}" 'BEGIN { if (s > 0) printf "%.2f", r * 1024 / s; else print "–" }')"
      done
    done
  fi

  if [ "$DRIVERS" = 1 ] && [ "${#SIZES[@]}" -gt 0 ]; then
    echo
    echo "The tool through the two psqlODBC drivers (the same data source settings; ratio: median of the ratios within each timed run):"
    echo
    echo "| rows | Unicode (psqlodbcw.so) s | ANSI (psqlodbca.so) s | ANSI / Unicode | CPU s Unicode, ANSI | files |"
    echo "|---:|---:|---:|---:|---:|---|"
    local wcpu acpu amed
    for n in "${SIZES[@]}"; do
      read -r tmed _ wcpu _ <<<"$(stat_of "$n" tool_pg)"
      read -r amed _ acpu _ <<<"$(stat_of "$n" tool_pga)"
      printf '| %s | %s | %s | %s | %s, %s | %s |\n' "$n" "$(fmt3 "$tmed")" "$(fmt3 "$amed")" \
        "$(pratio "$n" tool_pga tool_pg)" "$wcpu" "$acpu" "${DRIVER_SAME[$n]:-–}"
    done
  fi

  if [ "${#STUDY_LINES[@]}" -gt 0 ]; then
    echo
    echo "The bytes of the two psqlODBC drivers (the tool's file against the database's texts in the locale's character set: psql's output, converted with iconv; texts 1-$STUDY_LATIN1_KEYS are Latin-1, 3-${#STUDY_TEXTS[@]} hold €, Ł, ź and 日本語):"
    echo
    echo "| LC_ALL | data source | database | texts | client_encoding | ANSI (psqlodbca.so) | Unicode (psqlodbcw.so) | the two files |"
    echo "|---|---|---|---|---|---|---|---|"
    local sl sloc svar sdb skeys senc sa sw ssame
    for sl in "${STUDY_LINES[@]}"; do
      IFS='|' read -r sloc svar sdb skeys senc sa sw ssame <<<"$sl"
      printf '| %s | %s | %s | 1-%s | %s | %s | %s | %s |\n' "$sloc" \
        "$( [ "$svar" = cs ] && echo "ConnSettings=SET client_encoding TO 'LATIN1'" || echo "–")" \
        "$( [ "$sdb" = utf8 ] && echo UTF8 || echo LATIN1)" "$skeys" "$senc" "$sa" "$sw" "$ssame"
    done
  fi

  if [ "${#SCALE_SIZES[@]}" -gt 0 ]; then
    n=${SCALE_SIZES[0]}
    echo
    echo "Scale run at $n rows ($SCALE_RUNS run(s) each, no warm-up; the budget run's run files in TMPDIR):"
    echo
    echo "| rows | database | program | runs | median s | CPU s | peak RSS MiB | × tool (unbounded) | output MiB | file as unbounded |"
    echo "|---:|---|---|---:|---:|---:|---:|---:|---:|---|"
    local umed
    for db in "${SCALE_DBS[@]}"; do
      read -r umed _ <<<"$(stat_of "$n" "scale_tool_$db")"
      size=$(awk -F'\t' -v n="$n" -v d="$db" '$1 == n && $2 == d { print $9 }' "$CHECKS" | tail -n 1)
      for p in "tool_$db" "tool64_$db" "fetch_$db" "floor_$db" "$(fast_pipe "$db")" "twostep_$db"; do
        read -r med _ cpu rss cnt <<<"$(stat_of "$n" "scale_$p")"
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$(db_label "$db")" "$(prog_label "$p")" "$cnt" \
          "$(fmt3 "$med")" "$(awk -v x="$cpu" 'BEGIN { if (x == "nan") print "–"; else printf "%.2f", x }')" \
          "$(awk -v x="$rss" 'BEGIN { printf "%.1f", x / 1024 }')" "$(ratio "$med" "$umed")" \
          "$( [[ $p != tool* ]] || awk -v s="${size:-0}" 'BEGIN { printf "%.1f", s / 1048576 }')" \
          "$( [[ $p == tool64_* ]] && echo "${SCALE_SAME[$db]:-–}")"
      done
    done
    if [ "${#SIZES[@]}" -gt 0 ]; then
      local a=${SIZES[${#SIZES[@]}-1]} ma mb
      echo
      echo "Growth of the tool (default budget) from $a to $n rows:"
      echo
      echo "| database | rows | median s | rows | median s | time growth | n log n |"
      echo "|---|---:|---:|---:|---:|---:|---:|"
      for db in "${SCALE_DBS[@]}"; do
        read -r ma _ <<<"$(stat_of "$a" "tool_$db")"
        read -r mb _ <<<"$(stat_of "$n" "scale_tool_$db")"
        printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$(db_label "$db")" "$a" "$(fmt3 "$ma")" "$n" "$(fmt3 "$mb")" \
          "$(ratio "$mb" "$ma")" "$(awk -v x="$a" -v y="$n" 'BEGIN { printf "%.1f", (y / x) * log(y) / log(x) }')"
      done
    fi
  fi

  if [ "${#SIZES[@]}" -ge 2 ]; then
    echo
    echo "Growth of the tool from one size to the next (n log n would give (n2/n1) · log n2 / log n1):"
    echo
    echo "| database | rows | median s | rows | median s | time growth | n log n | RSS growth |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    local i a b ma mb ra rb
    for db in sqlite pg; do
      for ((i = 1; i < ${#SIZES[@]}; i++)); do
        a=${SIZES[i-1]} b=${SIZES[i]}
        read -r ma _ _ ra _ <<<"$(stat_of "$a" "tool_$db")"
        read -r mb _ _ rb _ <<<"$(stat_of "$b" "tool_$db")"
        printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(db_label "$db")" "$a" \
          "$(awk -v x="$ma" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", x }')" "$b" \
          "$(awk -v x="$mb" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", x }')" \
          "$(awk -v x="$ma" -v y="$mb" 'BEGIN { if (x == "nan" || y == "nan" || x == 0) print "–"; else printf "%.1f", y / x }')" \
          "$(awk -v x="$a" -v y="$b" 'BEGIN { printf "%.1f", (y / x) * log(y) / log(x) }')" \
          "$(awk -v x="$ra" -v y="$rb" 'BEGIN { if (x == 0) print "–"; else printf "%.1f", y / x }')"
      done
    done
  fi

  echo
  echo "Trace switch /D (one run; the trace pauses $TRACE_PAUSE s per statement run):"
  echo
  echo "| rows | database | median without /D s | with /D s | added s | added / $TRACE_PAUSE s |"
  echo "|---:|---|---:|---:|---:|---:|"
  local tl tn tdb twall trc
  for tl in "${TRACE_LINES[@]}"; do
    IFS=$'\t' read -r tn tdb twall trc <<<"$tl"
    read -r med _ <<<"$(stat_of "$tn" "tool_$tdb")"
    if [ "$trc" = 0 ]; then
      printf '| %s | %s | %s | %.3f | %s | %s |\n' "$tn" "$(db_label "$tdb")" \
        "$(awk -v x="$med" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", x }')" "$twall" \
        "$(awk -v x="$med" -v y="$twall" 'BEGIN { if (x == "nan") print "–"; else printf "%.3f", y - x }')" \
        "$(awk -v x="$med" -v y="$twall" -v p="$TRACE_PAUSE" 'BEGIN { if (x == "nan") print "–"; else printf "%.2f", (y - x) / p }')"
    else
      printf '| %s | %s | – | failed (exit %s) | – | – |\n' "$tn" "$(db_label "$tdb")" "$trc"
    fi
  done

  echo
  echo "Output check of the tool (warm-up run; order compared by the id field with the sqlite3 / psql pipeline; the two-step's file compared with the pipeline's):"
  echo
  echo "| rows | database | count printed | lines | CR LF lines | NULL notes (expected) | order | file bytes | two-step file |"
  echo "|---:|---|---:|---:|---:|---:|---|---:|---|"
  local cn cdb crep clines ccrlf cnull cexp corder csize ctwo
  while IFS=$'\t' read -r cn cdb crep clines ccrlf cnull cexp corder csize ctwo; do
    printf '| %s | %s | %s | %s | %s | %s (%s) | %s | %s | %s |\n' "$cn" "$(db_label "$cdb")" "$crep" "$clines" "$ccrlf" "$cnull" "$cexp" "$corder" "$csize" "$ctwo"
  done <"$CHECKS"

  local s="$WORK/sample_sqlite_${SIZES[0]:-}.dta" q="$WORK/sample_pg_${SIZES[0]:-}.dta"
  if [ -s "$s" ] || [ -s "$q" ]; then
    echo
    echo "First lines of the tool's output at ${SIZES[0]:-} rows (SQLite, then PostgreSQL; CR not shown):"
    echo
    echo '```'
    [ -s "$s" ] && head -n 3 "$s" | tr -d '\r'
    [ -s "$q" ] && head -n 3 "$q" | tr -d '\r'
    echo '```'
  fi
}

REPORT=$(report)
printf '%s\n' "$REPORT"
if [ -n "$OUT_FILE" ]; then
  printf '%s\n' "$REPORT" >"$OUT_FILE"
  log "table written to $OUT_FILE"
fi
if [ -n "$RESULTS_OUT" ]; then
  cp "$RESULTS" "$RESULTS_OUT"
  log "raw results written to $RESULTS_OUT"
fi
if [ -n "$PICTURE" ]; then
  picture_note="$(nproc) CPUs"
  [ -z "$CPU_LIST" ] || picture_note="$CPU_COUNT CPUs (taskset) of $(nproc)"
  bash "$BENCH_DIR/picture.sh" "$RESULTS" "$PICTURE" "$picture_note, $RUN_LOCALE, commit $commit, $(date +%Y-%m-%d)"
  log "picture written to $PICTURE"
fi
