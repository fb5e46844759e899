#!/usr/bin/env bash
# Prints the held-pan rows of bench/run.sh (BENCH_HELD=1): one machine's figures, or two side
# by side (this machine's and the Debian 13 root's), with the targets.
#   bash bench/heldtable.sh HERE.raw [OTHER.raw] [LOAD]
# Each file holds ROW.KEY=VALUE lines (BENCH_RAW=1), with qt= and os=; a missing or empty
# second file leaves its columns out.
set -euo pipefail
here=$1 other=${2:-} load=${3:-}
[ -s "$other" ] || other=/dev/null
awk -v load="$load" '
FNR == 1 { f++ }
{ i = index($0, "="); if (i == 0) next; v[f, substr($0, 1, i - 1)] = substr($0, i + 1) }
function has(x) { return x != "" && x != "n/a" }
function num(x, fmt) { return has(x) ? sprintf(fmt, x) : "n/a" }
function g(k, r, key) { return v[k, r "." key] }
function per(x, d) { return has(x) ? x / d : "n/a" }
function sys(k, r) { return has(g(k, r, "pan_cpu_pct")) && has(g(k, r, "pan_xvfb_cpu_pct")) ? g(k, r, "pan_cpu_pct") + g(k, r, "pan_xvfb_cpu_pct") : "n/a" }
function cols(k, r) {
  return sprintf(" %6s %7s %8s %7s %7s %7s %4s", num(g(k, r, "pan_ticks_per_s"), "%.1f"),
    num(g(k, r, "pan_cpu_pct"), "%.1f %%"), num(per(g(k, r, "ir"), 1e6), "%.2f M"),
    num(per(g(k, r, "pan_painted_px_per_paint"), 1000), "%.0f k"), num(g(k, r, "pan_xvfb_cpu_pct"), "%.1f %%"),
    num(sys(k, r), "%.1f %%"), num(g(k, r, "stale_ratio_warnings"), "%d"))
}
function verdict(ok, a, b) { return !has(a) || !has(b) ? "n/a" : ok ? "PASS" : "MISS" }
END {
  n = split("x11-1080 x11-1080-15 x11-4k wl-1080 wl-1080-15 wl-4k", rows, " ")
  split("X11 1920x1080 at 1|X11 1920x1080 at 1.5|X11 3840x2160 at 2|sway 1920x1080 at 1|sway 1920x1080 at 1.5|sway 3840x2160 at 2", names, "|")
  two = (2, "qt") in v
  printf "Held pan, 5 s with the pointer on the right column, X11 (Xvfb, QT_SCALE_FACTOR) beside\n"
  printf "Wayland (headless sway, pixman, the program a native client)%s:\n\n", load != "" ? ", load " load " at start" : ""
  printf "%-22s %-60s", "", v[1, "os"] ", Qt " v[1, "qt"]
  if (two) printf " | %s", v[2, "os"] ", Qt " v[2, "qt"]
  printf "\n%-22s", "setup"
  hdr = sprintf(" %6s %7s %8s %7s %7s %7s %4s", "tick/s", "program", "instr", "px a", "server", "whole", "warn")
  printf "%s", hdr
  if (two) printf "  |%s", hdr
  printf "\n%-22s", ""
  hdr = sprintf(" %6s %7s %8s %7s %7s %7s %4s", "", "CPU", "a step", "paint", "CPU", "system", "")
  printf "%s", hdr
  if (two) printf "  |%s", hdr
  printf "\n"
  for (i = 1; i <= n; i++) {
    printf "%-22s%s", names[i], cols(1, rows[i])
    if (two) printf "  |%s", cols(2, rows[i])
    printf "\n"
  }
  printf "\n(warn: Qt\047s \"cached device pixel ratio value was stale\" warnings during the run)\n\nTargets:\n"
  for (k = 1; k <= (two ? 2 : 1); k++) {
    q = "Qt " v[k, "qt"]
    split("1080 1080-15 4k", sz, " ")
    for (j = 1; j <= 3; j++) {
      w = g(k, "wl-" sz[j], "pan_painted_px_per_paint"); x = g(k, "x11-" sz[j], "pan_painted_px_per_paint")
      r = has(w) && has(x) && x > 0 ? w / x : "n/a"
      printf "  %-9s sway %-17s pixels a paint / X11%s %6s <= 3x     %s\n", q, substr(names[3 + j], 6) ":", "\047s", num(r, "%.2fx"), verdict(r + 0 <= 3, r, r)
    }
    a = g(k, "wl-4k", "pan_px_per_s"); b = g(k, "wl-1080", "pan_px_per_s")
    r = has(a) && has(b) && b > 0 ? a / b : "n/a"
    printf "  %-9s sway: pace at 3840x2160 / at 1920x1080          %6s >= 0.9x   %s\n", q, num(r, "%.2fx"), verdict(r + 0 >= 0.9, r, r)
    c = g(k, "wl-4k", "pan_cpu_pct")
    printf "  %-9s sway 3840x2160 at 2: program CPU                  %6s <= 33 %% (aim) %s\n", q, num(c, "%.1f %%"), verdict(c + 0 <= 33.4, c, c)
  }
  if (two) {
    a = g(2, "wl-4k", "pan_cpu_pct"); b = g(1, "wl-4k", "pan_cpu_pct")
    printf "  sway 3840x2160 at 2: program CPU, Qt %s / Qt %s   %6s <= 1x     %s\n", v[2, "qt"], v[1, "qt"],
      num(has(a) && has(b) && b > 0 ? a / b : "n/a", "%.2fx"), verdict(has(a) && has(b) && a + 0 <= b + 0, a, b)
  }
}' "$here" "$other"
