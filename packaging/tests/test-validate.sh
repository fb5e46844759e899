#!/usr/bin/env bash
# Feeds the validation script broken copies of the packaging files: each must be refused, and
# the real files must pass. Exits 77 when the validators are not installed.
set -uo pipefail
validate="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
desktop="$here/io.github.quillmere.Quillmere.desktop"
metainfo="$here/io.github.quillmere.Quillmere.metainfo.xml"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | expected exit | sed script for the desktop entry | sed script for the metainfo
cases=(
  "real files|0||"
  # desktop-file-validate itself exits 0 on warnings
  "desktop warning only|1|s/^Type=Application/&\nEncoding=UTF-8/|"
  "desktop error|1|/^Name=/d|"
  "metainfo warning|1||s/<release /<release urgency=\"bogus\" /"
  "metainfo error|1||/<launchable/d"
  # appstreamcli on its own lets infos through
  "metainfo info only|1||s#like a map</summary>#like a map.</summary>#"
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r name expected desktop_sed metainfo_sed <<<"$row"
  d="$work/io.github.quillmere.Quillmere.desktop"
  m="$work/io.github.quillmere.Quillmere.metainfo.xml"
  sed -e "${desktop_sed:-p;d}" "$desktop" >"$d"
  sed -e "${metainfo_sed:-p;d}" "$metainfo" >"$m"
  out="$(bash "$validate" "$d" "$m" 2>&1)"
  rc=$?
  [ $rc -eq 77 ] && { echo "$out"; exit 77; }
  if [ $rc -ne 0 ]; then rc=1; fi
  if [ "$rc" != "$expected" ]; then
    echo "FAIL: $name: exit $rc, expected $expected"; echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done

# A missing file must not pass as "nothing to complain about".
if bash "$validate" "$work/absent.desktop" "$metainfo" >/dev/null 2>&1; then
  echo "FAIL: missing desktop entry accepted"; failures=$((failures + 1))
else
  echo "ok: missing file"
fi
exit $((failures > 0))
