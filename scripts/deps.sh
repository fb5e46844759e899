#!/usr/bin/env bash
# Installs the Debian packages of one set, those not installed yet:
#   bash scripts/deps.sh run        build and run the program (scripts/run.sh)
#   bash scripts/deps.sh headless   a virtual screen for a machine without one (xvfb-run)
#   bash scripts/deps.sh test       the run set, the packaging set and every test's tools
#                                   (scripts/test.sh; the default)
#   bash scripts/deps.sh packaging  the packaging validators (scripts/validate-packaging.sh)
#   bash scripts/deps.sh windows    the cross-build for Windows and its tests under Wine
#   bash scripts/deps.sh lane       what the host needs to make the Debian 13 lane's root
#                                   (scripts/debian13.sh)
#   bash scripts/deps.sh debian13   the run set and the tools of the tests the Debian 13 lane
#                                   runs (scripts/debian13.sh, inside its root)
#   bash scripts/deps.sh debian13-bench  the same and valgrind, for the held-pan rows of the
#                                   bench in that root (scripts/debian13.sh bench)
# Each set is listed here only, one package or one commented group per line.
set -euo pipefail

# Building and running the program.
run_packages=(
  cmake
  ninja-build
  g++
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  libqscintilla2-qt6-dev
  # the pointer query on X11, XInput 2 raw motion for the pan timer, and the pointer barrier
  # of the edge beside another monitor (XFixes, with XInput 2.3's barrier events)
  libxcb1-dev libxcb-xinput-dev libxcb-xfixes0-dev
  # a native Wayland client on a Wayland desktop; its full-screen and activation requests
  # go out on Qt's own connection (libwayland-client, Qt's platform header for the handles)
  qt6-wayland libwayland-dev qt6-base-private-dev
  fonts-liberation
)

# A virtual screen, for running the program on a machine without a display: xvfb-run needs
# xauth, which apt only recommends and so leaves out here.
headless_packages=(
  xvfb xauth
)

# The packaging validators: the desktop entry, the AppStream metainfo, and the .deb as Debian
# would judge it.
packaging_packages=(
  desktop-file-utils
  appstream
  lintian
  dpkg-dev
)

# The X11 end-to-end tests (the Debian 13 lane runs these too).
x11_test_packages=(
  # X11 in Xvfb, driven by xdotool, screenshots with ImageMagick
  xvfb xserver-xephyr xdotool imagemagick x11-utils
  # XTest moves the pointer in the raw-motion test
  libxcb-xtest0-dev
  # X11 desktops: a window manager to minimise under, and xrandr to resize a screen
  openbox x11-xserver-utils
  # the screen reader test: the accessibility bus on a private session bus, read
  # through libatspi
  at-spi2-core libatspi2.0-dev dbus
  # the unprivileged user the compositor tests run as under root (setpriv)
  util-linux
)

# Headless sway, input through wayvnc, screenshots with grim (tst_e2e_wayland, and the
# fractional-scale test the Debian 13 lane runs).
sway_test_packages=(
  sway wayvnc grim
)

# The other tests and the static checks, beside the run and packaging sets.
test_packages=(
  clang-format
  clang-tidy
  valgrind
  # GNOME's compositor headless: its session bus, PipeWire for its screencast, and
  # gst-launch with the PipeWire source for the screenshots (tst_e2e_mutter)
  mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
  gstreamer1.0-plugins-base
  # KDE's compositor headless (tst_e2e_kwin)
  kwin-wayland
  # the real screen reader's walk (tst_e2e_orca): Orca, the speech service it logs
  # through, and its Python binding to the accessibility bus
  orca speech-dispatcher python3-pyatspi
)

# On the host, for the Debian 13 lane: debootstrap makes its root (the archive's keyring,
# which it checks the packages with, comes with every Debian system).
lane_host_packages=(
  debootstrap
)

# The Debian 13 lane's own: its builds in the cached root reuse earlier compilations.
debian13_packages=(
  ccache
)

# The Windows cross-build (mingw-w64 against the SDK of scripts/windows-sdk.sh), its installer
# and portable zip, and its tests under Wine in Xvfb.
windows_packages=(
  cmake
  ninja-build
  dpkg-dev
  qt6-base-dev
  qt6-base-dev-tools
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  nsis zip unzip
  xvfb xdotool x11-utils imagemagick fonts-liberation
)

set_name="${1:-test}"
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  headless) packages=("${headless_packages[@]}") ;;
  packaging) packages=("${packaging_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${headless_packages[@]}" "${packaging_packages[@]}"
      "${x11_test_packages[@]}" "${sway_test_packages[@]}" "${test_packages[@]}"
      "${lane_host_packages[@]}")
    ;;
  debian13)
    packages=("${run_packages[@]}" "${x11_test_packages[@]}" "${sway_test_packages[@]}"
      "${debian13_packages[@]}")
    ;;
  debian13-bench)
    packages=("${run_packages[@]}" "${x11_test_packages[@]}" "${sway_test_packages[@]}"
      "${debian13_packages[@]}" valgrind)
    ;;
  windows) packages=("${windows_packages[@]}") ;;
  lane) packages=("${lane_host_packages[@]}") ;;
  *) echo "usage: deps.sh [run|headless|test|packaging|windows|lane|debian13|debian13-bench]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$(dirname "$0")/apt.sh"
apt_install "${missing[@]}"
