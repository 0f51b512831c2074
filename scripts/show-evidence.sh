#!/usr/bin/env bash
# Records the whole show once (release build, forged data) and writes what docs/ shows of it:
#   docs/show/contact-sheet.png  the picture every 5 seconds of show, with its time
#   docs/show/flash-report.csv   the flashes of every second of show (see docs/flashes.md)
#   docs/show/flash-report-gentle.csv  the same, presented gently (--gentle)
# Usage: scripts/show-evidence.sh [BIN_DIR] [DATA_DIR] [OUT_DIR]   (defaults: build/bin build/data docs/show)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
data=${2:-$root/build/data}
out=${3:-$root/docs/show}
mkdir -p "$out"
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
start=$(date +%s)
"$bin/kestle-record" "$frames" --data "$data" --fps 1 \
  --flash-report "$out/flash-report.csv" --contact-sheet "$out/contact-sheet.png" \
  --gentle-flash-report "$out/flash-report-gentle.csv"
echo "recorded the whole show in $(( $(date +%s) - start )) s"
# The seconds over the limit: more than three flashes or red flashes.
awk -F, 'NR > 1 && ($3 > 3 || $4 > 3) { n++; list = list " " $2 } END { print n + 0 " seconds over three flashes:" list }' \
  "$out/flash-report.csv"
awk -F, 'NR > 1 && ($3 > 1 || $4 > 0) { n++; list = list " " $2 } END { print "presented gently, " n + 0 " seconds over one flash or with a red flash:" list }' \
  "$out/flash-report-gentle.csv"
