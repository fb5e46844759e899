#!/usr/bin/env bash
# Static checks on our own code: the formatter's verdict and clang-tidy's.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is missing (apt install clang-format clang-tidy)" >&2; exit 1; }
done
sources=$(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror $sources
echo "clang-format: clean"
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
cmake --build --preset default >/dev/null # moc headers the sources include
# The Windows-only sources are not in the Linux build's compile database. One file a process,
# as many at once as there are cores: one clang-tidy over every file took minutes on one core.
git ls-files 'app/*.cpp' 'toolkit/*.cpp' 'components/*.cpp' | grep -vx -e 'toolkit/platform/windowscursor.cpp' -e 'toolkit/platform/windowspressureedge.cpp' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2>/dev/null
echo "clang-tidy: clean"
