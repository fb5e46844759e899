#!/usr/bin/env bash
# Runs ctest with the given arguments. A test that cannot run (a tool or a screen it needs is
# missing) reports a skip, never a pass. In CI (CI=true) scripts/deps.sh has installed all the
# tests need, so there a skipped test fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ctest "$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "${CI:-false}" != false ] && grep -q "The following tests did not run" "$out"; then
  echo "ctest: tests were skipped; in CI every test must run" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
