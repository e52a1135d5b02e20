"""The command-line runner end to end: the real program with no display
(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset, no X server), its
standard output, standard error, exit status and the port library's trace.
Qt's plugin loader reports on standard error whatever it loads
(QT_DEBUG_PLUGINS=1); the runner loads nothing, so standard error holds only
our messages and the port library's line.

    test_cli.py check | build | run | live-signal | all-off
    test_cli.py no-library | window-stderr-gone | window-stderr-stalled | window-no-display | stdin
    test_cli.py run-jsonl | output-closed | output-full
    test_cli.py no-out32 LIBRARY    (a libinpout32.so without Out32)
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from board import Board, all_off, check_latch_writes, read_trace
import harness

SIM_LINE = "inpout32: using simulated board (INPOUT32_PORT=sim)\n"
NO_GENERAL = "Файл повреждён. Отсутствует информация об количестве каналов.\n"
NOBODY = 65534


def _die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Runner:
    """One case's folder, environment and started programs."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.trace = os.path.join(tmp, "port.trace")
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        self.env.update(QT_DEBUG_PLUGINS="1", INPOUT32_PORT="sim", INPOUT32_TRACE=self.trace,
                        LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=tmp)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start(self, args, program=None, env=None, user=None, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE):
        def child_setup():
            _die_with_parent()
            if user is not None:
                os.setgid(user)
                os.setuid(user)
        process = subprocess.Popen([program or harness.program_path(), *args], env=env or self.env, cwd=self.tmp,
                                   stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                   start_new_session=True, preexec_fn=child_setup)
        self.processes.append(process)
        return process

    def run(self, args, timeout=20, stdin=None, **kwargs):
        if stdin is None:
            process = self.start(args, **kwargs)
            out, err = process.communicate(timeout=timeout)
        else:
            process = self.start(args, stdin=subprocess.PIPE, **kwargs)
            out, err = process.communicate(stdin, timeout=timeout)
        return process.returncode, out.decode(), err.decode()

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def expect(got, want, what):
    assert got == want, f"{what}:\n  expected {want!r}\n  got      {got!r}"


def check(r):
    good = harness.write_project(r.path("good.lpt"), [(5, 0, 0, True), (3, 1, 0, True)])
    expect(r.run(["--check", good]), (0, "", ""), "--check on a good file")
    with open(r.path("other.lpt"), "wb") as f:
        f.write(b"[Other]\r\nKey=1\r\n")
    expect(r.run(["--check", r.path("other.lpt")]), (4, "", NO_GENERAL), "--check without General")
    missing = r.path("нет.lpt")
    expect(r.run(["--check", missing]), (3, "", f"Не могу прочитать файл «{missing}»: нет такого файла.\n"),
           "--check on a missing file")
    expect(r.run(["--check", r.tmp]), (3, "", f"Не могу прочитать файл «{r.tmp}»: это каталог.\n"),
           "--check on a directory")
    # No permission: as root (CI) the program runs as nobody, who may see
    # the file but not read it.
    os.chmod(r.tmp, 0o755)
    locked = harness.write_project(r.path("locked.lpt"), [(1, 0, 0, True)])
    os.chmod(locked, 0)
    user = NOBODY if os.geteuid() == 0 else None
    # A copy the other user can reach, wherever the build tree lies.
    program = harness.install_copy(r.path("as-user"))
    expect(r.run(["--check", locked], program=program, user=user),
           (3, "", f"Не могу прочитать файл «{locked}»: нет доступа.\n"), "--check on a file without read permission")
    assert not os.path.exists(r.trace), "--check touched the port"


