#!/usr/bin/env bash
# Many small exports at once, as a site with many terminals starts them: how many runs a
# second one machine takes and what one run costs, straight to PostgreSQL and through
# PgBouncer in session and in transaction mode. Every run's download file is compared with
# the one of its terminal, and every exit code is counted.
#
#   bench/many_runs.sh                          400 runs, 1, 8 and 32 at a time
#   bench/many_runs.sh --runs 1000 --parallel 1,16,64
#   bench/many_runs.sh --exe FILE               this executable (default build/QUARNELSTROBEX.EXE)
#   bench/many_runs.sh --rows 50                rows of a terminal's export (default 50)
#
# The server and the poolers are those of the end-to-end tests (tests/e2e/pg_server.sh,
# tests/e2e/pgbouncer.sh: unix sockets, a pool of 4 server connections); run it as root or
# as a user who may run them. Progress goes to stderr, the table to stdout.
set -euo pipefail
export LC_ALL=C

REPO_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
EXE=$REPO_DIR/build/QUARNELSTROBEX.EXE
RUNS=400
PARALLEL=(1 8 32)
ROWS=50
TERMINALS=10

while [ $# -gt 0 ]; do
  case "$1" in
    --exe) EXE=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --parallel) IFS=, read -r -a PARALLEL <<<"$2"; shift ;;
    --rows) ROWS=$2; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$EXE" ] || { echo "no executable $EXE (build it, or give --exe FILE)" >&2; exit 1; }
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
command -v pgbouncer >/dev/null || [ -x /usr/sbin/pgbouncer ] ||
  { echo "pgbouncer is not installed (tools/setup.sh)" >&2; exit 1; }
PATH=$PATH:/usr/sbin

