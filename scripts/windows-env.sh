# Sourced by the Windows scripts: the SDK's versions and cache folder, and their packages.
QUILLMERE_QT_DEBIAN_VERSION=6.4.2+dfsg-10
QUILLMERE_QSCI_DEBIAN_VERSION=2.13.3+dfsg-3
QUILLMERE_WINDOWS_SEED_NAME=qt-6.4.2-qscintilla-2.13.3-x86_64-w64-mingw32.tar.xz
: "${QUILLMERE_WINDOWS_SDK:=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere/windows-sdk/qt-6.4.2-qscintilla-2.13.3}"
export QUILLMERE_WINDOWS_SDK
QUILLMERE_MINGW_RUNTIME_DIRS=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

# The cross-compiler, Wine, NSIS and the tools the Windows build and its tests use. They are
# installed here rather than in deps.sh, so the Linux build does not pull them in.
windows_apt_install() {
  local packages=(cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools
                  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis zip unzip
                  xvfb xdotool x11-utils imagemagick fonts-liberation)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  apt_install "${missing[@]}"
}
