"""A live run on relay modules end to end: the real program with no display,
`lpt-channels --run show.lpt --live --outputs modules.ini`, driving three
Modbus TCP servers on 127.0.0.1 (Debian's pymodbus, tests/outputs/
modbus_server.py). After every second the program prints, the coils read back
from the servers follow the lamps its lines tell; the end leaves every coil
off.

    test_modbus_live.py stop      the run to its end (it ends as Stop does)
    test_modbus_live.py signal    SIGTERM mid-run: status 143, every coil off
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import harness

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "outputs", "modbus_server.py")
# Three modules of four relays; the second starts at coil 2.
MODULES = [("1-4", 0), ("5-8", 2), ("9-12", 0)]
# Channel 1 and 2 at once, 5 after 1, 9 after 5, each two seconds; 2 for six.
SHOW = [(2, 0, 0, True), (6, 0, 0, True), (1, 0, 0, False), (1, 0, 0, False), (2, 1, 0, True),
        (1, 0, 0, False), (1, 0, 0, False), (1, 0, 0, False), (2, 5, 0, True), (1, 0, 0, False),
        (1, 0, 0, False), (1, 0, 0, False)]


class Server:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, SERVER, "--commands"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        while True:
            line = self._line(10.0)
            if line.startswith("ready "):
                self.port = int(line.split()[1])
                return

    def _line(self, timeout):
        out = self.process.stdout.fileno()
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                raise AssertionError(f"the Modbus server did not answer (read {data!r})")
            chunk = os.read(out, 1)
            if not chunk:
                raise AssertionError("the Modbus server ended")
            data += chunk
        return data.decode().strip()

    def coils(self, first, count):
        self.process.stdin.write(b"coils\n")
        self.process.stdin.flush()
        line = self._line(3.0)
        assert line.startswith("coils "), line
        return line[6:][first:first + count]

    def close(self):
        self.process.kill()
        self.process.wait(5)


def lamps_of(lines):
    on = set()
    for line in lines:
        for part in line.split(":", 1)[1].split(";") if ":" in line else []:
            words = part.split()
            if not words or words[0] not in ("вкл", "выкл"):
                continue
            channels = {int(n) for n in " ".join(words[1:]).split(", ")}
            on = on | channels if words[0] == "вкл" else on - channels
    return on


def coils_of(servers):
    return "|".join(server.coils(first, 4) for server, (_, first) in zip(servers, MODULES))


def expected_coils(on):
    banks = []
    for m in range(3):
        banks.append("".join("1" if m * 4 + i + 1 in on else "0" for i in range(4)))
    return "|".join(banks)


def run(case, tmp):
    servers = [Server() for _ in MODULES]
    try:
        with open(os.path.join(tmp, "modules.ini"), "w", encoding="utf-8") as f:
            for number, (server, (channels, first)) in enumerate(zip(servers, MODULES), 1):
                f.write(f"[Module {number}]\nKind=modbus-tcp\nHost=127.0.0.1\nPort={server.port}\n"
                        f"FirstCoil={first}\nChannels={channels}\n")
        show = harness.write_project(os.path.join(tmp, "show.lpt"), SHOW)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", HOME=tmp)
        program = subprocess.Popen([harness.program_path(), "--run", show, "--live", "--outputs",
                                    os.path.join(tmp, "modules.ini")], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        lines = []
        try:
            for raw in program.stdout:
                line = raw.decode().rstrip("\n")
                lines.append(line)
                if not line.startswith("Секунда"):
                    break
                # Within the second the lamps show, the coils are theirs.
                wanted = expected_coils(lamps_of(lines))
                harness.wait_until(lambda: coils_of(servers) == wanted, timeout=0.8,
                                   what=f"coils {wanted} after {line!r}")
                if case == "signal" and len(lines) == 3:
                    program.send_signal(signal.SIGTERM)
            status = program.wait(10)
            err = program.stderr.read().decode()
        finally:
            if program.poll() is None:
                program.kill()
                program.wait(5)
        if case == "signal":
            assert status == 128 + signal.SIGTERM, (status, err)
            assert lines[-1] == "Стоп: выкл 2, 5", lines
            assert err == "Прогон остановлен сигналом SIGTERM.\n", err
        else:
            assert status == 0, (status, err)
            assert lines[0] == "Секунда 0: вкл 1, 2", lines
            assert lines[-1] == "Стоп", lines
            assert len(lines) == 8, lines
            assert err == "", err
        assert coils_of(servers) == expected_coils(set()), coils_of(servers)
    finally:
        for server in servers:
            server.close()


def main():
    case = sys.argv[1] if len(sys.argv) > 1 else ""
    if case not in ("stop", "signal"):
        sys.exit(__doc__)
    tmp = tempfile.mkdtemp(prefix=f"lpt-e2e-modbus-{case}-")
    code = 0
    started = time.monotonic()
    try:
        run(case, tmp)
        print(f"[e2e] modbus live {case}: passed in {time.monotonic() - started:.1f} s")
    except harness.Skip as skip:
        print(f"[e2e] skipped: {skip}")
        code = 77
    except BaseException:  # noqa: BLE001 - the verdict must be printed, cleanup must run
        code = 1
        traceback.print_exc()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
