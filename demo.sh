#!/usr/bin/env bash
# Runs the tool's main job on the embedded default: a small SQLite demo database reached
# through its ODBC data source. Installs and builds what is missing; safe to run again.
# Builds the executable alone: the tests are ./test.sh's. Shows the command with its
# working directory and environment, so that it can be repeated by hand, and ends with the
# tool's exit code.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

echo "installing the Debian packages that are missing (tools/setup.sh)"
tools/setup.sh
mkdir -p build
echo "building build/QUARNELSTROBEX.EXE alone, not the tests (the first time about two"
echo "minutes on two cores; log in build/demo-build.log)"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build --target quarnelstrobex -j"$(nproc)"; } \
    >build/demo-build.log 2>&1; then
  cat build/demo-build.log
  exit 1
fi

# The tool reads ../../Files/12345 relative to its working directory, and the statement
# file beside its executable.
demo=$root/build/demo
statements=$root/build/QUARNELSTROBEX.SQLITE.INI
mkdir -p "$demo/Files" "$demo/jobs/export" "$demo/odbc"
[ -f "$demo/Files/12345" ] || install -m 600 examples/12345 "$demo/Files/12345"
[ -f "$statements" ] || cp examples/QUARNELSTROBEX.SQLITE.INI "$statements"
[ -f "$demo/demo.db" ] || sqlite3 "$demo/demo.db" < examples/demo.sql
cat > "$demo/odbc/odbcinst.ini" <<INI
[SQLite3]
Driver=libsqlite3odbc.so
INI
cat > "$demo/odbc/odbc.ini" <<INI
[QUARNELDEMO]
Driver=SQLite3
Database=$demo/demo.db
StepAPI=1
INI

echo
echo "The statements, from $statements:"
echo "GETFIR1 yields the list values; ID-STAMM runs once for each, with it in place of \$parm02."
awk '/^\[/ { show = ($0 == "[GETFIR1]" || $0 == "[ID-STAMM]") } show && !/^;/' "$statements"
echo "The command:"
echo "  cd $demo/jobs/export"
echo "  ODBCSYSINI=$demo/odbc ODBCINI=/dev/null LC_ALL=de_DE.UTF-8 \\"
echo "    $root/build/QUARNELSTROBEX.EXE ID-STAMM TPORT01 IDStamm.dta 1"
echo "What it printed:"
cd "$demo/jobs/export"
set +e
ODBCSYSINI="$demo/odbc" ODBCINI=/dev/null LC_ALL=de_DE.UTF-8 \
  "$root/build/QUARNELSTROBEX.EXE" ID-STAMM TPORT01 IDStamm.dta 1
code=$?
set -e
echo
echo "Download file $demo/jobs/export/IDStamm.dta (CR LF line ends):"
[ -f IDStamm.dta ] && tr -d '\r' < IDStamm.dta
echo "Exit code $code"
exit "$code"
