"""The program drives three fake USB HID relay boards in the guest.

Boards AAAA1, BBBB2 and CCCC3 (eight relays each) stand for channels 1-8,
9-16 and 17-24 in boards.ini. The runner's lines go through
`lpt-fake-relay --stamp`, so that each second's line has its time on the
same clock as the boards' logs; the host then checks, second by second,
that each board took exactly the commands that bring its relays to the
lamps the lines tell, and that every ending leaves every relay off.

The steps, one guest, in this order: --check-outputs with every board
there, and as a user with no access to their nodes; --all-off after
usbrelay switched relays on; a run to its end; a run
in which BBBB2 is unplugged for a second and plugged back in, ended by
SIGTERM; a run in which BBBB2 stays unplugged, which ends by itself with
status 11; --check-outputs and --all-off without BBBB2.
"""

from typing import Callable, Dict, List, Optional, Tuple, Union

import hidrelays
from guest import Part, Result
from hidrelays import Event, board_log
from runner import ENVIRONMENT, PROGRAM, Channel, project_file

BOARDS = [("AAAA1", 1), ("BBBB2", 9), ("CCCC3", 17)]  # serial, first channel
RELAYS = 8
OUTPUTS = "/projects/boards.ini"
SHOW = "/projects/hid-show.lpt"
LONG = "/projects/hid-long.lpt"
STAMP = f"{hidrelays.FAKE} --stamp"
# A user of the guest's own: no access to the boards' nodes.
USER = "operator"
# How far from its second's line a second's commands may come; the signal
# comes later than this into its second.
EARLY, LATE = 0.4, 0.6
SIGNAL_DELAY = 0.75
# A board found again is brought back at the next second at the latest.
BACK_WITHIN = 1.4
# A board that takes no write for this long ends the run.
FAILURE_SPAN = 3.0


def boards_ini() -> str:
    lines = []
    for number, (serial, first) in enumerate(BOARDS, 1):
        lines += [f"[Board {number}]", "Kind=usb-hid-relay", f"Serial={serial}",
                  f"Channels={first}-{first + RELAYS - 1}", ""]
    return "\n".join(lines)


def show_channels(on: Dict[int, Channel]) -> List[Channel]:
    return [on.get(n, Channel(1, 0, active=False)) for n in range(1, 25)]


# Something changes on a board every second; 17 and 16 go off at once.
SHOW_PROJECT = show_channels({1: Channel(3, 0), 9: Channel(2, 0, delay=1), 17: Channel(2, 0, delay=2),
                              2: Channel(2, 1), 16: Channel(1, 9), 24: Channel(2, 17), 8: Channel(1, 2)})
SHOW_LINES = ["Секунда 0: вкл 1", "Секунда 1: вкл 9", "Секунда 2: вкл 17", "Секунда 3: вкл 2, 16; выкл 1, 9",
              "Секунда 4: вкл 24; выкл 17, 16", "Секунда 5: вкл 8; выкл 2", "Секунда 6: выкл 24, 8", "Стоп"]
# Twenty seconds; BBBB2's relays 1 and 2 are on from seconds 0 and 1, its 3 from 5.
LONG_PROJECT = show_channels({1: Channel(20, 0), 9: Channel(20, 0), 10: Channel(19, 0, delay=1),
                              17: Channel(18, 0, delay=2), 11: Channel(15, 0, delay=5), 24: Channel(14, 0, delay=6)})


def lamps_after(lines: List[str]) -> set:
    """The lamps on after the runner's lines so far."""
    on: set = set()
    for line in lines:
        for part in line.split(":", 1)[1].split(";") if ":" in line else []:
            words = part.split()
            if words and words[0] in ("вкл", "выкл"):
                channels = {int(n) for n in " ".join(words[1:]).split(", ")}
                on = on | channels if words[0] == "вкл" else on - channels
    return on


def mask_of(lamps: set, first: int) -> int:
    return sum(1 << (c - first) for c in lamps if first <= c < first + RELAYS)


