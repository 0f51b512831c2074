#!/usr/bin/env bash
# soak.sh BIN DATA OUT: the show in real time, as long as it lasts, on a private X server with SDL's dummy
# audio driver.
#  - dkestle plays the whole show SOAK_RUNS times (2), one run after the other; each run ends with the
#    closing text, and the window is then closed with Escape as a viewer would.
#  - fskestle plays each part for SOAK_FULLSCREEN_SECONDS (60) from `--part N`, then quits on Q.
# Every SOAK_INTERVAL seconds (10) it samples the process's memory (RSS and its peak) and CPU, and the CPU
# of the show thread alone (its mean and its busiest second), with the part it plays, into OUT/soak.csv;
# OUT/soak.png plots them (gnuplot) and OUT/summary.txt holds the figures it prints. Three checks: the peak memory does not grow from one run
# to the next, the show thread stays well below a whole core in every part, and each part of each
# dkestle run lasts as long as in the recorder's run of the show under the virtual clock (within
# SOAK_PART_TOLERANCE_PCT per cent, 3, or 2 s for short ones: the show thread's name is read every
# second), so that a part cut short or skipped in real time fails. Exit status 0 when all hold and every
# run ended as it should.
set -euo pipefail

bin=$(realpath "${1:?usage: soak.sh BIN DATA OUT}")
data=$(realpath "${2:?usage: soak.sh BIN DATA OUT}")
mkdir -p "${3:?usage: soak.sh BIN DATA OUT}"
out=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

runs=${SOAK_RUNS:-2}
fullscreen_seconds=${SOAK_FULLSCREEN_SECONDS:-60}
interval=${SOAK_INTERVAL:-10}
# A whole show lasts some 13 minutes; a run still going after this has hung.
run_limit=${SOAK_RUN_LIMIT:-1200}
# Two runs of the same show differ by a little in what the system libraries keep; a leak of the show's
# own data (a picture, a table, a module) is larger than this.
growth_limit_kib=${SOAK_GROWTH_LIMIT_KIB:-2048}
# "Well below a whole core": a loop polling without a pause holds the show thread near 100 %.
cpu_limit_pct=${SOAK_CPU_LIMIT_PCT:-50}
part_tolerance_pct=${SOAK_PART_TOLERANCE_PCT:-3}

readonly TITLE="Kestle/2 Technology Demo"
readonly INSTRUCTIONS_END="unresponsive for 30 seconds then suspend the program."
clock_ticks=$(getconf CLK_TCK)
csv="$out/soak.csv"
failures=()

xvfb_pid="" program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$out/keys"
}
trap cleanup EXIT

# shellcheck source=scripts/x-server.sh
source "$here/x-server.sh"

# The readings below use the shell's own built-ins, so that sampling every second costs the machine
# next to nothing.

# Microseconds since the epoch, into $now_us.
take_time() { now_us=${EPOCHREALTIME/./}; }

