"""A GPIO chip in the guest: a fake CP2112 of our own on /dev/uhid.

Debian's kernel has neither gpio-sim nor gpio-mockup, but it has the
driver of Silicon Labs' CP2112, a USB HID bridge with 8 GPIO lines:
lpt-fake-cp2112 (FakeCp2112.cpp) makes one that hid-cp2112 binds, so that
the kernel registers a real gpiochip driven through its own driver. The
fake logs every GPIO configuration and every set; the driver writes one
line per report, so a change of several lines is a burst of sets, and the
state after the burst is what counts. The guest prints the log at the end
('## cp2112 line'); the host reads it back from the console.

This part checks the fake against Debian's gpiod tools, independent
clients of the kernel's character device: gpiodetect sees the chip,
gpioget reads the fake's inputs, gpioset drives lines the log shows, and
gpioinfo names the holder of a line held.
"""

from dataclasses import dataclass
from typing import Callable, List, Optional

from guest import Part, Result

FAKE = "/bin/lpt-fake-cp2112"
LOG = "/tmp/cp2112.log"
TOOLS = ["gpiodetect", "gpioinfo", "gpioget", "gpioset"]
# What the fake's lines read while they are inputs: lines 0, 2, 5 and 7 high.
INPUTS = 0xA5
CHIP = "gpiochip0"
LABEL = "cp2112_gpio"


def tool(name: str) -> str:
    return f"/usr/bin/{name}"


def load_modules() -> List[str]:
    # hid may be in already, for the USB relay boards: insmod then says so and goes on.
    return ["insmod /modules/hid.ko 2>/dev/null", "insmod /modules/uhid.ko 2>/dev/null",
            "insmod /modules/hid-cp2112.ko"]


def plug() -> List[str]:
    """The bridge in the background ($cp2112), once its chip's node is there."""
    return [f"rm -f {LOG}", f"{FAKE} {LOG} {INPUTS:02x} &", "cp2112=$!",
            f"n=0; while [ ! -e /dev/{CHIP} ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done"]


def remove() -> Part:
    """The bridge unplugged at the end of every GPIO step, and its log printed."""
    return Part(script=["kill -TERM $cp2112", "wait $cp2112", f"sed 's/^/## cp2112 /' {LOG}"])


@dataclass
class Event:
    time: float
    kind: str  # plug, config, set
    fields: List[int]

    @property
    def latch(self) -> Optional[int]:
        return self.fields[2] if self.kind == "set" else None


def bridge_log(console: str, tag: str = "cp2112") -> List[Event]:
    """The log a bridge's lines printed with '## TAG ' in front."""
    events = []
    prefix = f"## {tag} "
    for line in console.splitlines():
        start = line.find(prefix)
        if start < 0:
            continue
        time, kind, *fields = line[start + len(prefix):].split()
        events.append(Event(float(time), kind, [int(f, 16) for f in fields]))
    return events


def latch_at(events: List[Event], time: float) -> Optional[int]:
    """The output latch just before `time`; None before any set."""
    latch = None
    for e in events:
        if e.time >= time:
            break
        if e.latch is not None:
            latch = e.latch
    return latch


def direction_at(events: List[Event], time: float) -> int:
    direction = 0
    for e in events:
        if e.time >= time:
            break
        if e.kind == "config":
            direction = e.fields[0]
    return direction


def sets_between(events: List[Event], begin: float, end: float) -> List[Event]:
    return [e for e in events if begin <= e.time < end and e.kind == "set"]


def gpiod_part(fake: str) -> Part:
    p = Part(carry=[(fake, FAKE)] + [(tool(t), tool(t)) for t in TOOLS])
    p.script += load_modules() + plug()
    p.script += [f"echo \"@@ gpiod-detect $({tool('gpiodetect')} 2>&1)\"",
                 f"echo \"@@ gpiod-get $({tool('gpioget')} {LABEL} 0 1 2 3 4 5 6 7 2>&1)\"",
                 f"{tool('gpioset')} {CHIP} 1=1 6=1 3=0",
                 "echo \"@@ gpiod-set-exit $?\"",
                 # Held until the signal: gpioinfo names the holder.
                 f"{tool('gpioset')} --mode=signal {CHIP} 4=1 &", "holder=$!", "sleep 0.5",
                 f"echo \"@@ gpiod-info $({tool('gpioinfo')} {CHIP} | grep 'line   4:' | tr -s ' \\t' ' ')\"",
                 "kill -TERM $holder", "wait $holder",
                 f"echo \"@@ gpiod-info-after $({tool('gpioinfo')} {CHIP} | grep 'line   4:' | tr -s ' \\t' ' ')\""]
    p.results += [
        Result("gpiod-detect", [f"{CHIP} [{LABEL}] (8 lines)"], exact=True),
        Result("gpiod-get", [" ".join(str(INPUTS >> n & 1) for n in range(8))], exact=True),
        Result("gpiod-set-exit", ["0"], exact=True),
        Result("gpiod-info", ["line 4:", "\"gpioset\"", "output", "[used]"]),
        Result("gpiod-info-after", ["line 4:", "unused", "output"]),
    ]
    p.checks.append(gpioset_logged)
    return p


def gpioset_logged(console: str) -> List[str]:
    """gpioset's three lines made outputs and set, each as a report of its
    own; and line 4 after them."""
    events = bridge_log(console)
    if not events or events[0].kind != "plug":
        return ["cp2112: no log in the console, or it does not begin with its plug"]
    sets = [e for e in events if e.kind == "set"]
    wanted = {1: 1, 6: 1, 3: 0}
    problems = []
    for line, value in wanted.items():
        if not any(e.fields[1] == 1 << line and (e.fields[0] >> line & 1) == value for e in sets):
            problems.append(f"cp2112: no set of line {line} to {value} in {[e.fields for e in sets]}")
    if any(bin(e.fields[1]).count("1") != 1 for e in sets):
        problems.append("cp2112: a set of more than one line: the driver writes one line per report")
    return problems


Check = Callable[[str], List[str]]
