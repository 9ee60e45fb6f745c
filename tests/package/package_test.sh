#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and runs the installed
# executable on the demo: the package must carry everything a first run needs.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d /tmp/quarnel-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/quarnelstrobex_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libodbc2
dpkg-deb -f "$deb" Depends | grep -q libicu
dpkg-deb -x "$deb" "$scratch/root"

usr=$scratch/root/usr
examples=$usr/share/doc/quarnelstrobex/examples
test -x "$usr/bin/QUARNELSTROBEX.EXE"
zcat "$usr/share/man/man1/QUARNELSTROBEX.EXE.1.gz" > "$scratch/manual.1"
warnings=$(LC_ALL=C groff -man -ww -z "$scratch/manual.1" 2>&1)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }

# The demo as an operator would set it up from the installed examples.
cp "$examples/QUARNELSTROBEX.SQLITE.INI" "$usr/bin/"
mkdir -p "$scratch/site/Files" "$scratch/site/jobs/export" "$scratch/odbc"
cp "$examples/12345" "$scratch/site/Files/12345"
sqlite3 "$scratch/site/demo.db" < "$examples/demo.sql"
cp "$examples/odbcinst.ini" "$scratch/odbc/odbcinst.ini"
printf '[QUARNELDEMO]\nDriver=SQLite3\nDatabase=%s\nStepAPI=1\n' "$scratch/site/demo.db" \
  > "$scratch/odbc/odbc.ini"
cd "$scratch/site/jobs/export"
output=$(ODBCSYSINI="$scratch/odbc" ODBCINI=/dev/null LC_ALL=de_DE.UTF-8 \
  "$usr/bin/QUARNELSTROBEX.EXE" ID-STAMM TPORT01 IDStamm.dta 1)
[ "$output" = "4 Saetze kopiert in Datei IDStamm.dta " ] || { echo "unexpected: $output"; exit 1; }
[ "$(head -n 1 IDStamm.dta)" = $'"A-1001","Schrauben M4","1200","0,05","02.11.2026",""\r' ] || {
  echo "unexpected download file:"; cat IDStamm.dta; exit 1; }
echo "package installed and ran the demo"