def build(r):
    project = harness.write_project(r.path("branching.lpt"),
                                    [(4, 0, 2, True), (3, 1, 0, True), (10, 0, 0, True), (1, 1, 5, True),
                                     (2, 3, 1, True)])
    text = ("Канал  Старт  Финиш  Длительность\n"
            "    1      2      6             4\n"
            "    3      0     10            10\n"
            "    2      6      9             3\n"
            "    4     11     12             1\n"
            "    5     11     13             2\n")
    expect(r.run(["--build", project]), (0, text, ""), "--build as text")
    expect(r.run(["--build", project, "--format", "csv"]),
           (0, "Канал,Старт,Финиш,Длительность\n1,2,6,4\n3,0,10,10\n2,6,9,3\n4,11,12,1\n5,11,13,2\n", ""),
           "--build as csv")
    import json
    code, out, err = r.run(["--build", project, "--format", "json"])
    expect((code, err), (0, ""), "--build as json")
    expect(json.loads(out), {"rows": [{"channel": 1, "start": 2, "finish": 6, "duration": 4},
                                      {"channel": 3, "start": 0, "finish": 10, "duration": 10},
                                      {"channel": 2, "start": 6, "finish": 9, "duration": 3},
                                      {"channel": 4, "start": 11, "finish": 12, "duration": 1},
                                      {"channel": 5, "start": 11, "finish": 13, "duration": 2}],
                             "left_out": [], "length": 13}, "the json object")
    left_out = harness.write_project(r.path("left-out.lpt"), [(2, 0, 0, True), (1, 0, 0, False), (1, 2, 0, True)])
    code, out, err = r.run(["--build", left_out, "--format=json"])
    expect((code, json.loads(out)["left_out"]), (0, [{"channel": 2, "reason": "inactive"},
                                                    {"channel": 3, "reason": "unreachable"}]), "the channels left out")
    inactive = harness.write_project(r.path("inactive.lpt"), [(1, 0, 0, False)])
    expect(r.run(["--build", inactive]), (7, "", "Все каналы выключены.\n"), "--build with every channel off")
    nothing = harness.write_project(r.path("nothing.lpt"), [(1, 1, 0, True)])
    expect(r.run(["--build", nothing]), (8, "", "Хотя бы один канал должен запускаться после 0 канала.\n"),
           "--build with no channel after channel 0")
    code, out, err = r.run(["--build", project, "--format", "xml"])
    expect((code, out, err.splitlines()[0]), (2, "", "lpt-channels: неизвестный вид таблицы «xml»: нужен text, "
                                                     "csv или json"), "--build with an unknown format")
    assert not os.path.exists(r.trace), "--build touched the port"


def all_off_case(r):
    expect(r.run(["--all-off"]), (0, "", SIM_LINE), "--all-off")
    check_latch_writes(read_trace(r.trace), all_off(), "--all-off")


def run_to_end(r):
    project = harness.write_project(r.path("chain.lpt"), [(1, 0, 0, True), (1, 1, 0, True)])
    started = time.monotonic()
    expect(r.run(["--run", project]), (0, "Секунда 0: вкл 1\nСекунда 1: вкл 2; выкл 1\nСекунда 2: выкл 2\nСтоп\n",
                                      SIM_LINE), "--run to its end")
    assert time.monotonic() - started >= 2.0, "the run did not take its two seconds"
    # Not live: the start-up's All off and Stop's, nothing between.
    check_latch_writes(read_trace(r.trace), all_off() + all_off(), "--run")


def live_signal(r):
    # Channel 2 stays on from second 2 to 7, whenever the signal comes.
    project = harness.write_project(r.path("chain.lpt"), [(2, 0, 0, True), (5, 1, 0, True)])
    process = r.start(["--run", project, "--live", "--cycle"])
    lines = []
    deadline = time.monotonic() + 15
    while len(lines) < 3 and time.monotonic() < deadline:
        line = process.stdout.readline().decode()
        if not line:
            break
        lines.append(line)
    expect(lines, ["Секунда 0: вкл 1\n", "Секунда 1\n", "Секунда 2: вкл 2; выкл 1\n"], "the first seconds")
    # The board follows the lamps: channel 2's byte reaches latch 0.
    harness.wait_until(lambda: Board.decode(read_trace(r.trace)).latches[0] == 2, timeout=5,
                       what="latch 0 to hold channel 2")
    process.send_signal(signal.SIGTERM)
    out, err = process.communicate(timeout=10)
    expect(process.returncode, 143, "the exit status after SIGTERM")
    *seconds, stop = out.decode().splitlines()
    expect(stop, "Стоп: выкл 2", "the last line after SIGTERM")
    assert all(line in ("Секунда 3", "Секунда 4", "Секунда 5", "Секунда 6") for line in seconds), \
        f"lines before Stop: {seconds}"
    expect(err.decode(), SIM_LINE + "Прогон остановлен сигналом SIGTERM.\n", "standard error")
    writes = read_trace(r.trace)
    check_latch_writes(writes[:78], all_off(), "the start-up's All off")
    check_latch_writes(writes[-78:], all_off(), "the end's All off")
    board = Board.decode(writes)
    expect(board.latches, [0] * 13, "the board after the run")
    expect([(latch, value) for latch, value, _ in board.copies[13:-13]], [(0, 1), (0, 2)], "the live writes")


