#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
          libxcb1-dev fonts-liberation xvfb xserver-xephyr xdotool imagemagick x11-utils
          desktop-file-utils appstream dpkg-dev clang-format clang-tidy valgrind
          sway wayvnc grim qt6-wayland util-linux
          # GNOME's compositor headless: its session bus, PipeWire for its screencast, and
          # gst-launch with the PipeWire source for the screenshots (tst_e2e_mutter)
          mutter dbus pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
          gstreamer1.0-plugins-base
          # KDE's compositor headless (tst_e2e_kwin)
          kwin-wayland
          # lintian: the package check judges the built .deb as Debian would
          lintian
          # XInput 2 raw motion for the pan timer; XTest moves the pointer in the raw-motion test
          libxcb-xinput-dev libxcb-xtest0-dev
          # the screen reader test: the accessibility bus on a private session bus, read
          # through libatspi
          at-spi2-core libatspi2.0-dev pkg-config
          # the real screen reader's walk (tst_e2e_orca): Orca, the speech service it logs
          # through, and its Python binding to the accessibility bus
          orca speech-dispatcher python3-pyatspi
          # X11 desktops: a window manager to minimise under, and xrandr to resize a screen
          openbox x11-xserver-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$(dirname "$0")/apt.sh"
apt_install "${missing[@]}"
