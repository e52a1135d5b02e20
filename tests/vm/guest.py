"""What runs inside the virtual machine, and what the host expects of it.

The guest script is a list of steps. Every step of interest is bracketed by
markers: writes of a step number to the port's status register (0x379),
which the board never sees and QEMU's trace shows. The host cuts the trace
at the markers into windows and checks each window's data and control
writes against what the step should have written.
"""

from dataclasses import dataclass, field
from typing import Callable, List, Optional, Tuple

DRIVER = "/bin/lpt-vm-driver"
LIBRARY = "/lib/lpt/libinpout32.so"
DEVICE = "/dev/parport0"
LATCHES = 13


@dataclass
class Write:
    time: float  # seconds, QEMU's clock
    register: int  # 0 data, 2 control
    value: int


@dataclass
class Window:
    """The port writes between two markers and what they must be."""
    start: int
    end: int
    name: str
    check: Callable[[List[Write]], List[str]]  # problems found, none: passed


@dataclass
class Result:
    """A line '@@ TAG text' that the guest prints and what it must say."""
    tag: str
    expect: List[str]  # substrings of the text
    exact: bool = False  # the text is expect[0], nothing more


@dataclass
class Part:
    script: List[str] = field(default_factory=list)
    windows: List[Window] = field(default_factory=list)
    results: List[Result] = field(default_factory=list)
    # Executables to carry into the guest with what they link: (here, in the guest).
    carry: List[Tuple[str, str]] = field(default_factory=list)
    # Files written into the guest: (in the guest, text).
    files: List[Tuple[str, str]] = field(default_factory=list)
    # Checks of the whole console, for what the guest printed in more than
    # one line (a fake board's log): problems found, none: passed.
    checks: List[Callable[[str], List[str]]] = field(default_factory=list)


def latch_write(latch: int, value: int) -> List[tuple]:
    """The eight steps of one latch write as (register, low four bits of
    control or the data byte), the pauses left out."""
    return [(0, value), (2, 1), (2, 0), (0, latch), (2, 2), (2, 0)]


def all_off() -> List[tuple]:
    return [w for latch in range(LATCHES) for w in latch_write(latch, 0)]


def seen(writes: List[Write]) -> List[tuple]:
    # The kernel keeps the control register's upper bits (interrupt enable,
    # direction) as they are; the board sees bits 0 to 3.
    return [(w.register, w.value if w.register == 0 else w.value & 0x0F) for w in writes]


def exactly(expected: List[tuple]) -> Callable[[List[Write]], List[str]]:
    def check(writes: List[Write]) -> List[str]:
        got = seen(writes)
        if got == expected:
            return []
        for i, (g, e) in enumerate(zip(got, expected)):
            if g != e:
                return [f"write {i}: {describe(g)}, expected {describe(e)} ({len(got)} writes, expected {len(expected)})"]
        return [f"{len(got)} writes, expected {len(expected)}"]
    return check


def nothing(writes: List[Write]) -> List[str]:
    return [f"{len(writes)} writes reached the port: {', '.join(describe(w) for w in seen(writes)[:8])}"] if writes else []


def no_pulse(writes: List[Write]) -> List[str]:
    """Writes are allowed (the kernel sets the port up), but none may raise
    control bit 0 or 1: the board would store or copy a byte."""
    pulses = [w for w in writes if w.register == 2 and w.value & 0x03]
    return [f"control pulsed: {', '.join(hex(w.value) for w in pulses)}"] if pulses else []


def describe(write: tuple) -> str:
    register, value = write
    return f"{'data' if register == 0 else 'control'}={value:#04x}"


def driver(*commands: str) -> str:
    return " ".join([DRIVER, LIBRARY, *commands])


