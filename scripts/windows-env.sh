# Sourced by the Windows scripts: the SDK's versions and cache folder, and their packages.
QUILLMERE_QT_DEBIAN_VERSION=6.4.2+dfsg-10
QUILLMERE_QSCI_DEBIAN_VERSION=2.13.3+dfsg-3
QUILLMERE_WINDOWS_SEED_NAME=qt-6.4.2-qscintilla-2.13.3-x86_64-w64-mingw32.tar.xz
: "${QUILLMERE_WINDOWS_SDK:=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere/windows-sdk/qt-6.4.2-qscintilla-2.13.3}"
export QUILLMERE_WINDOWS_SDK
# The ready SDK tarball CI keeps beside the clone (../shared/windows-sdk/), if there is one.
windows_seed() {
  local here candidate
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  for candidate in "${QUILLMERE_WINDOWS_SEED:-}" "$here/../shared/windows-sdk/$QUILLMERE_WINDOWS_SEED_NAME"; do
    [ -n "$candidate" ] && [ -f "$candidate" ] && { echo "$candidate"; return 0; }
  done
  return 1
}
# Whether the Windows SDK is cached or can be seeded without a build from source.
windows_sdk_at_hand() { [ -f "$QUILLMERE_WINDOWS_SDK/.complete" ] || windows_seed >/dev/null; }
QUILLMERE_MINGW_RUNTIME_DIRS=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

# The cross-compiler, Wine, NSIS and the tools the Windows build and its tests use: the windows
# set of scripts/deps.sh, kept apart so the Linux build does not pull them in.
windows_apt_install() {
  bash "$(dirname "${BASH_SOURCE[0]}")/deps.sh" windows
}
