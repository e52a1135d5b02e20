#!/usr/bin/env python3
"""The port library on the kernel's own drivers, and USB HID relay boards.

Boots Debian's kernel in QEMU (TCG: no KVM needed) with an emulated parallel
port at 0x378 and an initramfs of busybox, the parport, parport_pc, ppdev and
lp modules, our library, lpt-vm-driver and lpt-channels itself with the
libraries it links; QEMU traces every access to the port. The guest's steps
are in guest.py and runner.py; here the trace is cut at the guest's markers
and each step's writes are checked. With the HID modules, fake relay boards
on /dev/uhid (lpt-fake-relay) and Debian's usbrelay go in too (hidrelays.py),
and the program drives such boards (hidrun.py); with the CP2112 driver, a
fake USB-to-GPIO bridge (lpt-fake-cp2112) gives the guest a real gpiochip,
checked with Debian's gpiod tools (gpiochips.py) and driven by the program
(gpiorun.py); their logs come back on the console.

Exit status: 0 passed, 1 failed, 77 skipped (only outside CI, when qemu,
busybox, cpio, usbrelay, gpiod or the kernel is missing: scripts/install-deps.sh
installs them).
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
from typing import List, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import guest  # noqa: E402
from initramfs import Initramfs, find_kernel, GPIO_MODULES, HID_MODULES, MODULES  # noqa: E402
from porttrace import parse_trace, windows, pulse_lengths, probe_latches  # noqa: E402

SKIPPED = 77


def missing(what: str) -> int:
    # CI installs all of it; a missing piece there is a missing install step.
    if os.environ.get("CI"):
        print(f"FAILED: {what} (scripts/install-deps.sh installs it)")
        return 1
    print(f"skipped: {what} (scripts/install-deps.sh installs it)")
    return SKIPPED


def run_guest(qemu: str, kernel: str, initrd: str, work: str) -> subprocess.CompletedProcess:
    trace = os.path.join(work, "trace.log")
    if os.path.exists(trace):
        os.remove(trace)
    command = [
        # The program's Qt libraries make the initramfs some 100 MB unpacked.
        qemu, "-accel", "tcg", "-m", "512", "-smp", "1",
        "-kernel", kernel, "-initrd", initrd,
        "-append", "console=ttyS0 quiet panic=-1",
        "-nographic", "-no-reboot", "-nic", "none",
        "-parallel", "file:" + os.path.join(work, "printer.out"),
        "-msg", "timestamp=on",
        "-trace", "parallel_ioport_*", "-D", trace,
    ]
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120, check=False)


def results_of(console: str) -> dict:
    results = {}
    for line in console.splitlines():
        # The console may put terminal controls before a line.
        start = line.find("@@ ")
        if start >= 0:
            tag, _, text = line[start + 3:].strip().partition(" ")
            results[tag] = text
    return results


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--program")
    parser.add_argument("--fake-relay")
    parser.add_argument("--fake-cp2112")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    started = time.monotonic()

    qemu = shutil.which("qemu-system-x86_64")
    if not qemu:
        return missing("qemu-system-x86_64 (Debian package qemu-system-x86)")
    if not shutil.which("cpio"):
        return missing("cpio")
    busybox = next((p for p in ("/bin/busybox", "/usr/bin/busybox") if os.access(p, os.X_OK)), None)
    if not busybox:
        return missing("busybox (Debian package busybox-static)")
    usbrelay = shutil.which("usbrelay")
    if args.fake_relay and not usbrelay:
        return missing("usbrelay (Debian package usbrelay)")
    for name in ("gpiodetect", "gpioinfo", "gpioget", "gpioset"):
        if args.fake_cp2112 and not os.access(f"/usr/bin/{name}", os.X_OK):
            return missing(f"/usr/bin/{name} (Debian package gpiod)")
    kernel = find_kernel()
    if not kernel:
        return missing("a Debian kernel with the parport, HID and CP2112 modules (scripts/fetch-vm-kernel.sh)")
    print(f"kernel {kernel.version}: {kernel.image}")

    os.makedirs(args.work, exist_ok=True)
    parts = guest.parts(args.program, args.fake_relay, usbrelay, args.fake_cp2112)
    root = Initramfs(os.path.join(args.work, "root"))
    root.add_executable(busybox, "/bin/busybox")
    root.add_executable(args.driver, guest.DRIVER)
    root.add_executable(args.library, guest.LIBRARY)
    for part in parts:
        for here, inside in part.carry:
            root.add_executable(here, inside)
        for inside, text in part.files:
            root.add_text(inside, text, mode=0o644)
    for name in list(MODULES) + list(HID_MODULES) + list(GPIO_MODULES):
        root.add_module(kernel, name)
    root.add_text("/init", guest.script(parts), mode=0o755)
    initrd = root.pack(os.path.join(args.work, "initrd.gz"))

    booted = time.monotonic()
    try:
        run = run_guest(qemu, kernel.image, initrd, args.work)
    except subprocess.TimeoutExpired:
        print("FAILED: the virtual machine did not end within 120 s: something hangs")
        return 1
    vm_seconds = time.monotonic() - booted
    console = run.stdout.decode("utf-8", "replace")
    with open(os.path.join(args.work, "console.log"), "w", encoding="utf-8") as f:
        f.write(console)

    problems: List[str] = []
    results = results_of(console)
    if "done" not in results:
        problems.append("the guest did not reach its end")
    for part in parts:
        for expected in part.results:
            text: Optional[str] = results.get(expected.tag)
            if text is None:
                problems.append(f"{expected.tag}: not reported")
                continue
            if expected.exact:
                if text != expected.expect[0]:
                    problems.append(f"{expected.tag}: '{text}', expected '{expected.expect[0]}'")
                continue
            for piece in expected.expect:
                if piece not in text:
                    problems.append(f"{expected.tag}: '{text}' lacks '{piece}'")

    for part in parts:
        for check in part.checks:
            problems += check(console)

    writes, markers = parse_trace(os.path.join(args.work, "trace.log"))
    if not writes and not markers:
        problems.append("QEMU's trace holds no port access (does this QEMU trace parallel_ioport_* with timestamps?)")
    cut = windows(writes, markers)
    checked = 0
    for part in parts:
        for window in part.windows:
            span = cut.get((window.start, window.end))
            if span is None:
                problems.append(f"{window.name}: markers {window.start:#x}..{window.end:#x} not in the trace")
                continue
            found = window.check(span)
            problems += [f"{window.name}: {p}" for p in found]
            checked += 1

    pulses = pulse_lengths([w for part in parts for window in part.windows
                            for w in cut.get((window.start, window.end), [])])
    if pulses:
        short = [p for p in pulses if p < 0.010]
        print(f"pulses: {len(pulses)}, {min(pulses) * 1000:.2f} to {max(pulses) * 1000:.2f} ms")
        if short:
            problems.append(f"{len(short)} pulses shorter than 10 ms, the shortest {min(short) * 1000:.2f} ms")
    else:
        problems.append("no pulses found")
    for data in probe_latches(writes, markers, guest.PROBE_DONE):
        print(f"loading parport_pc raised control bit 1 with {data:#04x} on the data lines"
              + (f": a board copies its holding register into latch {data}" if data < guest.LATCHES else
                 " (no latch of the board)"))

    print(f"virtual machine: {vm_seconds:.1f} s, whole test {time.monotonic() - started:.1f} s;"
          f" {checked} steps checked in the trace, {sum(len(p.results) for p in parts)} results read")
    if run.returncode != 0:
        problems.append(f"qemu exited with {run.returncode}")
    if problems:
        print("FAILED:")
        for p in problems:
            print("  " + p)
        print("--- guest console (last lines) ---")
        print("\n".join(console.splitlines()[-40:]))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
