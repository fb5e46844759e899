#!/usr/bin/env bash
# Cross-builds Quillmere for 64-bit Windows and packs it: an NSIS installer and a portable zip
# of the same files, in build/windows/:
#   quillmere-VERSION-setup.exe, quillmere-VERSION-windows-x86_64.zip
# The Qt and QScintilla it links come from the SDK cache (scripts/windows-sdk.sh, which fills
# an empty cache first). JOBS=N sets the build's parallelism (2).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/windows-env.sh
windows_apt_install

t0=$(date +%s)
QUILLMERE_WINDOWS_QT="$(bash scripts/windows-sdk.sh | tail -n 1)"
export QUILLMERE_WINDOWS_QT
t1=$(date +%s)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --preset windows "${launcher[@]}" >/dev/null
cmake --build --preset windows --parallel "${JOBS:-$(nproc)}" --target quillmere
t2=$(date +%s)

out="$repo/build/windows"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")"
name="quillmere-$version"
stage="$out/stage/$name"
rm -rf "$out/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses"

# What the program loads: the Qt and QScintilla DLLs it links, the windows platform plugin,
# the native widget style, and the mingw runtime.
qt="$QUILLMERE_WINDOWS_QT"
cp "$out/app/quillmere.exe" "$stage/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" \
   "$qt/bin/libqscintilla2_qt6.dll" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=""
  for dir in "${QUILLMERE_MINGW_RUNTIME_DIRS[@]}"; do
    [ -f "$dir/$dll" ] && { found="$dir/$dll"; break; }
  done
  [ -n "$found" ] || { echo "windows.sh: $dll not found in ${QUILLMERE_MINGW_RUNTIME_DIRS[*]}" >&2; exit 1; }
  cp "$found" "$stage/"
done
find "$stage" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Every DLL a staged file imports must be staged or be part of Windows.
for f in $(find "$stage" -name '*.dll' -o -name '*.exe'); do
  for dep in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/.*DLL Name: //p'); do
    case "$dep" in Qt6*|libqscintilla*|libstdc*|libgcc*|libwinpthread*)
      [ -f "$stage/$dep" ] || { echo "windows.sh: $f needs $dep, which is not staged" >&2; exit 1; } ;;
    esac
  done
done

# The licence texts of all that is bundled; the installer's licence page shows COPYING.txt: the
# notice and the GPL, one line per paragraph so the page wraps them at its own width.
lic="$stage/licenses"
{ cat packaging/windows/notice.txt; echo; awk -f packaging/windows/reflow.awk /usr/share/common-licenses/GPL-3; } >"$lic/COPYING.txt"
cp LICENSE "$lic/Quillmere-MIT.txt"
cp /usr/share/common-licenses/GPL-3 "$lic/GPL-3.0.txt"
cp /usr/share/common-licenses/LGPL-3 "$lic/LGPL-3.0.txt"
cp /usr/share/doc/libqt6core6/copyright "$lic/Qt-copyright.txt"
cp /usr/share/doc/libqscintilla2-qt6-15/copyright "$lic/QScintilla-copyright.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$lic/gcc-runtime-copyright.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$lic/mingw-w64-copyright.txt"
for f in "$lic"/*.txt; do sed -i 's/$/\r/' "$f"; done

# The installer's File lines and the uninstaller's Delete lines, for exactly these files.
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$out/stage/files.txt"
{
  while read -r dir; do
    win="${dir//\//\\}"
    [ "$dir" = . ] && echo 'SetOutPath "$INSTDIR"' || echo "SetOutPath \"\$INSTDIR\\$win\""
    while read -r f; do
      [ "$(dirname "$f")" = "$dir" ] && echo "File \"$stage/$f\""
    done <"$out/stage/files.txt"
  done < <(xargs -n1 dirname <"$out/stage/files.txt" | LC_ALL=C sort -u)
  echo 'SetOutPath "$INSTDIR"'
} >"$out/stage/files.nsh"
{
  while read -r f; do echo "Delete \"\$INSTDIR\\${f//\//\\}\""; done <"$out/stage/files.txt"
  xargs -n1 dirname <"$out/stage/files.txt" | LC_ALL=C sort -ur | grep -vx . |
    while read -r d; do echo "RMDir \"\$INSTDIR\\${d//\//\\}\""; done
} >"$out/stage/unfiles.nsh"

setup="$out/$name-setup.exe"
zip="$out/$name-windows-x86_64.zip"
rm -f "$setup" "$zip"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DLISTS="$out/stage" -DOUTFILE="$setup" \
  packaging/windows/quillmere.nsi
(cd "$out/stage" && zip -q -r -X "$zip" "$name")
t3=$(date +%s)

echo "windows.sh: SDK $((t1 - t0)) s, program $((t2 - t1)) s, packing $((t3 - t2)) s"
echo "windows.sh: $setup ($(du -k "$setup" | cut -f1) KB)"
echo "windows.sh: $zip ($(du -k "$zip" | cut -f1) KB, $(wc -l <"$out/stage/files.txt") files," \
  "$(du -sk "$stage" | cut -f1) KB unpacked)"
