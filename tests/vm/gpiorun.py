"""The program drives the fake CP2112's GPIO lines in the guest.

gpio.ini holds two sections on the one chip: HAT, lines 0-5 for channels
1-6, found by the chip's label; Low, lines 7 and 6 for channels 7 and 8,
active low, found by the chip's name. The runner's lines go through
`lpt-fake-relay --stamp`, so that each second's line has its time on the
same clock as the bridge's log; the driver writes one line per report, so
the host checks the bridge's latch once each second's burst is over.

The steps, in this order: --check-outputs, and as a user with no access to
the chip; --all-off after gpioset left lines on; a run to its end; a run
while gpioset holds a line (refused, naming the chip and the line); a run
ended by SIGTERM, gpioinfo showing our consumer on every line while it runs
and none after.
"""

from typing import Callable, List, Set

import gpiochips
import hidrelays
import hidrun
from gpiochips import CHIP, LABEL, bridge_log, latch_at, sets_between, tool
from guest import Part, Result
from hidrun import after_line, command, lamps_after, live_run, mark, run_ended, run_of, stamped
from runner import PROGRAM, Channel, project_file

OUTPUTS = "/projects/gpio.ini"
SHOW = "/projects/gpio-show.lpt"
LONG = "/projects/gpio-long.lpt"
CHANNELS = 8
# Channels 1-6 on lines 0-5, active high; 7 and 8 on lines 7 and 6, active low.
LINE_OF = {1: 0, 2: 1, 3: 2, 4: 3, 5: 4, 6: 5, 7: 7, 8: 6}
ACTIVE_LOW = {7, 8}
# A second's burst is over this long after its line.
LATE = 0.6


def gpio_ini() -> str:
    return "\n".join(["[HAT]", "Kind=gpio", f"Chip={LABEL}", "Lines=0-5", "Channels=1-6", "",
                      "[Low]", "Kind=gpio", f"Chip={CHIP}", "Lines=7,6", "ActiveLow=1", "Channels=7-8", ""])


def latch_for(lamps: Set[int]) -> int:
    """The levels of the chip's lines for the lamps: a line is high when its
    channel is on, or, active low, when it is off."""
    latch = 0
    for channel, line in LINE_OF.items():
        if (channel in lamps) != (channel in ACTIVE_LOW):
            latch |= 1 << line
    return latch


INACTIVE = latch_for(set())


def channels(on: dict) -> List[Channel]:
    return [on.get(n, Channel(1, 0, active=False)) for n in range(1, CHANNELS + 1)]


# Something changes every second, the active-low lines among them.
SHOW_PROJECT = channels({1: Channel(3, 0), 7: Channel(2, 0, delay=1), 8: Channel(2, 0, delay=2), 2: Channel(2, 1),
                         6: Channel(1, 7), 5: Channel(2, 8)})
# Twenty seconds, for the signal.
LONG_PROJECT = channels({1: Channel(20, 0), 7: Channel(20, 0), 2: Channel(19, 0, delay=1),
                         8: Channel(18, 0, delay=2)})


def activates(event: gpiochips.Event) -> bool:
    """Whether a set drives a line to its active level."""
    line = event.fields[1].bit_length() - 1
    channel = next((c for c, l in LINE_OF.items() if l == line), None)
    if channel is None:
        return False
    high = bool(event.fields[0] >> line & 1)
    return high != (channel in ACTIVE_LOW)


def check_run(label: str, ends_at_second: bool) -> Callable[[str], List[str]]:
    """Nothing active before the first second; after each second's burst
    the latch is the lamps' levels; the ending sets only inactive levels and
    leaves every line inactive."""
    def check(console: str) -> List[str]:
        run = run_of(console, label, ends_at_second)
        if isinstance(run, list):
            return run
        seconds, checked, start, end = run
        events = bridge_log(console)
        problems = []
        early = [e.fields for e in sets_between(events, start, checked[0][0] - 0.3) if activates(e)]
        if early:
            problems.append(f"{label}: lines made active before the first second: {early}")
        for s, (tick, _) in enumerate(checked):
            wanted = latch_for(lamps_after([text for _, text in seconds[:s + 1]]))
            got = latch_at(events, tick + LATE)
            if got != wanted:
                problems.append(f"{label}: latch {got if got is None else f'{got:02x}'} after second {s}'s burst,"
                                f" the lamps want {wanted:02x}")
        ending = [e.fields for e in sets_between(events, checked[-1][0] + LATE, end) if activates(e)]
        if ending:
            problems.append(f"{label}: lines made active in the ending: {ending}")
        if latch_at(events, end) != INACTIVE:
            problems.append(f"{label}: latch {latch_at(events, end)} at the end, expected {INACTIVE:02x}")
        return problems
    return check