def stamped(console: str, label: str) -> List[Tuple[float, str]]:
    """The run's lines with their times, as the guest printed them."""
    lines = []
    for line in console.splitlines():
        start = line.find(f"## {label} ")
        if start >= 0:
            time, _, text = line[start + len(label) + 4:].partition(" ")
            lines.append((float(time), text))
    return lines


def state_at(events: List[Event], time: float) -> int:
    """The board's relays just before `time`, from its own log."""
    mask = 0
    for e in events:
        if e.time >= time:
            break
        if e.kind == "plug":
            mask = 0
        elif e.mask is not None:
            mask = e.mask
    return mask


def plan(before: int, after: int) -> List[str]:
    """The commands, as the board logs them, that take its relays from
    `before` to `after` (all eight relays are channels): the ones that
    differ, offs first, each in relay order; All off in one report when
    every relay goes off and more than one was on."""
    if before == after:
        return []
    if after == 0 and bin(before).count("1") > 1:
        return ["feature fc 0 00"]
    commands, mask = [], before
    for on in (False, True):
        for r in range(RELAYS):
            if (before ^ after) >> r & 1 and bool(after >> r & 1) == on:
                mask = mask | 1 << r if on else mask & ~(1 << r)
                commands.append(f"feature {'ff' if on else 'fd'} {r + 1} {mask:02x}")
    return commands


Seconds = List[Tuple[float, str]]


def run_of(console: str, label: str, ends_at_second: bool) -> Union[List[str], Tuple[Seconds, Seconds, float, float]]:
    """A live run as the console shows it: every second's line, the seconds
    to check (but the last when the run ended at it), and the marks that
    bracket the run; or the problems that leave nothing to check."""
    lines = stamped(console, label)
    marks = dict((text, t) for t, text in stamped(console, "marks"))
    seconds = [(t, text) for t, text in lines if text.startswith("Секунда")]
    checked = seconds[:-1] if ends_at_second else seconds
    if not checked or not lines[-1][1].startswith("Стоп"):
        return [f"{label}: lines {[text for _, text in lines]}"]
    if f"{label}-begin" not in marks or f"{label}-end" not in marks:
        return [f"{label}: its marks are not in the console"]
    return seconds, checked, marks[f"{label}-begin"], marks[f"{label}-end"]


def check_run(label: str, ends_at_second: bool, replugged: Optional[str] = None, lost: Optional[str] = None
              ) -> Callable[[str], List[str]]:
    """Every second the run printed (but the last when the run ended at
    it): each board took, within its second, exactly the commands from its
    state to the lamps (plan) and was read back. Then the ending switches
    off only and leaves every relay off. A board `replugged` is let be in
    the seconds from its unplugging to its plug, and must be at the lamps
    within BACK_WITHIN of being plugged in; the seconds after are checked
    as any, from the state it came back with. A board `lost` is looked at
    until it is unplugged."""
    def check(console: str) -> List[str]:
        run = run_of(console, label, ends_at_second)
        if isinstance(run, list):
            return run
        seconds, checked, start, end_of_run = run
        problems = []
        ticks = [t for t, _ in seconds]
        for s in range(1, len(ticks)):
            if abs(ticks[s] - ticks[s - 1] - 1) > 0.3:
                problems.append(f"{label}: second {s}'s line {ticks[s] - ticks[s - 1]:.2f} s after the one before")
        for serial, first in BOARDS:
            events = board_log(console, serial)
            relaxed = relaxed_span(events, start) if serial == replugged else None
            gone = next((e.time for e in events if e.kind == "unplug" and e.time >= start), None)
            if state_at(events, start) != 0:
                problems.append(f"{label}: {serial} not all off when the run began")
            for s, tick in enumerate(t for t, _ in checked):
                begin, end = max(tick - EARLY, start), tick + LATE
                if (relaxed and begin < relaxed[1] and end > relaxed[0]) or (serial == lost and gone and begin >= gone):
                    continue
                wanted = mask_of(lamps_after([text for _, text in seconds[:s + 1]]), first)
                got = [e.brief() for e in events if begin <= e.time < end and e.kind in ("feature", "output")]
                expected = plan(state_at(events, begin), wanted)
                if got != expected:
                    problems.append(f"{label}: {serial} in second {s}: {got}, expected {expected}")
                if not any(begin <= e.time < end and e.kind == "get" for e in events):
                    problems.append(f"{label}: {serial} not read back in second {s}")
            if serial == lost:
                continue
            ending = [e.brief() for e in events if checked[-1][0] + LATE <= e.time < end_of_run
                      and e.kind in ("feature", "output")]
            ons = [c for c in ending if c.split()[1] in ("ff", "fe")]
            if ons:
                problems.append(f"{label}: {serial} switched on at the end: {ons}")
            if state_at(events, end_of_run) != 0:
                problems.append(f"{label}: {serial} not all off at the end")
            if relaxed:
                problems += back_in_time(label, serial, first, events, seconds, start)
            if lost and serial != lost:
                problems += ended_in_time(label, serial, board_log(console, lost), events, start,
                                          checked[-1][0] + LATE)
        return problems
    return check


