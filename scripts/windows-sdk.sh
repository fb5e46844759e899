#!/usr/bin/env bash
# Makes the Windows SDK the cross-build links against: Qt 6 qtbase (Core, Gui, Widgets, Test; the
# windows and offscreen platform plugins) and QScintilla for Qt 6, cross-compiled for x86_64
# Windows with Debian's mingw-w64 (posix) from Debian's own source packages. It goes into a cache
# folder outside the tree, keyed by the versions, and is reused from there. An empty cache is
# filled from a ready SDK tarball when one is at hand (the seed), otherwise built from source.
#
#   bash scripts/windows-sdk.sh                 # prints the SDK's Qt prefix on its last line
#   bash scripts/windows-sdk.sh --from-source   # ignores the seed
# QUILLMERE_WINDOWS_SDK=DIR picks another cache folder, QUILLMERE_WINDOWS_SEED=FILE another seed,
# JOBS=N the build's parallelism (2).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
source "$here/windows-env.sh"
source "$here/apt.sh"

from_source=0
[ "${1:-}" = "--from-source" ] && from_source=1
jobs="${JOBS:-2}"
sdk="$QUILLMERE_WINDOWS_SDK"
prefix="$sdk/qt6-win"

step_start=0
step() { step_name="$1"; step_start=$(date +%s); echo "== windows-sdk: $1"; }
step_done() { echo "== windows-sdk: $step_name took $(($(date +%s) - step_start)) s"; }

if [ -f "$sdk/.complete" ]; then
  echo "windows-sdk: using $sdk ($(cat "$sdk/.complete"))" >&2
  echo "$prefix"
  exit 0
fi

windows_apt_install
mkdir -p "$(dirname "$sdk")"
rm -rf "$sdk" "$sdk.partial"

seed="$(windows_seed || true)"
if [ "$from_source" = 0 ] && [ -n "$seed" ]; then
  step "unpack the seed $seed"
  mkdir -p "$sdk.partial"
  tar -xJf "$seed" -C "$sdk.partial"
  [ -f "$sdk.partial/qt6-win/lib/cmake/Qt6/Qt6Config.cmake" ] || {
    echo "windows-sdk: $seed holds no qt6-win/ Qt prefix" >&2; exit 1; }
  echo "seeded from $(basename "$seed")" >"$sdk.partial/.complete"
  mv "$sdk.partial" "$sdk"
  step_done
  echo "$prefix"
  exit 0
fi

total_start=$(date +%s)
work="$sdk.partial/src"
mkdir -p "$work"
install_prefix="$sdk.partial/qt6-win"

# Debian's source packages need a deb-src entry; add one beside the system's own entries.
step "fetch the source packages"
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $QUILLMERE_QT_DEBIAN_VERSION\$"; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quillmere-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_update
fi
(cd "$work" && apt-get source -qq "qt6-base=$QUILLMERE_QT_DEBIAN_VERSION" \
   "qscintilla2=$QUILLMERE_QSCI_DEBIAN_VERSION" 2>&1 | grep -v '^dpkg-source: info' || true)
qt_src="$(echo "$work"/qt6-base-*/)"
qsci_src="$(echo "$work"/qscintilla2-*/)"
[ -f "$qt_src/configure" ] && [ -f "$qsci_src/src/qscintilla.pro" ] || {
  echo "windows-sdk: apt-get source did not unpack both packages into $work" >&2; exit 1; }
step_done

# Qt 6.4.2 compiles its DirectWrite font database into QtGui only with direct2d, which this
# build leaves out, yet the windows plugin refers to it whenever directwrite3 is on.
step "configure Qt"
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$qt_src/src/plugins/platforms/windows/qwindowsintegration.cpp"
mkdir -p "$work/qt-build"
(cd "$work/qt-build" && "$qt_src/configure" -prefix "$install_prefix" \
  -release -shared -qt-host-path /usr -nomake examples -nomake tests \
  -no-pkg-config -no-feature-sql -no-feature-network -no-feature-dbus -no-opengl \
  -no-feature-vulkan -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
  -no-feature-tabletevent -no-feature-direct2d -no-feature-jpeg -no-feature-gif \
  -no-feature-ico -qt-zlib -qt-libpng -qt-pcre -qt-freetype -qt-harfbuzz -no-icu \
  -no-fontconfig -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/qt-configure.log" 2>&1) || {
  tail -40 "$work/qt-configure.log" >&2; exit 1; }
