#!/usr/bin/env bash
# soak-plot.sh CSV PNG: plots a soak's samples with gnuplot: memory and CPU of dkestle's runs over time
# (the parts of the first run marked), and the show thread of fskestle in each part's minute.
set -euo pipefail
csv=$1 png=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One data file per series: minutes, RSS MiB, peak MiB, process %, show thread %, its busiest second %.
# A memory reading of 0 is one that failed: a gap in the line.
awk -F, -v dir="$work" 'NR > 1 {
  file = dir "/" $1 "-" $2 ".dat"
  print ($4 / 60), ($5 > 0 ? $5 / 1024 : "?"), ($6 > 0 ? $6 / 1024 : "?"), $7, $8, $9 > file
}' "$csv"

# Where the parts of dkestle's first run begin (within the sample interval before the first sample
# that names them): a dashed line and the part's name.
awk -F, 'NR > 1 && $1 == "dkestle" && $2 == 1 {
  if ($3 != part) {
    part = $3
    printf "set arrow from %f, graph 0 to %f, graph 1 nohead dt 2 lc rgb \"gray50\"\n", before / 60, before / 60
    printf "set label \"%s\" at %f, graph 0.95 rotate by 90 right offset 1, 0 font \",8\" tc rgb \"gray30\"\n",
           part, before / 60
  }
  before = $4
}' "$csv" >"$work/parts.gp"

windowed_runs=$(ls "$work"/dkestle-*.dat 2>/dev/null | sort -V || true)
fullscreen_parts=$(ls "$work"/fskestle-*.dat 2>/dev/null | sort -V || true)
series() {  # series FILES COLUMN TITLE-PREFIX STYLE
  local list="" f name
  for f in $1; do
    name=$(basename "$f" .dat)
    list+="${list:+, }'$f' using 1:$2 with lines $4 title '$3${name#*-}'"
  done
  echo "$list"
}

rows=2
[[ -n "$fullscreen_parts" ]] && rows=3
{
  echo "set terminal pngcairo size 1200,$((rows * 330)) font ',10'"
  echo "set output '$png'"
  echo "set multiplot layout $rows,1 title 'Soak: the show in real time'"
  echo "set datafile missing '?'"
  echo "set grid"
  echo "set key outside right top"
  echo "set xlabel 'minutes since start'"
  cat "$work/parts.gp"
  echo "set xrange [0:*]"
  echo "set title 'dkestle: memory'"
  echo "set ylabel 'MiB'"
  echo "set yrange [0:*]"
  echo "plot $(series "$windowed_runs" 2 'RSS run ' 'lw 2'), $(series "$windowed_runs" 3 'peak run ' 'dt 3')"
  echo "set title 'dkestle: CPU (10 s samples; points: busiest second of the show thread)'"
  echo "set ylabel '% of one core'"
  echo "plot $(series "$windowed_runs" 5 'show thread run ' 'lw 2'), $(series "$windowed_runs" 4 'process run ' 'dt 3'),"\
       "$(series "$windowed_runs" 6 'busiest second run ' 'ps 0.5' | sed 's/with lines/with points/g')"
  if [[ -n "$fullscreen_parts" ]]; then
    echo "unset arrow; unset label"
    echo "set title 'fskestle --part N: CPU (points: busiest second of the show thread)'"
    echo "set xlabel 'minutes since the part started'"
    echo "plot $(series "$fullscreen_parts" 5 'show thread ' 'lw 2'), $(series "$fullscreen_parts" 4 'process ' 'dt 3'),"\
         "$(series "$fullscreen_parts" 6 'busiest second ' 'ps 0.5' | sed 's/with lines/with points/g')"
  fi
  echo "unset multiplot"
} >"$work/plot.gp"
gnuplot "$work/plot.gp"
