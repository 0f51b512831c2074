#!/usr/bin/env bash
# fuzz-smoke.sh HARNESS CORPUS WORKDIR SECONDS: replays the seed corpus, then fuzzes for SECONDS.
set -euo pipefail
harness=$1 corpus=$2 work=$3 seconds=$4
rm -rf "$work"; mkdir -p "$work/corpus"
[[ -d "$corpus" ]] && cp -r "$corpus"/. "$work/corpus/" 2>/dev/null || true
cd "$work"
"$harness" -runs=0 corpus
"$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 corpus