def session(base: int, label: str, shared: bool) -> Part:
    """One program of ours drives the board through the protocol; while it
    holds the port a second one starts and must neither hang nor drive it;
    then another program holds the port without our library, and ours must
    again give up at once."""
    m = lambda n: f"mark:{base + n:#x}"
    part = Part()
    first = driver(m(2), "load", m(3), f"describe:{label}-first", "alloff", m(4), "on:10", m(5), "off:10", m(6),
                   "alloff", m(7), "touch:/tmp/held", "wait:/tmp/go", m(8), "on:1", m(9), "unload", m(10))
    part.script += [
        "rm -f /tmp/held /tmp/go /tmp/ready /tmp/release",
        f"{first} &",
        "first=$!",
        "await /tmp/held",
        f"timeout 20 {driver(m(16), 'load', f'describe:{label}-second', 'on:20', 'alloff', 'unload', m(17))}",
        f"echo \"@@ {label}-second-exit $?\"",
        "touch /tmp/go",
        "wait $first",
        f"echo \"@@ {label}-first-exit $?\"",
        f"{DRIVER} --foreign {DEVICE} /tmp/release /tmp/ready &",
        "foreign=$!",
        "await /tmp/ready",
        f"timeout 20 {driver(m(18), 'load', f'describe:{label}-beside-foreign', 'on:20', 'unload', m(19))}",
        f"echo \"@@ {label}-beside-foreign-exit $?\"",
        "touch /tmp/release",
        "wait $foreign",
    ]
    part.windows += [
        Window(base + 2, base + 3, f"{label}: the claim", no_pulse),
        Window(base + 3, base + 4, f"{label}: start-up's all off", exactly(all_off())),
        Window(base + 4, base + 5, f"{label}: channel 10 on", exactly(latch_write(1, 2))),
        Window(base + 5, base + 6, f"{label}: channel 10 off", exactly(latch_write(1, 0))),
        Window(base + 6, base + 7, f"{label}: All off", exactly(all_off())),
        Window(base + 7, base + 8, f"{label}: a second program while the first holds the port", nothing),
        Window(base + 8, base + 9, f"{label}: the first goes on: channel 1 on", exactly(latch_write(0, 1))),
        Window(base + 9, base + 10, f"{label}: the release", no_pulse),
        Window(base + 18, base + 19, f"{label}: ours beside another program holding the port", nothing),
    ]
    part.results += [
        Result(f"{label}-first", ["backend=0", "reason=0", f"shared={1 if shared else 0}", f"device={DEVICE}"]),
        Result(f"{label}-second", ["backend=1", "reason=4", f"{DEVICE}: in use by another program"]),
        Result(f"{label}-second-exit", ["0"]),
        Result(f"{label}-first-exit", ["0"]),
        Result(f"{label}-beside-foreign", ["backend=1", "reason=4", f"{DEVICE}: held by ppdev0"]),
        Result(f"{label}-beside-foreign-exit", ["0"]),
    ]
    return part


PROBE_DONE = 0x30


def program_part(program: Optional[str]) -> Part:
    """The program itself, through its command-line runner: All off, a short
    live run to its end and a live run ended by SIGTERM (see runner.py)."""
    import runner  # here, not above: it builds on this module
    return runner.part(program) if program else Part()


def script(parts: List[Part]) -> str:
    """The guest's /init."""
    lines = [
        "#!/bin/busybox sh",
        "/bin/busybox --install -s /bin",
        "mount -t proc proc /proc",
        "mount -t sysfs sys /sys",
        "mount -t devtmpfs dev /dev",
        "mkdir -p /tmp",
        # Waits for a file, but not for ever: a step that never comes shows as a failed check.
        "await() { n=0; while [ ! -e \"$1\" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done; }",
        "export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu:/lib64",
        "insmod /modules/parport.ko",
        "insmod /modules/parport_pc.ko",
        "insmod /modules/ppdev.ko",
        "echo \"@@ base $(cat /proc/sys/dev/parport/parport0/base-addr 2>&1)\"",
        f"{driver(f'mark:{PROBE_DONE:#x}')}",
    ]
    for part in parts:
        lines += part.script
    lines += [
        "echo '@@ done'",
        "poweroff -f",
    ]
    return "\n".join(lines) + "\n"


def hid_relay_parts(program: Optional[str], fake: Optional[str], usbrelay: Optional[str]) -> List[Part]:
    """Fake USB HID relay boards, checked against Debian's usbrelay
    (hidrelays.py), then driven by the program (hidrun.py)."""
    import hidrelays  # here, not above: they build on this module
    import hidrun
    if not fake or not usbrelay:
        return []
    return [hidrelays.usbrelay_part(fake, usbrelay)] + ([hidrun.part(program, fake, usbrelay)] if program else [])


def gpio_parts(program: Optional[str], cp2112: Optional[str], fake_relay: Optional[str]) -> List[Part]:
    """A fake CP2112 USB-to-GPIO bridge, checked against Debian's gpiod
    tools (gpiochips.py), then its lines driven by the program (gpiorun.py,
    which stamps the runner's lines with lpt-fake-relay)."""
    import gpiochips  # here, not above: they build on this module
    import gpiorun
    if not cp2112:
        return []
    driven = [gpiorun.part(program, fake_relay)] if program and fake_relay else []
    return [gpiochips.gpiod_part(cp2112)] + driven + [gpiochips.remove()]


def parts(program: Optional[str], fake: Optional[str] = None, usbrelay: Optional[str] = None,
          cp2112: Optional[str] = None) -> List[Part]:
    lp = Part(script=[f"{driver('mark:0x5e')}", "insmod /modules/lp.ko", f"{driver('mark:0x5f')}",
                      "echo \"@@ lp $(ls /proc/sys/dev/parport/parport0/devices | tr '\\n' ' ')\""],
              windows=[Window(0x5e, 0x5f, "loading lp", no_pulse)],
              results=[Result("lp", ["lp"])])
    # The kernel found the emulated port where the board's is.
    setup = Part(results=[Result("base", ["888"])])
    return [setup, session(0x40, "alone", shared=False), lp, session(0x60, "with-lp", shared=True),
            program_part(program)] + hid_relay_parts(program, fake, usbrelay) + gpio_parts(program, cp2112, fake)
