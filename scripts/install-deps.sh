#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need. Only
# missing packages are installed; apt-get runs through sudo when not root.
#
#   scripts/install-deps.sh run    what building and running the program need
#   scripts/install-deps.sh        that, the test-only tools, and the kernel
#                                  that the virtual machine test boots
#                                  (scripts/fetch-vm-kernel.sh)
set -euo pipefail

what=${1:-all}
case "$what" in
  run | all) ;;
  *) echo "usage: $0 [run]" >&2; exit 2 ;;
esac

# Building and running: the compiler, Qt (Serial Bus and Serial Port for the relay modules and the
# RS-485 boards), hidapi for the USB relay boards, libsystemd for the runner's sd_notify, libmosquitto
# for the MQTT front end, the help compiler and its viewer, fonts.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
  qt6-svg-dev libqt6svg6
  qt6-serialbus-dev libqt6serialbus6 qt6-serialport-dev libqt6serialport6
  libhidapi-dev libhidapi-hidraw0
  libsystemd-dev
  qt6-httpserver-dev qt6-websockets-dev libqt6httpserver6 libqt6websockets6
  libmosquitto-dev libmosquitto1
  fonts-dejavu-core fonts-liberation2
  fp-utils xchm
)
# Only the tests, benchmarks, static checks and fuzzers: GoogleTest and
# Google Benchmark, the X server and accessibility stack of the end-to-end
# tests, clang and its tools, the virtual machine test's QEMU and busybox,
# man and systemd-analyze for the install and unit tests, the Debian
# packaging tools and lintian for the package test.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libchm-bin
  xvfb xauth xdotool
  clang libclang-rt-14-dev clang-tidy clang-format
  python3 python3-pyatspi at-spi2-core dbus libqt6dbus6
  python3-xlib
  python3-websockets chromium chromium-driver
  qemu-system-x86 busybox-static cpio xz-utils
  man-db groff-base systemd
  dpkg-dev lintian
  # real Modbus TCP servers for the relay modules, and an independent client to read their coils back
  python3-pymodbus python3-serial python3-serial-asyncio mbpoll
  # a pseudo-terminal pair for an RS-485 bus: pymodbus's serial server on one end, the program on the other
  socat
  # an independent client of the USB HID relay boards
  usbrelay
  # independent clients of the GPIO lines of the virtual machine test's fake CP2112
  gpiod
  # a real MQTT broker of the tests' own, and independent clients of it
  mosquitto mosquitto-clients
)

packages=("${run_packages[@]}")
[ "$what" = all ] && packages+=("${test_packages[@]}")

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
if [ "$what" = all ]; then
  "$(dirname "$0")/fetch-vm-kernel.sh"
fi
