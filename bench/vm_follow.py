"""What the virtual machine's follow benchmarks share (hid_bench.py,
gpio_bench.py): the guest booted with its initramfs, bench_outputs_follow's
ticks read back from the console, and each tick's span to the last write
the fakes logged before the next tick."""

import os
import shutil
import subprocess
from typing import Iterable, List, Optional, Tuple

from initramfs import Initramfs, find_kernel

# Where the guest has the follow driver.
DRIVER = "/bin/bench-outputs-follow"


def boot_follow(bench: str, work_name: str, fake: Tuple[str, str, str], outputs: Tuple[str, str], modules: Iterable[str],
                init: str, follows: int, period_ms: int) -> Optional[Tuple[str, str]]:
    """The guest booted with bench_outputs_follow, one fake (what it is, its
    file in the build tree, its place in the guest), the outputs file
    (its place, its text), the kernel's `modules` and `init`: its console
    and the work folder the console is also kept in; None, with what is
    missing said, when a tool or a part is not there."""
    build = os.environ.get("LPT_BUILD_DIR", "build")
    driver = os.path.join(build, "bin", "bench_outputs_follow")
    what, built, place = fake
    fake_file = os.path.join(build, "tests", built)
    qemu, busybox, kernel = shutil.which("qemu-system-x86_64"), shutil.which("busybox"), find_kernel()
    for missing, found in (("driver", os.path.exists(driver)), (what, os.path.exists(fake_file)),
                           ("qemu", qemu), ("busybox", busybox), ("kernel", kernel)):
        if not found:
            print(f"{bench}: no {missing} (build with LPT_BUILD_BENCH and LPT_BUILD_TESTS; scripts/install-deps.sh)")
            return None
    work = os.path.join(build, "bench", work_name)
    os.makedirs(work, exist_ok=True)
    root = Initramfs(os.path.join(work, "root"))
    root.add_executable(busybox, "/bin/busybox")
    root.add_executable(fake_file, place)
    root.add_executable(driver, DRIVER)
    root.add_text(outputs[0], outputs[1], mode=0o644)
    for name in modules:
        root.add_module(kernel, name)
    root.add_text("/init", init, mode=0o755)
    console = boot(qemu, kernel.image, root.pack(os.path.join(work, "initrd.gz")), follows, period_ms)
    with open(os.path.join(work, "console.log"), "w", encoding="utf-8") as f:
        f.write(console)
    return console, work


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
