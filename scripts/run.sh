#!/usr/bin/env bash
# Builds Quillmere and starts it full screen. Esc quits. It installs only what building and
# running need and builds only the program; scripts/test.sh brings the tests' tools.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target quillmere
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  # The command suggested below must work on the machine this script has just set up.
  bash scripts/deps.sh headless
  echo "quillmere: no display found (DISPLAY is not set); to run without a screen: xvfb-run -s '-screen 0 1280x800x24' build/default/app/quillmere" >&2
  exit 1
fi
exec build/default/app/quillmere
