"""The program itself in the guest, through its command-line runner.

The real lpt-channels and the libraries ldd names for it run there as a
controller would run them at boot: `--all-off`, a short `--run --live` to
its end, and a longer one that SIGTERM ends. The runner lives on
QCoreApplication: no platform plugin is carried, and Qt may not even look
for one (QT_DEBUG_PLUGINS=1 would say so on standard error, as would Qt's
warnings of a missing locale or home: the guest has neither). Each command
is bracketed by markers of its own (0x80 and up); its exit status, its
lines and its standard error are reported as results.
"""

from dataclasses import dataclass
from typing import Callable, List, Optional, Tuple

from guest import LIBRARY, Part, Result, Window, Write, all_off, driver, exactly, latch_write

PROGRAM = "/bin/lpt-channels"
# Nothing but the library path: no HOME, locale or XDG folders, as at boot.
# The port library is found as start-up finds it, on LD_LIBRARY_PATH.
ENVIRONMENT = f"env -i LD_LIBRARY_PATH={LIBRARY.rsplit('/', 1)[0]}:$LD_LIBRARY_PATH QT_DEBUG_PLUGINS=1"
PORT_LINE = "inpout32: using parallel port /dev/parport0 via ppdev"
# How far a second's writes may start from its place on the run's clock:
# the guest's clock is the host's, but a busy host may hold the guest back.
SECOND_TOLERANCE = 0.3


@dataclass
class Channel:
    duration: int
    start: int  # the channel it follows, 0: the timetable's start
    delay: int = 0
    active: bool = True


def project_file(channels: List[Channel]) -> str:
    """As the program writes it."""
    lines = ["[General]", f"Number channel={len(channels)}"]
    for number, c in enumerate(channels, start=1):
        lines += [f"[Channel {number}]", f"Duration={c.duration}", f"Start={c.start}", f"Delay={c.delay}",
                  f"Active={1 if c.active else 0}"]
    return "\r\n".join(lines) + "\r\n"


# A second of the run and the latches its lamps' changes write, as
# (latch, byte) in latch order.
Second = Tuple[int, List[Tuple[int, int]]]

# Channel 1 from 0 to 2, channel 9 (latch 1's first output) from 1 to 2,
# channel 10 from 2 to 3; 2 to 8 inactive.
SHORT = [Channel(2, 0)] + [Channel(1, n - 1, active=False) for n in range(2, 9)] + [
    Channel(1, 0, delay=1), Channel(1, 1)]
SHORT_SECONDS: List[Second] = [(0, [(0, 0x01)]), (1, [(1, 0x01)]), (2, [(0, 0x00), (1, 0x02)])]
SHORT_END = 3  # channel 10 goes off: the run ends as Stop does
SHORT_LINES = ["Секунда 0: вкл 1", "Секунда 1: вкл 9", "Секунда 2: вкл 10; выкл 1, 9", "Секунда 3: выкл 10",
               "Стоп"]

# Channel 1 from 0 to 10, channel 2 from 1 to 10: nothing changes between
# second 1 and the signal.
LONG = [Channel(10, 0), Channel(9, 0, delay=1)]
LONG_SECONDS: List[Second] = [(0, [(0, 0x01)]), (1, [(0, 0x03)])]
LONG_LINES = ["Секунда 0: вкл 1", "Секунда 1: вкл 2", "Стоп: выкл 1, 2"]


def after_claim(writes: List[Write]) -> List[Write]:
    """The writes after the kernel's claim: when the program loads the
    library, ppdev sets the port's control register up (no strobe or latch
    bit raised) before anything of ours is written."""
    first = next((i for i, w in enumerate(writes) if w.register == 0 or w.value & 0x03), len(writes))
    return writes[first:]


def program_all_off(writes: List[Write]) -> List[str]:
    return exactly(all_off())(after_claim(writes))


