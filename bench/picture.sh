#!/usr/bin/env bash
# Draws the speed of a download against the size of the table from the raw results of
# bench/run.sh (--results FILE, or --picture FILE which calls this): wall time and peak
# memory against rows, log-log, the tool beside the plain ODBC floor, the fastest pipeline
# and the two-step, for SQLite and PostgreSQL. Needs gnuplot (Debian: gnuplot-nox).
#
#   bench/picture.sh RESULTS OUT.svg [NOTE]     NOTE goes under the title (machine, date)
#
# RESULTS holds a line per timed run: rows, database, program, run, wall s, CPU s, peak RSS
# KiB, exit code (tab-separated); the scale run's programs carry the prefix "scale_".
set -euo pipefail
export LC_ALL=C

if [ $# -lt 2 ] || [ $# -gt 3 ]; then echo "usage: ${0##*/} RESULTS OUT.svg [NOTE]" >&2; exit 2; fi
results=$1 out=$2 note=${3:-}
[ -s "$results" ] || { echo "no results in $results" >&2; exit 1; }
command -v gnuplot >/dev/null || { echo "gnuplot not found (Debian package gnuplot-nox)" >&2; exit 1; }

data=$(mktemp "${TMPDIR:-/tmp}/quarnelstrobex-picture.XXXXXX")
trap 'rm -f "$data"' EXIT

# The series: program, legend title, colour, dash type (1 solid: SQLite; 2 dashed: PostgreSQL),
# point type.
series=(
  "tool_sqlite|SQLite: QUARNELSTROBEX.EXE|#1f4e9c|1|7"
  "floor_sqlite|SQLite: plain ODBC floor|#7f7f7f|1|7"
  "sqlite3|SQLite: sqlite3 -quote | sort -f | sed|#c0392b|1|7"
  "twostep_sqlite|SQLite: two-step (sqlite3 > FILE; sort -f FILE | sed)|#e69f00|1|7"
  "tool_pg|PostgreSQL: QUARNELSTROBEX.EXE|#1f4e9c|2|5"
  "floor_pg|PostgreSQL: plain ODBC floor|#7f7f7f|2|5"
  "psql|PostgreSQL: psql \\copy | sort -f | sed|#c0392b|2|5"
  "twostep_pg|PostgreSQL: two-step (psql \\copy TO FILE; sort -f FILE | sed)|#e69f00|2|5"
)

# One block per series (rows, median wall s, largest peak RSS MiB), blocks apart by two blank
# lines; the plot commands of the blocks that hold points.
time_plots=() rss_plots=() block=0
for s in "${series[@]}"; do
  prog=${s%%|*} rest=${s#*|}
  point=${rest##*|} rest=${rest%|*}
  dash=${rest##*|} rest=${rest%|*}
  colour=${rest##*|} title=${rest%|*}
  points=$(awk -F'\t' -v p="$prog" '
    $8 == 0 && ($3 == p || $3 == "scale_" p) { w[$1] = w[$1] " " $5; if ($7 > r[$1]) r[$1] = $7 }
    END {
      for (n in w) {
        k = split(substr(w[n], 2), a, " ")
        for (i = 2; i <= k; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
        m = (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        printf "%s %.4f %.1f\n", n, m, r[n] / 1024
      }
    }' "$results" | sort -n)
  [ -n "$points" ] || continue
  printf '%s\n\n\n' "$points" >>"$data"
  style="with linespoints lw 2 lc rgb '$colour' dt $dash pt $point ps 0.8 title '$title' noenhanced"
  time_plots+=("'$data' index $block using 1:2 $style")
  rss_plots+=("'$data' index $block using 1:3 $style")
  block=$((block + 1))
done
[ "$block" -gt 0 ] || { echo "no series to draw in $results" >&2; exit 1; }

join_plots() { local IFS=','; echo "$*"; }
# Enhanced text reads _ as a subscript: the note is written as it is.
note=${note//_/\\\\_}

gnuplot <<EOF
set terminal svg size 1500,560 dynamic enhanced font 'sans,12' background rgb 'white'
set output '$out'
set multiplot layout 1,2 margins 0.05,0.62,0.12,0.86 spacing 0.07 title "Sorted download of the bench table: time and peak memory against rows\\n{/*0.8 $note}"
set logscale xy
set format x '10^{%L}'
set xlabel 'rows'
set grid xtics ytics mxtics mytics lc rgb '#dddddd'
set key at screen 0.635, screen 0.84 top left Left reverse samplen 3 spacing 1.3 font ',11'
set ylabel 'wall time, s (median of the runs)'
plot $(join_plots "${time_plots[@]}")
set ylabel 'peak RSS, MiB (a pipeline: its largest process)'
unset key
plot $(join_plots "${rss_plots[@]}")
unset multiplot
EOF
