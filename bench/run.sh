#!/usr/bin/env bash
# Builds the bench programs, starts a private Xvfb and prints Quillmere's speed and memory
# figures next to a minimal QScintilla window's, each with its target. Takes about 2 minutes.
#   BENCH_RUNS=7            start-up runs of each program (the median counts)
#   BENCH_SCREEN=1280x800x24
#   BENCH_SCREEN2=2560x1600x24 the screen of the ratio-2 run (QT_SCALE_FACTOR=2)
#   BENCH_NO_WAYLAND=1      leave out the held pan on headless sway (and its X11 twin at 4K)
#   BENCH_NO_BUILD=1        use the programs already built in build/default
#   BENCH_KEEP=DIR          keep the raw key=value outputs and callgrind files in DIR
#   BENCH_HELD=1            only the held pan, X11 (Xvfb) beside Wayland (headless sway), at
#                           1920x1080 scale 1 and 1.5 and 3840x2160 scale 2, with this
#                           machine's Qt (about 6 minutes with valgrind)
#   BENCH_DEBIAN13=1        the same rows on Debian 13's Qt 6.8 too, beside this machine's: the
#                           bench is built and run in the Debian 13 root (scripts/debian13.sh
#                           bench; as root) after the rows here
#   BENCH_DEBIAN13_SRC=DIR  the tree whose bench is built and run in the Debian 13 root (this one)
#   BENCH_BIN=DIR           the bench programs' directory (build/default/bench)
# valgrind is optional: without it the instruction counts show as n/a.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BENCH_RUNS:-7}
screen=${BENCH_SCREEN:-1280x800x24}
screen2=${BENCH_SCREEN2:-2560x1600x24}
build=build/default
bin=${BENCH_BIN:-$build/bench}
[ -n "${BENCH_DEBIAN13:-}" ] && BENCH_HELD=1

if [ -z "${BENCH_NO_BUILD:-}" ]; then
  cmake --preset default >/dev/null
  cmake --build "$build" -j2 --target quillmere-bench bench-baseline bench-startup >/dev/null
fi

out=${BENCH_KEEP:-$(mktemp -d)}
mkdir -p "$out"
xvfb_pid=""
xvfb2_pid=""
xvfb4k_pid=""
sway_pid=""
sway_dir=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb2_pid" ] && kill "$xvfb2_pid" 2>/dev/null && wait "$xvfb2_pid" 2>/dev/null
  [ -n "$xvfb4k_pid" ] && kill "$xvfb4k_pid" 2>/dev/null && wait "$xvfb4k_pid" 2>/dev/null
  stop_sway
  [ -z "${BENCH_KEEP:-}" ] && rm -rf "$out"
  return 0
}
trap cleanup EXIT

# A display of our own.
source scripts/xvfb.sh
start_xvfb "$screen" "$out" || { echo "bench: Xvfb did not start" >&2; exit 1; }
export QT_HASH_SEED=0 QMBENCH_XVFB_PID=$xvfb_pid
unset WAYLAND_DISPLAY QT_NO_FAST_MOVE

# get FILE KEY: the value of the last KEY= line of FILE.
get() { grep "^$2=" "$1" 2>/dev/null | tail -1 | cut -d= -f2- || true; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR) print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
# A program that fails leaves its figures out: the table shows n/a for them.
exec 4>&2
run() { "$@" || echo "bench: failed (exit $?): $*" >&4; }
have_valgrind() { command -v valgrind >/dev/null; }
# callgrind_total FILE: the instructions counted in one callgrind output file.
callgrind_total() { awk '/^totals:/ {print $2}' "$1"; }

# ---- headless sway (wlroots, pixman renderer: no GPU) ----
# sway refuses to run as root: under root it and its clients run as an unprivileged user
# (quillmere-test when the machine has one, else nobody), in a runtime directory of that user's.
as_user=()
if [ "$(id -u)" = 0 ]; then
  wl_user=quillmere-test
  id "$wl_user" >/dev/null 2>&1 || wl_user=nobody
  as_user=(setpriv --reuid="$(id -u "$wl_user")" --regid="$(id -g "$wl_user")" --clear-groups --)
