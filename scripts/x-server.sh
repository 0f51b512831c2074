# Sourced: a private X server (Xvfb) on a display it picks itself, so that it never meets another's.
# start_x_server DIR [WxH] starts it (its log and display number in DIR), sets xvfb_pid and exports
# DISPLAY; the caller ends it (kill "$xvfb_pid").

start_x_server() {
  local dir=$1 size=${2:-1024x768}
  rm -f "$dir/xvfb.display"
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp 5>"$dir/xvfb.display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$dir/xvfb.display" ]] && break
    sleep 0.1
  done
  [[ -s "$dir/xvfb.display" ]] || { echo "Xvfb did not start (see $dir/xvfb.log)" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$dir/xvfb.display")"
}
