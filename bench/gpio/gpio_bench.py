"""Figures for the GPIO lines (asserts nothing): from a second's tick
(Follow handing the lamps over) to the last line set at a chip, median and
p99, for 13 chips of 8 lines (the 104 channels).

    LPT_BUILD_DIR=build python3 bench/gpio/gpio_bench.py [FOLLOWS] [PERIOD_MS]

The chips are the VM test's fake CP2112 bridges (tests/vm/FakeCp2112.cpp)
on the kernel's uhid, bound by the kernel's own hid-cp2112 in Debian's
kernel under QEMU: TCG emulation, no KVM, so the figures are those of an
emulated machine, slower than a real one. Each set of a line is a USB HID
feature report through the driver (it writes one line per report), so a
tick that turns every line over is 104 reports. bench_outputs_follow
(bench/outputs/OutputsFollowBench.cpp) drives the program's own GPIO
outputs, one SET_VALUES a section a tick; it prints each tick's
CLOCK_MONOTONIC time, the fakes log each set on the same clock. Ticks come
PERIOD_MS apart (the run's second is 1000 ms).
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "vm"))
sys.path.insert(0, os.path.join(HERE, ".."))

import gpiochips  # noqa: E402
from initramfs import GPIO_MODULES  # noqa: E402
from vm_follow import DRIVER, boot_follow, percentile, per_tick, ticks_of  # noqa: E402

FOLLOWS = int(sys.argv[1]) if len(sys.argv) > 1 else 120
PERIOD_MS = int(sys.argv[2]) if len(sys.argv) > 2 else 500
CHIPS = 13
LINES = 8
OUTPUTS = "/gpio.ini"


def gpio_ini() -> str:
    return "".join(f"[Chip {n}]\nKind=gpio\nChip=gpiochip{n - 1}\nLines=0-{LINES - 1}\n"
                   f"Channels={(n - 1) * LINES + 1}-{n * LINES}\n\n" for n in range(1, CHIPS + 1))


def init_script() -> str:
    lines = ["#!/bin/busybox sh", "/bin/busybox --install -s /bin", "mount -t proc proc /proc",
             "mount -t sysfs sys /sys", "mount -t devtmpfs dev /dev", "mkdir -p /tmp",
             "export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu:/lib64"]
    lines += gpiochips.load_modules()
    # One at a time, so that bridge n is gpiochip(n - 1).
    for n in range(1, CHIPS + 1):
        lines += [f"{gpiochips.FAKE} /tmp/cp{n}.log &", f"bridge_{n}=$!",
                  f"i=0; while [ ! -e /dev/gpiochip{n - 1} ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done"]
    lines += [f"env -i LD_LIBRARY_PATH=$LD_LIBRARY_PATH {DRIVER} {OUTPUTS} {FOLLOWS} {PERIOD_MS} | sed 's/^/## ticks /'"]
    for n in range(1, CHIPS + 1):
        lines += [f"kill -TERM $bridge_{n}", f"wait $bridge_{n}", f"sed 's/^/## cp{n} /' /tmp/cp{n}.log"]
    lines += ["echo '@@ done'", "poweroff -f"]
    return "\n".join(lines) + "\n"


def main() -> int:
    started = time.monotonic()
    booted = boot_follow("gpio_bench", "gpio-work", ("fake bridge", "lpt_fake_cp2112", gpiochips.FAKE), (OUTPUTS, gpio_ini()), ("hid", "uhid", *GPIO_MODULES), init_script(), FOLLOWS,
                         PERIOD_MS)
    if booted is None:
        return 1
    console, work = booted
    ticks, end = ticks_of(console)
    sets = sorted(e.time for n in range(1, CHIPS + 1) for e in gpiochips.bridge_log(console, f"cp{n}")
                  if e.kind == "set")
    if len(ticks) < 2 or not sets or end is None:
        print("gpio_bench: no ticks or no sets; see", os.path.join(work, "console.log"))
        return 1
    spans, counts = per_tick(ticks, end, sets)
    print(f"GPIO lines, {CHIPS} chips x {LINES} lines, fake CP2112 bridges on uhid in QEMU TCG (emulated, no KVM):")
    print(f"  {len(ticks)} ticks {PERIOD_MS} ms apart, {sum(counts)} line sets"
          f" ({min(counts)} to {max(counts)} a tick; every line turned over: {CHIPS * LINES})")
    print(f"  tick -> last line set at a chip: median {percentile(spans, 0.5):.1f} ms,"
          f" p99 {percentile(spans, 0.99):.1f} ms, max {max(spans):.1f} ms")
    print(f"  virtual machine {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
