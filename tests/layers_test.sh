#!/usr/bin/env bash
# The folders form layers: base <- settings, query, download <- app. A source file may
# include only headers of its own folder and of the folders below it; ODBC headers appear
# only in query/, ICU headers only in download/.
set -euo pipefail
cd "$1"
status=0

allowed() {
  case "$1" in
    base) echo "base" ;;
    settings) echo "settings base" ;;
    query) echo "query base" ;;
    download) echo "download base" ;;
    app) echo "app settings query download base" ;;
  esac
}

for folder in base settings query download app; do
  ok=$(allowed "$folder")
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -n 's/.*#include "\([^/"]*\)\/.*/\1/p' <<<"$line")
    [ -z "$included" ] && continue
    if ! grep -qw "$included" <<<"$ok"; then
      echo "$file includes a header of $included/: $line"
      status=1
    fi
  done < <(grep -rn '#include "' "$folder" --include=*.h --include=*.cpp || true)
done

check_only() {
  local pattern=$1 home=$2 hits
  hits=$(grep -rlE "#include <($pattern)" base settings query download app --include=*.h \
           --include=*.cpp | grep -v "^$home/" || true)
  if [ -n "$hits" ]; then
    echo "outside $home/: $hits"
    status=1
  fi
}
check_only 'sql\.h|sqlext\.h|sqltypes\.h' query
check_only 'unicode/' download
exit "$status"
