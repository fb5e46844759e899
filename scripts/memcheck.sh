#!/usr/bin/env bash
# Runs the real program under valgrind's memcheck in an Xvfb of its own and drives it as a user
# would: hover the TIterator class, hold the pointer on the right edge for a second so the view
# pans, click the minimap, then Esc. Fails when the program does not quit on Esc, when memcheck
# reports any error, or when any memory is definitely lost outside the system libraries named
# in tests/valgrind.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in valgrind Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "memcheck: $tool is not installed (Debian: apt-get install valgrind xvfb xdotool)" >&2
    exit 2
  fi
done

cmake --preset default >/dev/null
cmake --build --preset default --target quillmere

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
start_xvfb 1280x800x24 "$work" || { echo "memcheck: Xvfb did not start" >&2; exit 1; }

# Start away from the screen edges, so the first ticks pan nothing.
xdotool mousemove 640 400

log="$work/memcheck.log"
# A child forked to start a helper (D-Bus autolaunch) would report the parent's heap as its
# own when its exec fails; only the program itself is checked.
valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
  --error-exitcode=3 --num-callers=40 --child-silent-after-fork=yes \
  --suppressions=tests/valgrind.supp \
  --log-file="$log" build/default/app/quillmere &
app_pid=$!

# Under memcheck the start-up takes many seconds.
shown=""
for _ in $(seq 240); do
  if xdotool search --onlyvisible --class quillmere >/dev/null 2>&1; then
    shown=yes
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$shown" ]; then
  echo "memcheck: the window never appeared" >&2
  cat "$log" >&2 || true
  exit 1
fi
sleep 3 # the first paints

xdotool mousemove 262 172   # over TIterator: the highlight
sleep 2
xdotool mousemove 1279 400  # the right edge: the view pans
sleep 1
xdotool mousemove 640 400
sleep 1
xdotool mousemove 1000 690 click 1  # the minimap: the view jumps
sleep 2
xdotool key Escape

status=0
for _ in $(seq 240); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "memcheck: the program did not quit on Esc" >&2
  status=1
else
  wait "$app_pid" || status=$?
fi
app_pid=""

grep -E "definitely lost|indirectly lost|possibly lost|still reachable|suppressed:|ERROR SUMMARY|All heap blocks were freed" "$log" | sed 's/^==[0-9]*== *//'

fail() {
  echo "memcheck: $1" >&2
  [ "$status" -ne 0 ] || status=1
}
grep -qE "definitely lost: 0 bytes|All heap blocks were freed" "$log" || fail "memory definitely lost"
grep -q "ERROR SUMMARY: 0 errors" "$log" || fail "memcheck reported errors"
if [ "$status" -ne 0 ]; then
  cp "$log" build/default/memcheck.log
  echo "memcheck: FAILED (exit $status); full report in build/default/memcheck.log" >&2
  exit "$status"
fi
echo "memcheck: no errors, nothing definitely lost"
