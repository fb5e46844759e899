#!/usr/bin/env bash
# Measures what `bash scripts/run.sh` costs a newcomer on a fresh Debian 12: the time from the
# command to the program's window, and the packages it installs (count, installed size). It
# runs a commit's run.sh in a copy of a Debian 12 root made with debootstrap from this
# machine's own apt sources, with the window on an Xvfb of the host. Needs root, debootstrap,
# Xvfb and xdotool. The pristine root is cached in QUILLMERE_ROOTS (/var/cache/quillmere-roots).
# Usage: sudo bash scripts/measure-run.sh [REV]   (REV: the commit to measure; HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
rev="${1:-HEAD}"
roots="${QUILLMERE_ROOTS:-/var/cache/quillmere-roots}"
base="$roots/bookworm"
mkdir -p "$roots"

# The root: Debian 12 from the first Debian archive this machine's apt uses.
if [ ! -f "$base/.complete" ]; then
  mirror="$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' | head -n 1)"
  [ -n "$mirror" ] || { echo "measure-run: no bookworm archive in this machine's apt sources" >&2; exit 1; }
  rm -rf "$base"
  debootstrap bookworm "$base" "${mirror%/}" >"$roots/debootstrap.log"
  # The same sources and settings as this machine's apt.
  rm -f "$base"/etc/apt/sources.list
  cp -a /etc/apt/sources.list.d/*.sources "$base/etc/apt/sources.list.d/"
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$base/etc/apt/"
  cp -a /etc/apt/apt.conf.d/. "$base/etc/apt/apt.conf.d/"
  rm -f "$base/etc/apt/apt.conf.d/20packagekit"
  touch "$base/.complete"
fi

work="$(mktemp -d "$roots/run.XXXXXX")"
root="$work/root"
xvfb_pid="" run_pid=""
mounts=()
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  local proc
  for proc in /proc/[0-9]*; do # whatever still runs inside the copy
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null || true
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true; done
  # Never delete through a mount that is still there.
  if grep -qF " $root/" /proc/self/mounts; then
    echo "measure-run: mounts are left under $root; not deleting it" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cp -a "$base" "$root"
for m in proc sys dev dev/pts tmp/.X11-unix; do
  mkdir -p "$root/$m"
done
mount -t proc proc "$root/proc"; mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys"; mounts+=("$root/sys")
mount --bind /dev "$root/dev"; mounts+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts"; mounts+=("$root/dev/pts")
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"; mounts+=("$root/tmp/.X11-unix")
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/src"
git archive "$rev" | tar -x -C "$root/src"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n 1 "$work/display")"

chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$work/before"
start=$(date +%s.%N)
# At most two build jobs, as on the machine this was measured on.
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DISPLAY="$display" \
  CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" \
  bash -c 'cd /src && exec bash scripts/run.sh' 2>&1 |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done >"$work/run.log" &
run_pid=$!
shown=""
while kill -0 "$run_pid" 2>/dev/null; do
  if DISPLAY="$display" xdotool search --onlyvisible --class quillmere >/dev/null 2>&1; then
    shown=$(date +%s.%N)
    break
  fi
  sleep 0.5
done
[ -n "$shown" ] || { tail -30 "$work/run.log" >&2; echo "measure-run: no window" >&2; exit 1; }
chroot "$root" dpkg-query -W -f='${Package}\n' | sort >"$work/after"
comm -13 "$work/before" "$work/after" >"$work/new"
kb=$(chroot "$root" dpkg-query -W -f='${Package} ${Installed-Size}\n' | sort |
  join - "$work/new" | awk '{s += $2} END {print s + 0}')
steps=$(sed -n 's|^[0-9.]* \[[0-9]*/\([0-9]*\)\].*|\1|p' "$work/run.log" | tail -n 1)
# The build's first step ends the packages' part.
built=$(awk '$2 ~ /^\[1\// {print $1; exit}' "$work/run.log")
echo "measure-run: $(git rev-parse --short "$rev"): window after $(echo "$shown - $start" | bc) s" \
  "(packages and configure $(echo "${built:-$shown} - $start" | bc) s, build" \
  "$(echo "$shown - ${built:-$shown}" | bc) s); $(wc -l <"$work/new") packages installed," \
  "$((kb / 1024)) MiB installed size; $steps build steps"
cp "$work/new" "$roots/packages-$(git rev-parse --short "$rev").txt"