def live_run(seconds: List[Second], end: Optional[int]) -> Callable[[List[Write]], List[str]]:
    """Start-up's All off, then each second's latch writes when the run's
    clock reaches that second, then Stop's All off: at the second `end`
    when the run ends by itself."""
    expected = all_off() + [w for _, latches in seconds for latch, value in latches
                            for w in latch_write(latch, value)] + all_off()

    def check(writes: List[Write]) -> List[str]:
        writes = after_claim(writes)
        problems = exactly(expected)(writes)
        if problems:
            return problems
        begun = []
        index = len(all_off())
        for second, latches in seconds:
            begun.append((second, writes[index].time))
            index += len(latch_write(0, 0)) * len(latches)
        if end is not None:
            begun.append((end, writes[index].time))
        zero = begun[0][1]
        return [f"second {second}'s writes began {time - zero:.2f} s after second 0's"
                for second, time in begun if abs(time - zero - second) > SECOND_TOLERANCE]
    return check


def command(base: int, label: str, arguments: str, background: bool = False) -> List[str]:
    """The program run between the markers base and base + 1, its output
    in /tmp/LABEL.out and .err; in the background its pid is in $program."""
    run = f"{ENVIRONMENT} {PROGRAM} {arguments} >/tmp/{label}.out 2>/tmp/{label}.err"
    lines = [driver(f"mark:{base:#x}")]
    if background:
        lines += [f"{run} &", "program=$!"]
    else:
        lines += [run, f"echo \"@@ {label}-exit $?\""]
    return lines


def report(base: int, label: str) -> List[str]:
    """The marker that ends the command's window, then what it printed: its
    lines joined by '|', the port library's line, and whatever else it said
    on standard error (Qt's warnings of a missing locale or plugin would
    show here)."""
    return [
        driver(f"mark:{base + 1:#x}"),
        f"echo \"@@ {label}-out $(tr '\\n' '|' </tmp/{label}.out)\"",
        f"echo \"@@ {label}-port $(grep '^inpout32:' /tmp/{label}.err)\"",
        f"echo \"@@ {label}-err $(grep -v '^inpout32:' /tmp/{label}.err | tr '\\n' '|')\"",
    ]


def results(label: str, status: int, lines: List[str], errors: List[str]) -> List[Result]:
    joined = lambda texts: "".join(t + "|" for t in texts)
    return [
        Result(f"{label}-exit", [str(status)], exact=True),
        Result(f"{label}-out", [joined(lines)], exact=True),
        Result(f"{label}-port", [PORT_LINE]),
        Result(f"{label}-err", [joined(errors)], exact=True),
    ]


def part(program: str) -> Part:
    short, long = "/projects/short.lpt", "/projects/long.lpt"
    p = Part(carry=[(program, PROGRAM)],
             files=[(short, project_file(SHORT)), (long, project_file(LONG))])
    p.script += command(0x80, "cli-all-off", "--all-off") + report(0x80, "cli-all-off")
    p.script += command(0x82, "cli-run", f"--run {short} --live") + report(0x82, "cli-run")
    # The signal comes half a second into second 1, while nothing is written.
    p.script += command(0x84, "cli-signal", f"--run {long} --live", background=True) + [
        "n=0",
        "while ! grep -q 'Секунда 1' /tmp/cli-signal.out && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done",
        "sleep 0.5",
        "kill -TERM $program",
        "wait $program",
        "echo \"@@ cli-signal-exit $?\"",
    ] + report(0x84, "cli-signal")
    p.windows += [
        Window(0x80, 0x81, "lpt-channels --all-off", program_all_off),
        Window(0x82, 0x83, "lpt-channels --run --live", live_run(SHORT_SECONDS, SHORT_END)),
        Window(0x84, 0x85, "lpt-channels --run --live ended by SIGTERM", live_run(LONG_SECONDS, None)),
    ]
    p.results += (results("cli-all-off", 0, [], [])
                  + results("cli-run", 0, SHORT_LINES, [])
                  + results("cli-signal", 143, LONG_LINES, ["Прогон остановлен сигналом SIGTERM."]))
    return p
