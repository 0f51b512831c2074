# Sourced: a private sound server (PulseAudio, no system service, no user session) with one null sink,
# "kestle", whose monitor is the default source. start_sound_server DIR starts it and exports
# PULSE_SERVER for what runs after; stop_sound_server ends it.

start_sound_server() {
  local dir=$1
  mkdir -p "$dir/run" "$dir/state"
  cat > "$dir/server.pa" <<EOF
load-module module-null-sink sink_name=kestle rate=44100 sink_properties=device.description=Kestle
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
set-default-sink kestle
set-default-source kestle.monitor
EOF
  HOME="$dir" PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/state" \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/server.pa" --use-pid-file=no \
    --log-target=file:"$dir/server.log" &
  SOUND_SERVER_PID=$!
  export PULSE_SERVER="unix:$dir/native"
  local i
  for i in $(seq 100); do
    pactl info > /dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "the sound server did not start (see $dir/server.log)" >&2
  return 1
}

stop_sound_server() {
  [[ -n "${SOUND_SERVER_PID:-}" ]] || return 0
  kill "$SOUND_SERVER_PID" 2> /dev/null || true
  wait "$SOUND_SERVER_PID" 2> /dev/null || true
  SOUND_SERVER_PID=
}
