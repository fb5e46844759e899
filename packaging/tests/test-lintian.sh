#!/usr/bin/env bash
# Feeds the package check small .deb files built like Quillmere's, with and without the
# hardening flags and the strip: the check must refuse each fault and let the sound build
# through. Exits 77 when lintian is not installed.
set -uo pipefail
validate="$1"
command -v lintian >/dev/null || { echo "lintian not installed; skipping"; exit 77; }
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not installed; skipping"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/probe.cpp" <<'CPP'
#include <cstdio>
#include <cstring>
int main(int argc, char **argv)
{
    char buffer[64];
    std::strcpy(buffer, argc > 1 ? argv[1] : "probe");
    std::printf("%s\n", buffer);
    return 0;
}
CPP

hardened_cxx="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2 -fPIE"
hardened_ld="-Wl,-z,relro -Wl,-z,now -pie"
debian_strip="strip --remove-section=.comment --remove-section=.note --strip-unneeded"

# lintian takes a while per package, so one case per kind of fault.
# name | expected exit | compiler flags | linker flags | strip command (empty: none)
cases=(
  "hardened and stripped|0|$hardened_cxx|$hardened_ld|$debian_strip"
  "no bindnow|1|$hardened_cxx|-Wl,-z,relro -pie|$debian_strip"
  "plain strip keeps .comment|1|$hardened_cxx|$hardened_ld|strip"
)

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r name expected cxxflags ldflags strip <<<"$row"
  root="$work/root"
  rm -rf "$root" && mkdir -p "$root/DEBIAN" "$root/usr/bin"
  # shellcheck disable=SC2086
  g++ $cxxflags "$work/probe.cpp" -o "$root/usr/bin/probe" $ldflags || { echo "FAIL: $name: build"; failures=$((failures + 1)); continue; }
  # shellcheck disable=SC2086
  [ -n "$strip" ] && $strip "$root/usr/bin/probe"
  cat >"$root/DEBIAN/control" <<CONTROL
Package: probe
Version: 1.0
Architecture: $(dpkg --print-architecture)
Maintainer: Probe <probe@example.org>
Depends: libc6, libstdc++6
Description: hardening probe
 A test package.
CONTROL
  dpkg-deb --root-owner-group --build "$root" "$work/probe.deb" >/dev/null || { echo "FAIL: $name: dpkg-deb"; failures=$((failures + 1)); continue; }
  out="$(bash "$validate" --deb "$work/probe.deb" 2>&1)"
  rc=$?
  [ $rc -eq 77 ] && { echo "$out"; exit 77; }
  [ $rc -ne 0 ] && rc=1
  if [ "$rc" != "$expected" ]; then
    echo "FAIL: $name: exit $rc, expected $expected"; echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
exit $((failures > 0))
