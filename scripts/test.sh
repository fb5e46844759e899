#!/usr/bin/env bash
# Builds Quillmere and runs every check and test: static checks, packaging validators, the
# suite under the sanitizers, valgrind on the real program, then the whole suite under ctest;
# then the Windows build under Wine and the Debian 13 lane (Qt 6.8, in a debootstrapped root).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's header says how far into the run it starts, so a slow stage shows in CI's log.
stage() { echo "== $* (at $SECONDS s)"; }
stage "packages"
bash scripts/deps.sh test
stage "build"
cmake --preset default >/dev/null
cmake --build --preset default

stage "static checks"
bash scripts/lint.sh
stage "packaging validators"
QUILLMERE_NO_INSTALL=1 bash scripts/validate-packaging.sh
stage "package: hardened, stripped, checked by lintian"
cmake --preset package >/dev/null
cmake --build --preset package
cmake --build --preset package --target package
QUILLMERE_NO_INSTALL=1 bash scripts/validate-packaging.sh --deb \
  "build/package/quillmere_$(sed -n 's/^project(Quillmere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$(dpkg --print-architecture).deb"
stage "sanitizers"
bash scripts/sanitize.sh
stage "valgrind memcheck"
bash scripts/memcheck.sh
stage "tests"
bash scripts/ctest.sh --preset default

# The Windows build and its tests under Wine need the Windows SDK: cached, or seeded from the
# tarball CI keeps beside the clone. CI always runs them; elsewhere they are left out, loudly.
source scripts/windows-env.sh
if [ "${CI:-false}" != false ] || windows_sdk_at_hand; then
  stage "windows build and its tests under Wine"
  bash scripts/windows-test.sh
else
  echo "== windows: NOT RUN (no SDK in $QUILLMERE_WINDOWS_SDK and no seed at ../shared/windows-sdk/;"
  echo "   bash scripts/windows-sdk.sh builds one from source): the Windows part did not pass"
fi

# The Debian 13 lane (scripts/debian13.sh) builds and tests in a Debian 13 root cached outside
# the tree; making that root downloads several hundred MB. CI always runs it; elsewhere it runs
# once the root is there, and is left out loudly otherwise.
roots="${QUILLMERE_ROOTS:-/var/cache/quillmere-roots}"
if [ "${CI:-false}" != false ] || [ -f "$roots/trixie/.complete" ]; then
  stage "Debian 13 lane: Qt 6.8 in a Debian 13 root"
  if [ "$(id -u)" -eq 0 ]; then
    bash scripts/debian13.sh
  else
    sudo QUILLMERE_ROOTS="$roots" CI="${CI:-false}" bash scripts/debian13.sh
  fi
else
  echo "== Debian 13 lane: NOT RUN (no Debian 13 root in $roots/trixie; sudo bash"
  echo "   scripts/debian13.sh makes it and runs the lane): the Debian 13 part did not pass"
fi
stage "done"
