"""End-to-end harness: the real lpt-channels under a private X server.

A Session starts Xvfb, a D-Bus session bus and the AT-SPI bus, then the
program with the simulated port board and a trace file; the test reads the
window through the accessibility tree (pyatspi), types and clicks with
xdotool, and closes windows the way a window manager does (WM_DELETE_WINDOW).

Every process a session starts runs in a process group of its own, carries
the session's marker in its environment and is told to die with us
(PR_SET_PDEATHSIG). The session ends all of them on every way out: normal
end, exception, our own watchdog alarm, SIGTERM, interpreter exit; and if
the test itself is killed outright, reaper.py ends whatever is left.
"""

import atexit
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import uuid

from reaper import kill_marked

SKIPPED = 77          # ctest's SKIP_RETURN_CODE for a machine without the tools
WATCHDOG_SECONDS = 75  # below ctest's TIMEOUT, so that cleanup always runs
PROGRAM_TITLE = "Управление каналами"
# The program runs against the simulated board (INPOUT32_PORT=sim), and its caption says so.
MAIN_TITLE = PROGRAM_TITLE + " — имитация платы"
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

_sessions = []


class Skip(Exception):
    """The machine lacks what the test needs; nothing was checked."""


def build_dir():
    path = os.environ.get("LPT_BUILD_DIR")
    if not path:
        raise Skip("LPT_BUILD_DIR is not set")
    return path


def program_path():
    return os.path.join(build_dir(), "bin", "lpt-channels")


def wait_until(predicate, timeout=10.0, what="condition", interval=0.05):
    """Polls predicate until it returns something true, which is returned.
    Errors raised by predicate count as 'not yet' (the accessibility tree
    changes under our feet); the last value or error is shown on timeout."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = predicate()
            if value:
                return value
            last = value
        except AssertionError:
            raise  # a verdict (the program ended, say), not a passing state
        except Exception as error:  # noqa: BLE001 - not there yet, or a transient D-Bus or X error
            last = f"{type(error).__name__}: {error}"
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}; last seen: {last!r}")
        time.sleep(interval)


def _die_with_parent():
    # Runs in the child between fork and exec: when the test process dies,
    # even by SIGKILL, the kernel sends SIGKILL to the child.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _read_line(stream, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream if isinstance(stream, int) else stream.fileno()
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"{what} did not answer within {timeout} s (read {data!r})")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise AssertionError(f"{what} ended without answering (read {data!r})")
        data += chunk
    return data.split(b"\n", 1)[0].decode()


class Session:
    """One private desktop: X server, session bus, accessibility bus."""

    def __init__(self, name):
        self.name = name
        self.marker = uuid.uuid4().hex
        self.tmp = tempfile.mkdtemp(prefix=f"lpt-e2e-{name}-")
        self.processes = []  # (label, Popen)
        self.env = {}
        self.apps = []
        self._closed = False
        _sessions.append(self)
        read_end, self._reaper_pipe = os.pipe()
        self._reaper = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reaper.py"),
             self.marker, self.tmp], stdin=read_end, start_new_session=True)
        os.close(read_end)

    # -- processes ---------------------------------------------------------

    def spawn(self, label, argv, env=None, log=True, **kwargs):
        full_env = dict(env if env is not None else self.env)
        full_env["LPT_E2E_SESSION"] = self.marker
        if log:
            out = open(os.path.join(self.tmp, f"{label}.out"), "wb")
            kwargs.setdefault("stdout", out)
            kwargs.setdefault("stderr", subprocess.STDOUT)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=full_env, start_new_session=True,
                                   preexec_fn=_die_with_parent, **kwargs)
        if log:
            out.close()
        self.processes.append((label, process))
        return process

    def log_of(self, label):
        try:
            with open(os.path.join(self.tmp, f"{label}.out"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def close(self):
        if self._closed:
            return
        self._closed = True
        for app in self.apps:
            app.disconnect()
        # Newest first: the program before the buses, the buses before X.
        for _, process in reversed(self.processes):
            _end_group(process)
        # Anything that left our process groups but still carries our marker
        # (services the buses started) is ours too.
        kill_marked(self.marker)
        os.close(self._reaper_pipe)
        try:
            self._reaper.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._reaper.kill()
        if os.environ.get("LPT_E2E_KEEP"):
            print(f"[e2e] kept {self.tmp}", file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    # -- the desktop -------------------------------------------------------

    def start(self):
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        for tool in ("Xvfb", "xdotool", "dbus-daemon"):
            if not shutil.which(tool):
                raise Skip(f"{tool} is not installed")
        if not os.path.exists(AT_SPI_BUS_LAUNCHER):
            raise Skip(f"{AT_SPI_BUS_LAUNCHER} is not installed")
        base = {k: v for k, v in os.environ.items()
                if k in ("PATH", "LPT_BUILD_DIR", "LPT_E2E_KEEP")}
        base.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                    TMPDIR=self.tmp, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env = base

        # A free display number, chosen by the server itself.
        read_end, write_end = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                            "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        try:
            display = _read_line(read_end, 15, "Xvfb")
        finally:
            os.close(read_end)
        self.env["DISPLAY"] = f":{display}"

        bus = self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         log=False, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus.stdout, 10, "dbus-daemon")

        self.spawn("atspi", [AT_SPI_BUS_LAUNCHER, "--launch-immediately"])
        a11y_address = wait_until(lambda: _a11y_bus_address(self.env["DBUS_SESSION_BUS_ADDRESS"]),
                                  timeout=15, what="the accessibility bus")
        # Our own accessibility client talks to this desktop only.
        os.environ.update(DISPLAY=self.env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"],
                          AT_SPI_BUS_ADDRESS=a11y_address)
        return self

    def app_env(self):
        """The program's environment: Qt on this X server with its AT-SPI
        bridge on, the simulated board, every port write traced."""
        env = dict(self.env)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   INPOUT32_PORT="sim", INPOUT32_TRACE=self.trace_path,
                   INPOUT32_SIM_STATE=os.path.join(self.tmp, "board.state"))
        return env

    @property
    def trace_path(self):
        return os.path.join(self.tmp, "port.trace")

    def launch(self, args=(), program=None, env=None, cwd=None, label="app"):
        """Starts the program; returns an App (see app.py)."""
        from app import App
        argv = [program or program_path(), *args]
        if not os.access(argv[0], os.X_OK):
            raise AssertionError(f"{argv[0]} is not built")
        process = self.spawn(label, argv, env=env if env is not None else self.app_env(), cwd=cwd or self.tmp)
        app = App(self, process, label)
        self.apps.append(app)
        return app

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)


def install_copy(root, library=None):
    """A copy of the program (the command and the window's and the devices'
    programs it starts) in ROOT/bin, with LIBRARY as ROOT/lib/libinpout32.so if given, else with no
    port library beside it; returns the command's path."""
    os.makedirs(os.path.join(root, "bin"))
    program = os.path.join(root, "bin", "lpt-channels")
    shutil.copy2(program_path(), program)
    for private in ("-window", "-devices"):
        shutil.copy2(program_path() + private, program + private)
    if library:
        os.makedirs(os.path.join(root, "lib"))
        shutil.copy2(library, os.path.join(root, "lib", "libinpout32.so"))
    return program