WORK=$(mktemp -d /tmp/quarnel-many.XXXXXX)
chmod 755 "$WORK"
cleanup() {
  for mode in session transaction; do
    "$REPO_DIR/tests/e2e/pgbouncer.sh" stop "$WORK/$mode.env" 2>/dev/null || true
  done
  "$REPO_DIR/tests/e2e/pg_server.sh" stop "$WORK/pg.env" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
log() { echo "$*" >&2; }
fact() { sed -n "s/^$2=//p" "$1"; }

log "== server and poolers"
"$REPO_DIR/tests/e2e/pg_server.sh" start "$WORK/pg.env" >/dev/null
for mode in session transaction; do
  "$REPO_DIR/tests/e2e/pgbouncer.sh" start "$WORK/$mode.env" "$WORK/pg.env" "$mode"
done
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE
PGHOST=$(fact "$WORK/pg.env" PGHOST) PGPORT=$(fact "$WORK/pg.env" PGPORT)
PGUSER=$(fact "$WORK/pg.env" PGTESTUSER) PGPASSWORD=$(fact "$WORK/pg.env" PGTESTPASSWORD)
PGDATABASE=$(fact "$WORK/pg.env" PGTESTDB)
psql -q -v ON_ERROR_STOP=1 <<SQL
CREATE TABLE artikel AS
  SELECT 'A-' || lpad(g::text, 6, '0') AS artikel, 'L' || (g % $TERMINALS) AS lager,
         'Artikel Nummer ' || g AS bezeichnung, g % 997 AS menge, g * 0.25 AS preis
  FROM generate_series(1, $ROWS * $TERMINALS) g;
SQL

# A tool tree for each way to the server: the data source and its login.
for way in direct session transaction; do
  tree=$WORK/$way
  mkdir -p "$tree/bin" "$tree/Files" "$tree/jobs/run" "$tree/odbc"
  cp "$EXE" "$tree/bin/QUARNELSTROBEX.EXE"
  printf '[ARTIKEL]\nSQL001=SELECT artikel, bezeichnung, menge, preis FROM artikel\nSQL002=WHERE lager = '"'"'$parm01'"'"'\n' \
    > "$tree/bin/QUARNELSTROBEX.PG.INI"
  env=$WORK/pg.env
  [ "$way" = direct ] || env=$WORK/$way.env
  printf '[PostgreSQL ANSI]\nDriver=psqlodbca.so\n' > "$tree/odbc/odbcinst.ini"
  printf '[LAGER]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=%s\nCommLog=0\n' \
    "$(fact "$env" PGHOST)" "$(fact "$env" PGPORT)" "$PGDATABASE" > "$tree/odbc/odbc.ini"
  : > "$tree/odbc/user.ini"
  printf 'K;ALLGEMEIN;1\n10;DB_SYSTEM;PG\nK;ALLGEMEIN;2\n11;DATABASE;LAGER\nK;ALLGEMEIN;3\n12;LOGIN;%s\nK;ALLGEMEIN;4\n13;PASS;%s\n' \
    "$PGUSER" "$PGPASSWORD" > "$tree/Files/12345"
  chmod 600 "$tree/Files/12345"
done

# One run of `way` as number $2: its terminal, its file, its exit code and whether the file
# is the terminal's own. Writes "code right|wrong wall user+sys" to stdout.
one_run() {
  local way=$1 number=$2 tree=$WORK/$1
  local terminal=L$((number % TERMINALS)) target=out$number.dta
  local times=$WORK/time.$1.$number code=0
  cd "$tree/jobs/run"
  /usr/bin/time -o "$times" -f '%e %U %S' env ODBCSYSINI="$tree/odbc" \
    ODBCINI="$tree/odbc/user.ini" LC_ALL=de_DE.UTF-8 "$tree/bin/QUARNELSTROBEX.EXE" ARTIKEL \
    "$terminal" "$target" 1 >/dev/null 2>&1 || code=$?
  local right=wrong wall user sys
  cmp -s "$target" "$WORK/expected/$terminal.dta" && right=right
  rm -f "$target"
  # GNU time puts a line of its own before its figures when the command failed.
  read -r wall user sys < <(tail -n 1 "$times")
  rm -f "$times"
  echo "$code $right $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')"
}
export -f one_run
export WORK TERMINALS

# The CPU time, in clock ticks, of process $1 and of its children, those still running and
# those it has reaped: the postmaster and its backends, or PgBouncer.
ticks() {
  local pid=$1 total child
  local -a f
  read -r -a f < "/proc/$pid/stat"
  total=$((f[13] + f[14] + f[15] + f[16]))
  for child in $(pgrep -P "$pid"); do
    read -r -a f < "/proc/$child/stat" 2>/dev/null && total=$((total + f[13] + f[14]))
  done
  echo "$total"
}
POSTMASTER=$(head -n 1 "$(fact "$WORK/pg.env" PGDIR)/data/postmaster.pid")
pooler_pid() { [ "$1" = direct ] && echo 0 || cat "$(fact "$WORK/$1.env" PGBOUNCERDIR)/pgbouncer.pid"; }
TICK=$(getconf CLK_TCK)

log "== the expected files"
mkdir -p "$WORK/expected"
for ((t = 0; t < TERMINALS; t++)); do
  (cd "$WORK/direct/jobs/run" && ODBCSYSINI="$WORK/direct/odbc" ODBCINI="$WORK/direct/odbc/user.ini" \
    LC_ALL=de_DE.UTF-8 "$WORK/direct/bin/QUARNELSTROBEX.EXE" ARTIKEL "L$t" "$WORK/expected/L$t.dta" 1 >/dev/null)
done
# Warm-up: the page cache holds the tool, the drivers and the table.
for way in direct session transaction; do
  for ((i = 0; i < 20; i++)); do one_run "$way" "$i" >/dev/null; done
done

echo "| way to the server | runs at once | runs | runs/s | wall per run (median) | CPU of a run: tool, server, pooler (means) | exit codes | files right |"
echo "|---|---:|---:|---:|---:|---:|---|---:|"
for way in direct session transaction; do
  pooler=$(pooler_pid "$way")
  for p in "${PARALLEL[@]}"; do
    log "== $way, $p at once"
    server_before=$(ticks "$POSTMASTER")
    pooler_before=0
    [ "$pooler" = 0 ] || pooler_before=$(ticks "$pooler")
    start=$EPOCHREALTIME
    seq 1 "$RUNS" | xargs -P "$p" -I{} bash -c 'one_run "$@"' _ "$way" {} > "$WORK/results"
    end=$EPOCHREALTIME
    server=$(($(ticks "$POSTMASTER") - server_before))
    pooled=0
    [ "$pooler" = 0 ] || pooled=$(($(ticks "$pooler") - pooler_before))
    median=$(cut -d' ' -f3 "$WORK/results" | sort -n |
      awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    awk -v way="$way" -v p="$p" -v runs="$RUNS" -v median="$median" -v tick="$TICK" \
        -v server="$server" -v pooled="$pooled" \
        -v seconds="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" '
      { codes[$1]++; if ($2 == "right") right++; cpu += $4 }
      END {
        text = ""
        for (c in codes) text = text (text == "" ? "" : ", ") codes[c] "x " c
        printf "| %s | %d | %d | %.1f | %.3f s | %.3f s, %.3f s, %s | %s | %d |\n",
          way == "direct" ? "straight" : "PgBouncer, " way " mode", p, runs, runs / seconds,
          median, cpu / NR, server / tick / runs,
          way == "direct" ? "–" : sprintf("%.3f s", pooled / tick / runs), text, right
      }' "$WORK/results"
  done
done
echo
echo "- $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); PostgreSQL $(psql -Atc 'SHOW server_version'), $(pgbouncer --version | head -n 1), psqlODBC ANSI; unix sockets"
echo "- each run: login, one statement of $ROWS rows of four columns, sort, replace of its download file; LC_ALL=de_DE.UTF-8"
