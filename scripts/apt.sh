# Sourced by the scripts that install what they need.
# apt_install PACKAGE... installs the packages with apt-get, through sudo when not root.
apt_install() {
  [ $# -gt 0 ] || return 0
  echo "Installing: $*"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
