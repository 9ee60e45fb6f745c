#!/usr/bin/env bash
# What tools/build_package.sh tells the operator, at a terminal and into a log, with
# stand-ins for cmake and cpack that print what theirs print and make a package file: the
# steps, the time it takes, the progress, the package's path alone on standard output, and
# the end of the build's log when a step fails.
#   build_package_output_test.sh SOURCE_DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d /tmp/quarnel-buildpkg.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  "$@" || { echo "FAIL $what"; failures=$((failures + 1)); }
}

mkdir "$scratch/bin"
cat > "$scratch/bin/cmake" <<'CMAKE'
#!/bin/sh
case " $* " in
*" --build "*)
  for p in 4 12 25 38 50 63 75 88 100; do
    printf '[%3d%%] Building CXX object step%s.o\n' "$p" "$p"
    [ "$p" = 50 ] && [ -n "${FAIL_AT_HALF:-}" ] && { echo "error: stand-in compiler failed"; exit 2; }
  done
  echo "[100%] Built target quarnelstrobex" ;;
*) echo "-- Configuring done"; echo "-- Build files have been written" ;;
esac
CMAKE
cat > "$scratch/bin/cpack" <<'CPACK'
#!/bin/sh
echo "CPack: - package: quarnelstrobex_1.0.0_amd64.deb generated."
: > quarnelstrobex_1.0.0_amd64.deb
CPACK
chmod +x "$scratch/bin/cmake" "$scratch/bin/cpack"
export PATH=$scratch/bin:$PATH
build=$scratch/build
deb=$build/quarnelstrobex_1.0.0_amd64.deb

# Into a log: the steps and the quarters as lines of their own, the path alone on stdout.
"$source/tools/build_package.sh" "$build" > "$scratch/out" 2> "$scratch/err"
check "stdout is the path alone" [ "$(cat "$scratch/out")" = "$deb" ]
sed -E 's/[0-9]+:[0-9]{2}/M:SS/g; s/with [0-9]+ jobs/with N jobs/' "$scratch/err" > "$scratch/err.masked"
cat > "$scratch/want" <<WANT
Building the Debian package in $build: configure, compile (with N jobs), pack.
The first build takes about six minutes on 8 cores, one without changes seconds;
the tools' output goes to $build/package-build.log.
[1/3] configuring (M:SS)
[2/3] compiling (M:SS)
  compiling: 25% (M:SS)
  compiling: 50% (M:SS)
  compiling: 75% (M:SS)
  compiling: 100% (M:SS)
[3/3] packing (M:SS)
done in M:SS: $deb
WANT
check "the lines on standard error" diff -u "$scratch/want" "$scratch/err.masked"
check "no carriage return in a log" bash -c "! grep -q $'\r' '$scratch/err'"
check "the tools' output in the build's log" grep -q '^\[ 63%\] Building CXX object step63.o$' \
  "$build/package-build.log"
check "the packer's output in the build's log" grep -q '^CPack: - package' "$build/package-build.log"

# At a terminal: the compiler's progress counts up in one line.
rm -rf "$build"
script -qec "'$source/tools/build_package.sh' '$build'" "$scratch/typescript" > /dev/null
typescript=$(tr -d '\n' < "$scratch/typescript")
for p in 4 50 100; do
  check "the progress at $p% in place" grep -qE $'\r  compiling: +'"$p"'%  \([0-9]+:[0-9]{2}\)' <<<"$typescript"
done
check "no quarter lines at a terminal" bash -c "! grep -q '^  compiling: 25% (' '$scratch/typescript'"
check "the path at a terminal" grep -qF "$deb" "$scratch/typescript"

# A step that fails: exit 1, nothing on stdout, the end of the build's log on stderr.
rm -rf "$build"
status=0
FAIL_AT_HALF=1 "$source/tools/build_package.sh" "$build" > "$scratch/out" 2> "$scratch/err" || status=$?
check "a failure ends with 1" [ "$status" = 1 ]
check "nothing on stdout after a failure" [ ! -s "$scratch/out" ]
check "the step that failed is named" grep -q '^build_package.sh: compiling failed after [0-9]*:[0-9]*; the end of ' "$scratch/err"
check "the log's end is shown" grep -q '^error: stand-in compiler failed$' "$scratch/err"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
