#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
          libxcb1-dev fonts-liberation xvfb xserver-xephyr xdotool imagemagick x11-utils
          desktop-file-utils appstream dpkg-dev clang-format clang-tidy valgrind
          sway wayvnc grim qt6-wayland util-linux
          # X11 desktops: a window manager to minimise under, and xrandr to resize a screen
          openbox x11-xserver-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$(dirname "$0")/apt.sh"
apt_install "${missing[@]}"