def ended_in_time(label: str, serial: str, lost: List[Event], events: List[Event], start: float, since: float
                  ) -> List[str]:
    """The run ends FAILURE_SPAN after the first try that could not reach
    the lost board: that comes within a second of its unplugging."""
    unplug = next((e.time for e in lost if e.kind == "unplug" and start <= e.time < since), None)
    off = next((e.time for e in events if e.time >= since and e.kind == "feature"), None)
    if unplug is None or off is None:
        return [f"{label}: no unplugging, or {serial} not switched off after it"]
    if not FAILURE_SPAN - 0.1 <= off - unplug <= FAILURE_SPAN + 1.5:
        return [f"{label}: {serial} switched off {off - unplug:.2f} s after the other board was unplugged"]
    return []


def relaxed_span(events: List[Event], since: float) -> Optional[Tuple[float, float]]:
    """The unplugging and the plug after it."""
    unplug = next((e.time for e in events if e.kind == "unplug" and e.time >= since), None)
    plug = next((e.time for e in events if e.kind == "plug" and unplug and e.time > unplug), None)
    if unplug is None or plug is None:
        return None
    return unplug, plug


def back_in_time(label: str, serial: str, first: int, events: List[Event], seconds: List[Tuple[float, str]],
                 since: float) -> List[str]:
    span = relaxed_span(events, since)
    if span is None:
        return [f"{label}: {serial} was not unplugged and plugged back in"]
    ready = span[1] + BACK_WITHIN
    lamps = mask_of(lamps_after([text for when, text in seconds if when <= ready]), first)
    if state_at(events, ready) != lamps:
        return [f"{label}: {serial} was at {state_at(events, ready):02x} {BACK_WITHIN} s after being plugged"
                f" back in, the lamps at {lamps:02x}"]
    return []


def all_off_check(begin: str, end: str, missing: Optional[str] = None) -> Callable[[str], List[str]]:
    """Between the marks: offs only, as feature reports, and every board
    (but one `missing`) all off after."""
    def check(console: str) -> List[str]:
        marks = dict((text, t) for t, text in stamped(console, "marks"))
        if begin not in marks or end not in marks:
            return [f"marks {begin}, {end} not in the console"]
        problems = []
        for serial, _ in BOARDS:
            if serial == missing:
                continue
            events = board_log(console, serial)
            took = [e.brief() for e in events if marks[begin] <= e.time < marks[end] and e.kind != "get"]
            if any(not c.startswith(("feature fd", "feature fc")) for c in took):
                problems.append(f"{serial}: {took} for --all-off")
            if state_at(events, marks[end]) != 0:
                problems.append(f"{serial}: not all off after --all-off")
        return problems
    return check


def mark(name: str) -> List[str]:
    return [f"echo {name} | {STAMP} | sed 's/^/## marks /'"]


