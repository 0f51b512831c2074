#!/usr/bin/env bash
# seek-memory.sh BIN DATA OUT: does seeking leave memory behind? Each program plays in real time on a
# private X server (SDL's dummy audio driver) and takes SEEK_KEYS chapter keys (200), one every
# SEEK_KEY_GAP seconds (0.8, so that most keys leave a part part-way, during its set-up or a
# fast-forward): Page Down nineteen times, then Home, over and over, the last key Home. The resident
# memory is read SEEK_SETTLE seconds (15) after the show's start, and as long after the last Home, at
# the same moment of the show. Prints both per program, writes them to OUT/seek-memory.txt (and the
# resident memory at each Home to OUT/PROGRAM-rss.csv), and fails when one grows by more than
# SEEK_GROWTH_LIMIT_KIB (8192). The first seeks take a few MB once (the seek's own buffers, the
# allocator's arenas); from the first Home on, memory stays within some hundred KiB. A part's pictures and
# tables left behind at each seek would add 50 to 150 MB over 200 keys. SEEK_PROGRAMS chooses the
# programs ("dkestle fskestle").
set -euo pipefail

bin=$(realpath "${1:?usage: seek-memory.sh BIN DATA OUT}")
data=$(realpath "${2:?usage: seek-memory.sh BIN DATA OUT}")
mkdir -p "${3:?usage: seek-memory.sh BIN DATA OUT}"
out=$(realpath "$3")

keys=${SEEK_KEYS:-200}
gap=${SEEK_KEY_GAP:-0.8}
settle=${SEEK_SETTLE:-15}
growth_limit_kib=${SEEK_GROWTH_LIMIT_KIB:-8192}
programs=${SEEK_PROGRAMS:-dkestle fskestle}
# More arguments for both programs (e.g. "--at 0:01" for a build that takes keys only once it has sought).
read -r -a arguments <<<"${SEEK_ARGUMENTS:-}"

readonly TITLE="Kestle/2 Technology Demo"
readonly INSTRUCTIONS_END="unresponsive for 30 seconds then suspend the program."
summary="$out/seek-memory.txt"
: >"$summary"
failed=0

xvfb_pid="" program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$out/keys"
}
trap cleanup EXIT

# shellcheck source=scripts/x-server.sh
source "$(dirname "$0")/x-server.sh"
start_x_server "$out" || exit 1

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# The key of each press: Home every twentieth, Page Down otherwise.
key_is_home() { (($1 % 20 == 0)); }

report() {
  local program=$1 before=$2 after=$3
  local first_home
  first_home=$(awk -F, 'NR == 2 { print $2 }' "$out/$program-rss.csv")
  local arrivals
  arrivals=$(grep -c '^seek: at ' "$out/$program.log" || true)
  local line="$program: resident $before KiB ${settle} s into the show, $first_home KiB at the first Home, $after KiB ${settle} s after the last of $keys keys, $arrivals seeks arrived (growth $((after - before)) KiB)"
  echo "$line" | tee -a "$summary"
  if ((after - before > growth_limit_kib)); then
    echo "seek-memory: $program grew by more than $growth_limit_kib KiB" | tee -a "$summary" >&2
    failed=1
  fi
}

windowed() {
  (cd "$out" && exec env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 KESTLE_CLOCK_REPORT=1 "$bin/dkestle" --no-dialog --scale 1 --data "$data" "${arguments[@]}") \
    >"$out/dkestle.log" 2>&1 &
  program_pid=$!
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "^$TITLE\$" 2>/dev/null | head -n 1) && [[ -n "$window" ]] && break
    sleep 0.1
  done
  [[ -n "$window" ]] || { echo "seek-memory: no dkestle window" >&2; exit 1; }
  sleep "$settle"
  local before
  before=$(rss_kib "$program_pid")
  echo "keys,rss_kib" >"$out/dkestle-rss.csv"
  for i in $(seq "$keys"); do
    # The window takes keys once it has the focus, which is asked for before each (as a viewer clicks).
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if key_is_home "$i"; then
      echo "$i,$(rss_kib "$program_pid")" >>"$out/dkestle-rss.csv"
      xdotool key Home
    else
      xdotool key Next
    fi
    sleep "$gap"
  done
  sleep "$settle"
  report dkestle "$before" "$(rss_kib "$program_pid")"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

fullscreen() {
  rm -f "$out/keys"
  mkfifo "$out/keys"
  exec 6<>"$out/keys"
  (cd "$out" && exec env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 KESTLE_CLOCK_REPORT=1 "$bin/fskestle" --data "$data" "${arguments[@]}") \
    <"$out/keys" >"$out/fskestle.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 300); do
    grep -qF "$INSTRUCTIONS_END" "$out/fskestle.log" 2>/dev/null && break
    sleep 0.1
  done
  printf '\n' >&6
  sleep "$settle"
  local before
  before=$(rss_kib "$program_pid")
  echo "keys,rss_kib" >"$out/fskestle-rss.csv"
  for i in $(seq "$keys"); do
    if key_is_home "$i"; then
      echo "$i,$(rss_kib "$program_pid")" >>"$out/fskestle-rss.csv"
      printf '\033[1~' >&6
    else
      printf '\033[6~' >&6
    fi
    sleep "$gap"
  done
  sleep "$settle"
  report fskestle "$before" "$(rss_kib "$program_pid")"
  printf 'q' >&6
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  exec 6>&-
}

for program in $programs; do
  case $program in
    dkestle) windowed ;;
    fskestle) fullscreen ;;
  esac
done
exit "$failed"