def all_off_check(begin: str, end: str) -> Callable[[str], List[str]]:
    def check(console: str) -> List[str]:
        marks = dict((text, t) for t, text in stamped(console, "marks"))
        if begin not in marks or end not in marks:
            return [f"marks {begin}, {end} not in the console"]
        events = bridge_log(console)
        problems = []
        if latch_at(events, marks[begin]) == INACTIVE:
            problems.append("gpio --all-off: gpioset left nothing on before it")
        active = [e.fields for e in sets_between(events, marks[begin], marks[end]) if activates(e)]
        if active:
            problems.append(f"gpio --all-off made lines active: {active}")
        if latch_at(events, marks[end]) != INACTIVE:
            problems.append(f"gpio --all-off left the latch at {latch_at(events, marks[end])}")
        return problems
    return check


def found(section: str, lines: str, first: int, last: int) -> str:
    return (f"{section}: gpio {lines}, /dev/{CHIP} «{LABEL}» (8 линий), каналы {first}-{last}: доступна|")


def consumers(tag: str) -> List[str]:
    return [f"echo \"@@ {tag} $({tool('gpioinfo')} {CHIP} | grep -c '\"lpt-channels\"')\""]


def part(program: str, fake_relay: str) -> Part:
    p = Part(carry=[(program, PROGRAM), (program + "-devices", PROGRAM + "-devices"), (fake_relay, hidrelays.FAKE)],
             files=[(OUTPUTS, gpio_ini()), (SHOW, project_file(SHOW_PROJECT)), (LONG, project_file(LONG_PROJECT)),
                    ("/etc/passwd", f"root:x:0:0::/:/bin/sh\n{hidrun.USER}:x:1000:1000::/tmp:/bin/sh\n"),
                    ("/etc/group", f"root:x:0:\n{hidrun.USER}:x:1000:\n")])
    p.script += hidrelays.SHELL
    p.script += command("gpio-check", f"--check-outputs {OUTPUTS}")
    p.script += command("gpio-check-user", f"--check-outputs {OUTPUTS}", user=hidrun.USER)
    p.script += [f"{tool('gpioset')} {CHIP} 0=1 2=1 7=0"]
    p.script += mark("gpio-all-off-begin") + command("gpio-all-off", f"--all-off --outputs {OUTPUTS}")
    p.script += mark("gpio-all-off-end")
    p.script += live_run("gpio-show", SHOW, OUTPUTS) + run_ended("gpio-show")
    p.script += [f"{tool('gpioset')} --mode=signal {CHIP} 4=0 &", "holder=$!", "sleep 0.3"]
    p.script += command("gpio-check-held", f"--check-outputs {OUTPUTS}")
    p.script += command("gpio-held", f"--run {SHOW} --live --outputs {OUTPUTS}")
    p.script += ["kill -TERM $holder", "wait $holder"]
    p.script += live_run("gpio-signal", LONG, OUTPUTS) + after_line("gpio-signal", "Секунда 3", hidrun.SIGNAL_DELAY)
    p.script += consumers("gpio-consumers-running") + ["kill -TERM $program"] + run_ended("gpio-signal")
    p.script += consumers("gpio-consumers-after")
    held = f"линию 4 микросхемы {LABEL} держит другая программа («gpioset»)"
    p.results += [
        Result("gpio-check-exit", ["0"], exact=True),
        Result("gpio-check-out", [found("HAT", f"{LABEL} линии 0-5", 1, 6)
                                  + found("Low", f"{CHIP} линии 7,6", 7, 8)], exact=True),
        Result("gpio-check-err", [""], exact=True),
        Result("gpio-check-user-exit", ["11"], exact=True),
        Result("gpio-check-user-out", [f"HAT: gpio {LABEL} линии 0-5, каналы 1-6: недоступна: нет доступа к {LABEL}",
                                       f"Low: gpio {CHIP} линии 7,6, каналы 7-8: недоступна: нет доступа к {CHIP}"]),
        Result("gpio-all-off-exit", ["0"], exact=True),
        Result("gpio-all-off-err", [""], exact=True),
        Result("gpio-show-exit", ["0"], exact=True),
        Result("gpio-show-err", [""], exact=True),
        Result("gpio-check-held-exit", ["11"], exact=True),
        Result("gpio-check-held-out", [f"каналы 1-6: недоступна: {held}|"]),
        Result("gpio-held-exit", ["11"], exact=True),
        Result("gpio-held-out", [""], exact=True),
        Result("gpio-held-err", [f"Раздел GPIO «HAT» ({LABEL} линии 0-5): {held}"]),
        Result("gpio-consumers-running", ["8"], exact=True),
        Result("gpio-signal-exit", ["143"], exact=True),
        Result("gpio-signal-err", ["Прогон остановлен сигналом SIGTERM.|"], exact=True),
        Result("gpio-consumers-after", ["0"], exact=True),
    ]
    p.checks += [
        all_off_check("gpio-all-off-begin", "gpio-all-off-end"),
        check_run("gpio-show", ends_at_second=True),
        check_run("gpio-signal", ends_at_second=False),
    ]
    return p
