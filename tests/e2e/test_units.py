"""The systemd units as systemd would run them, without a service manager
(systemctl --user is not there in CI): their command lines are read from
the unit files, the specifiers and environment variables expanded by
systemd's rules, and run against the simulated board with the port trace.

    test_units.py killed UNIT      a run under a NOTIFY_SOCKET that we read:
                                   READY=1 after start-up's All off, then
                                   WATCHDOG=1 with each second; SIGKILL leaves
                                   relays on, ExecStopPost switches them off
    test_units.py calendar         every calendar expression that the README,
                                   the help pages, the man page and the timers
                                   give is one that systemd-analyze takes
"""

import glob
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys

from board import Board, all_off, check_latch_writes, read_trace
import harness

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNITS = os.path.join(SOURCE, "docs", "systemd")
UNIT_PROGRAM = "/usr/local/bin/lpt-channels"
ALL_OFF_WRITES = 13 * 6


def read_unit(path):
    """{section: [(key, value), ...]} of a unit file, in order."""
    sections = {}
    current = None
    with open(path, encoding="utf-8") as unit:
        for line in unit:
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                current = sections.setdefault(line.strip("[]"), [])
                continue
            key, _, value = line.partition("=")
            current.append((key.strip(), value.strip()))
    return sections


def specifiers(text, values):
    return re.sub(r"%(.)", lambda m: "%" if m.group(1) == "%" else values[m.group(1)], text)


def environment_of(service, values):
    """Environment= first, then EnvironmentFile= over it, as systemd sets them."""
    env = {}
    for key, value in service:
        if key == "Environment":
            for assignment in shlex.split(specifiers(value, values)):
                name, _, setting = assignment.partition("=")
                env[name] = setting
    for key, value in service:
        if key == "EnvironmentFile":
            path = specifiers(value.lstrip("-"), values)
            if not os.path.exists(path):
                assert value.startswith("-"), f"EnvironmentFile {path} is missing"
                continue
            with open(path, encoding="utf-8") as f:
                for line in f:
                    line = line.strip()
                    if line and not line.startswith("#"):
                        name, _, setting = line.partition("=")
                        env[name.strip()] = setting.strip().strip('"')
    return env


def command_of(value, values, env):
    """An Exec line's arguments: "$NAME" as a word of its own is split at
    blanks (no word when empty), "${NAME}" stands for its value in one word."""
    words = []
    for word in shlex.split(specifiers(value, values)):
        whole = re.fullmatch(r"\$(\w+)", word)
        if whole:
            words += env.get(whole.group(1), "").split()
        else:
            words.append(re.sub(r"\$\{(\w+)\}", lambda m: env.get(m.group(1), ""), word))
    return words


class NotifySocket:
    """The service manager's end of sd_notify."""

    def __init__(self, path):
        self.path = path
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(path)

    def receive(self, timeout):
        self.socket.settimeout(timeout)
        try:
            return self.socket.recv(4096).decode()
        except socket.timeout:
            raise AssertionError(f"no message from the run within {timeout} s") from None

    def close(self):
        self.socket.close()


# The unit, its instance and where it finds its project.
KILLED = {
    "live": ("lpt-channels-live.service", "", "LPT_PROJECT"),
    "run@": ("lpt-channels-run@.service", "cycle", None),
}


