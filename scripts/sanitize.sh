#!/usr/bin/env bash
# Builds Quillmere with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# under them, the end-to-end test included: it starts the sanitized program in Xvfb. Fails on
# a failing test and on any sanitizer report in the output, so a report from the program
# started by the end-to-end test counts even when that test passes.
# Extra arguments go to ctest, e.g. `scripts/sanitize.sh -E e2e`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "${SANITIZE_JOBS:-$(nproc)}"

# Every test's whole output goes to the log, so reports from passing tests are seen too.
log=build/asan/sanitize-ctest.log
status=0
bash scripts/ctest.sh --preset asan -V "$@" >"$log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test +#|% tests passed|Total Test time' "$log" || true
if grep -nE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer)" "$log"; then
  echo "sanitize: sanitizer reports found" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "sanitize: FAILED; full output in $log" >&2
else
  echo "sanitize: all tests passed with no sanitizer reports"
fi
exit "$status"