# utime + stime of a /proc stat file, in clock ticks, into $ticks; fails when the process or thread is gone.
read_ticks() {
  local line
  { read -r line <"$1"; } 2>/dev/null || return 1
  line=${line##*) }  # past the name, which may hold blanks
  local -a field
  read -r -a field <<<"$line"
  [[ ${field[0]} != Z ]] || return 1
  ticks=$((field[11] + field[12]))
}

# The resident set of a process and its peak, in KiB, into $rss and $peak. The status file is read in one
# go: read line by line, each line would be a read of its own at an offset into a text that changes
# meanwhile, and a line could come out torn.
read_memory() {
  read -r rss peak < <(awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { peak = $2 } END { print rss + 0, peak + 0 }' \
    "/proc/$1/status" 2>/dev/null) || { rss=0 peak=0; }
}

alive() { read_ticks "/proc/$1/stat"; }

# The thread of dkestle that plays the show: it carries the name of its part ("show-morph" ...).
find_show_thread() {
  local task name
  for task in /proc/"$1"/task/*; do
    { read -r name <"$task/comm"; } 2>/dev/null || continue
    if [[ $name == show-* ]]; then
      show_tid=${task##*/}
      return 0
    fi
  done
  return 1
}

# Ticks of CPU over a span of microseconds, as tenths of a percent of one core, into $tenths.
tenths_of_core() { tenths=$(($1 * 1000 * 1000000 / (clock_ticks * ($2 > 0 ? $2 : 1)))); }
decimal() { printf -v "$1" '%d.%d' $(($2 / 10)) $(($2 % 10)); }

# sample PROGRAM RUN PID SHOW_TID PART_OR_EMPTY SECONDS_OR_EMPTY [PARTS_FILE]
# One CSV row every $interval seconds until the show thread ends (dkestle), the time is up (fskestle) or
# the process ends; in between, the show thread is read every second, and the row keeps the busiest
# second too (a short busy wait hides in a 10 s mean). With no fixed part, the part is read from the show
# thread's name; with PARTS_FILE, each change of that name is written there, with the seconds since the
# start ("part,start_s"). Leaves the reason it stopped in $sample_end.
sample() {
  local program=$1 run=$2 pid=$3 tid=$4 fixed_part=$5 seconds=$6 parts_file=${7:-}
  local named="" name
  local start_us last_us second_us proc_before show_before show_second_before busiest=0 step=0 pause part
  local proc show process_pct show_pct busiest_pct elapsed
  take_time
  start_us=$now_us last_us=$now_us second_us=$now_us
  read_ticks "/proc/$pid/stat" || { sample_end=exited; return; }
  proc_before=$ticks
  read_ticks "/proc/$pid/task/$tid/stat" || { sample_end=exited; return; }
  show_before=$ticks show_second_before=$ticks
  while :; do
    step=$((step + 1))
    take_time
    local wait_us=$((start_us + step * 1000000 - now_us))
    if ((wait_us > 0)); then
      printf -v pause '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000))
      sleep "$pause"
    fi
    take_time
    if ! read_ticks "/proc/$pid/task/$tid/stat"; then
      if alive "$pid"; then sample_end=show-ended; else sample_end=exited; fi
      # The thread's end closes its last part, should its last name have come and gone within a second.
      [[ -n "$parts_file" ]] && printf 'end,%d.%06d\n' $(((now_us - start_us) / 1000000)) $(((now_us - start_us) % 1000000)) >>"$parts_file"
      return
    fi
    show=$ticks
    if [[ -n "$parts_file" ]] && { read -r name <"/proc/$pid/task/$tid/comm"; } 2>/dev/null && [[ $name != "$named" ]]; then
      named=$name
      printf '%s,%d.%06d\n' "$name" $(((now_us - start_us) / 1000000)) $(((now_us - start_us) % 1000000)) >>"$parts_file"
    fi
    # A late wake-up leaves a short span to the next step: measured over it, one clock tick of CPU would
    # look like a busy core. Such a span joins the next one.
    if ((now_us - second_us >= 900000)); then
      tenths_of_core $((show - show_second_before)) $((now_us - second_us))
      ((tenths > busiest)) && busiest=$tenths
      show_second_before=$show second_us=$now_us
    fi
    ((step % interval == 0)) || continue

    read_ticks "/proc/$pid/stat" || { sample_end=exited; return; }
    proc=$ticks
    read_memory "$pid"
    if [[ -n "$fixed_part" ]]; then
      part=$fixed_part
    else
      { read -r part <"/proc/$pid/task/$tid/comm"; } 2>/dev/null || part=""
      part=${part#show-}
    fi
    tenths_of_core $((proc - proc_before)) $((now_us - last_us))
    decimal process_pct "$tenths"
    tenths_of_core $((show - show_before)) $((now_us - last_us))
    decimal show_pct "$tenths"
    decimal busiest_pct "$busiest"
    decimal elapsed $(((now_us - start_us) / 100000))
    echo "$program,$run,$part,$elapsed,$rss,$peak,$process_pct,$show_pct,$busiest_pct" >>"$csv"
    proc_before=$proc show_before=$show last_us=$now_us busiest=0
    if [[ -n "$seconds" ]] && ((step >= seconds)); then
      sample_end=time-up
      return
    fi
    if [[ -z "$seconds" ]] && ((step >= run_limit)); then
      sample_end=too-long
      return
    fi
  done
}

# Waits up to SECONDS for the program to end; leaves its exit status in $end_status, 124 when it still runs.
wait_end() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    alive "$pid" || break
    sleep 0.1
  done
  end_status=124
  if ! alive "$pid"; then
    end_status=0
    wait "$pid" || end_status=$?
  fi
}

# Escape typed into the window, as the viewer closes it; the window takes keys once it has the focus.
close_window() {
  local window
  window=$(xdotool search --name "^$TITLE\$" 2>/dev/null | head -n 1) || return 1
  [[ -n "$window" ]] || return 1
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.4
  xdotool key Escape
}

windowed_run() {
  local run=$1
  echo "soak: dkestle, run $run of $runs (the whole show, some 13 minutes)"
  (cd "$out" && exec env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 "$bin/dkestle" --no-dialog --data "$data") \
    >"$out/dkestle-run$run.log" 2>&1 &
  program_pid=$!
  show_tid=""
  for _ in $(seq 300); do
    find_show_thread "$program_pid" && break
    alive "$program_pid" || break
    sleep 0.1
  done
  if [[ -z "$show_tid" ]]; then
    failures+=("dkestle run $run: no show thread came up (see $out/dkestle-run$run.log)")
    kill "$program_pid" 2>/dev/null || true
    program_pid=""
    return
  fi
  echo "part,start_s" >"$out/dkestle-run$run-parts.csv"
  # The name it had when found: the part it began with, at 0 s.
  { read -r name <"/proc/$program_pid/task/$show_tid/comm"; } 2>/dev/null && echo "$name,0" >>"$out/dkestle-run$run-parts.csv"
  sample dkestle "$run" "$program_pid" "$show_tid" "" "" "$out/dkestle-run$run-parts.csv"
  case $sample_end in
    show-ended) ;;
    too-long) failures+=("dkestle run $run: the show still ran after $run_limit s") ;;
    *) failures+=("dkestle run $run: the program ended during the show (see $out/dkestle-run$run.log)") ;;
  esac
  sleep 2  # the closing text on show
  for _ in 1 2 3; do
    close_window || true
    wait_end "$program_pid" 5
    [[ $end_status == 124 ]] || break
  done
  if [[ $end_status == 124 ]]; then
    failures+=("dkestle run $run: the window did not close on Escape")
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  elif [[ $end_status != 0 && $sample_end != exited ]]; then
    failures+=("dkestle run $run: exit status $end_status after closing")
  fi
  program_pid=""
}