def killed(tmp, name):
    unit_file, instance, project_variable = KILLED[name]
    config = os.path.join(tmp, "config")
    os.makedirs(os.path.join(config, "lpt-channels"))
    trace = os.path.join(tmp, "port.trace")
    # A show where some channel is always on: the example of a cycle.
    project = os.path.join(config, "lpt-channels", f"{instance or 'show'}.lpt")
    shutil.copy(os.path.join(SOURCE, "examples", "cycle.lpt"), project)
    with open(os.path.join(config, "lpt-channels", "lpt-channels.conf"), "w", encoding="utf-8") as conf:
        conf.write(f"INPOUT32_PORT=sim\nINPOUT32_TRACE={trace}\n")
        if project_variable:
            conf.write(f"{project_variable}={project}\n")
    values = {"E": config, "h": tmp, "i": instance}
    service = read_unit(os.path.join(UNITS, unit_file))["Service"]
    settings = dict(service)
    assert settings.get("Type") == "notify", f"{unit_file}: Type={settings.get('Type')}"
    assert settings.get("WatchdogSec"), f"{unit_file}: no WatchdogSec="
    unit_env = environment_of(service, values)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(unit_env, LANG="C.UTF-8", HOME=tmp, NOTIFY_SOCKET=os.path.join(tmp, "notify"),
               WATCHDOG_USEC=str(int(settings["WatchdogSec"]) * 1000000))

    def command(key):
        words = command_of(settings[key], values, unit_env)
        assert words[0] == UNIT_PROGRAM, f"{key} starts {words[0]}"
        return [harness.program_path()] + words[1:]

    notify = NotifySocket(env["NOTIFY_SOCKET"])
    process = subprocess.Popen(command("ExecStart"), env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    try:
        ready = notify.receive(15)
        assert ready.splitlines()[0] == "READY=1", f"the first message: {ready!r}"
        # Ready only once start-up's All off is done.
        writes = read_trace(trace)
        check_latch_writes(writes[:ALL_OFF_WRITES], all_off(), "start-up's All off before READY=1")
        # One ping per played second, and nothing else while it plays.
        for second in range(1, 4):
            message = notify.receive(5)
            assert message == "WATCHDOG=1", f"message {second} after READY=1: {message!r}"
        harness.wait_until(lambda: any(Board.decode(read_trace(trace)).latches), timeout=5,
                           what="a relay switched on by the run")
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=10)
        assert process.returncode == -signal.SIGKILL, f"the run ended with {process.returncode}"
        killed_writes = read_trace(trace)
        board = Board.decode(killed_writes)
        left = list(board.latches)
        assert any(left), "SIGKILL left every relay off: nothing was checked"

        # What systemd runs after the main process, however it ended.
        after = subprocess.run(command("ExecStopPost"), env=dict(env, NOTIFY_SOCKET=""), cwd=tmp,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        assert after.returncode == 0, f"ExecStopPost ended with {after.returncode}: {after.stderr.decode()}"
        writes = read_trace(trace)[len(killed_writes):]
        check_latch_writes(writes, all_off(), "ExecStopPost's All off")
        # The kill may cut a latch write with a control line left high. The
        # latches keep what they hold; a new claim of the port gives the
        # control lines their rest state, low (the kernel's parport driver
        # restores a claimer's saved state, which starts so).
        board.control = 0
        board.feed(writes)
        assert board.latches == [0] * 13, f"the board after ExecStopPost: {board.latches} (before: {left})"
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        notify.close()


CALENDAR = [
    re.compile(r"OnCalendar=([^\s`<\"'][^`<\n\"]*)"),
    re.compile(r"systemd-analyze calendar (?:--\S+ )*'([^']+)'"),
    re.compile(r'systemd-analyze calendar "([^"]+)"'),
]
DOCUMENTS = ["README.md", "docs/lpt-channels.1", "help/pages/*.html", "docs/systemd/*.timer"]


def calendar(_tmp):
    found = {}
    for pattern in DOCUMENTS:
        for path in glob.glob(os.path.join(SOURCE, pattern)):
            with open(path, encoding="utf-8") as document:
                text = document.read().replace("\\-", "-").replace("\\&", "")
            for expression in CALENDAR:
                for match in expression.finditer(text):
                    found.setdefault(match.group(1).strip(), os.path.relpath(path, SOURCE))
    assert "Mon..Fri *-*-* 06:00:00" in found, f"the weekday example is not in the documents: {found}"
    for expression, where in sorted(found.items()):
        checked = subprocess.run(["systemd-analyze", "calendar", expression], capture_output=True, text=True,
                                 timeout=20)
        assert checked.returncode == 0, f"{where}: systemd-analyze calendar {expression!r}: {checked.stderr}"
        print(f"[e2e] {where}: {expression} -> {checked.stdout.splitlines()[0].strip()}")


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else ""
    if name == "killed" and len(sys.argv) == 3 and sys.argv[2] in KILLED:
        case = lambda tmp: killed(tmp, sys.argv[2])  # noqa: E731
    elif name == "calendar" and len(sys.argv) == 2:
        case = calendar
    else:
        sys.exit(__doc__)
    if not shutil.which("systemd-analyze"):
        print("systemd-analyze is missing (Debian package systemd)")
        sys.exit(1 if os.environ.get("CI") else harness.SKIPPED)
    harness.run_in_folder("units " + " ".join(sys.argv[1:]), case)


if __name__ == "__main__":
    main()
