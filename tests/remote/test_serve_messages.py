"""What the runner says of its page: an address in use named in Russian with
another port to try, localhost taken for loopback, and the names of
--serve-host served beside its own while any other Host is refused."""

import http.client
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from remote_support import project_bytes


class ServeMessagesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lpt-remote-serve-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.project = os.path.join(self.folder, "show.lpt")
        with open(self.project, "wb") as f:
            f.write(project_bytes([(30, 0, 0, True)]))
        self.environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.folder, "config"), INPOUT32_PORT="sim")
        self.environment.pop("DISPLAY", None)
        self.program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "lpt-channels")

    def start(self, *options):
        process = subprocess.Popen([self.program, "--run", self.project, "--cycle", *options],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=self.environment,
                                   start_new_session=True)

        def end():
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=10)
        self.addCleanup(end)
        return process

    def read_line_with(self, stream, text, timeout=10):
        seen = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = seen.decode(errors="replace").splitlines()
            for line in lines:
                if text in line:
                    return line
            ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        return seen.decode(errors="replace")

    def test_an_address_in_use_is_named_with_another_port_to_try(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            port = taken.getsockname()[1]
            for given in (f"127.0.0.1:{port}", f"localhost:{port}", str(port)):
                with self.subTest(given=given):
                    process = self.start("--serve", given)
                    self.assertEqual(process.wait(timeout=10), 12)
                    error = process.stderr.read().decode()
                    self.assertNotIn("in use", error)
                    self.assertEqual(error.splitlines()[-1], f"Не могу открыть страницу управления на 127.0.0.1:{port}: адрес уже "
                                            f"занят другой программой; укажите другой порт, например "
                                            f"«--serve 127.0.0.1:{port + 1}».")

    def test_localhost_and_the_names_of_serve_host_are_served(self):
        process = self.start("--serve", "localhost:0", "--serve-host", "stand.example.lan,[fd00::7]",
                             "--serve-host", "proxy.example.lan")
        line = self.read_line_with(process.stderr, "Страница управления: ")
        self.assertRegex(line, r"^Страница управления: http://127\.0\.0\.1:\d+/$")
        port = int(line.rsplit(":", 1)[1].strip("/"))
        with open(os.path.join(self.folder, "config", "lpt-channels", "remote-view.token")) as f:
            token = f.read().strip()
        # (Host, status)
        cases = [(f"127.0.0.1:{port}", 200), (f"localhost:{port}", 200), ("stand.example.lan", 200),
                 ("proxy.example.lan:443", 200), ("[fd00::7]:8443", 200), (f"attacker.example:{port}", 421),
                 ("example.lan", 421)]
        for host, expected in cases:
            with self.subTest(host=host):
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                try:
                    connection.putrequest("GET", "/api/v1/status", skip_host=True)
                    connection.putheader("Host", host)
                    connection.putheader("Authorization", f"Bearer {token}")
                    connection.endheaders()
                    response = connection.getresponse()
                    body = response.read().decode()
                finally:
                    connection.close()
                self.assertEqual(response.status, expected, body)
                if expected == 421:
                    self.assertIn("--serve-host", body)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 143)


if __name__ == "__main__":
    unittest.main()
