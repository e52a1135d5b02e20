"""The runner served: `lpt-channels --run show.lpt --live --serve PORT` plays
the show on the simulated board; the page, logged in with the control
token, shows it live and stops it; the runner ends with status 0, the
board is left all off, and the page says it lost the program."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from browser import Browser, free_port
from remote_support import project_bytes

TEXT = "return document.getElementById(arguments[0]).textContent"


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lpt-remote-runner-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.project = os.path.join(self.folder, "show.lpt")
        with open(self.project, "wb") as f:
            # Channels 1 and 2 from the start, 3 after 1: long enough to watch.
            f.write(project_bytes([(30, 0, 0, True), (40, 0, 0, True), (20, 1, 0, True)]))
        self.board = os.path.join(self.folder, "board")
        self.port = free_port()
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.folder, "config"), INPOUT32_PORT="sim",
                           INPOUT32_SIM_STATE=self.board)
        environment.pop("DISPLAY", None)
        program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "lpt-channels")
        self.process = subprocess.Popen([program, "--run", self.project, "--live", "--serve", str(self.port)],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment,
                                        start_new_session=True)
        self.addCleanup(self.end)

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=10)

    def read_until(self, stream, text, timeout=10):
        seen = b""
        deadline = time.monotonic() + timeout
        while text.encode() not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        return seen.decode()

    def test_the_page_watches_the_live_run_and_stops_it(self):
        address = f"http://127.0.0.1:{self.port}/"
        self.assertIn("Страница управления: " + address, self.read_until(self.process.stderr, address))
        token_path = os.path.join(self.folder, "config", "lpt-channels", "remote-control.token")
        with open(token_path) as f:
            token = f.read().strip()

        browser = Browser()
        self.addCleanup(browser.close)
        browser.open(address)
        browser.wait("return !document.getElementById('login').hidden", what="the login form")
        browser.type("#token", token)
        browser.click("#login-button")
        browser.wait(TEXT + " === 'Работа'", "state", what="the run going")
        self.assertEqual(browser.script(TEXT, "live"), "на плате")
        browser.wait("return document.getElementById('lamp-1').className === 'lamp on'", what="lamp 1 on")
        first = int(browser.script(TEXT, "second"))
        # The run's own clock: the page follows it second by second.
        browser.wait(TEXT + " !== arguments[1]", "second", str(first), timeout=5, what="the next second")
        with open(self.board) as f:
            self.assertNotEqual(f.read().split(), ["0"] * 13, "the live run drives the board")
        browser.wait("return !document.getElementById('stop').disabled", what="Stop enabled")
        browser.click("#stop")
        self.assertEqual(self.process.wait(timeout=10), 0)
        # The runner gone: the page says so at its top and offers no command.
        browser.wait("return !document.getElementById('connection').hidden", what="the lost connection told")
        self.assertEqual(browser.script(TEXT, "state"), "Неизвестно")
        self.assertTrue(browser.script("return [...document.querySelectorAll('#panel button[data-command]')]"
                                       ".every(button => button.disabled)"))
        output = self.process.stdout.read().decode()
        self.assertIn("Стоп: выкл 1, 2", output)
        with open(self.board) as f:
            self.assertEqual(f.read().split(), ["0"] * 13, "the board is left all off")


if __name__ == "__main__":
    unittest.main()
