#!/usr/bin/env bash
# The folders form layers, each a library linked only downward:
#   base <- settings, text, lines;  text <- query;  base <- download;
#   settings, query, lines, download <- app
# A file takes in only headers of its own folder and of the folders below it, directly or
# through the headers it includes: text/ nothing but base/, query/ text/ and base/, and no
# library anything of app/. The line store (lines/) and the download file writer
# (download/) meet at one header, lines/line_source.h: download/ takes in nothing else of
# lines/, and lines/ nothing of download/. ODBC headers appear only in query/; ICU headers
# only in the sources of lines/, never in a header; the headers of app/ take in neither
# ODBC nor the threads of the sort. Inside a folder no two files use each other in a loop (a.cpp
# includes b.h and b.cpp includes a.h, or a longer ring). Fails, naming the way in, on every
# file that breaks a rule. See doc/design.md, "Layers".
set -euo pipefail
cd "$1"
status=0

folders="base settings text query lines download app"
interface="lines/line_source.h"
odbc='^(sql|sqlext|sqltypes|sqlucode)\.h$'
icu='^unicode/'
threads='^(thread|mutex|shared_mutex|condition_variable|future|semaphore|barrier|latch)$'

allowed() {
  case "$1" in
    base) echo "base" ;;
    settings) echo "settings base" ;;
    text) echo "text base" ;;
    query) echo "query text base" ;;
    lines) echo "lines base" ;;
    download) echo "download base" ;;
    app) echo "app settings text query lines download base" ;;
  esac
}

fail() {
  echo "$1"
  status=1
}

# The project headers that each file includes itself ("folder/name.h"), and its system
# headers, read once.
declare -A direct system
while IFS='|' read -r file own sys; do
  direct[$file]=$own
  system[$file]=$sys
done < <(find $folders -name '*.h' -o -name '*.cpp' | sort | xargs awk '
  FNR == 1 { if (name != "") print name "|" own "|" sys; name = FILENAME; own = ""; sys = "" }
  /^[ \t]*#[ \t]*include[ \t]*"[a-z_]*\// { split($0, part, "\""); own = own part[2] " " }
  /^[ \t]*#[ \t]*include[ \t]*</ { sub(/^[^<]*</, ""); sub(/>.*/, ""); sys = sys $0 " " }
  END { if (name != "") print name "|" own "|" sys }')

# Every header that `file` takes in, directly or through others, each once, into `taken`,
# with the way in to each in `via`.
declare -A via
taken=()
closure() {
  local file=$1 queue=() h next
  local -A seen=([$file]=1)
  via=()
  taken=()
  for h in ${direct[$file]}; do
    [ -n "${seen[$h]+x}" ] && continue
    seen[$h]=1
    via[$h]=$h
    queue+=("$h")
  done
  while [ ${#queue[@]} -gt 0 ]; do
    h=${queue[0]}
    queue=("${queue[@]:1}")
    taken+=("$h")
    for next in ${direct[$h]-}; do
      [ -n "${seen[$next]+x}" ] && continue
      seen[$next]=1
      via[$next]="${via[$h]} -> $next"
      queue+=("$next")
    done
  done
}

for folder in $folders; do
  ok=" $(allowed "$folder") "
  for file in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
    is_header=false
    [[ $file == *.h ]] && is_header=true
    closure "$file"
    for header in "${taken[@]}"; do
      way=${via[$header]}
      if [ -z "${direct[$header]+x}" ]; then
        fail "$file includes $header, which does not exist ($way)"
        continue
      fi
      other=${header%%/*}
      if [ "$folder" = download ] && [ "$other" = lines ]; then
        [ "$header" = "$interface" ] || fail "$file takes in $header of lines/ beyond $interface ($way)"
        continue
      fi
      [[ $ok == *" $other "* ]] || fail "$file takes in $header of $other/ ($way)"
    done

    # The system headers of the file itself and of every header it takes in.
    for source in "$file" "${taken[@]}"; do
      [ -n "${system[$source]+x}" ] || continue
      by=""
      [ "$source" != "$file" ] && by=" through ${via[$source]}"
      for sys in ${system[$source]}; do
        if [[ $sys =~ $odbc ]] && [ "$folder" != query ]; then
          # A source outside query/ may use query/'s classes, whose headers carry ODBC.
          if $is_header || [ "$source" = "$file" ]; then fail "$file takes in <$sys>$by"; fi
        fi
        if [[ $sys =~ $icu ]]; then
          if [[ $source == *.h ]] || [ "$folder" != lines ]; then fail "$file takes in <$sys>$by"; fi
        fi
        if [[ $sys =~ $threads ]] && [ "$folder" = app ] && $is_header; then
          fail "$file takes in <$sys>$by"
        fi
      done
    done
  done
done
# The files of a folder, each with its header, as one unit: a unit that includes the header of
# another uses it. The uses of each folder must form no loop.
for folder in $folders; do
  uses=""
  for file in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
    unit=${file%.*}
    for header in ${direct[$file]}; do
      used=${header%.*}
      [ "${header%%/*}" = "$folder" ] && [ "$used" != "$unit" ] && uses+="$unit $used"$'\n'
    done
  done
  [ -n "$uses" ] || continue
  if ! loop=$(printf '%s' "$uses" | tsort 2>&1 >/dev/null); then
    fail "$folder/ has files that use each other in a loop: $(echo "$loop" | sed -n 's/^tsort: \([^-].*\)$/\1/p' | grep -v 'input contains a loop' | tr '\n' ' ')"
  fi
done
exit "$status"
