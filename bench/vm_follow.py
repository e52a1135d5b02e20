"""What the virtual machine's follow benchmarks share (hid_bench.py,
gpio_bench.py): the guest booted with its initramfs, bench_outputs_follow's
ticks read back from the console, and each tick's span to the last write
the fakes logged before the next tick."""

import subprocess
from typing import List, Optional, Tuple


def boot(qemu: str, kernel_image: str, initrd: str, follows: int, period_ms: int) -> str:
    """The guest's console; its own timeout grows with the ticks asked for."""
    run = subprocess.run([qemu, "-accel", "tcg", "-m", "512", "-smp", "1", "-kernel", kernel_image,
                          "-initrd", initrd, "-append", "console=ttyS0 quiet panic=-1", "-nographic",
                          "-no-reboot", "-nic", "none"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=120 + follows * period_ms / 1000 * 2, check=False)
    return run.stdout.decode("utf-8", "replace")


def percentile(values, q):
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(-(-q * len(ordered) // 1))))
    return ordered[rank - 1]


def ticks_of(console: str) -> Tuple[List[float], Optional[float]]:
    """The ticks' times and the time the ending began."""
    ticks, end = [], None
    for line in console.splitlines():
        start = line.find("## ticks ")
        if start >= 0:
            words = line[start + 9:].split()
            if len(words) == 2 and words[0] == "follow":
                ticks.append(float(words[1]))
            elif len(words) == 2 and words[0] == "end":
                end = float(words[1])
            elif words:
                print("driver:", " ".join(words))
    return ticks, end


def per_tick(ticks: List[float], end: float, writes: List[float]) -> Tuple[List[float], List[int]]:
    """Each tick's span (ms) to its last write before the next tick, and how
    many writes each tick had; `writes` sorted."""
    spans, counts = [], []
    for i, tick in enumerate(ticks):
        until = ticks[i + 1] if i + 1 < len(ticks) else end
        these = [t for t in writes if tick <= t < until]
        counts.append(len(these))
        if these:
            spans.append((these[-1] - tick) * 1000)
    return spans, counts
