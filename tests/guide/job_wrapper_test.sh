#!/usr/bin/env bash
# The cron wrapper of the examples, with a stand-in for QUARNELSTROBEX.EXE that ends with the
# exit statuses it is told, one a run, and prints what a run of the tool prints: the log's
# records, the retry on 4 alone, the wrapper's own exit status.
#   job_wrapper_test.sh WRAPPER
set -euo pipefail
wrapper=$1
scratch=$(mktemp -d /tmp/quarnel-wrapper.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The stand-in: the statuses of its runs in $scratch/statuses, the first line for the first.
mkdir "$scratch/bin"
cat > "$scratch/bin/QUARNELSTROBEX.EXE" <<'TOOL'
#!/bin/sh
status=$(head -n 1 "$STATUSES")
sed -i 1d "$STATUSES"
if [ "$status" = 0 ]; then
  printf '3 Saetze kopiert in Datei %s \n' "$3"
else
  printf 'Exception bei Datenbank Open\nSELECT 1\nFehlertext\n\n'
  echo "QUARNELSTROBEX.EXE: Grund $status" >&2
fi
exit "$status"
TOOL
chmod +x "$scratch/bin/QUARNELSTROBEX.EXE"

ok='3 Saetze kopiert in Datei T01.dta '
failed=$'Exception bei Datenbank Open\nSELECT 1\nFehlertext\n\nQUARNELSTROBEX.EXE: Grund'
stamp='YYYY-MM-DD hh:mm:ss BESTAND T01 T01.dta 1: exit'
# name | statuses of the runs | the wrapper's status | the log, with the stamps masked
cases=(
  "done at once|0|0|$stamp 0
$ok"
  "a retry mends it|4 0|0|$stamp 4, retry in 0 s
$failed 4
$stamp 0
$ok"
  "a retry does not mend it|4 4|4|$stamp 4, retry in 0 s
$failed 4
$stamp 4
$failed 4"
  "a statement refused is not retried|8 0|8|$stamp 8
$failed 8"
  "a login missing is not retried|5 0|5|$stamp 5
$failed 5"
  "a locale missing is not retried|10 0|10|$stamp 10
$failed 10"
)
for case in "${cases[@]}"; do
  name=${case%%|*} rest=${case#*|}
  statuses=${rest%%|*} rest=${rest#*|}
  want_status=${rest%%|*} want_log=${rest#*|}
  tr ' ' '\n' <<<"$statuses" > "$scratch/statuses"
  log=$scratch/job.log
  rm -f "$log"
  status=0
  STATUSES=$scratch/statuses PATH=$scratch/bin:/usr/bin:/bin QUARNELSTROBEX_RETRY_PAUSE=0 \
    "$wrapper" "$log" BESTAND T01 T01.dta 1 || status=$?
  got_log=$(sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/YYYY-MM-DD hh:mm:ss/' "$log")
  if [ "$status" != "$want_status" ] || [ "$got_log" != "$want_log" ]; then
    echo "FAIL $name: exit $status (want $want_status), log:"; cat "$log"
    failures=$((failures + 1))
  fi
done

# The tool's output stands in the log byte for byte, its line ends at the end included, and
# each record begins with its dated line.
printf '8\n' > "$scratch/statuses"
rm -f "$scratch/job.log"
STATUSES=$scratch/statuses PATH=$scratch/bin:/usr/bin:/bin "$wrapper" "$scratch/job.log" \
  BESTAND T01 T01.dta 1 || true
tail -n +2 "$scratch/job.log" > "$scratch/tool.out"
printf 'Exception bei Datenbank Open\nSELECT 1\nFehlertext\n\nQUARNELSTROBEX.EXE: Grund 8\n' \
  > "$scratch/want.out"
cmp -s "$scratch/tool.out" "$scratch/want.out" ||
  { echo "FAIL the tool's output changed in the log"; failures=$((failures + 1)); }
head -n 1 "$scratch/job.log" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ' ||
  { echo "FAIL no dated first line"; failures=$((failures + 1)); }

# Runs that end together keep their records whole, also records longer than one write: a
# stand-in that prints two long lines apart, twenty at once into one log.
cat > "$scratch/bin/QUARNELSTROBEX.EXE" <<'TOOL'
#!/bin/sh
long=$(head -c 200000 /dev/zero | tr '\0' x)
echo "first of $2 $long"; sleep 0.2; echo "second of $2 $long"
TOOL
rm -f "$scratch/job.log"
for t in $(seq 1 20); do
  PATH=$scratch/bin:/usr/bin:/bin "$wrapper" "$scratch/job.log" BESTAND "T$t" x.dta 1 &
done
wait
for t in $(seq 1 20); do
  grep -A2 -E "^[0-9-]+ [0-9:]+ BESTAND T$t x.dta 1: exit 0$" "$scratch/job.log" |
    tail -n +2 | sed 's/ x*$//' | tr '\n' '|' | grep -qx "first of T$t|second of T$t|" ||
    { echo "FAIL the record of T$t is not whole"; failures=$((failures + 1)); break; }
done

# Called without its log and command, it says how to call it.
status=0
"$wrapper" 2>"$scratch/usage" || status=$?
{ [ "$status" = 2 ] && grep -q '^usage: ' "$scratch/usage"; } ||
  { echo "FAIL usage: exit $status"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