fi
have_sway() { command -v sway >/dev/null && { [ ${#as_user[@]} = 0 ] || command -v setpriv >/dev/null; }; }
# start_sway WxH SCALE: one headless output of that mode and scale; sets sway_pid and
# sway_env (the environment of a native Wayland client of it). Returns 1 when it did not start.
start_sway() {
  sway_dir=$(mktemp -d /tmp/quillmere-bench-sway.XXXXXX)
  chmod 700 "$sway_dir"
  [ ${#as_user[@]} = 0 ] || chown "$wl_user:" "$sway_dir"
  # A build the session user cannot reach (a checkout in root's private folder) runs from a
  # copy in the session's directory.
  wl_bench="$bin/quillmere-bench"
  if [ ${#as_user[@]} != 0 ] && ! "${as_user[@]}" test -x "$wl_bench"; then
    install -m 700 -o "$wl_user" "$wl_bench" "$sway_dir/quillmere-bench"
    wl_bench="$sway_dir/quillmere-bench"
  fi
  printf 'output HEADLESS-1 resolution %s position 0 0 scale %s\nxwayland disable\ndefault_border none\nfocus_follows_mouse no\nmouse_warping none\n' \
    "$1" "$2" >"$sway_dir/config"
  chmod 644 "$sway_dir/config"
  env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$sway_dir/config" \
    >"$out/sway-$1.log" 2>&1 &
  sway_pid=$!
  local socket=""
  for _ in $(seq 150); do
    socket=$(cd "$sway_dir" && ls -1 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -1 || true)
    [ -n "$socket" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    cat "$out/sway-$1.log" >&2
    return 1
  fi
  sway_env=(env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" WAYLAND_DISPLAY="$socket"
    QT_QPA_PLATFORM=wayland QT_HASH_SEED=0 QMBENCH_XVFB_PID="$sway_pid" "${as_user[@]}")
  sleep 0.5
}
stop_sway() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null || true
  fi
  if [ -n "$sway_dir" ]; then rm -rf "$sway_dir"; fi
  sway_pid="" sway_dir=""
  return 0
}

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "bench: $(nproc) cores, load $load, screen $screen, Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6)" >&2

# ---- the held pan alone, at the sizes and scales people run (BENCH_HELD) ----
# held_row NAME SERVER MODE SCALE: one held pan of 5 s (and its callgrind run) on a private Xvfb
# of MODE with QT_SCALE_FACTOR=SCALE, or on a headless sway with one output of MODE at SCALE;
# the figures land in $out/held-NAME.
held_row() {
  local name=$1 server=$2 mode=$3 scale=$4
  if [ "$server" = x11 ]; then
    mkdir -p "$out/$name"
    start_xvfb "${mode}x24" "$out/$name" || { echo "bench: Xvfb $mode did not start" >&2; return 0; }
    local pid=$xvfb_pid
    QMBENCH_XVFB_PID=$pid QT_SCALE_FACTOR=$scale run "$bin/quillmere-bench" held --pan-s 5 \
      >"$out/held-$name" 2>"$out/held-$name.log"
    have_valgrind && held_ir_run "$name" "$out" env QT_SCALE_FACTOR="$scale"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    xvfb_pid=$xvfb1_pid DISPLAY=$display1
  elif have_sway && start_sway "$mode" "$scale"; then
    run "${sway_env[@]}" "$wl_bench" held --pan-s 5 >"$out/held-$name" 2>"$out/held-$name.log"
    have_valgrind && held_bin=$wl_bench held_ir_run "$name" "$sway_dir" "${sway_env[@]}"
    stop_sway
  else
    echo "bench: no sway at $mode scale $scale: its row shows n/a" >&2
  fi
  # Qt's own complaints during the pan (the stale device pixel ratio on Qt 6.8).
  grep -c "device pixel ratio value was stale" "$out/held-$name.log" 2>/dev/null \
    | sed 's/^/stale_ratio_warnings=/' >>"$out/held-$name" || true
}
held_names=(x11-1080 x11-1080-15 x11-4k wl-1080 wl-1080-15 wl-4k)
held_all() {
  xvfb1_pid=$xvfb_pid display1=$DISPLAY
  held_row x11-1080 x11 1920x1080 1
  held_row x11-1080-15 x11 1920x1080 1.5
  held_row x11-4k x11 3840x2160 2
  held_row wl-1080 wl 1920x1080 1
  held_row wl-1080-15 wl 1920x1080 1.5
  held_row wl-4k wl 3840x2160 2
}
# held_raw: every figure as ROW.KEY=VALUE, instructions a step as ROW.ir.
held_raw() {
  local r
  for r in "${held_names[@]}"; do
    sed "s/^/$r./" "$out/held-$r" 2>/dev/null || true
    echo "$r.ir=${held_ir[$r]:-n/a}"
  done
}
if [ -n "${BENCH_HELD:-}" ]; then
  declare -A held_ir=()
  qt_here=$(qtpaths6 --qt-version 2>/dev/null || echo 6)
  . /etc/os-release
  echo "bench: held pan only ($PRETTY_NAME, Qt $qt_here)" >&2
  # held_ir_run is defined below with the full bench; the held rows need it first.
  held_ir_run() {
    local name=$1 dir=$2; shift 2
    "$@" env GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=0xffffffffffffffff valgrind --tool=callgrind \
      --instr-atstart=no --callgrind-out-file="$dir/cg-held-$name.out" \
      "${held_bin:-$bin/quillmere-bench}" held --pan-s 5 >"$out/cg-held-$name" 2>/dev/null || true
    local total n
    total=$(callgrind_total "$dir/cg-held-$name.out" 2>/dev/null || true)
    n=$(get "$out/cg-held-$name" pan_moving_ticks)
    if [ -n "$total" ] && [ -n "$n" ] && [ "$n" != 0 ]; then
      held_ir[$name]=$(awk -v t="$total" -v n="$n" 'BEGIN {print t / n}')
    fi
    return 0
  }
  held_all
  if [ -n "${BENCH_RAW:-}" ]; then
    echo "qt=$qt_here"
    echo "os=$PRETTY_NAME"
    held_raw
    exit 0
  fi
  { echo "qt=$qt_here"; echo "os=$PRETTY_NAME"; held_raw; } >"$out/held-here.raw"
  : >"$out/held-d13.raw"
  if [ -n "${BENCH_DEBIAN13:-}" ]; then
    echo "bench: the same in the Debian 13 root (scripts/debian13.sh bench)" >&2
    BENCH_DEBIAN13_KEEP=${BENCH_KEEP:+$(cd "$out" && pwd)/debian13} \
      bash scripts/debian13.sh bench >"$out/held-d13.raw" 2>"$out/debian13-bench.log" ||
      { echo "bench: the Debian 13 run failed; its log:" >&2; tail -20 "$out/debian13-bench.log" >&2; }
  fi
  bash bench/heldtable.sh "$out/held-here.raw" "$out/held-d13.raw" "$load"
  exit 0
fi

# ---- 1. start-up: interleaved runs after one warm-up each, so both see the same caches ----
echo "bench: start-up, $runs runs each" >&2
"$bin/bench-startup" "$bin/quillmere-bench" startup >/dev/null 2>&1
"$bin/bench-startup" "$bin/bench-baseline" startup >/dev/null 2>&1
: >"$out/startup-q"; : >"$out/startup-b"
for _ in $(seq "$runs"); do
  run "$bin/bench-startup" "$bin/quillmere-bench" startup 2>>"$out/startup.log" >>"$out/startup-q"
  run "$bin/bench-startup" "$bin/bench-baseline" startup 2>>"$out/startup.log" >>"$out/startup-b"
done
start_q=$(grep '^startup_ms=' "$out/startup-q" | cut -d= -f2 | median || true)
start_b=$(grep '^startup_ms=' "$out/startup-b" | cut -d= -f2 | median || true)
start_ir_q=n/a; start_ir_b=n/a
if have_valgrind; then
  echo "bench: start-up under callgrind" >&2
  for p in q b; do
    prog=quillmere-bench; [ $p = b ] && prog=bench-baseline
    rm -f "$out/cg-start-$p".*
    valgrind --tool=callgrind --callgrind-out-file="$out/cg-start-$p.out" \
      "$bin/$prog" startup >/dev/null 2>&1 || true
    f=$(grep -l 'first-frame' "$out/cg-start-$p".out* 2>/dev/null | head -1 || true)
    if [ -n "$f" ]; then printf -v "start_ir_$p" '%s' "$(callgrind_total "$f")"; fi
  done
fi

# ---- 2. one pan step, processed to completion ----
echo "bench: pan steps" >&2
run "$bin/quillmere-bench" steps --steps 300 >"$out/steps-fast" 2>"$out/steps-fast.log"
QT_NO_FAST_MOVE=1 run "$bin/quillmere-bench" steps --steps 300 >"$out/steps-nofast" 2>"$out/steps-nofast.log"
run "$bin/quillmere-bench" steps --steps 300 --hide-minimap >"$out/steps-nominimap" 2>"$out/steps-nominimap.log"
declare -A step_ir=([fast]=n/a [nofast]=n/a [nominimap]=n/a)
if have_valgrind; then
  echo "bench: pan steps under callgrind" >&2
  for v in fast nofast nominimap; do
    envs=(); args=()
    [ $v = nofast ] && envs=(QT_NO_FAST_MOVE=1)
    [ $v = nominimap ] && args=(--hide-minimap)
    env "${envs[@]}" valgrind --tool=callgrind --instr-atstart=no \
      --callgrind-out-file="$out/cg-steps-$v.out" \
      "$bin/quillmere-bench" steps --steps 40 "${args[@]}" >"$out/cg-steps-$v" 2>/dev/null || true
    total=$(callgrind_total "$out/cg-steps-$v.out" 2>/dev/null || true)
    n=$(get "$out/cg-steps-$v" steps)
    if [ -n "$total" ] && [ -n "$n" ]; then
      step_ir[$v]=$(awk -v t="$total" -v n="$n" 'BEGIN {print t / n}')
    fi
  done
fi

# ---- 3, 4, 5. a session with the real pointer: idle, then held at the right edge ----
echo "bench: sessions (idle and panning), about 90 s" >&2
run "$bin/quillmere-bench" session --idle-s 10 --no-pan-timer-s 5 --slow-pan-timer-s 5 --edge-trials 7 --pan-s 5 >"$out/session-q" 2>"$out/session-q.log"
run "$bin/quillmere-bench" session --idle-s 2 --pan-s 5 --hide-minimap >"$out/session-nominimap" 2>"$out/session-nominimap.log"
run "$bin/bench-baseline" session --idle-s 10 >"$out/session-b" 2>"$out/session-b.log"
# ---- 6. the pan at device pixel ratio 2: a screen of twice the pixels each way, with
# QT_SCALE_FACTOR=2, on a server of its own; the pointer is warped in device pixels ----
echo "bench: ratio 2 ($screen2, QT_SCALE_FACTOR=2)" >&2
xvfb1_pid=$xvfb_pid display1=$DISPLAY
mkdir -p "$out/ratio2"
if start_xvfb "$screen2" "$out/ratio2"; then
  xvfb2_pid=$xvfb_pid
  QT_SCALE_FACTOR=2 run "$bin/quillmere-bench" steps --steps 300 >"$out/steps-r2" 2>"$out/steps-r2.log"
  step_ir[r2]=n/a
  if have_valgrind; then
    QT_SCALE_FACTOR=2 valgrind --tool=callgrind --instr-atstart=no \
      --callgrind-out-file="$out/cg-steps-r2.out" \
      "$bin/quillmere-bench" steps --steps 40 >"$out/cg-steps-r2" 2>/dev/null || true
    total=$(callgrind_total "$out/cg-steps-r2.out" 2>/dev/null || true)
    n=$(get "$out/cg-steps-r2" steps)
    if [ -n "$total" ] && [ -n "$n" ]; then
      step_ir[r2]=$(awk -v t="$total" -v n="$n" 'BEGIN {print t / n}')
    fi
  fi
  QMBENCH_XVFB_PID=$xvfb2_pid QT_SCALE_FACTOR=2 run "$bin/quillmere-bench" session --idle-s 2 \
    --edge-trials 7 --pan-s 5 >"$out/session-r2" 2>"$out/session-r2.log"
else
  echo "bench: the ratio-2 Xvfb did not start" >&2
fi
xvfb_pid=$xvfb1_pid DISPLAY=$display1

# ---- 7. the held pan on Wayland: the program as a native client of a headless sway, at
# 1280x800 ratio 1 and 3840x2160 ratio 2, and its X11 twin (the same held pan on Xvfb with
# QT_SCALE_FACTOR=2) at 3840x2160; the pointer is placed in-process on the right column ----
declare -A held_ir=()
# held_ir_run NAME DIR CMD... [--qt-scroll]: instructions per moving tick of a held pan under
# callgrind, its output file in DIR; CMD runs valgrind (env, or the sway client's environment).
# glibc copies large blocks with rep movsb, which callgrind counts by the byte (and runs slowly):
# with it switched off each copy counts as the vector instructions it takes.
held_ir_run() {
  local name=$1 dir=$2; shift 2
  local args=()
  [ "${*: -1}" = --qt-scroll ] && { args=(--qt-scroll); set -- "${@:1:$#-1}"; }
  "$@" env GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=0xffffffffffffffff valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$dir/cg-held-$name.out" \
    "${held_bin:-$bin/quillmere-bench}" held --pan-s 5 "${args[@]}" >"$out/cg-held-$name" 2>/dev/null || true
  local total n
  total=$(callgrind_total "$dir/cg-held-$name.out" 2>/dev/null || true)
  n=$(get "$out/cg-held-$name" pan_moving_ticks)
  if [ -n "$total" ] && [ -n "$n" ] && [ "$n" != 0 ]; then
    held_ir[$name]=$(awk -v t="$total" -v n="$n" 'BEGIN {print t / n}')
  fi
  if [ -n "${BENCH_KEEP:-}" ] && [ "$dir" != "$out" ]; then
    cp "$dir/cg-held-$name.out" "$out/" 2>/dev/null || true
  fi
  return 0
}
if [ -z "${BENCH_NO_WAYLAND:-}" ]; then
  echo "bench: held pan, X11 and Wayland (headless sway, pixman)" >&2
  run "$bin/quillmere-bench" held --pan-s 5 >"$out/held-x11" 2>"$out/held-x11.log"
  have_valgrind && held_ir_run x11 "$out" env
  mkdir -p "$out/x4k"
  if start_xvfb 3840x2160x24 "$out/x4k"; then
    xvfb4k_pid=$xvfb_pid
    QMBENCH_XVFB_PID=$xvfb4k_pid QT_SCALE_FACTOR=2 run "$bin/quillmere-bench" held --pan-s 5 \
      >"$out/held-x11-4k" 2>"$out/held-x11-4k.log"
    have_valgrind && held_ir_run x11-4k "$out" env QT_SCALE_FACTOR=2
    kill "$xvfb4k_pid" 2>/dev/null
    wait "$xvfb4k_pid" 2>/dev/null || true
    xvfb4k_pid=""
  else
    echo "bench: the 3840x2160 Xvfb did not start" >&2
  fi
  xvfb_pid=$xvfb1_pid DISPLAY=$display1
  if have_sway; then
    for mode in "1280x800 1 wl" "3840x2160 2 wl-4k"; do
      set -- $mode
      if start_sway "$1" "$2"; then
        run "${sway_env[@]}" "$wl_bench" held --pan-s 5 >"$out/held-$3" 2>"$out/held-$3.log"
        # The same with every move left to Qt, which on Wayland repaints the whole view.
        run "${sway_env[@]}" "$wl_bench" held --pan-s 5 --qt-scroll >"$out/held-$3-qt" \
          2>"$out/held-$3-qt.log"
        if have_valgrind; then
          held_bin=$wl_bench held_ir_run "$3" "$sway_dir" "${sway_env[@]}"
          held_bin=$wl_bench held_ir_run "$3-qt" "$sway_dir" "${sway_env[@]}" --qt-scroll
        fi
      else
        echo "bench: sway did not start at $1" >&2
      fi
      stop_sway
    done
  else
    echo "bench: no sway (or setpriv): the Wayland rows show n/a" >&2
  fi
fi

# The higher of the peaks seen at the first frame and at the end of the session.
peak() { cat "$@" 2>/dev/null | grep '^hwm_kb=' | cut -d= -f2 | sort -n | tail -1 || true; }
hwm_q=$(peak "$out/session-q" "$out/startup-q")
hwm_b=$(peak "$out/session-b" "$out/startup-b")

# ---- the table ----
sq=$out/session-q; sb=$out/session-b; sn=$out/session-nominimap
awk -v runs="$runs" -v load="$load" -v screen="$screen" \
  -v start_q="$start_q" -v start_b="$start_b" -v start_ir_q="$start_ir_q" -v start_ir_b="$start_ir_b" \
  -v st_cpu="$(get "$out/steps-fast" cpu_us_median)" -v st_wall="$(get "$out/steps-fast" wall_us_median)" \
  -v st_px="$(get "$out/steps-fast" painted_px_per_step)" -v st_ir="${step_ir[fast]}" \
  -v sn_cpu="$(get "$out/steps-nofast" cpu_us_median)" -v sn_wall="$(get "$out/steps-nofast" wall_us_median)" \
  -v sn_px="$(get "$out/steps-nofast" painted_px_per_step)" -v sn_ir="${step_ir[nofast]}" \
  -v sm_cpu="$(get "$out/steps-nominimap" cpu_us_median)" -v sm_wall="$(get "$out/steps-nominimap" wall_us_median)" \
  -v sm_px="$(get "$out/steps-nominimap" painted_px_per_step)" -v sm_ir="${step_ir[nominimap]}" \
  -v st_paints="$(get "$out/steps-fast" workspace_paints)" -v st_n="$(get "$out/steps-fast" steps)" \
  -v p_tps="$(get "$sq" pan_ticks_per_s)" -v p_px="$(get "$sq" pan_px_per_s)" \
  -v p_paints="$(get "$sq" pan_workspace_paints_per_s)" -v p_ppt="$(get "$sq" pan_paints_per_moving_tick)" \
  -v p_cpu="$(get "$sq" pan_cpu_pct)" -v p_xvfb="$(get "$sq" pan_xvfb_cpu_pct)" \
  -v p_ppx="$(get "$sq" pan_painted_px_per_paint)" \
  -v pm_cpu="$(get "$sn" pan_cpu_pct)" -v pm_xvfb="$(get "$sn" pan_xvfb_cpu_pct)" \
  -v pm_ppx="$(get "$sn" pan_painted_px_per_paint)" \
  -v i_closed="$(get "$sq" message_closed)" -v i_cpu="$(get "$sq" idle_cpu_pct)" \
  -v i_ns="$(get "$sq" idle_cpu_ns_pct)" -v i_tps="$(get "$sq" idle_ticks_per_s)" \
  -v i_fps="$(get "$sq" idle_frames_per_s)" -v iq_ns="$(get "$sq" idle_no_pan_timer_cpu_ns_pct)" \
  -v is_ns="$(get "$sq" idle_slow_pan_timer_cpu_ns_pct)" \
  -v i_xvfb="$(get "$sq" idle_xvfb_cpu_pct)" -v ib_xvfb="$(get "$sb" idle_xvfb_cpu_pct)" \
  -v ib_cpu="$(get "$sb" idle_cpu_pct)" \
  -v i_wake="$(get "$sq" idle_wakeups_per_s)" -v ib_wake="$(get "$sb" idle_wakeups_per_s)" \
  -v i_awake="$(get "$sq" idle_all_threads_wakeups_per_s)" \
  -v ib_awake="$(get "$sb" idle_all_threads_wakeups_per_s)" \
  -v e_med="$(get "$sq" edge_response_ms_median)" -v e_max="$(get "$sq" edge_response_ms_max)" \
  -v e_n="$(get "$sq" edge_response_trials)" \
  -v hwm_q="$hwm_q" -v hwm_b="$hwm_b" -v screen2="$screen2" \
  -v r2_cpu="$(get "$out/steps-r2" cpu_us_median)" -v r2_wall="$(get "$out/steps-r2" wall_us_median)" \
  -v r2_px="$(get "$out/steps-r2" painted_px_per_step)" -v r2_ir="${step_ir[r2]:-n/a}" \
  -v r2_paints="$(get "$out/steps-r2" workspace_paints)" -v r2_n="$(get "$out/steps-r2" steps)" \
  -v r2_tps="$(get "$out/session-r2" pan_ticks_per_s)" -v r2_ppx="$(get "$out/session-r2" pan_px_per_s)" \
  -v r2_pcpu="$(get "$out/session-r2" pan_cpu_pct)" -v r2_xvfb="$(get "$out/session-r2" pan_xvfb_cpu_pct)" \
  -v r2_emax="$(get "$out/session-r2" edge_response_ms_max)" \
  -v r2_emed="$(get "$out/session-r2" edge_response_ms_median)" \
  -v r2_en="$(get "$out/session-r2" edge_response_trials)" '
function has(v) { return v != "" && v != "n/a" }
# verdict(ok, values...): PASS or MISS, or n/a when a figure it needs is missing.
function verdict(ok, a, b) { return !has(a) || (b != "-" && !has(b)) ? "n/a" : ok ? "PASS" : "MISS" }
function num(v, fmt) { return has(v) ? sprintf(fmt, v) : "n/a" }
function div(a, b) { return has(a) && has(b) && b != 0 ? a / b : "n/a" }
function row(name, q, b, rel, target, result) {
  printf "%-40s %12s %12s %10s %-10s %s\n", name, q, b, rel, target, result
}
BEGIN {
  printf "Quillmere bench: %s, load %s at start, start-up median of %d runs\n\n", screen, load, runs
  row("figure", "Quillmere", "baseline", "ratio", "target", "result")
  r = div(start_q, start_b)
  row("start-up to first frame", num(start_q, "%.0f ms"), num(start_b, "%.0f ms"), num(r, "%.2fx"),
      "<= 1.5x", verdict(r <= 1.5, r, "-"))
  r = div(start_ir_q, start_ir_b)
  row("  instructions to first frame", num(div(start_ir_q, 1e6), "%.0f M"),
      num(div(start_ir_b, 1e6), "%.0f M"), num(r, "%.2fx"), "<= 1.3x", verdict(r <= 1.3, r, "-"))
  row("pan step: CPU (median)", num(div(st_cpu, 1000), "%.2f ms"), "", "", "< 1 ms",
      verdict(st_cpu < 1000, st_cpu, "-"))
  row("  wall (median)", num(div(st_wall, 1000), "%.2f ms"), "", "", "(info)", "")
  row("  instructions", num(div(st_ir, 1e6), "%.2f M"), "", "", "<= 0.6 M",
      verdict(st_ir <= 600000, st_ir, "-"))
  row("  workspace paints per step", num(div(st_paints, st_n), "%.2f"), "", "", "1",
      verdict(st_paints == st_n, st_paints, st_n))
  row("  pixels painted per step", num(div(st_px, 1000), "%.0f k"), "", "", "(info)", "")
  row("pan step, QT_NO_FAST_MOVE=1: CPU", num(div(sn_cpu, 1000), "%.2f ms"), "", "", "< 1 ms",
      verdict(sn_cpu < 1000, sn_cpu, "-"))
  row("  wall (median)", num(div(sn_wall, 1000), "%.2f ms"), "", "", "(info)", "")
  row("  instructions", num(div(sn_ir, 1e6), "%.2f M"), "", "", "(info)", "")
  row("  pixels painted per step", num(div(sn_px, 1000), "%.0f k"), "", "", "(info)", "")
  row("pan held: ticks per second", num(p_tps, "%.1f"), "", "", "~60",
      verdict(p_tps >= 55 && p_tps <= 65, p_tps, "-"))
  row("pan held: pixels per second", num(p_px, "%.0f"), "", "", "~1250",
      verdict(p_px >= 1100 && p_px <= 1300, p_px, "-"))
  row("pan held: workspace paints per second", num(p_paints, "%.1f"), "", "", "(info)", "")
  row("pan held: paints per moving tick", num(p_ppt, "%.2f"), "", "", "1",
      verdict(p_ppt >= 0.95 && p_ppt <= 1.05, p_ppt, "-"))
  row("pan held: CPU, one core", num(p_cpu, "%.1f %%"), "", "", "< 10 %", verdict(p_cpu < 10, p_cpu, "-"))
  row("  Xvfb CPU meanwhile", num(p_xvfb, "%.1f %%"), "", "", "(info)", "")
  row("idle after message: CPU, one core", num(i_cpu, "%.2f %%"), num(ib_cpu, "%.2f %%"), "",
      "<= base+0.3", verdict(i_cpu <= ib_cpu + 0.3 && i_closed == 1, i_cpu, ib_cpu))
  row("  wake-ups per second (main thread)", num(i_wake, "%.1f"), num(ib_wake, "%.1f"), "", "<= 5",
      verdict(i_wake <= 5, i_wake, "-"))
  row("  wake-ups per second, all threads", num(i_awake, "%.1f"), num(ib_awake, "%.1f"), "",
      "(info)", "")
  row("  Xvfb CPU meanwhile", num(i_xvfb, "%.2f %%"), num(ib_xvfb, "%.2f %%"), "", "(info)", "")
  row("  pan timer ticks per second", num(i_tps, "%.1f"), "", "", "(info)", "")
  row("  frames per second", num(i_fps, "%.1f"), "", "", "(info)", "")
  row("edge response: to the first step (max)", num(e_max, "%.1f ms"), "", "", "< 50 ms",
      verdict(e_max < 50 && e_n >= 1, e_max, e_n))
  row("  median of " (has(e_n) ? e_n : 0) " arrivals", num(e_med, "%.1f ms"), "", "", "(info)", "")
  d = has(hwm_q) && has(hwm_b) ? (hwm_q - hwm_b) / 1024 : "n/a"
  row("peak memory (VmHWM)", num(div(hwm_q, 1024), "%.1f MB"), num(div(hwm_b, 1024), "%.1f MB"),
      num(d, "%+.1f MB"), "<= +15 MB", verdict(d <= 15, d, "-"))
  printf "\nAt device pixel ratio 2 (QT_SCALE_FACTOR=2, %s), beside ratio 1 in the same run:\n\n", screen2
  row("figure", "ratio 1", "ratio 2", "r2/r1", "target", "result")
  r = div(r2_ppx, p_px)
  row("pan held: pixels per second", num(p_px, "%.0f"), num(r2_ppx, "%.0f"), num(r, "%.2fx"),
      ">= 0.9x", verdict(r >= 0.9, r, "-"))
  row("pan held: ticks per second", num(p_tps, "%.1f"), num(r2_tps, "%.1f"), "", "(info)", "")
  row("pan held: CPU, one core", num(p_cpu, "%.1f %%"), num(r2_pcpu, "%.1f %%"), "", "(info)", "")
  row("  Xvfb CPU meanwhile", num(p_xvfb, "%.1f %%"), num(r2_xvfb, "%.1f %%"), "", "(info)", "")
  row("pan step: CPU (median)", num(div(st_cpu, 1000), "%.2f ms"), num(div(r2_cpu, 1000), "%.2f ms"),
      "", "(info)", "")
  row("  wall (median)", num(div(st_wall, 1000), "%.2f ms"), num(div(r2_wall, 1000), "%.2f ms"),
      "", "(info)", "")
  row("  instructions", num(div(st_ir, 1e6), "%.2f M"), num(div(r2_ir, 1e6), "%.2f M"),
      num(div(r2_ir, st_ir), "%.2fx"), "(info)", "")
  row("  workspace paints per step", num(div(st_paints, st_n), "%.2f"),
      num(div(r2_paints, r2_n), "%.2f"), "", "1", verdict(r2_paints == r2_n, r2_paints, r2_n))
  row("  pixels painted per step", num(div(st_px, 1000), "%.0f k"), num(div(r2_px, 1000), "%.0f k"),
      "", "(info)", "")
  row("edge response: to the first step (max)", num(e_max, "%.1f ms"), num(r2_emax, "%.1f ms"), "",
      "< 50 ms", verdict(r2_emax < 50 && r2_en >= 1, r2_emax, r2_en))
  row("  median of the arrivals", num(e_med, "%.1f ms"), num(r2_emed, "%.1f ms"), "", "(info)", "")

  printf "\nDiagnostics (the same program, changed only inside the bench):\n"
  printf "  minimap hidden: pan step CPU %s, wall %s, %s instructions, %s pixels painted\n",
    num(div(sm_cpu, 1000), "%.2f ms"), num(div(sm_wall, 1000), "%.2f ms"),
    num(div(sm_ir, 1e6), "%.2f M"), num(div(sm_px, 1000), "%.0f k")
  printf "  minimap hidden: pan held CPU %s (Xvfb %s), %s pixels per paint (%s with it)\n",
    num(pm_cpu, "%.1f %%"), num(pm_xvfb, "%.1f %%"), num(div(pm_ppx, 1000), "%.0f k"),
    num(div(p_ppx, 1000), "%.0f k")
  printf "  idle CPU, exact: %s as built (pan timer on its wake rules), %s polling at 10 Hz, %s stopped\n",
    num(i_ns, "%.2f %%"), num(is_ns, "%.2f %%"), num(iq_ns, "%.2f %%")
}'

# ---- the held pan on X11 and Wayland ----
if [ -z "${BENCH_NO_WAYLAND:-}" ]; then
  held_args=()
  for r in x11 x11-4k wl wl-4k wl-qt wl-4k-qt; do
    f=$out/held-$r
    held_args+=(-v "tps_${r//-/_}=$(get "$f" pan_ticks_per_s)" -v "px_${r//-/_}=$(get "$f" pan_px_per_s)"
      -v "cpu_${r//-/_}=$(get "$f" pan_cpu_pct)" -v "srv_${r//-/_}=$(get "$f" pan_xvfb_cpu_pct)"
      -v "mt_${r//-/_}=$(get "$f" pan_moving_ticks)" -v "s_${r//-/_}=$(get "$f" pan_seconds)"
      -v "ppt_${r//-/_}=$(get "$f" pan_paints_per_moving_tick)" -v "ppx_${r//-/_}=$(get "$f" pan_painted_px_per_paint)"
      -v "dpr_${r//-/_}=$(get "$f" device_pixel_ratio)" -v "ir_${r//-/_}=${held_ir[$r]:-n/a}")
  done
  awk -v screen="$screen" "${held_args[@]}" '
function has(v) { return v != "" && v != "n/a" }
function num(v, fmt) { return has(v) ? sprintf(fmt, v) : "n/a" }
function div(a, b) { return has(a) && has(b) && b != 0 ? a / b : "n/a" }
function verdict(ok, r) { return !has(r) ? "n/a" : ok ? "PASS" : "MISS" }
function row(name, a, b, c, d) { printf "%-34s %11s %11s %11s %11s\n", name, a, b, c, d }
# CPU per moving tick in ms, from the CPU share and the moving ticks a second.
function step(cpu, mt, s) { return has(cpu) && has(mt) && has(s) && mt > 0 ? cpu * 10 / (mt / s) : "n/a" }
BEGIN {
  printf "\nHeld pan, X11 (Xvfb) beside Wayland (headless sway, pixman renderer, the program a native\n"
  printf "client), in the same run; the pointer placed in-process on the right column for 5 s:\n\n"
  row("figure", "X11", "X11", "sway", "sway")
  row("screen", "1280x800", "3840x2160", "1280x800", "3840x2160")
  row("device pixel ratio", num(dpr_x11, "%g"), num(dpr_x11_4k, "%g"), num(dpr_wl, "%g"), num(dpr_wl_4k, "%g"))
  row("ticks per second", num(tps_x11, "%.1f"), num(tps_x11_4k, "%.1f"), num(tps_wl, "%.1f"), num(tps_wl_4k, "%.1f"))
  row("pixels per second", num(px_x11, "%.0f"), num(px_x11_4k, "%.0f"), num(px_wl, "%.0f"), num(px_wl_4k, "%.0f"))
  row("program CPU, one core", num(cpu_x11, "%.1f %%"), num(cpu_x11_4k, "%.1f %%"), num(cpu_wl, "%.1f %%"),
      num(cpu_wl_4k, "%.1f %%"))
  row("program CPU per step", num(step(cpu_x11, mt_x11, s_x11), "%.2f ms"),
      num(step(cpu_x11_4k, mt_x11_4k, s_x11_4k), "%.2f ms"), num(step(cpu_wl, mt_wl, s_wl), "%.2f ms"),
      num(step(cpu_wl_4k, mt_wl_4k, s_wl_4k), "%.2f ms"))
  row("instructions per step", num(div(ir_x11, 1e6), "%.2f M"), num(div(ir_x11_4k, 1e6), "%.2f M"),
      num(div(ir_wl, 1e6), "%.2f M"), num(div(ir_wl_4k, 1e6), "%.2f M"))
  row("server CPU meanwhile", num(srv_x11, "%.1f %%"), num(srv_x11_4k, "%.1f %%"), num(srv_wl, "%.1f %%"),
      num(srv_wl_4k, "%.1f %%"))
  row("paints per moving tick", num(ppt_x11, "%.2f"), num(ppt_x11_4k, "%.2f"), num(ppt_wl, "%.2f"),
      num(ppt_wl_4k, "%.2f"))
  row("pixels painted per paint", num(div(ppx_x11, 1000), "%.0f k"), num(div(ppx_x11_4k, 1000), "%.0f k"),
      num(div(ppx_wl, 1000), "%.0f k"), num(div(ppx_wl_4k, 1000), "%.0f k"))
  printf "\nsway, every move left to Qt (--qt-scroll), which repaints the whole view:\n"
  row("ticks per second", "", "", num(tps_wl_qt, "%.1f"), num(tps_wl_4k_qt, "%.1f"))
  row("pixels per second", "", "", num(px_wl_qt, "%.0f"), num(px_wl_4k_qt, "%.0f"))
  row("program CPU, one core", "", "", num(cpu_wl_qt, "%.1f %%"), num(cpu_wl_4k_qt, "%.1f %%"))
  row("program CPU per step", "", "", num(step(cpu_wl_qt, mt_wl_qt, s_wl_qt), "%.2f ms"),
      num(step(cpu_wl_4k_qt, mt_wl_4k_qt, s_wl_4k_qt), "%.2f ms"))
  row("instructions per step", "", "", num(div(ir_wl_qt, 1e6), "%.2f M"), num(div(ir_wl_4k_qt, 1e6), "%.2f M"))
  row("server CPU meanwhile", "", "", num(srv_wl_qt, "%.1f %%"), num(srv_wl_4k_qt, "%.1f %%"))
  row("pixels painted per paint", "", "", num(div(ppx_wl_qt, 1000), "%.0f k"), num(div(ppx_wl_4k_qt, 1000), "%.0f k"))
  printf "\n"
  r = div(px_wl_4k, px_wl)
  printf "%-62s %6s %-9s %s\n", "sway: pace at 3840x2160 ratio 2 / at 1280x800 ratio 1", num(r, "%.2fx"), ">= 0.9x",
    verdict(r >= 0.9, r)
  r = div(cpu_wl_4k, cpu_x11_4k)
  printf "%-62s %6s %-9s %s\n", "3840x2160 ratio 2: program CPU on sway / on X11", num(r, "%.2fx"), "<= 1.5x",
    verdict(r <= 1.5, r)
}'
fi

# Typing into one 20,000-character line of each text box (information only). A program of its
# own, built and run here so this figure stays apart from the table above.
[ -z "${BENCH_NO_BUILD:-}" ] && cmake --build "$build" -j2 --target bench-longline >/dev/null
QT_QPA_PLATFORM=offscreen "$bin/bench-longline" --chars 20000 --keys 50 2>/dev/null \
  | awk -F= '{ v[$1] = $2 } END {
      printf "\nlong line: ms per typed key at 20,000 chars: editor %s, description box %s (info)\n",
        v["editor_ms_per_key"], v["comments_ms_per_key"] }'

# Start-up as a native Wayland client of headless sway (information only): as built, where the
# program tells Qt to skip its decoration probe, beside Qt's default, where the first show loads
# the EGL integration only to ask whether it could draw decorations the window never has.
if [ -z "${BENCH_NO_WAYLAND:-}" ] && have_sway; then
  echo "bench: start-up on Wayland, $runs runs each, with and without the EGL load" >&2
  if start_sway 1280x800 1; then
    wl_launcher="$bin/bench-startup"
    if [ ${#as_user[@]} != 0 ] && ! "${as_user[@]}" test -x "$wl_launcher"; then
      install -m 700 -o "$wl_user" "$wl_launcher" "$sway_dir/bench-startup"
      wl_launcher="$sway_dir/bench-startup"
    fi
    : >"$out/wlstart-skip"; : >"$out/wlstart-egl"
    for _ in $(seq "$runs"); do
      run "${sway_env[@]}" "$wl_launcher" "$wl_bench" startup >>"$out/wlstart-skip" 2>>"$out/wlstart.log"
      run "${sway_env[@]}" env QT_WAYLAND_DISABLE_WINDOWDECORATION=0 "$wl_launcher" "$wl_bench" startup \
        >>"$out/wlstart-egl" 2>>"$out/wlstart.log"
    done
    stop_sway
    printf '\nStart-up on Wayland (sway, 1280x800), median of %s runs: as built beside the EGL load (info)\n' "$runs"
    for f in skip egl; do
      label="as built (no EGL)"; [ $f = egl ] && label="decoration probe (EGL)"
      printf '  %-24s first frame %s ms, peak %s KiB, %s libraries mapped, %s of them EGL drivers\n' "$label" \
        "$(grep '^startup_ms=' "$out/wlstart-$f" | cut -d= -f2 | median)" \
        "$(grep '^hwm_kb=' "$out/wlstart-$f" | cut -d= -f2 | median)" \
        "$(grep '^libs=' "$out/wlstart-$f" | cut -d= -f2 | median)" \
        "$(grep '^egl_libs=' "$out/wlstart-$f" | cut -d= -f2 | median)"
    done
  else
    echo "bench: sway did not start for the Wayland start-up rows" >&2
  fi
fi
