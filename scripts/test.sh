#!/usr/bin/env bash
# Builds Quillmere and runs every test: unit tests headless, end-to-end tests in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