def command(label: str, arguments: str, user: Optional[str] = None) -> List[str]:
    """The program to its end; as `user` (not root) where given."""
    run = f"{ENVIRONMENT} {PROGRAM} {arguments}"
    if user:
        run = f"su -s /bin/sh {user} -c \"{run}\""
    return [f"{run} >/tmp/{label}.out 2>/tmp/{label}.err",
            f"echo \"@@ {label}-exit $?\"",
            f"echo \"@@ {label}-out $(tr '\\n' '|' </tmp/{label}.out)\"",
            f"echo \"@@ {label}-err $(tr '\\n' '|' </tmp/{label}.err)\""]


def live_run(label: str, project: str, outputs: str = OUTPUTS) -> List[str]:
    """The run in the background ($program), its lines stamped into /tmp/LABEL.out;
    the marks LABEL-begin and LABEL-end (run_ended) bracket it."""
    return mark(f"{label}-begin") + [f"rm -f /tmp/{label}.fifo /tmp/{label}.out", f"mkfifo /tmp/{label}.fifo",
            f"{STAMP} </tmp/{label}.fifo >/tmp/{label}.out &", "stamper=$!",
            f"{ENVIRONMENT} {PROGRAM} --run {project} --live --outputs {outputs} >/tmp/{label}.fifo 2>/tmp/{label}.err &",
            "program=$!"]


def run_ended(label: str) -> List[str]:
    return ["wait $program", f"echo \"@@ {label}-exit $?\"", "wait $stamper"] + mark(f"{label}-end") + [
            f"sed 's/^/## {label} /' /tmp/{label}.out",
            f"echo \"@@ {label}-err $(tr '\\n' '|' </tmp/{label}.err)\""]


def after_line(label: str, text: str, delay: float) -> List[str]:
    return [f"await_lines /tmp/{label}.out '{text}' 1", f"sleep {delay}"]


def reached(index: int) -> str:
    """--check-outputs' line for a board that is there: the kernel numbers
    the nodes in the order the boards were plugged in."""
    serial, first = BOARDS[index]
    return (f"Board {index + 1}: usb-hid-relay USB {serial}, реле {RELAYS}, /dev/hidraw{index},"
            f" каналы {first}-{first + RELAYS - 1}: доступна|")