step_done

step "build Qt"
cmake --build "$work/qt-build" --parallel "$jobs" >"$work/qt-build.log" 2>&1 || {
  tail -40 "$work/qt-build.log" >&2; exit 1; }
step_done

step "install Qt"
cmake --install "$work/qt-build" >"$work/qt-install.log" 2>&1 || {
  tail -40 "$work/qt-install.log" >&2; exit 1; }
step_done

# QScintilla ships a qmake project; this CMake file builds the same sources, without its printer
# class (Qt PrintSupport is left out).
step "configure QScintilla"
mkdir -p "$work/qsci-cmake"
{
  echo 'cmake_minimum_required(VERSION 3.21)'
  echo 'project(qscintilla2_qt6 LANGUAGES CXX)'
  echo 'find_package(Qt6 REQUIRED COMPONENTS Widgets)'
  echo 'set(CMAKE_AUTOMOC ON)'
  echo 'set(CMAKE_CXX_STANDARD 17)'
  echo "set(src \"${qsci_src}src\")"
  echo 'add_library(qscintilla2_qt6 SHARED'
  awk '/^(HEADERS|SOURCES) *=/{on=1} on && /^ *$/{on=0} on' "$qsci_src/src/qscintilla.pro" |
    tr ' \\' '\n\n' | grep -E '\.(cpp|h)$' | grep -v qsciprinter | sed 's|^|  ${src}/|'
  echo ')'
  echo 'target_include_directories(qscintilla2_qt6 PRIVATE ${src} ${src}/../scintilla/include'
  echo '  ${src}/../scintilla/lexlib ${src}/../scintilla/src)'
  echo 'target_compile_definitions(qscintilla2_qt6 PRIVATE QSCINTILLA_MAKE_DLL SCINTILLA_QT SCI_LEXER'
  echo '  INCLUDE_DEPRECATED_FEATURES)'
  echo 'target_link_libraries(qscintilla2_qt6 PRIVATE Qt6::Widgets)'
  echo 'install(TARGETS qscintilla2_qt6 RUNTIME DESTINATION bin LIBRARY DESTINATION lib'
  echo '  ARCHIVE DESTINATION lib)'
  echo 'install(DIRECTORY ${src}/Qsci DESTINATION include FILES_MATCHING PATTERN "*.h"'
  echo '  PATTERN qsciprinter.h EXCLUDE)'
} >"$work/qsci-cmake/CMakeLists.txt"
cmake -S "$work/qsci-cmake" -B "$work/qsci-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$install_prefix" -DCMAKE_INSTALL_PREFIX="$install_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  >"$work/qsci-configure.log" 2>&1 || { tail -40 "$work/qsci-configure.log" >&2; exit 1; }
step_done

step "build QScintilla"
cmake --build "$work/qsci-build" --parallel "$jobs" >"$work/qsci-build.log" 2>&1 || {
  tail -40 "$work/qsci-build.log" >&2; exit 1; }
step_done

step "install QScintilla"
cmake --install "$work/qsci-build" >"$work/qsci-install.log" 2>&1 || {
  tail -40 "$work/qsci-install.log" >&2; exit 1; }
step_done

mkdir -p "$sdk.partial/logs"
mv "$work"/*.log "$sdk.partial/logs/"
rm -rf "$work"
echo "built from source: qt6-base $QUILLMERE_QT_DEBIAN_VERSION," \
  "qscintilla2 $QUILLMERE_QSCI_DEBIAN_VERSION in $(($(date +%s) - total_start)) s" \
  >"$sdk.partial/.complete"
mv "$sdk.partial" "$sdk"
echo "== windows-sdk: all steps took $(($(date +%s) - total_start)) s"
echo "$prefix"
