#!/usr/bin/env bash
# ctest's launcher for the cross-built tests: runs a Windows program under Wine.
#   wine-run.sh QT_PREFIX PROGRAM.exe [ARGS...]
# Wine hands a Windows program none of the QT_* variables (they would be the Linux desktop's),
# only those given as WINEQT_*, and it finds DLLs through WINEPATH: the Windows Qt's and the
# mingw runtime's. The offscreen platform reads fonts from one folder only: the Liberation
# faces, unless QT_QPA_FONTDIR names another. Qt's messages and Qt Test's output go to stderr, where
# ctest reads them (a program without a console would send them to the debugger).
set -euo pipefail
qt="$1"
shift
windows_path() { local p="${1//\//\\}"; echo "Z:$p"; }
: "${QT_QPA_FONTDIR:=$(windows_path /usr/share/fonts/truetype/liberation)}"
export QT_QPA_FONTDIR
export QT_FORCE_STDERR_LOGGING=1
while IFS='=' read -r name _; do
  [[ "$name" == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
export WINEPATH="$(windows_path "$qt/bin");$(windows_path /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(windows_path /usr/x86_64-w64-mingw32/lib)"
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
