#!/usr/bin/env bash
# Builds the Debian package, checks what it carries, how its executable is hardened and,
# where lintian is installed, that lintian finds no error and no warning in it; then runs
# the unpacked executable on the demo as an operator would set it up from the installed
# examples: the package must carry everything a first run needs. The executable reads its statement files from
# /etc/quarnelstrobex; its runs see the package's /etc laid over the real one (a read-only
# overlay in a mount namespace of their own), so the machine's /etc stays untouched.
# Exits 77 (skipped) after the static checks when no mount namespace can be made.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d /tmp/quarnel-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

deb=$("$source/tools/build_package.sh" "$build/package")
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
[[ $depends == *libodbc2* ]] || fail "Depends lacks libodbc2: $depends"
[[ $depends == *libicu* ]] || fail "Depends lacks ICU: $depends"
[ "$(field Recommends)" = "libsqliteodbc, odbc-postgresql, odbc-mariadb" ] ||
  fail "Recommends: $(field Recommends)"
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"

usr=$scratch/root/usr
etc=$scratch/root/etc/quarnelstrobex
doc=$usr/share/doc/quarnelstrobex
examples=$doc/examples
exe=$usr/bin/QUARNELSTROBEX.EXE
test -x "$exe" || fail "no executable"
# Stripped, and hardened as Debian's own packages are: position-independent, relocations
# bound at start and then read-only, the stack protector and fortified functions.
elf=$(readelf -W --file-header --program-headers --dynamic --sections --dyn-syms "$exe")
[[ $elf != *.symtab* ]] || fail "executable not stripped"
[[ $elf != *.comment* ]] || fail "executable keeps the .comment section"
[[ $elf == *"DYN (Position-Independent Executable file)"* ]] || fail "executable is no PIE"
[[ $elf == *GNU_RELRO* ]] || fail "executable has no relro segment"
grep -qE '\(FLAGS(_1)?\) .*NOW' <<<"$elf" || fail "executable is not bound at start (-z now)"
[[ $elf == *__stack_chk_fail* ]] || fail "executable has no stack protector"
grep -oE '__[a-z0-9]+_chk\b' <<<"$elf" | grep -qv '^__stack_chk$' ||
  fail "executable has no fortified function"
# The package owns the statement directory; its example is a conffile, and the examples
# are in the documentation too.
dpkg-deb -c "$deb" > "$scratch/contents"
grep -q ' \./etc/quarnelstrobex/$' "$scratch/contents" || fail "package does not own $etc"
[ "$(cat "$scratch/control/conffiles")" = /etc/quarnelstrobex/QUARNELSTROBEX.EXAMPLE.INI ] ||
  fail "conffiles: $(cat "$scratch/control/conffiles")"
cmp -s "$etc/QUARNELSTROBEX.EXAMPLE.INI" "$examples/QUARNELSTROBEX.EXAMPLE.INI" ||
  fail "example statement file missing in the documentation"
for f in 12345 QUARNELSTROBEX.SQLITE.INI QUARNELSTROBEX.PG.INI QUARNELSTROBEX.MARIA.INI \
         odbc.ini odbcinst.ini demo.sql; do
  test -f "$examples/$f" || fail "example $f missing"
done
grep -q '^Format: ' "$doc/copyright" || fail "no machine-readable copyright file"
version=$(field Version)
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  fail "changelog does not name version $version"
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Maintainer)" = "$(field Maintainer)" ] ||
  fail "changelog names another maintainer than the package"
[ "$("$exe" --version)" = "QUARNELSTROBEX.EXE $version" ] ||
  fail "--version: $("$exe" --version), package version $version"

zcat "$usr/share/man/man1/QUARNELSTROBEX.EXE.1.gz" > "$scratch/manual.1"
[[ $(head -n 1 "$scratch/manual.1") == *"\"quarnelstrobex $version\""* ]] ||
  fail "manual page names another version: $(head -n 1 "$scratch/manual.1")"
[ "$(grep -c '^\.SH ENVIRONMENT$' "$scratch/manual.1")" = 1 ] ||
  fail "the manual page has not one ENVIRONMENT section"
warnings=$(LC_ALL=C groff -man -ww -z "$scratch/manual.1" 2>&1)
[ -z "$warnings" ] || fail "manual page warnings (groff): $warnings"
warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$scratch/manual.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page warnings (man): $warnings"

if command -v lintian >/dev/null; then
  # Its findings on standard output; as root it warns about that on standard error.
  findings=$(lintian --fail-on error,warning --display-info "$deb" 2>/dev/null) ||
    fail "lintian: ${findings:-it failed}"
  [ -z "$findings" ] || echo "lintian, for information: $findings"
else
  echo "lintian is not installed: its check is skipped"
fi

unshare --mount true 2>/dev/null || { echo "no mount namespace: the runs are skipped"; exit 77; }
# Runs the unpacked executable with the package's /etc/quarnelstrobex in place.
packaged() {
  unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$0:/etc" /etc && exec "$@"' \
    "$scratch/root/etc" env ODBCSYSINI="$scratch/odbc" ODBCINI=/dev/null LC_ALL=de_DE.UTF-8 \
    "$exe" "$@"
}

# The demo as an operator would set it up from the installed examples.
mkdir -p "$scratch/site/Files" "$scratch/site/jobs/export" "$scratch/odbc"
install -m 600 "$examples/12345" "$scratch/site/Files/12345"
sqlite3 "$scratch/site/demo.db" < "$examples/demo.sql"
cp "$examples/odbcinst.ini" "$scratch/odbc/odbcinst.ini"
printf '[QUARNELDEMO]\nDriver=SQLite3\nDatabase=%s\nStepAPI=1\n' "$scratch/site/demo.db" \
  > "$scratch/odbc/odbc.ini"
cd "$scratch/site/jobs/export"

# Before the operator has written a statement file, the refusal names the file looked for.
set +e
output=$(packaged ID-STAMM TPORT01 IDStamm.dta 1)
code=$?
set -e
[ "$code" = 3 ] || fail "exit code $code without a statement file: $output"
[ "$output" = "Keine SQL-Anweisung in Sektion 'ID-STAMM' der Datei /etc/quarnelstrobex/QUARNELSTROBEX.SQLITE.INI" ] ||
  fail "unexpected refusal: $output"

cp "$etc/QUARNELSTROBEX.EXAMPLE.INI" "$etc/QUARNELSTROBEX.SQLITE.INI"
output=$(packaged ID-STAMM TPORT01 IDStamm.dta 1)
[ "$output" = "4 Saetze kopiert in Datei IDStamm.dta " ] || fail "unexpected: $output"
[ "$(head -n 1 IDStamm.dta)" = $'"A-1001","Schrauben M4","1200","0,05","02.11.2026",""\r' ] || {
  echo "unexpected download file:"; cat IDStamm.dta; exit 1; }
echo "package installed and ran the demo"
