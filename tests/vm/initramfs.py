"""The guest's kernel and its initramfs.

The kernel comes from Debian's linux-image package, unpacked by
scripts/fetch-vm-kernel.sh into a cache folder (boot/vmlinuz-VERSION and
lib/modules/VERSION/... as in the package), or is the machine's own.
"""

import glob
import gzip
import lzma
import os
import re
import shutil
import subprocess
from dataclasses import dataclass
from typing import Dict, List, Optional

# Loaded in this order; lp only for the second half of the test.
MODULES = {
    "parport": "parport/parport.ko",
    "parport_pc": "parport/parport_pc.ko",
    "ppdev": "char/ppdev.ko",
    "lp": "char/lp.ko",
}
# The HID relay boards' part: the HID core (hidraw is built into it in
# Debian's kernel), uhid for the fake boards and the generic driver that
# binds them and so makes their hidraw nodes; loaded in this order.
HID_MODULES = {
    "hid": "hid/hid.ko",
    "uhid": "hid/uhid.ko",
    "hid-generic": "hid/hid-generic.ko",
}
# The GPIO part: the driver of the CP2112 bridge, whose lines the kernel
# makes a gpiochip (its character device is built into Debian's kernel).
GPIO_MODULES = {
    "hid-cp2112": "hid/hid-cp2112.ko",
}


@dataclass
class Kernel:
    version: str
    image: str
    modules: Dict[str, str]  # name -> file, maybe compressed


def cache_folders() -> List[str]:
    folders = []
    if os.environ.get("LPT_VM_KERNEL_DIR"):
        folders.append(os.environ["LPT_VM_KERNEL_DIR"])
    folders.append("/var/cache/lpt-channels/vm-kernel")
    home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    folders.append(os.path.join(home, "lpt-channels", "vm-kernel"))
    return folders


def kernel_in(root: str) -> Optional[Kernel]:
    for image in sorted(glob.glob(os.path.join(root, "boot", "vmlinuz-*")), reverse=True):
        version = os.path.basename(image)[len("vmlinuz-"):]
        drivers = os.path.join(root, "lib", "modules", version, "kernel", "drivers")
        modules = {}
        wanted = {**MODULES, **HID_MODULES, **GPIO_MODULES}
        for name, path in wanted.items():
            found = [f for f in glob.glob(os.path.join(drivers, path) + "*") if re.search(r"\.ko(\.(xz|zst|gz))?$", f)]
            if found:
                modules[name] = found[0]
        if len(modules) == len(wanted) and os.access(image, os.R_OK):
            return Kernel(version, image, modules)
    return None


def find_kernel() -> Optional[Kernel]:
    """The unpacked package first (newest version folder), then the machine's own."""
    for folder in cache_folders():
        for root in sorted(glob.glob(os.path.join(folder, "*")), reverse=True):
            kernel = kernel_in(root)
            if kernel:
                return kernel
    return kernel_in("/")


def module_bytes(path: str) -> bytes:
    # busybox's insmod takes plain modules only.
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".xz"):
        return lzma.decompress(data)
    if path.endswith(".gz"):
        return gzip.decompress(data)
    if path.endswith(".zst"):
        return subprocess.run(["zstd", "-dc", path], stdout=subprocess.PIPE, check=True).stdout
    return data


def shared_libraries(executable: str) -> List[str]:
    """What the dynamic loader takes for `executable` (nothing for a static one)."""
    run = subprocess.run(["ldd", executable], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    libraries = []
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        match = re.search(r"(?:=>\s*)?(/\S+)\s+\(0x", line)
        if match:
            libraries.append(match.group(1))
    return libraries


class Initramfs:
    """A folder laid out as the guest's root, packed with cpio."""

    def __init__(self, folder: str):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        self.folder = folder
        for d in ("bin", "dev", "proc", "sys", "tmp", "modules"):
            os.makedirs(os.path.join(folder, d))

    def path(self, inside: str) -> str:
        return os.path.join(self.folder, inside.lstrip("/"))

    def add_file(self, source: str, inside: str, mode: int = 0o755) -> None:
        target = self.path(inside)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        os.chmod(target, mode)

    def add_executable(self, source: str, inside: str) -> None:
        """The file and every shared library it needs, at the same paths as here."""
        self.add_file(source, inside)
        for library in shared_libraries(source):
            if not os.path.exists(self.path(library)):
                self.add_file(os.path.realpath(library), library)

    def add_module(self, kernel: Kernel, name: str) -> None:
        with open(self.path(f"/modules/{name}.ko"), "wb") as f:
            f.write(module_bytes(kernel.modules[name]))

    def add_text(self, inside: str, text: str, mode: int) -> None:
        os.makedirs(os.path.dirname(self.path(inside)), exist_ok=True)
        with open(self.path(inside), "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(self.path(inside), mode)

    def pack(self, target: str) -> str:
        files = subprocess.run(["find", "."], cwd=self.folder, stdout=subprocess.PIPE, check=True).stdout
        archive = subprocess.run(["cpio", "--quiet", "-o", "-H", "newc"], cwd=self.folder, input=files,
                                 stdout=subprocess.PIPE, check=True).stdout
        with open(target, "wb") as f:
            f.write(gzip.compress(archive, compresslevel=1))
        return target
