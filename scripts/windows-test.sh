#!/usr/bin/env bash
# Tests the Windows build under Wine, on an Xvfb of its own and in one fresh Wine prefix:
# the unit tests cross-built and run under wine on the offscreen platform (ctest, preset
# windows), then the installer end to end (tests/windows/tst_wine_e2e: silent install, the
# installed program full screen, edge pan, minimap jump, Esc, uninstall; then the installer's
# pages clicked through up to "Run Quillmere", the program at 144 and 192 DPI, the uninstaller's
# pages); then the pressure edge beside another monitor (tests/windows/tst_wine_pressureedge:
# the staged program on an Xvfb with two monitors, held, crossing, released on Esc).
# QUILLMERE_SCREENSHOT_DIR=DIR keeps a screenshot of each installer page there.
# Builds what it needs: the SDK, the program and the installer (scripts/windows.sh), the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/windows-env.sh
windows_apt_install
secs() { echo $(($(date +%s) - $1)); }

t0=$(date +%s)
bash scripts/windows.sh
QUILLMERE_WINDOWS_QT="$(bash scripts/windows-sdk.sh 2>/dev/null | tail -n 1)"
export QUILLMERE_WINDOWS_QT
cmake --build --preset windows --parallel "${JOBS:-$(nproc)}"
# The end-to-end test is a Linux program: it drives Wine from outside.
if [ ! -f build/default/CMakeCache.txt ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake --preset default "${launcher[@]}" >/dev/null
fi
cmake --build --preset default --parallel "${JOBS:-$(nproc)}" --target tst_wine_e2e tst_wine_pressureedge
echo "== windows-test: builds took $(secs "$t0") s"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmere-wine.XXXXXX")"
xvfb_pid=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "windows-test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# One prefix for the whole run: making one takes most of a minute. Wine's .NET and HTML
# engines are not installed (nothing here uses them, and they would be downloaded).
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
t1=$(date +%s)
wineboot --init >/dev/null 2>&1
wineserver -w
echo "== windows-test: fresh Wine prefix in $(secs "$t1") s"

t2=$(date +%s)
status=0
# Two at a time: more Wine processes at once on this one prefix made timing-bound checks
# (the hover under a resting pointer, a panned frame against a fresh paint) fail now and then.
bash scripts/ctest.sh --preset windows --parallel 2 || status=1
wineserver -w
echo "== windows-test: unit tests under Wine took $(secs "$t2") s"

t3=$(date +%s)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
log="$work/e2e.log"
QUILLMERE_WINDOWS_SETUP="$repo/build/windows/quillmere-$version-setup.exe" \
QUILLMERE_WINDOWS_INSPECT="$repo/build/windows/tests/windows/wininspect.exe" \
  build/default/tests/windows/tst_wine_e2e 2>&1 | tee "$log" || status=1
grep -q '^FAIL!\|^QFATAL' "$log" && status=1
# A skip means the installer was not tested: that is not a pass where everything is installed.
if grep -q '^SKIP' "$log" && [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
  echo "windows-test: the end-to-end test skipped under CI=true" >&2
  status=1
fi
echo "== windows-test: end-to-end test under Wine took $(secs "$t3") s"

t4=$(date +%s)
log="$work/pressureedge.log"
QUILLMERE_WINDOWS_PROGRAM="$repo/build/windows/stage/quillmere-$version/quillmere.exe" \
  build/default/tests/windows/tst_wine_pressureedge 2>&1 | tee "$log" || status=1
grep -q '^FAIL!\|^QFATAL' "$log" && status=1
if grep -q '^SKIP' "$log" && [ -n "${CI:-}" ] && [ "${CI}" != false ]; then
  echo "windows-test: the pressure edge test skipped under CI=true" >&2
  status=1
fi
echo "== windows-test: pressure edge under Wine took $(secs "$t4") s"
echo "== windows-test: all took $(secs "$t0") s"
exit "$status"
