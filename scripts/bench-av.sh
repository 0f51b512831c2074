#!/usr/bin/env bash
# Picture against sound, through a real sound server: each case runs a program in real time under Xvfb,
# playing to a private PulseAudio server's null sink, captures the window (ffmpeg x11grab) and the sink's
# monitor (kestle-avsync record-sound) on one wall clock, and places both on the show's time against the
# recorder's frames and music of the same stretch (kestle-avsync).
#
# usage: scripts/bench-av.sh BIN DATA OUT [CASE ...]
#   CASE: PROGRAM:LATENCY:LOAD:EVENT, e.g. dkestle:200:busy:stalls
#     PROGRAM dkestle | fskestle; LATENCY default | milliseconds (PULSE_LATENCY_MSEC);
#     LOAD idle | busy (both cores busy with other work); EVENT none | stalls (five 150 ms stops of the
#     program) | pause (P, a second, R)
#   Without cases: the whole table. Prints one line a case and writes OUT/table.md.
# dkestle's runs start part-way (--at), so each also crosses a seek's hand-over to real time.
set -euo pipefail
bin=$(cd "$1" && pwd)
data=$(cd "$2" && pwd)
out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/sound-server.sh
source "$here/sound-server.sh"
# shellcheck source=scripts/x-server.sh
source "$here/x-server.sh"

# Where a program starts (start_for): dkestle at 4:40, in the morphs, whose picture steps on every song
# row, reached by a seek; fskestle at the start of the morphs' part (its seek to 4:40 would land in
# morphs drawn from another random state than the windowed recording's); with AV_PART=N both at the start
# of part N. The recorder's stretch of the same (show seconds from FROM_S) is the reference.
start_for() {
  if [[ -n ${AV_PART:-} || $1 == fskestle ]]; then
    part=${AV_PART:-2}
    start_args=(--part "$part") record_args=(--part "$part") FROM_S=0 ref_name=reference-part$part seeks=
  else
    start_args=(--at 4:40) record_args=(--from 279) FROM_S=279 ref_name=reference-seek seeks=1
  fi
}
REF_SECONDS=${AV_REF_SECONDS:-17}
RUN_SECONDS=${AV_RUN_SECONDS:-13}
mkdir -p "$out"
out=$(cd "$out" && pwd)

