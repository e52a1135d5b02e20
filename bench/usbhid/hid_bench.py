"""Figures for the USB HID relay boards (asserts nothing): from a second's
tick (Follow handing the lamps over) to the last relay command that reached
a board, median and p99, for 13 boards of 8 relays (the 104 channels).

    LPT_BUILD_DIR=build python3 bench/usbhid/hid_bench.py [FOLLOWS] [PERIOD_MS]

The boards are the VM test's fakes (tests/vm/FakeRelayBoard.cpp) on the
kernel's uhid in Debian's kernel under QEMU, as there: TCG emulation, no
KVM, so the figures are those of an emulated machine, slower than a real
one. bench_outputs_follow (bench/outputs/OutputsFollowBench.cpp) drives the program's own USB
relay outputs: each Follow turns every relay over (odd channels on, then
even ones), so every board takes eight commands a tick; it prints each
tick's CLOCK_MONOTONIC time, the fakes log each command's arrival on the
same clock. Ticks come PERIOD_MS apart (the run's second is 1000 ms).
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "vm"))
sys.path.insert(0, os.path.join(HERE, ".."))

import hidrelays  # noqa: E402
from initramfs import HID_MODULES  # noqa: E402
from vm_follow import DRIVER, boot_follow, percentile, per_tick, ticks_of  # noqa: E402

FOLLOWS = int(sys.argv[1]) if len(sys.argv) > 1 else 120
PERIOD_MS = int(sys.argv[2]) if len(sys.argv) > 2 else 500
BOARDS = 13
RELAYS = 8
OUTPUTS = "/boards.ini"


def serial(n: int) -> str:
    return f"BN{n:03d}"


def boards_ini() -> str:
    return "".join(f"[Board {n}]\nKind=usb-hid-relay\nSerial={serial(n)}\nChannels={(n - 1) * RELAYS + 1}-{n * RELAYS}\n\n"
                   for n in range(1, BOARDS + 1))


def init_script() -> str:
    lines = ["#!/bin/busybox sh", "/bin/busybox --install -s /bin", "mount -t proc proc /proc",
             "mount -t sysfs sys /sys", "mount -t devtmpfs dev /dev", "mkdir -p /tmp",
             "export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu:/lib64"]
    lines += hidrelays.SHELL + hidrelays.load_modules()
    for n in range(1, BOARDS + 1):
        lines += hidrelays.plug(serial(n), RELAYS)
    lines += [f"env -i LD_LIBRARY_PATH=$LD_LIBRARY_PATH {DRIVER} {OUTPUTS} {FOLLOWS} {PERIOD_MS} | sed 's/^/## ticks /'"]
    for n in range(1, BOARDS + 1):
        lines += hidrelays.remove(serial(n)) + hidrelays.dump(serial(n))
    lines += ["echo '@@ done'", "poweroff -f"]
    return "\n".join(lines) + "\n"


def main() -> int:
    started = time.monotonic()
    booted = boot_follow("hid_bench", "usbhid-work", ("fake board", "lpt_fake_relay", hidrelays.FAKE), (OUTPUTS, boards_ini()), HID_MODULES, init_script(), FOLLOWS,
                         PERIOD_MS)
    if booted is None:
        return 1
    console, work = booted
    ticks, end = ticks_of(console)
    commands = sorted(e.time for n in range(1, BOARDS + 1) for e in hidrelays.board_log(console, serial(n))
                      if e.kind in ("feature", "output"))
    if len(ticks) < 2 or not commands or end is None:
        print("hid_bench: no ticks or no commands; see", os.path.join(work, "console.log"))
        return 1
    spans, counts = per_tick(ticks, end, commands)
    print(f"USB HID relay boards, {BOARDS} x {RELAYS} relays, fakes on uhid in QEMU TCG (emulated, no KVM):")
    # The first tick turns only the odd relays on.
    print(f"  {len(ticks)} ticks {PERIOD_MS} ms apart, {sum(counts)} commands"
          f" ({min(counts[1:])} to {max(counts[1:])} a tick after the first; every relay turned over: {BOARDS * RELAYS})")
    print(f"  tick -> last relay command at a board: median {percentile(spans, 0.5):.1f} ms,"
          f" p99 {percentile(spans, 0.99):.1f} ms, max {max(spans):.1f} ms")
    print(f"  virtual machine {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