def project_bytes(channels):
    """A project file as the program writes it: CR LF lines, [General], then
    one section per channel; channels are (duration, start, delay, active)."""
    lines = ["[General]", f"Number channel={len(channels)}"]
    for number, (duration, start, delay, active) in enumerate(channels, 1):
        lines += [f"[Channel {number}]", f"Duration={duration}", f"Start={start}", f"Delay={delay}",
                  f"Active={1 if active else 0}"]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def write_project(path, channels):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(project_bytes(channels))
    return path


def _a11y_bus_address(session_address):
    from gi.repository import Gio, GLib
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(session_address, flags, None, None)
    try:
        reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                     GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
        return reply.unpack()[0]
    finally:
        connection.close_sync(None)


def _end_group(process):
    for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 2.0)):
        try:
            os.killpg(process.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(timeout=grace)
            # The leader is gone; members of its group may not be.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            return
        except subprocess.TimeoutExpired:
            continue


def _close_all():
    while _sessions:
        _sessions.pop().close()


def _on_signal(signum, _frame):
    raise SystemExit(f"[e2e] stopped by signal {signum}")


def _on_alarm(_signum, _frame):
    raise TimeoutError(f"the test ran longer than {WATCHDOG_SECONDS} s")


atexit.register(_close_all)


def run(case):
    """Runs case(session) in a fresh session; the process's exit code is the
    verdict (0 pass, 1 fail, 77 skipped). Cleanup happens on every path."""
    signal.signal(signal.SIGTERM, _on_signal)
    signal.signal(signal.SIGINT, _on_signal)
    signal.signal(signal.SIGALRM, _on_alarm)
    signal.alarm(WATCHDOG_SECONDS)
    started = time.monotonic()
    session = Session(case.__name__)
    code = 0
    try:
        try:
            import pyatspi  # noqa: F401  (it connects only once the buses are up)
            import Xlib  # noqa: F401
        except ImportError as error:
            raise Skip(f"python3-pyatspi or python3-xlib is missing ({error})")
        session.start()
        case(session)
        print(f"[e2e] {case.__name__}: passed in {time.monotonic() - started:.1f} s")
    except Skip as reason:
        # CI installs every tool these tests use: a missing one there is a
        # missing install step, not a machine to skip.
        if os.environ.get("CI"):
            print(f"[e2e] {case.__name__}: failed: {reason}")
            code = 1
        else:
            print(f"[e2e] {case.__name__}: skipped: {reason}")
            code = SKIPPED
    except BaseException:  # noqa: BLE001 - the verdict must be printed, cleanup must run
        code = 1
        traceback.print_exc()
        for label, _ in session.processes:
            log = session.log_of(label)
            if log.strip():
                print(f"----- output of {label} -----\n{log.rstrip()}", file=sys.stderr)
        if os.path.exists(session.trace_path):
            with open(session.trace_path, encoding="ascii", errors="replace") as trace:
                lines = trace.readlines()
            shown = lines if len(lines) <= 200 else ["...\n"] + lines[-200:]
            print(f"----- port trace, {len(lines)} writes -----\n{''.join(shown).rstrip()}", file=sys.stderr)
    finally:
        signal.alarm(0)
        session.close()
    sys.exit(code)


def run_in_folder(label, case):
    """Runs case(folder) in a fresh temporary folder, with no display
    session; exits with the verdict (0 pass, 1 fail). The folder goes on
    every path."""
    tmp = tempfile.mkdtemp(prefix="lpt-e2e-")
    code = 0
    started = time.monotonic()
    try:
        case(tmp)
        print(f"[e2e] {label}: passed in {time.monotonic() - started:.1f} s")
    except BaseException:  # noqa: BLE001 - the verdict must be printed, cleanup must run
        code = 1
        traceback.print_exc()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(code)
