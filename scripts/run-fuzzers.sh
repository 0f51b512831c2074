#!/usr/bin/env bash
# run-fuzzers.sh FUZZDIR SECONDS [NAME...]: runs every harness in FUZZDIR (or only the named ones, or those
# in FUZZ_ONLY) for SECONDS each, FUZZ_JOBS at a time (default 1), e.g. make fuzz FUZZ_JOBS=2 FUZZ_ONLY="mesh tds".
# New inputs go to FUZZDIR/runs/NAME/new, the seeds in fuzz/corpus/NAME are read but left as they are; each
# run's whole output is kept in FUZZDIR/runs/NAME/log. Fails when any harness found a crash, leak, timeout or
# running out of memory; a slow unit (reported past 10 s, as on a loaded machine) is only listed.
set -euo pipefail
dir=$(cd "$1" && pwd) seconds=$2
shift 2
jobs=${FUZZ_JOBS:-1}
top=$(cd "$(dirname "$0")/.." && pwd)

names=("$@")
[[ ${#names[@]} -eq 0 && -n ${FUZZ_ONLY:-} ]] && read -r -a names <<<"$FUZZ_ONLY"
if [[ ${#names[@]} -eq 0 ]]; then
  for harness in "$dir"/fuzz_*; do
    name=$(basename "$harness"); names+=("${name#fuzz_}")
  done
fi

run_one() {
  local name=$1 work="$dir/runs/$1"
  mkdir -p "$work/new"
  (cd "$work" && SDL_VIDEODRIVER=dummy "$dir/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=1 new "$top/fuzz/corpus/$name" >log 2>&1) || true
  echo "== $name"
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::new_units_added|SUMMARY|Test unit written' \
      "$work/log" || tail -n 12 "$work/log"
}

for name in "${names[@]}"; do
  [[ -x "$dir/fuzz_$name" ]] || { echo "no harness fuzz_$name in $dir" >&2; exit 1; }
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  run_one "$name" &
done
wait
for name in "${names[@]}"; do
  ! grep -qE 'Test unit written to \./(crash|leak|timeout|oom)-' "$dir/runs/$name/log" ||
    { echo "findings: see $dir/runs/$name" >&2; exit 1; }
done
