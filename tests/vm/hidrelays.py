"""USB HID relay boards in the guest: fakes of our own on /dev/uhid.

lpt-fake-relay (FakeRelayBoard.cpp) makes a board the kernel's HID core
binds with hid-generic, so that it has a hidraw node as a real board has,
and logs every command it takes with its CLOCK_MONOTONIC time. The guest
prints each board's log at the end of a step ('## SERIAL line'); the host
reads it back from the console.

The first part checks the fake against Debian's usbrelay, an independent
client on hidapi's hidraw backend: it must find the boards by their
serials, count their relays from the product string, switch relays and
read the states back; a board unplugged is gone, and plugged back it has
lost its states as a real one does when its power goes.
"""

from dataclasses import dataclass
from typing import Callable, List, Optional

from guest import Part, Result

FAKE = "/bin/lpt-fake-relay"
USBRELAY = "/usr/bin/usbrelay"
# Bounded waits: 400 times 50 ms.
SHELL = [
    "await_lines() { n=0; while [ \"$(cat \"$1\" 2>/dev/null | grep -c \"$2\")\" -lt \"$3\" ] && [ $n -lt 400 ];"
    " do sleep 0.05; n=$((n + 1)); done; }",
]


def log_path(serial: str) -> str:
    return f"/tmp/relay-{serial}.log"


def load_modules() -> List[str]:
    return ["insmod /modules/hid.ko", "insmod /modules/uhid.ko", "insmod /modules/hid-generic.ko"]


def plug(serial: str, relays: int) -> List[str]:
    """A board in the background, its pid in $board_SERIAL, once its node is there."""
    return [f"rm -f {log_path(serial)}",
            f"{FAKE} {serial} {relays} {log_path(serial)} &",
            f"board_{serial}=$!",
            f"await_lines {log_path(serial)} ' plug ' 1"]


def unplug(serial: str, times: int) -> List[str]:
    """Pulls the board out (the uhid device destroyed) and waits for it to be gone."""
    return [f"kill -USR1 $board_{serial}", f"await_lines {log_path(serial)} ' unplug' {times}"]


def plug_back(serial: str, times: int) -> List[str]:
    return [f"kill -USR2 $board_{serial}", f"await_lines {log_path(serial)} ' plug ' {times}"]


def remove(serial: str) -> List[str]:
    return [f"kill -TERM $board_{serial}", f"wait $board_{serial}"]


def dump(serial: str) -> List[str]:
    return [f"sed 's/^/## {serial} /' {log_path(serial)}"]


@dataclass
class Event:
    time: float
    kind: str  # plug, unplug, get, feature, output
    fields: List[str]

    @property
    def mask(self) -> Optional[int]:
        return int(self.fields[-1], 16) if self.kind in ("get", "feature", "output") else None

    def brief(self) -> str:
        """The event without its time and, for a plug, the node's name."""
        return self.kind if self.kind == "plug" else " ".join([self.kind, *self.fields])


def board_log(console: str, serial: str) -> List[Event]:
    events = []
    for line in console.splitlines():
        start = line.find(f"## {serial} ")
        if start < 0:
            continue
        time, kind, *fields = line[start + len(serial) + 4:].split()
        events.append(Event(float(time), kind, fields))
    return events


def commands(events: List[Event]) -> List[str]:
    """What changed the board, in order: plugs, unplugs and commands."""
    return [e.brief() for e in events if e.kind != "get"]


def log_is(serial: str, expected: List[str], reads: str) -> Callable[[str], List[str]]:
    """The board's log holds exactly `expected` besides its reads, and every
    read asked for report `reads`."""
    def check(console: str) -> List[str]:
        events = board_log(console, serial)
        if not events:
            return [f"{serial}: no log in the console"]
        problems = []
        got = commands(events)
        if got != expected:
            problems.append(f"{serial}: log {got}, expected {expected}")
        odd = sorted({e.fields[0] for e in events if e.kind == "get" and e.fields[0] != reads})
        if odd:
            problems.append(f"{serial}: reads of report {', '.join(odd)}, expected {reads} only")
        times = [e.time for e in events]
        if times != sorted(times):
            problems.append(f"{serial}: times go back")
        return problems
    return check


def listing(tag: str) -> List[str]:
    """usbrelay's listing of every board, one 'SERIAL_N=S' per relay, sorted
    (the host reads the line without its last space)."""
    return [f"echo \"@@ {tag} $({USBRELAY} 2>/dev/null | sort | tr '\\n' ' ')\""]


def usbrelay_part(fake: str, usbrelay: str) -> Part:
    p = Part(carry=[(fake, FAKE), (usbrelay, USBRELAY)])
    p.script += SHELL + load_modules() + plug("ABCDE", 2) + plug("QRST8", 8)
    p.script += listing("usbrelay-list")
    p.script += [f"{USBRELAY} ABCDE_2=1 >/dev/null 2>&1", "echo \"@@ usbrelay-set-exit $?\""]
    p.script += listing("usbrelay-after-set")
    p.script += [f"{USBRELAY} ABCDE_1=1 ABCDE_2=0 QRST8_8=1 >/dev/null 2>&1", "echo \"@@ usbrelay-two-exit $?\""]
    p.script += listing("usbrelay-after-two")
    p.script += unplug("ABCDE", 1) + listing("usbrelay-unplugged")
    p.script += plug_back("ABCDE", 2) + listing("usbrelay-plugged-back")
    p.script += remove("ABCDE") + remove("QRST8") + dump("ABCDE") + dump("QRST8")
    off8 = " ".join(f"QRST8_{n}=0" for n in range(1, 8))
    p.results += [
        Result("usbrelay-list", [f"ABCDE_1=0 ABCDE_2=0 {off8} QRST8_8=0"], exact=True),
        Result("usbrelay-set-exit", ["0"], exact=True),
        Result("usbrelay-after-set", [f"ABCDE_1=0 ABCDE_2=1 {off8} QRST8_8=0"], exact=True),
        Result("usbrelay-two-exit", ["0"], exact=True),
        Result("usbrelay-after-two", [f"ABCDE_1=1 ABCDE_2=0 {off8} QRST8_8=1"], exact=True),
        Result("usbrelay-unplugged", [f"{off8} QRST8_8=1"], exact=True),
        Result("usbrelay-plugged-back", [f"ABCDE_1=0 ABCDE_2=0 {off8} QRST8_8=1"], exact=True),
    ]
    # usbrelay writes output reports (hid_write) and reads feature report 1.
    p.checks += [
        log_is("ABCDE", ["plug", "output ff 2 02", "output ff 1 03", "output fd 2 01", "unplug", "plug", "unplug"],
               reads="1"),
        log_is("QRST8", ["plug", "output ff 8 80", "unplug"], reads="1"),
    ]
    return p
