#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo that the package installs.
# Usage: validate-packaging.sh [DESKTOP_FILE METAINFO_FILE]   (default: the files in packaging/)
# Installs desktop-file-utils and appstream when missing, unless QUILLMERE_NO_INSTALL=1, in which
# case it exits 77 (the ctest "skipped" code) without the validators.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
app_id=io.github.quillmere.Quillmere
desktop="${1:-$root/packaging/$app_id.desktop}"
metainfo="${2:-$root/packaging/$app_id.metainfo.xml}"

need=()
command -v desktop-file-validate >/dev/null || need+=(desktop-file-utils)
command -v appstreamcli >/dev/null || need+=(appstream)
if [ ${#need[@]} -gt 0 ]; then
  if [ "${QUILLMERE_NO_INSTALL:-0}" = 1 ]; then
    echo "validate-packaging: missing ${need[*]}; skipping" >&2
    exit 77
  fi
  source "$root/scripts/apt.sh"
  apt_install "${need[@]}"
fi

status=0
for f in "$desktop" "$metainfo"; do
  [ -f "$f" ] || { echo "validate-packaging: $f: no such file" >&2; status=1; }
done
[ $status -eq 0 ] || exit $status

# desktop-file-validate exits 0 on warnings, so its output decides too; hints may stay.
echo "== desktop-file-validate $desktop"
if ! out="$(desktop-file-validate "$desktop" 2>&1)"; then status=1; fi
[ -n "$out" ] && echo "$out"
if grep -qE ': (error|warning): ' <<<"$out"; then status=1; fi

# --strict fails on infos as well as warnings and errors; pedantic notes may stay.
echo "== appstreamcli validate --no-net --strict $metainfo"
appstreamcli validate --no-net --strict "$metainfo" || status=1

if [ $status -eq 0 ]; then echo "packaging files valid"; else echo "packaging files INVALID" >&2; fi
exit $status
