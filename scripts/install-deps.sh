#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# and unpacks the kernel that the virtual machine test boots
# (scripts/fetch-vm-kernel.sh). Only missing packages are installed; apt-get
# runs through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
  qt6-svg-dev libqt6svg6
  qt6-httpserver-dev qt6-websockets-dev libqt6httpserver6 libqt6websockets6
  fonts-dejavu-core fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  fp-utils libchm-bin xchm
  xvfb xauth xdotool
  clang libclang-rt-14-dev clang-tidy clang-format
  python3 python3-pyatspi at-spi2-core dbus libqt6dbus6
  python3-xlib
  python3-websockets chromium chromium-driver
  qemu-system-x86 busybox-static cpio xz-utils
  man-db groff-base systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The virtual machine test's kernel is unpacked, not installed: installing
# linux-image-amd64 would run initramfs and boot loader hooks on this machine.
"$(dirname "$0")/fetch-vm-kernel.sh"
