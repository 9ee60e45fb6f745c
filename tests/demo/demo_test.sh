#!/usr/bin/env bash
# Runs ./demo.sh as on a fresh clone, in a copy of the source tree, and checks that it ran
# the demo and that its build directory holds the executable and no test binary. A
# compiler launcher hands the demo's build each object that this build tree already holds
# and notes every object it asks for: the demo's build costs seconds instead of minutes,
# and what it would compile is known. Exits 77 (skipped) outside a git work tree.
#   demo_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
built=$(cd "$1" && pwd)
source=$2
scratch=$(mktemp -d /tmp/quarnel-demo.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "not a git work tree: skipped"; exit 77; }
# The files of a clone, with the changes not yet committed, and no build directory.
clone=$scratch/clone
mkdir "$clone"
git -C "$source" ls-files -z --cached --others --exclude-standard |
  tar -C "$source" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$clone" -xf -

objects=$scratch/objects
cat > "$scratch/launcher" <<LAUNCHER
#!/usr/bin/env bash
# COMPILER ARGUMENTS..., run in the directory of the object's build tree.
set -euo pipefail
object=
previous=
for argument in "\$@"; do
  [ "\$previous" = -o ] && object=\$argument
  previous=\$argument
done
echo "\$PWD/\$object" >> "$objects"
reused="$built\${PWD#$clone/build}/\$object"
if [ -f "\$reused" ]; then
  cp "\$reused" "\$object"
  if [ -f "\$reused.d" ]; then cp "\$reused.d" "\$object.d"; fi
  exit 0
fi
exec "\$@"
LAUNCHER
chmod +x "$scratch/launcher"

set +e
output=$(cd "$clone" && CMAKE_CXX_COMPILER_LAUNCHER="$scratch/launcher" ./demo.sh 2>&1)
code=$?
set -e
[ "$code" = 0 ] || fail "demo.sh ended with $code: $output"
[[ $output == *"Saetze kopiert in Datei IDStamm.dta "* ]] || fail "no count message: $output"
[ -s "$clone/build/demo/jobs/export/IDStamm.dta" ] || fail "no download file: $output"

[ -s "$objects" ] || fail "the launcher saw no object: the check would see nothing"
if grep -E "^$clone/build/(tests|fuzz)/" "$objects"; then
  fail "demo.sh compiled the objects above, which belong to tests"
fi
executables=$(cd "$clone/build" && find . -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print)
[ "$executables" = ./QUARNELSTROBEX.EXE ] ||
  fail "the demo's build directory holds more than the tool: $executables"
echo "demo.sh built the tool alone and ran the demo"