def standard_input(r):
    """FILE "-": the project comes from standard input, for each command."""
    chain = harness.project_bytes([(1, 0, 0, True), (1, 1, 0, True)])
    expect(r.run(["--check", "-"], stdin=chain), (0, "", ""), "--check -")
    expect(r.run(["--check", "-"], stdin=b"[Other]\r\nKey=1\r\n"), (4, "", NO_GENERAL), "--check - without General")
    expect(r.run(["--build", "-", "--format", "csv"], stdin=chain),
           (0, "Канал,Старт,Финиш,Длительность\n1,0,1,1\n2,1,2,1\n", ""), "--build -")
    expect(r.run(["--run", "-", "--quiet"], stdin=chain),
           (0, "Секунда 0: вкл 1\nСекунда 1: вкл 2; выкл 1\nСекунда 2: выкл 2\nСтоп\n", SIM_LINE), "--run -")


def run_jsonl(r):
    import json
    project = harness.write_project(r.path("chain.lpt"), [(1, 0, 0, True), (1, 1, 0, True)])
    code, out, err = r.run(["--run", project, "--format", "jsonl", "--live"])
    expect((code, err), (0, SIM_LINE), "--run --format jsonl")
    expect([json.loads(line) for line in out.splitlines()],
           [{"second": 0, "switched_on": [1], "switched_off": [], "new_pass": False, "on": [1]},
            {"second": 1, "switched_on": [2], "switched_off": [1], "new_pass": False, "on": [2]},
            {"second": 2, "switched_on": [], "switched_off": [2], "new_pass": False, "on": []},
            {"end": True, "reason": "pass_ended", "switched_off": []}], "the JSON lines")
    board = Board.decode(read_trace(r.trace))
    expect(board.latches, [0] * 13, "the board after the run")


def output_refused(kind):
    """A standard output that refuses the lines (a reader gone, a full disk)
    neither stops nor cuts the run: it plays to its end on the board, ends
    all off, and then fails with status 1 and says why."""
    def case(r):
        project = harness.write_project(r.path("chain.lpt"), [(1, 0, 0, True), (1, 1, 0, True)])
        if kind == "closed":
            reader, writer = os.pipe()
            os.close(reader)
            stdout = writer
        else:
            stdout = os.open("/dev/full", os.O_WRONLY)
        process = r.start(["--run", project, "--live"], stdout=stdout)
        os.close(stdout)
        _, err = process.communicate(timeout=20)
        expect((process.returncode, err.decode()),
               (1, SIM_LINE + "lpt-channels: не удалось записать в стандартный вывод\n"), f"--run, output {kind}")
        board = check_latch_writes(read_trace(r.trace), all_off() + [(0, 1), (0, 2)] + all_off(), "the live run")
        expect(board.latches, [0] * 13, "the board after the run")
    return case


def no_port(kind, library=None):
    def case(r):
        program = harness.install_copy(r.path("install"), library)
        env = dict(r.env, LD_LIBRARY_PATH="")
        project = harness.write_project(r.path("chain.lpt"), [(1, 0, 0, True)])
        status, message = ((9, "Не могу загрузить input32.dll. Убедитесь в наличие этого файла.\n") if kind == "no-library"
                           else (10, "Ошибка при получении указателя на функцию записи.\n"))
        for args in (["--all-off"], ["--run", project, "--live"]):
            expect(r.run(args, program=program, env=env), (status, "", message), " ".join(args[:1]))
        # The commands that need no port do not miss it.
        expect(r.run(["--check", project], program=program, env=env), (0, "", ""), "--check without the port")
        assert not os.path.exists(r.trace), "the port was written"
    return case


