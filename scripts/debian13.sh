#!/usr/bin/env bash
# The Debian 13 lane: builds Quillmere against Debian 13's Qt 6.8 and QScintilla 2.14 and runs
# the unit tests, the X11 end-to-end tests and the fractional-scale test on headless sway
# there, in a Debian 13 root made with debootstrap from the Debian archive this machine's apt
# already uses. Needs root and debootstrap.
#
# The root is cached in QUILLMERE_ROOTS (/var/cache/quillmere-roots)/trixie and reused once its
# marker (.complete, written last) is there; the packages the lane needs are installed into it
# by scripts/deps.sh run inside, so a warm run installs nothing. The source is bound read-only
# into the root at /src; the build directory is /build inside the root, outside the source.
# Every mount is undone on exit, failure or interrupt included.
# Usage: sudo bash scripts/debian13.sh          the lane
#        sudo bash scripts/debian13.sh bench    instead of the tests, the bench's held-pan rows
#                                               on Qt 6.8 (BENCH_HELD=1 BENCH_RAW=1 bench/run.sh),
#                                               on stdout; bench/run.sh calls it for
#                                               BENCH_DEBIAN13=1
#        sudo bash scripts/debian13.sh bench-build  only the bench's build (and its packages), so
#                                               that a later `bench` on cores kept quiet for it
#                                               compiles nothing there
# For bench and bench-build:
#   BENCH_DEBIAN13_SRC=DIR  build and run the bench programs of another tree (an older commit's
#                           worktree, to compare), bound read-only at /bench-src; each tree keeps
#                           a build directory of its own in the root. The bench script and its
#                           table stay this tree's.
#   BENCH_DEBIAN13_KEEP=DIR keep the raw figures of the run inside (bench/run.sh's BENCH_KEEP) in
#                           DIR, outside the root
set -euo pipefail
mode="${1:-lane}"
case "$mode" in lane | bench | bench-build) ;; *) echo "usage: debian13.sh [bench | bench-build]" >&2; exit 2 ;; esac
src="$(cd "$(dirname "$0")/.." && pwd)"
bench_src="$(cd "${BENCH_DEBIAN13_SRC:-$src}" && pwd)"
bench_keep="${BENCH_DEBIAN13_KEEP:-}"
roots="${QUILLMERE_ROOTS:-/var/cache/quillmere-roots}"
suite=trixie
root="$roots/$suite"
[ "$(id -u)" -eq 0 ] || { echo "debian13: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
bash "$src/scripts/deps.sh" lane
mkdir -p "$roots"
# One lane at a time per root: a second run waits for the first.
exec 9>"$roots/$suite.lock"
flock 9

# The archives: the ones this machine's apt uses for its own release and that release's
# security updates, asked for the new suite.
host_codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
archive_uri() { apt-get indextargets --format '$(REPO_URI)' "Codename: $1" | head -n 1; }

if [ ! -f "$root/.complete" ]; then
  mirror="$(archive_uri "$host_codename")"
  security="$(archive_uri "$host_codename-security")"
  [ -n "$mirror" ] || { echo "debian13: no $host_codename archive in this machine's apt sources" >&2; exit 1; }
  echo "== debian13: making the $suite root in $root"
  rm -rf "$root"
  start=$SECONDS
  debootstrap --variant=minbase "$suite" "$root" "${mirror%/}" >"$roots/debootstrap-$suite.log" ||
    { tail -20 "$roots/debootstrap-$suite.log" >&2; exit 1; }
  rm -f "$root/etc/apt/sources.list"
  {
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [ -n "$security" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } >"$root/etc/apt/sources.list.d/debian.sources"
  # This machine's apt settings (a proxy, say), but not its package-manager hooks.
  cp -a /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
  rm -f "$root/etc/apt/apt.conf.d/20packagekit"
  # No service starts while packages are installed in the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  echo "debian13: root made in $((SECONDS - start)) s"
  touch "$root/.complete"
fi

mounts=()
cleanup() {
  local proc i pass found
  # Whatever still runs inside the root; again until nothing is left, as a build started
  # between two looks may have spawned more.
  for pass in 1 2 3 4 5; do
    found=false
    for proc in /proc/[0-9]*; do
      if [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ]; then
        kill -KILL "${proc#/proc/}" 2>/dev/null || true
        found=true
      fi
    done
    "$found" || break
    sleep 0.2
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mount_in() { # mount_in TARGET MOUNT-ARGUMENTS...
  local target="$root/$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}
mount_in proc -t proc proc
mount_in sys -t sysfs sysfs
mount_in dev --bind /dev
mount_in dev/pts --bind /dev/pts
mount_in dev/shm -t tmpfs -o mode=1777 shm
mount_in src --bind "$src"
mount -o remount,bind,ro "$root/src"
if [ "$mode" != lane ]; then
  mount_in bench-src --bind "$bench_src"
  mount -o remount,bind,ro "$root/bench-src"
  if [ -n "$bench_keep" ]; then
    mkdir -p "$bench_keep"
    mount_in bench-keep --bind "$bench_keep"
  fi
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Inside: the lane's packages, the build (no compiler warning allowed), and the tests. The
# X11 tests start their own Xvfb in the root; the sway test its own headless sway.
if [ "$mode" != lane ]; then
  # The bench in a build of its own (with the benchmarks), one build directory per tree (its
  # path's hash: CMake sees the same /bench-src for every tree), its figures alone on stdout.
  build_dir="/build-bench-$(printf %s "$bench_src" | sha1sum | cut -c1-10)"
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TERM=dumb BUILD="$build_dir" MODE="$mode" KEEP="${bench_keep:+/bench-keep}" bash -euo pipefail -c '
      {
        dpkg --configure -a
        bash /src/scripts/deps.sh debian13-bench
        export CCACHE_DIR=/var/cache/ccache
        cmake -S /bench-src -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DBUILD_TESTING=OFF >/dev/null
        nice cmake --build "$BUILD" -j2 --target quillmere-bench
      } >&2
      [ "$MODE" = bench ] || exit 0
      if [ -n "$KEEP" ]; then export BENCH_KEEP=$KEEP; fi
      BENCH_HELD=1 BENCH_RAW=1 BENCH_NO_BUILD=1 BENCH_BIN="$BUILD/bench" bash /src/bench/run.sh
    '
  exit 0
fi
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  CI="${CI:-false}" TERM=dumb bash -euo pipefail -c '
    dpkg --configure -a
    bash /src/scripts/deps.sh debian13
    . /etc/os-release
    echo "== debian13: $PRETTY_NAME, Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)," \
      "QScintilla $(dpkg-query -W -f="\${Version}" libqscintilla2-qt6-dev)"
    # ccache, its cache kept in the root: a later run of the same sources (a fresh clone has
    # new file times) compiles nothing again.
    export CCACHE_DIR=/var/cache/ccache
    cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQUILLMERE_BUILD_BENCH=OFF \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    nice cmake --build /build -j"$(nproc)"
    ccache --show-stats | grep -E "^  (Hits|Misses)" | head -n 2 || true
    bash /src/scripts/ctest.sh --test-dir /build --no-tests=error --output-on-failure \
      -E "^(tst_e2e_kwin|tst_e2e_mutter|tst_e2e_orca|tst_e2e_wayland|tst_e2e_wlpressureedge|packaging_.*)\$"
  '
