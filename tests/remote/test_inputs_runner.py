"""The runner with inputs on Modbus TCP modules: `lpt-channels --run show.lpt
--live --outputs modules.ini --wait-start --serve PORT` against two pymodbus
servers on 127.0.0.1, one with the relays and one with the buttons, whose
discrete inputs and coils each test sets in the server's own store. A press
starts the show and, at its end, it waits again; the emergency stop ends the
run with the relays off and holds through the release until
`lpt-channels --reset-emergency-stop`; without --wait-start the runner ends
with status 14; --check-outputs tells each input's state. Every wait is on an
event and bounded: nothing here waits for a second of the show to pass."""

import http.client
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from browser import free_port
from remote_support import project_bytes

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "outputs", "modbus_server.py")


class Module:
    """A pymodbus server answering commands on its standard input."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, SERVER, "--commands"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, start_new_session=True)
        line = self.process.stdout.readline().split()
        assert line and line[0] == "ready", line
        self.port = int(line[1])

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def set(self, kind, address, on):
        command = f"set {kind} {address} {1 if on else 0}"
        assert self.ask(command) == command + " ok"

    def coils(self, count):
        return self.ask("coils")[len("coils "):][:count]

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=10)


class Runner:
    """lpt-channels with its standard output (jsonl) and error read as they come."""

    def __init__(self, folder, arguments):
        # The service manager's socket, as systemd gives a unit of Type=notify.
        self.notify_path = os.path.join(folder, "notify-%d" % time.monotonic_ns())
        self.notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.notify.bind(self.notify_path)
        self.environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"), INPOUT32_PORT="sim",
                                NOTIFY_SOCKET=self.notify_path)
        self.environment.pop("DISPLAY", None)
        self.program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "lpt-channels")
        self.process = subprocess.Popen([self.program] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=self.environment, start_new_session=True)
        self.out = b""
        self.err = b""
        self.messages = []  # to the service manager, in order

    def read(self, timeout):
        """True when something was read: an ended stream reads nothing."""
        ready, _, _ = select.select([self.process.stdout, self.process.stderr, self.notify], [], [], timeout)
        got = False
        if self.notify in ready:
            # Taken as it comes: a manager that stops reading would hold the runner up.
            self.messages.append(self.notify.recv(4096).decode())
            ready.remove(self.notify)
            got = True
        for stream in ready:
            chunk = os.read(stream.fileno(), 65536)
            got = got or bool(chunk)
            if stream is self.process.stdout:
                self.out += chunk
            else:
                self.err += chunk
        if ready and not got:
            time.sleep(min(timeout, 0.05))
        return got

    def wait_for(self, condition, timeout=10):
        deadline = time.monotonic() + timeout
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None and not self.read(0):
                return condition()
            self.read(min(left, 0.2))
        return True

    def records(self):
        return [json.loads(line) for line in self.out.decode().splitlines() if line.strip()]

    def ends(self):
        return [record for record in self.records() if record.get("end")]

    def errors(self):
        return self.err.decode()

    def finish(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            self.read(0.1)
        while self.read(0):
            pass
        return self.process.poll()

    def status(self, port):
        """GET /api/v1/status with the control token the runner made."""
        with open(os.path.join(self.environment["XDG_CONFIG_HOME"], "lpt-channels", "remote-control.token")) as f:
            token = f.read().strip()
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        try:
            connection.request("GET", "/api/v1/status", headers={"Authorization": "Bearer " + token})
            return json.loads(connection.getresponse().read())
        finally:
            connection.close()

    def command(self, arguments):
        return subprocess.run([self.program] + arguments, capture_output=True, env=self.environment, timeout=20)

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=10)
        self.notify.close()


class InputsRunnerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lpt-inputs-runner-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.relays = Module()
        self.addCleanup(self.relays.kill)
        self.buttons = Module()
        self.addCleanup(self.buttons.kill)
        # The emergency stop's contact is normally closed: the coil on is released.
        self.buttons.set("coil", 5, True)
        self.project = os.path.join(self.folder, "show.lpt")
        with open(self.project, "wb") as f:
            # Two channels for a minute: the show is stopped, never waited out.
            f.write(project_bytes([(60, 0, 0, True), (60, 0, 0, True)]))
        at = f"Kind=modbus-tcp-input\nHost=127.0.0.1\nPort={self.buttons.port}\n"
        self.outputs = os.path.join(self.folder, "modules.ini")
        with open(self.outputs, "w", encoding="utf-8") as f:
            f.write(f"[Relays]\nKind=modbus-tcp\nHost=127.0.0.1\nPort={self.relays.port}\nChannels=1-2\n"
                    f"[Пуск]\n{at}Input=0\nAction=start\n[Пуск 2]\n{at}Input=1\nAction=start\n"
                    f"[Стоп]\n{at}Input=2\nAction=stop\n[Стоп 2]\n{at}Input=3\nAction=stop\n"
                    f"[Грибок]\n{at}Register=coil\nInput=5\nActiveLow=1\nAction=emergency-stop\n")
        self.port = free_port()

    def start(self, *extra):
        runner = Runner(self.folder, ["--run", self.project, "--live", "--format", "jsonl", "--outputs",
                                      self.outputs] + list(extra))
        self.addCleanup(runner.end)
        return runner

    def press(self, runner, address, seen):
        """Held until the runner shows it took the press (`seen`), as a finger holds a button.
        Two buttons of each kind take turns, so that each is long released (read so) when pressed again."""
        self.buttons.set("input", address, True)
        taken = runner.wait_for(seen)
        self.buttons.set("input", address, False)
        self.assertTrue(taken, runner.errors())

    def relays_are(self, bits):
        deadline = time.monotonic() + 5
        while self.relays.coils(2) != bits and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.relays.coils(2) == bits

    def test_each_press_plays_the_show_again_and_the_emergency_stop_holds_until_reset(self):
        runner = self.start("--wait-start", "--serve", str(self.port))
        # Ready once it waits, every input read and every output off.
        self.assertTrue(runner.wait_for(lambda: runner.messages))
        self.assertEqual(runner.messages[0], "READY=1\nSTATUS=Ожидание пуска")
        self.assertFalse(runner.records(), "nothing plays before a start")
        self.assertEqual(self.relays.coils(2), "00")
        for played in (1, 2):
            self.press(runner, played - 1, lambda: self.relays.coils(2) == "11")
            self.press(runner, played + 1, lambda: len(runner.ends()) == played)
            self.assertTrue(self.relays_are("00"))
            self.assertIsNone(runner.process.poll(), "it waits again")
        self.assertEqual([end["reason"] for end in runner.ends()], ["stop", "stop"])

        # The emergency stop mid-run: the relays off, the run ended with its own reason.
        self.press(runner, 0, lambda: self.relays.coils(2) == "11")
        self.buttons.set("coil", 5, False)
        self.assertTrue(runner.wait_for(lambda: len(runner.ends()) == 3))
        self.assertEqual(runner.ends()[-1]["reason"], "emergency_stop")
        self.assertEqual(runner.ends()[-1]["message"], "Аварийный стоп: вход «Грибок» нажат.")
        self.assertTrue(self.relays_are("00"))
        self.press(runner, 1, lambda: "Вход «Пуск 2»: Аварийный стоп: вход «Грибок» нажат." in runner.errors())
        reset = runner.command(["--reset-emergency-stop", "--serve", str(self.port)])
        self.assertEqual(reset.returncode, 14, reset.stderr.decode())
        self.assertIn("Аварийный стоп: вход «Грибок» нажат.", reset.stderr.decode())
        held = runner.status(self.port)["emergency_stop"]
        self.assertEqual(held, {"held": True, "input": "Грибок", "input_active": True,
                                "message": "Аварийный стоп: вход «Грибок» нажат."})
        self.assertFalse(runner.status(self.port)["available"]["reset_emergency_stop"])
        # Released: still held, until the reset.
        self.buttons.set("coil", 5, True)
        self.assertTrue(runner.wait_for(lambda: not runner.status(self.port)["emergency_stop"]["input_active"]))
        self.assertTrue(runner.status(self.port)["available"]["reset_emergency_stop"])
        self.press(runner, 0, lambda: "Вход «Пуск»: Аварийный стоп: вход «Грибок» отпущен, нужен сброс." in runner.errors())
        self.assertEqual(self.relays.coils(2), "00")
        self.assertEqual(len(runner.ends()), 3)
        reset = runner.command(["--reset-emergency-stop", "--serve", str(self.port)])
        self.assertEqual(reset.returncode, 0, reset.stderr.decode())
        self.press(runner, 1, lambda: self.relays.coils(2) == "11")
        os.killpg(runner.process.pid, signal.SIGTERM)
        self.assertEqual(runner.finish(), 143)
        self.assertTrue(self.relays_are("00"))

    def test_without_wait_start_the_emergency_stop_ends_the_runner_with_14(self):
        runner = self.start()
        self.assertTrue(self.relays_are("11"))
        self.buttons.set("coil", 5, False)
        self.assertEqual(runner.finish(), 14)
        self.assertIn("Аварийный стоп: вход «Грибок» нажат.", runner.errors())
        self.assertEqual(runner.ends()[-1]["reason"], "emergency_stop")
        self.assertTrue(self.relays_are("00"))
        # Held at the start: nothing plays at all.
        again = self.start()
        self.assertEqual(again.finish(), 14)
        self.assertEqual(again.records(), [])
        self.assertIn("Аварийный стоп: вход «Грибок» нажат.", again.errors())

    def test_the_buttons_module_killed_mid_run_counts_as_pressed(self):
        runner = self.start()
        self.assertTrue(self.relays_are("11"))
        self.buttons.kill()
        self.assertEqual(runner.finish(), 14)
        self.assertIn("Аварийный стоп: вход «Грибок» недоступен.", runner.errors())
        self.assertTrue(self.relays_are("00"))

    def test_check_outputs_tells_each_inputs_state(self):
        runner = Runner(self.folder, ["--check-outputs", self.outputs])
        self.addCleanup(runner.end)
        self.buttons.set("input", 2, True)
        self.assertEqual(runner.finish(), 0, runner.errors())
        lines = runner.out.decode().splitlines()
        port = self.buttons.port
        self.assertEqual(lines[1:], [
            f"Пуск: modbus-tcp-input 127.0.0.1:{port}, вход 0, start: не нажата",
            f"Пуск 2: modbus-tcp-input 127.0.0.1:{port}, вход 1, start: не нажата",
            f"Стоп: modbus-tcp-input 127.0.0.1:{port}, вход 2, stop: нажата",
            f"Стоп 2: modbus-tcp-input 127.0.0.1:{port}, вход 3, stop: не нажата",
            f"Грибок: modbus-tcp-input 127.0.0.1:{port}, катушка 5, emergency-stop: не нажата",
        ])
        self.buttons.kill()
        lost = Runner(self.folder, ["--check-outputs", self.outputs])
        self.addCleanup(lost.end)
        self.assertEqual(lost.finish(), 11)
        self.assertIn(f"Пуск: modbus-tcp-input 127.0.0.1:{port}, вход 0, start: недоступна: ", lost.out.decode())


if __name__ == "__main__":
    unittest.main()