def window_stderr_gone(r):
    """The window, its standard error a pipe whose reader is gone (a launcher
    that ended): what it writes there fails, it does not end the program by
    SIGPIPE (a live run would be left with outputs on)."""
    reader, writer = os.pipe()
    os.close(reader)
    env = dict(r.env, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([harness.program_path()], env=env, cwd=r.tmp, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=writer, start_new_session=True,
                               preexec_fn=_die_with_parent)
    os.close(writer)
    r.processes.append(process)
    # Plugin lines and the port library's line go to standard error before
    # start-up's All off reaches the port; once it has, the program lives on.
    deadline = time.monotonic() + 20
    while process.poll() is None and time.monotonic() < deadline:
        if os.path.exists(r.trace) and len(read_trace(r.trace)) >= len(all_off()) * 6:
            break
        time.sleep(0.05)
    assert process.poll() is None, f"the window ended with {process.returncode} (SIGPIPE is {-signal.SIGPIPE})"
    check_latch_writes(read_trace(r.trace), all_off(), "start-up")
    process.terminate()
    expect(process.wait(timeout=10), -signal.SIGTERM, "the end by SIGTERM outside a live run")


def stalled_fifo(path):
    """A FIFO whose buffer is full and whose reader never reads (a terminal
    stopped by Ctrl+S): the writing end for a child, whose first write waits
    for ever; the reading end, to keep open as long as the child runs."""
    os.mkfifo(path, 0o600)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    filler = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(filler, b"x" * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(filler, b"x")
    except BlockingIOError:
        pass
    os.close(filler)
    return os.open(path, os.O_WRONLY), reader


def upgrade_without_token(port):
    """The status line of the answer to a WebSocket upgrade with no token."""
    import socket
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(f"GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n".encode())
        answer = b""
        while b"\r\n" not in answer:
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
        return answer.split(b"\r\n")[0].decode()


def window_stderr_stalled(r):
    """The window serving, its standard error a reader that never reads:
    Qt's messages (the plugin loader's, QT_DEBUG_PLUGINS=1) and the
    program's wait in the queue, so the window starts, switches the board
    off, answers the page and refuses upgrades without a token at once, and
    ends by SIGTERM."""
    import http.client
    import socket
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    project = harness.write_project(r.path("show.lpt"), [(30, 0, 0, True)])
    writer, reader = stalled_fifo(r.path("stalled.fifo"))
    env = dict(r.env, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=r.path("config"))
    process = subprocess.Popen([harness.program_path(), project, "--serve", f"127.0.0.1:{port}"], env=env,
                               cwd=r.tmp, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=writer,
                               start_new_session=True, preexec_fn=_die_with_parent)
    os.close(writer)
    r.processes.append(process)
    try:
        token_path = r.path("config", "lpt-channels", "remote-control.token")
        deadline = time.monotonic() + 20
        status = None
        while status != 200 and process.poll() is None and time.monotonic() < deadline:
            try:
                with open(token_path) as f:
                    token = f.read().strip()
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                connection.request("GET", "/api/v1/status", headers={"Authorization": f"Bearer {token}"})
                status = connection.getresponse().status
                connection.close()
            except (OSError, http.client.HTTPException):
                pass
            if status != 200:
                time.sleep(0.05)
        expect(status, 200, "the page's status, asked with the token")
        check_latch_writes(read_trace(r.trace), all_off(), "start-up")
        for upgrade in range(200):
            expect(upgrade_without_token(port), "HTTP/1.1 401 Unauthorized", f"upgrade {upgrade}")
        process.terminate()
        expect(process.wait(timeout=10), -signal.SIGTERM, "the end by SIGTERM outside a live run")
    finally:
        os.close(reader)


NO_DISPLAY = ("lpt-channels: окно не открывается: нет дисплея, или графический модуль Qt не запускается. "
              "Без окна работают команды --check, --build, --run, --all-off и --check-outputs (lpt-channels --help).\n")


def window_no_display(r):
    """The window with no display: our message alone (none of Qt's lines)
    and status 13, no abort and no core; an option the window does not take gets the usage and status 2
    instead of the window; a name with a dash after "--" is the window's."""
    project = harness.write_project(r.path("-dash.lpt"), [(1, 0, 0, True)])
    for args in ([], [project], ["--live", "--", "-dash.lpt"], ["-platform", "xcb"]):
        code, out, err = r.run(args)
        expect((code, out), (13, ""), f"the window without a display, {args}")
        assert err == NO_DISPLAY, f"{args}: standard error is {err!r}"
    for args in (["--bogus"], ["--cycle"], ["--format", "csv"], ["-h"], ["--Check", "x.lpt"],
                 ["--live", "--cycle", "show.lpt"]):
        code, out, err = r.run(args)
        expect((code, out), (2, ""), f"{args}")
        assert err.startswith("lpt-channels: ") and "Использование:" in err, f"{args}: {err!r}"
    assert not os.path.exists(r.trace), "the port was written"


CASES = {
    "check": check,
    "build": build,
    "all-off": all_off_case,
    "run": run_to_end,
    "live-signal": live_signal,
    "no-library": no_port("no-library"),
    "stdin": standard_input,
    "run-jsonl": run_jsonl,
    "output-closed": output_refused("closed"),
    "output-full": output_refused("full"),
    "window-stderr-gone": window_stderr_gone,
    "window-stderr-stalled": window_stderr_stalled,
    "window-no-display": window_no_display,
}


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else ""
    if name == "no-out32" and len(sys.argv) == 3:
        case = no_port("no-out32", sys.argv[2])
    elif name in CASES and len(sys.argv) == 2:
        case = CASES[name]
    else:
        sys.exit(__doc__)
    tmp = tempfile.mkdtemp(prefix=f"lpt-e2e-cli-{name}-")
    runner = Runner(tmp)
    code = 0
    started = time.monotonic()
    try:
        case(runner)
        print(f"[e2e] cli {name}: passed in {time.monotonic() - started:.1f} s")
    except BaseException:  # noqa: BLE001 - the verdict must be printed, cleanup must run
        code = 1
        traceback.print_exc()
    finally:
        runner.close()
        shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
