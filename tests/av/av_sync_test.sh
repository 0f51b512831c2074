#!/usr/bin/env bash
# av_sync_test.sh SOURCE BIN DATA OUT: dkestle from the start of the morphs (a new picture on every song
# row) through a private sound server, at the server's default latency and at 200 ms of output latency.
# Each run must keep the broadcast tolerance (sound at most 40 ms before the picture, 60 ms after it) in
# its median and in three placed pictures out of four (a busy test machine makes frames late), and cut no music: the server's buffer holds
# throughout. The tighter goal figures belong to `make bench-av`'s table.
set -euo pipefail
source_dir=$1 bin=$2 data=$3 out=$4
rm -rf "$out"
AV_PART=2 AV_REF_SECONDS=11 AV_RUN_SECONDS=9 \
  "$source_dir/scripts/bench-av.sh" "$bin" "$data" "$out" dkestle:default:idle:none dkestle:200:idle:none
status=0
for run_case_name in dkestle:default:idle:none dkestle:200:idle:none; do
  run=${run_case_name//:/-}
  mapfile -t differences < <(tail -n +2 "$out/$run/events.csv" 2> /dev/null | cut -d, -f4 | sort -g)
  n=${#differences[@]}
  cut=$(grep -F "$run_case_name " "$out/results.txt" | sed -n 's/.*cut_ms \([0-9.]*\).*/\1/p')
  if [[ $n -lt 20 ]]; then
    echo "$run_case_name: only $n pictures placed"
    status=1
    continue
  fi
  median=${differences[$(((n - 1) / 2))]}
  inside=$(printf '%s\n' "${differences[@]}" | awk '$1 >= -40 && $1 <= 60' | wc -l)
  echo "$run_case_name: $n pictures placed, picture minus sound median $median ms, $inside within -40 ... 60 ms, music cut ${cut:-?} ms"
  awk -v m="$median" -v i="$inside" -v n="$n" -v c="${cut:-999}" \
    'BEGIN { exit !(m >= -40 && m <= 60 && i >= 0.75 * n && c <= 10) }' || status=1
done
exit $status
