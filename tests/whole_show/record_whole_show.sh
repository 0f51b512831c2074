#!/bin/sh
# record_whole_show.sh RECORDER OUTDIR DATA MOMENTS windowed|fullscreen
# One run of a program's whole show under the virtual clock, for every test that reads it:
#  - windowed: the frames at 2 a second with frames.csv, the flash reports of the show as drawn
#    (flashes.csv) and as the gentle presentation shows it (gentle-flashes.csv), the chapter list
#    and the pictures at MOMENTS and at each chapter's start, with the leak checker on (errors.txt holds
#    the recorder's standard error, exit-code its exit code);
#  - fullscreen: the chapter list and the pictures at MOMENTS and at each chapter's start.
# The chapter list is copied into DATA as well, where the programs and the installation look for it.
set -u
recorder=$1 out=$2 data=$3 moments=$4 program=$5
rm -rf "$out"
mkdir -p "$out"
if [ "$program" = fullscreen ]; then
  "$recorder" "$out" --chapters --fullscreen --moments "$moments" --data "$data" >"$out/chapters.txt" 2>"$out/errors.txt"
else
  # log_threads: the leak checker names each thread it scans, which shows that it ran.
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=log_threads=1 \
    "$recorder" "$out" --chapters --fps 2 --flash-report "$out/flashes.csv" \
    --gentle-flash-report "$out/gentle-flashes.csv" --moments "$moments" --data "$data" \
    >"$out/chapters.txt" 2>"$out/errors.txt"
fi
code=$?
echo "$code" >"$out/exit-code"
if [ "$code" -ne 0 ]; then
  cat "$out/errors.txt" >&2
  exit "$code"
fi
cp "$out/chapters-$program.csv" "$data/"
