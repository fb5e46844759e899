#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo that the package installs, or with
# --deb the built package itself.
# Usage: validate-packaging.sh [DESKTOP_FILE METAINFO_FILE]   (default: the files in packaging/)
#        validate-packaging.sh --deb PACKAGE.deb
# Installs the packaging set of scripts/deps.sh when a validator is missing, unless
# QUILLMERE_NO_INSTALL=1, in which case it exits 77 (the ctest "skipped" code) without them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# need_tools COMMAND...: installs the packaging set when a command is missing, or exits 77 when
# told not to.
need_tools() {
  local need=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || need+=("$tool")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  if [ "${QUILLMERE_NO_INSTALL:-0}" = 1 ]; then
    echo "validate-packaging: missing ${need[*]}; skipping" >&2
    exit 77
  fi
  bash "$root/scripts/deps.sh" packaging
}

# The package as Debian would judge it: lintian with its informational tags shown, failing on
# any tag that says the binary was built without the hardening flags or left unstripped.
if [ "${1:-}" = --deb ]; then
  deb="${2:?usage: validate-packaging.sh --deb PACKAGE.deb}"
  [ -f "$deb" ] || { echo "validate-packaging: $deb: no such file" >&2; exit 1; }
  need_tools lintian
  echo "== lintian --display-info $deb"
  # --fail-on none: the tags below decide; a non-zero exit means lintian could not check it.
  rc=0
  out="$(lintian --display-info --tag-display-limit 0 --fail-on none "$deb" 2>&1)" || rc=$?
  [ -n "$out" ] && echo "$out"
  if [ $rc -ne 0 ]; then
    echo "validate-packaging: lintian failed (exit $rc)" >&2
    exit 1
  fi
  bad='(hardening-[a-z-]+|binary-has-unneeded-section|unstripped-binary-or-object)'
  if grep -qE "^[EWIP]: [^ ]+: $bad( |\$)" <<<"$out"; then
    echo "package INVALID: built without hardening or not stripped" >&2
    exit 1
  fi
  echo "package valid"
  exit 0
fi
app_id=io.github.quillmere.Quillmere
desktop="${1:-$root/packaging/$app_id.desktop}"
metainfo="${2:-$root/packaging/$app_id.metainfo.xml}"

need_tools desktop-file-validate appstreamcli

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