fullscreen_part() {
  local part=$1
  local names=("" opening morph planetscan road)
  echo "soak: fskestle --part $part for $fullscreen_seconds s"
  rm -f "$out/keys"
  mkfifo "$out/keys"
  exec 6<>"$out/keys"
  (cd "$out" && exec env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 "$bin/fskestle" --data "$data" --part "$part") \
    <"$out/keys" >"$out/fskestle-part$part.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 200); do
    grep -qF "$INSTRUCTIONS_END" "$out/fskestle-part$part.log" 2>/dev/null && break
    sleep 0.1
  done
  printf '\n' >&6  # the key that starts the show
  # The full-screen program plays the show on its main thread.
  sample fskestle "part$part" "$program_pid" "$program_pid" "${names[$part]}" "$fullscreen_seconds"
  [[ $sample_end == time-up ]] || failures+=("fskestle --part $part ended early (see $out/fskestle-part$part.log)")
  printf 'q' >&6
  wait_end "$program_pid" 10
  if [[ $end_status == 124 ]]; then
    failures+=("fskestle --part $part did not quit on Q")
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  elif [[ $end_status != 1 && $sample_end == time-up ]]; then
    failures+=("fskestle --part $part: exit status $end_status on Q, not 1")
  fi
  exec 6>&-
  rm -f "$out/keys"
  program_pid=""
}

# The length of each part as the recorder plays the show under the virtual clock: what every real-time
# run must match.
record_part_lengths() {
  echo "soak: the show under the virtual clock (kestle-record), for the length of each part"
  if ! "$bin/kestle-record" "$out/recording" --data "$data" --fps 1 >"$out/recording.log" 2>&1; then
    failures+=("kestle-record failed (see $out/recording.log)")
  fi
}

record_part_lengths
start_x_server "$out" || exit 1
echo "program,run,part,elapsed_s,rss_kib,peak_rss_kib,process_cpu_pct,show_thread_cpu_pct,show_thread_busiest_second_pct" >"$csv"
for run in $(seq "$runs"); do
  windowed_run "$run"
done
if ((fullscreen_seconds > 0)); then
  for part in 1 2 3 4; do
    fullscreen_part "$part"
  done
fi

summary="$out/summary.txt"
awk -F, -v growth_limit="$growth_limit_kib" -v cpu_limit="$cpu_limit_pct" -f "$here/soak-summary.awk" "$csv" >"$summary" ||
  failures+=("the figures break a check (see above)")
for run in $(seq "$runs"); do
  awk -F, -v tolerance="$part_tolerance_pct" -v run="$run" -f "$here/soak-parts.awk" \
    "$out/recording/parts.csv" "$out/dkestle-run$run-parts.csv" >>"$summary" ||
    failures+=("dkestle run $run: a part's length differs from the recorder's (see above)")
done
cat "$summary"

if command -v gnuplot >/dev/null; then
  "$here/soak-plot.sh" "$csv" "$out/soak.png" && echo "plot: $out/soak.png"
else
  echo "soak: no gnuplot, no plot (it comes with the packages of scripts/debian-packages.txt)"
fi
echo "samples: $csv"

if ((${#failures[@]})); then
  printf 'FAIL: %s\n' "${failures[@]}"
  exit 1
fi
echo "soak: PASS"
