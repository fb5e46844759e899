# Sourced by the scripts that call apt-get (scripts/deps.sh installs; windows-sdk.sh updates).
# Another apt at work (an unattended upgrade, a second script) holds apt's locks: every call
# waits up to QUILLMERE_APT_LOCK_WAIT seconds (600) for them instead of failing at once.
: "${QUILLMERE_APT_LOCK_WAIT:=600}"
apt_sudo=()
[ "$(id -u)" -ne 0 ] && apt_sudo=(sudo)
apt_wait=(-o "DPkg::Lock::Timeout=$QUILLMERE_APT_LOCK_WAIT")

# apt_update refreshes the package lists. apt 2.6's update takes the lists lock without
# DPkg::Lock::Timeout's wait, so it is retried while that lock is busy.
apt_update() {
  local deadline=$((SECONDS + QUILLMERE_APT_LOCK_WAIT)) out
  until out="$("${apt_sudo[@]}" apt-get "${apt_wait[@]}" update -qq 2>&1)"; do
    if ! grep -q "Could not get lock" <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
      echo "$out" >&2
      return 1
    fi
    echo "apt: another apt holds the package lists; waiting" >&2
    sleep 5
  done
  [ -z "$out" ] || echo "$out"
}

# apt_install PACKAGE... installs the packages, through sudo when not root.
apt_install() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  apt_update
  DEBIAN_FRONTEND=noninteractive "${apt_sudo[@]}" apt-get "${apt_wait[@]}" install -y -qq \
    --no-install-recommends "$@"
}
