#!/usr/bin/env bash
# Unpacks Debian's kernel and its parallel-port, HID and CP2112 modules for the
# virtual machine test (tests/vm): only vmlinuz and the modules it loads, taken from
# the linux-image package with apt-get download and dpkg-deb. Nothing is
# installed: no initramfs or boot loader hooks run.
#
#   scripts/fetch-vm-kernel.sh [FOLDER]
#
# FOLDER is /var/cache/lpt-channels/vm-kernel for root, else
# ~/.cache/lpt-channels/vm-kernel (LPT_VM_KERNEL_DIR overrides both); the
# kernel lands in FOLDER/PACKAGE-VERSION/ laid out as in the package. A
# folder that holds a kernel with all of them already is kept.
set -euo pipefail

if [ $# -ge 1 ]; then
  folder=$1
elif [ -n "${LPT_VM_KERNEL_DIR:-}" ]; then
  folder=$LPT_VM_KERNEL_DIR
elif [ "$(id -u)" -eq 0 ]; then
  folder=/var/cache/lpt-channels/vm-kernel
else
  folder=${XDG_CACHE_HOME:-$HOME/.cache}/lpt-channels/vm-kernel
fi

if compgen -G "$folder/*/boot/vmlinuz-*" >/dev/null && compgen -G "$folder/*/lib/modules/*/kernel/drivers/hid/hid-cp2112.ko*" >/dev/null; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# The package that linux-image-amd64 stands for, e.g. linux-image-6.1.0-59-amd64.
image_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}
package=$(image_package)
if [ -z "$package" ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  package=$(image_package)
fi
if [ -z "$package" ]; then
  echo "fetch-vm-kernel: apt knows no linux-image-amd64" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt's download user must be able to write here.
chmod 0777 "$work"
echo "Fetching $package for the virtual machine test into $folder"
(cd "$work" && apt-get download -qq "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
deb=$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)
if [ -z "$deb" ]; then
  echo "fetch-vm-kernel: apt-get download $package failed" >&2
  exit 1
fi
version=$(dpkg-deb -f "$deb" Version)
target="$folder/$package-$version"
mkdir -p "$target.partial"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$target.partial" --wildcards --no-anchored \
  './boot/vmlinuz-*' \
  '*/kernel/drivers/parport/parport.ko*' '*/kernel/drivers/parport/parport_pc.ko*' \
  '*/kernel/drivers/char/ppdev.ko*' '*/kernel/drivers/char/lp.ko*' \
  '*/kernel/drivers/hid/hid.ko*' '*/kernel/drivers/hid/uhid.ko*' '*/kernel/drivers/hid/hid-generic.ko*' \
  '*/kernel/drivers/hid/hid-cp2112.ko*'
# Kernels of Debian 12 keep their modules under /lib, later ones under /usr/lib.
if [ -d "$target.partial/usr/lib/modules" ] && [ ! -e "$target.partial/lib" ]; then
  ln -s usr/lib "$target.partial/lib"
fi
rm -rf "$target"
mv "$target.partial" "$target"
echo "Kernel for the virtual machine test: $(ls "$target"/boot/vmlinuz-*)"