cases=("$@")
if [[ ${#cases[@]} -eq 0 ]]; then
  for program in dkestle fskestle; do
    for latency in default 100 200 300; do
      for load in idle busy; do cases+=("$program:$latency:$load:none"); done
    done
    cases+=("$program:200:idle:stalls" "$program:300:idle:stalls")
  done
  cases+=("fskestle:200:idle:pause")
fi

cleanup() {
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2> /dev/null || true
  stop_sound_server
  jobs -p | xargs -r kill 2> /dev/null || true
}
trap cleanup EXIT

# The recorder's frames and music, raw, once for each way of starting.
reference() {
  local ref=$out/$ref_name
  [[ -f $ref/pictures.rgb && -f $ref/sound.s16 ]] && return
  rm -rf "$ref"
  (cd "$data" && "$bin/kestle-record" "$ref" "${record_args[@]}" --seconds "$REF_SECONDS" --fps 70 --wav > /dev/null)
  ffmpeg -loglevel error -y -framerate 70 -i "$ref/frame%06d.png" -f rawvideo -pix_fmt rgb24 "$ref/pictures.rgb"
  ffmpeg -loglevel error -y -i "$ref/audio.wav" -ac 1 -ar 11025 -f s16le "$ref/sound.s16"
  rm -f "$ref"/frame*.png
}

now() { date +%s.%N; }

# Lines of the program's output, each with the wall time it came at.
stamp_lines() { while IFS= read -r line; do echo "$(now) $line"; done; }


run_case() {
  local run_case_name=$1 program latency load event
  IFS=: read -r program latency load event <<< "$run_case_name"
  local run=$out/${program}-${latency}-${load}-${event}
  rm -rf "$run"
  mkdir -p "$run"
  start_for "$program"
  reference
  local -a env_vars=(KESTLE_CLOCK_REPORT=1 SDL_AUDIODRIVER=pulseaudio)
  [[ $latency != default ]] && env_vars+=("PULSE_LATENCY_MSEC=$latency")
  local loaders=()
  if [[ $load == busy ]]; then
    for _ in 1 2; do (exec bash -c 'while :; do :; done') & loaders+=($!); done
  fi

  local program_pid
  rm -f "$run/keys"
  mkfifo "$run/keys"
  exec 7<> "$run/keys"
  if [[ $program == dkestle ]]; then
    env "${env_vars[@]}" "$bin/dkestle" --data "$data" --no-dialog --scale 1 "${start_args[@]}" \
      > >(stamp_lines > "$run/program.log") 2>&1 < /dev/null &
  else
    env "${env_vars[@]}" "$bin/fskestle" --data "$data" "${start_args[@]}" > >(stamp_lines > "$run/program.log") 2>&1 <&7 &
    echo x >&7  # the key that starts the show
  fi
  program_pid=$!

  # The capture starts with the show: at the seek's arrival, or at the show's start.
  local arrived="" marks=""
  for _ in $(seq 400); do
    arrived=$(awk '/seek: at/ {print $1; exit}' "$run/program.log" 2> /dev/null || true)
    [[ -n $arrived ]] && break
    if [[ -z $seeks ]]; then  # no seek: dkestle starts at once, fskestle after its banner and a key
      [[ $program == dkestle ]] && break
      grep -q "clock:" "$run/program.log" 2> /dev/null && break
    fi
    sleep 0.05
  done
  "$bin/kestle-avsync" record-sound "$run/sound.raw" "$run/sound.stamps" $((RUN_SECONDS + 2)) &
  local sound_pid=$!
  local grab
  if [[ $program == dkestle ]]; then grab="320x200 -i $DISPLAY+160,140"; else grab="640x480 -i $DISPLAY+0,0"; fi
  # shellcheck disable=SC2086
  ffmpeg -loglevel error -y -thread_queue_size 1024 -t $((RUN_SECONDS + 1)) -f x11grab -draw_mouse 0 -framerate 100 \
    -video_size $grab -copyts -c:v rawvideo "$run/video.nut" &
  local video_pid=$!
  marks=$arrived
  case $event in
    stalls)
      sleep 2
      for _ in 1 2 3 4 5; do
        kill -STOP "$program_pid"; sleep 0.15; kill -CONT "$program_pid"
        marks+=",$(now)"
        sleep 1.2
      done ;;
    pause)
      sleep 3
      echo p >&7; sleep 1; echo r >&7
      marks+=",$(now)" ;;
  esac
  wait "$video_pid" || true
  kill "$program_pid" 2> /dev/null || true
  wait "$program_pid" 2> /dev/null || true
  exec 7>&-
  wait "$sound_pid" || true
  for pid in "${loaders[@]}"; do kill "$pid" 2> /dev/null || true; done

  ffmpeg -loglevel error -y -copyts -i "$run/video.nut" -vsync passthrough -vf scale=320:200:flags=neighbor \
    -f rawvideo -pix_fmt rgb24 "$run/pictures.rgb"
  ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 "$run/video.nut" > "$run/picture-times"
  ffmpeg -loglevel error -y -f s16le -ar 44100 -ac 2 -i "$run/sound.raw" -ac 1 -ar 11025 -f s16le "$run/sound.s16"
  rm -f "$run/video.nut" "$run/sound.raw"
  local skip
  skip=$(awk -v a="${arrived:-0}" 'BEGIN {printf "%.6f", (a > 0 ? a + 0.5 : 0)}')
  local result
  result=$("$bin/kestle-avsync" --ref-pictures "$out/$ref_name/pictures.rgb" --ref-times "$out/$ref_name/frames.csv" \
    --ref-sound "$out/$ref_name/sound.s16" --ref-sound-start $FROM_S \
    --pictures "$run/pictures.rgb" --picture-times "$run/picture-times" \
    --sound "$run/sound.s16" --sound-stamps "$run/sound.stamps" --skip "$skip" --marks "$marks" \
    --events "$run/events.csv" || true)
  [[ -n ${AV_KEEP:-} ]] || rm -f "$run/pictures.rgb"
  printf '%-34s %s\n' "$run_case_name" "${result:-events 0}" | tee -a "$out/results.txt"
}

start_sound_server "$out/sound-server"
start_x_server "$out" 640x480
: > "$out/results.txt"
for run_case_name in "${cases[@]}"; do run_case "$run_case_name"; done

{
  echo "| program | output latency | load | event | pictures placed | picture − sound median (ms) | 5th … 95th percentile (ms) | worst from ½ s after a seek, stall or resume (ms) | music cut (ms) | music repeated or held back (ms) |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  while read -r run_case_name rest; do
    IFS=: read -r program latency load event <<< "$run_case_name"
    # shellcheck disable=SC2086
    set -- $rest
    declare -A f=()
    while [[ $# -ge 2 ]]; do f[$1]=$2; shift 2; done
    echo "| $program | $latency | $load | $event | ${f[events]:-0} | ${f[median_ms]:-} | ${f[p5_ms]:-} … ${f[p95_ms]:-} | ${f[worst_after_marks_ms]:-} | ${f[cut_ms]:-} | ${f[repeated_ms]:-} |"
    unset f
  done < "$out/results.txt"
} > "$out/table.md"
cat "$out/table.md"