def part(program: str, fake: str, usbrelay: str) -> Part:
    # The command hands its outputs file to the devices' program beside it.
    p = Part(carry=[(program, PROGRAM), (program + "-devices", PROGRAM + "-devices"), (fake, hidrelays.FAKE),
                    (usbrelay, hidrelays.USBRELAY)],
             files=[(OUTPUTS, boards_ini()), (SHOW, project_file(SHOW_PROJECT)), (LONG, project_file(LONG_PROJECT)),
                    ("/etc/passwd", f"root:x:0:0::/:/bin/sh\n{USER}:x:1000:1000::/tmp:/bin/sh\n"),
                    ("/etc/group", f"root:x:0:\n{USER}:x:1000:\n")])
    serials = [serial for serial, _ in BOARDS]
    for serial in serials:
        p.script += hidrelays.plug(serial, RELAYS)
    p.script += command("hid-check", f"--check-outputs {OUTPUTS}")
    # The nodes are root's alone (0600), as without the udev rule.
    p.script += command("hid-check-user", f"--check-outputs {OUTPUTS}", user=USER)
    p.script += [f"{hidrelays.USBRELAY} AAAA1_3=1 BBBB2_5=1 BBBB2_6=1 CCCC3_8=1 >/dev/null 2>&1"]
    p.script += mark("all-off-begin") + command("hid-all-off", f"--all-off --outputs {OUTPUTS}") + mark("all-off-end")
    p.script += hidrelays.listing("hid-after-all-off")
    p.script += live_run("hid-show", SHOW) + run_ended("hid-show")
    p.script += live_run("hid-replug", LONG) + after_line("hid-replug", "Секунда 2", 0.5)
    p.script += hidrelays.unplug("BBBB2", 1) + ["sleep 1"] + hidrelays.plug_back("BBBB2", 2)
    p.script += after_line("hid-replug", "Секунда 6", SIGNAL_DELAY) + ["kill -TERM $program"] + run_ended("hid-replug")
    p.script += live_run("hid-lost", LONG) + after_line("hid-lost", "Секунда 1", 0.5)
    p.script += hidrelays.unplug("BBBB2", 2) + run_ended("hid-lost")
    p.script += command("hid-check-missing", f"--check-outputs {OUTPUTS}")
    p.script += [f"{hidrelays.USBRELAY} AAAA1_4=1 CCCC3_2=1 >/dev/null 2>&1"]
    p.script += mark("all-off-missing-begin") + command("hid-all-off-missing", f"--all-off --outputs {OUTPUTS}")
    p.script += mark("all-off-missing-end") + hidrelays.listing("hid-after-all-off-missing")
    p.script += hidrelays.plug_back("BBBB2", 3)
    for serial in serials:
        p.script += hidrelays.remove(serial) + hidrelays.dump(serial)
    p.results += [
        Result("hid-check-exit", ["0"], exact=True),
        Result("hid-check-out", ["".join(reached(n) for n in range(3))], exact=True),
        Result("hid-check-err", [""], exact=True),
        # Which node each board is, nobody can tell without reading it.
        Result("hid-check-user-exit", ["11"], exact=True),
        Result("hid-check-user-out", [f"Board {n + 1}: usb-hid-relay USB {serial}, каналы {first}-{first + RELAYS - 1}:"
                                      " недоступна: нет доступа к /dev/hidraw" for n, (serial, first) in enumerate(BOARDS)]
               + ["правило udev: 60-lpt-channels-usb-relay.rules, группа plugdev"]),
        Result("hid-check-user-err", [""], exact=True),
        Result("hid-all-off-exit", ["0"], exact=True),
        Result("hid-all-off-err", [""], exact=True),
        Result("hid-after-all-off", [" ".join(f"{s}_{n}=0" for s in serials for n in range(1, RELAYS + 1))],
               exact=True),
        Result("hid-show-exit", ["0"], exact=True),
        Result("hid-show-err", [""], exact=True),
        Result("hid-replug-exit", ["143"], exact=True),
        Result("hid-replug-err", ["Прогон остановлен сигналом SIGTERM.|"], exact=True),
        Result("hid-lost-exit", ["11"], exact=True),
        Result("hid-lost-err", ["Плата «Board 2» (USB BBBB2) не принимает записи уже 3 с: не подключена.|"], exact=True),
        Result("hid-check-missing-exit", ["11"], exact=True),
        Result("hid-all-off-missing-exit", ["11"], exact=True),
        Result("hid-all-off-missing-err", ["Плата «Board 2» (USB BBBB2): не подключена|"], exact=True),
        Result("hid-after-all-off-missing", [" ".join(f"{s}_{n}=0" for s in serials if s != "BBBB2"
                                                      for n in range(1, RELAYS + 1))], exact=True),
        Result("hid-check-missing-out", [reached(0) + "Board 2: usb-hid-relay USB BBBB2, каналы 9-16: недоступна:"
                                         " не подключена|" + reached(2)], exact=True),
    ]
    p.checks += [
        all_off_check("all-off-begin", "all-off-end"),
        all_off_check("all-off-missing-begin", "all-off-missing-end", missing="BBBB2"),
        check_run("hid-show", ends_at_second=True),
        check_run("hid-replug", ends_at_second=False, replugged="BBBB2"),
        check_run("hid-lost", ends_at_second=True, lost="BBBB2"),
        lines_are("hid-show", SHOW_LINES),
    ]
    return p


def lines_are(label: str, expected: List[str]) -> Callable[[str], List[str]]:
    def check(console: str) -> List[str]:
        got = [text for _, text in stamped(console, label)]
        return [] if got == expected else [f"{label}: lines {got}, expected {expected}"]
    return check
