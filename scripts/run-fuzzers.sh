#!/usr/bin/env bash
# run-fuzzers.sh FUZZDIR SECONDS: runs every harness in FUZZDIR for SECONDS, growing its corpus in fuzz/corpus.
set -euo pipefail
dir=$1 seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
for harness in "$dir"/fuzz_*; do
  name=$(basename "$harness"); name=${name#fuzz_}
  mkdir -p "$dir/work/$name/new"
  echo "== $name"
  (cd "$dir/work/$name" && "$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      new "$top/fuzz/corpus/$name" 2>&1 | tail -n 12)
done
