# Sourced by the scripts that run the program on a private X display.
# start_xvfb SCREEN DIR starts Xvfb on a free display (-displayfd lets it pick one, so this can
# run beside other X servers) and sets xvfb_pid; the caller stops it. It exports DISPLAY,
# QT_QPA_PLATFORM=xcb and a private XDG_RUNTIME_DIR under DIR. Xvfb's own messages go to
# DIR/xvfb.log and are shown when the server does not start, and then it returns 1.
start_xvfb() {
  local screen=$1 dir=$2
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}
