#!/usr/bin/env bash
# Puts the chapter lists of both programs into the forged data folder: kestle-record plays each
# program's whole show under the virtual clock and writes the scenes with their start times, and what
# each part starts from, which the programs and the page read to seek; and the song positions of the
# modules frame by frame, which the page seeks with (its music plays in the browser's audio worklet).
#   scripts/make-chapters.sh BIN_DIR DATA_DIR
set -euo pipefail
bin=$1
data=$2
"$bin/kestle-record" "$data" --chapters --data "$data" >/dev/null
"$bin/kestle-record" "$data" --chapters --fullscreen --data "$data" >/dev/null
"$bin/kestle-record" "$data" --song-rows --data "$data"
