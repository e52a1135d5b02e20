"""The real remote server (tests/remote_harness, or the program itself) on
loopback, asked by Python's own http.client and Debian's websockets.

Each Server runs in a folder of its own (XDG_CONFIG_HOME inside it, so the
tokens are made there), in a process group of its own, and is ended on
every way out; every wait is bounded."""

import asyncio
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import project_bytes  # noqa: E402

START_SECONDS = 10


def build_dir():
    return os.environ["LPT_BUILD_DIR"]


def harness_path():
    return os.path.join(build_dir(), "tests", "remote_harness")


class Refused(Exception):
    def __init__(self, code, output):
        super().__init__(f"server refused to start ({code}): {output}")
        self.code = code
        self.output = output


class Server:
    """One server over a project of (duration, start, delay, active) channels."""

    def __init__(self, channels=((3, 0, 0, True), (2, 1, 0, True)), folder=None, command=None, env=None,
                 project=None):
        self.folder = folder or tempfile.mkdtemp(prefix="lpt-remote-")
        self.config = os.path.join(self.folder, "config")
        self.project = os.path.join(self.folder, "show.lpt")
        with open(self.project, "wb") as f:
            f.write(project if project is not None else project_bytes(list(channels)))
        environment = dict(os.environ, XDG_CONFIG_HOME=self.config, INPOUT32_PORT="sim", QT_QPA_PLATFORM="offscreen")
        environment.update(env or {})
        argv = command(self) if command else [harness_path(), self.project, "127.0.0.1:0"]
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=environment, start_new_session=True)
        self.port = None
        self.lines = []
        self.jsonl = []  # the run's lines, of a harness given "jsonl"
        line = self._line(START_SECONDS)
        if not line.startswith("port "):
            code = self.process.wait(timeout=START_SECONDS)
            raise Refused(code, line + self.process.stdout.read().decode() + self.process.stderr.read().decode())
        self.port = int(line.split()[1])

    def _line(self, timeout):
        deadline = time.monotonic() + timeout
        buffer = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                break
            if byte == b"\n":
                return buffer.decode()
            buffer += byte
        return buffer.decode()

    def token(self, kind):
        with open(os.path.join(self.config, "lpt-channels", f"remote-{kind}.token")) as f:
            return f.read().strip()

    def tick(self, seconds=1):
        """The harness plays `seconds` seconds at once; answers the number of event clients."""
        return int(self._ask(f"tick {seconds}", "ticked").split()[1])

    def _ask(self, command, answer):
        """The harness's answer to `command`, the run's lines before it kept."""
        self.process.stdin.write(f"{command}\n".encode())
        self.process.stdin.flush()
        line = self._line(30)
        while line.startswith("jsonl "):
            self.jsonl.append(json.loads(line[len("jsonl "):]))
            line = self._line(30)
        assert line.startswith(answer), line
        return line

    def emergency(self, name, level):
        """An emergency-stop input pressed, released or lost; answers whether the stop holds."""
        return self._ask(f"emergency {name} {level}", "emergency ").split()[1] == "held"

    @property
    def host(self):
        return f"127.0.0.1:{self.port}"

    def request(self, method, path, token=None, origin=None, body=None, headers=None, source=None, cookie=None):
        """(status, headers, parsed JSON or raw body)"""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=15,
                                                source_address=(source, 0) if source else None)
        try:
            sent = dict(headers or {})
            if token:
                sent["Authorization"] = f"Bearer {token}"
            if origin:
                sent["Origin"] = origin
            if cookie:
                sent["Cookie"] = cookie
            if isinstance(body, (dict, list)):
                body = json.dumps(body)
                sent.setdefault("Content-Type", "application/json")
            connection.request(method, path, body=body, headers=sent)
            response = connection.getresponse()
            raw = response.read()
            try:
                parsed = json.loads(raw) if raw and "json" in (response.getheader("Content-Type") or "") else raw
            except ValueError:
                parsed = raw
            return response.status, response, parsed
        finally:
            connection.close()

    def login(self, kind):
        status, response, body = self.request("POST", "/api/v1/login", origin=f"http://{self.host}",
                                              body={"token": self.token(kind)})
        assert status == 200, (status, body)
        cookie = response.getheader("Set-Cookie")
        return cookie.split(";")[0]

    def websocket(self, token=None, origin=None, cookie=None):
        import websockets
        headers = {}
        if token:
            headers["Authorization"] = f"Bearer {token}"
        if cookie:
            headers["Cookie"] = cookie
        return websockets.connect(f"ws://{self.host}/api/v1/events", extra_headers=headers, origin=origin,
                                  open_timeout=10, close_timeout=2, max_queue=None)

    def output(self):
        """Everything the server wrote, once it has ended."""
        return self.process.stdout.read().decode() + self.process.stderr.read().decode()

    def stop(self, signal_number=None):
        if self.process.poll() is None:
            if signal_number:
                self.process.send_signal(signal_number)
            else:
                try:
                    self.process.stdin.write(b"quit\n")
                    self.process.stdin.flush()
                except BrokenPipeError:
                    pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)
        return self.process.returncode

    def close(self):
        try:
            self.stop()
        finally:
            if self.process.poll() is None:
                os.killpg(self.process.pid, signal.SIGKILL)
            shutil.rmtree(self.folder, ignore_errors=True)


def run(coroutine, timeout=30):
    return asyncio.run(asyncio.wait_for(coroutine, timeout))


async def receive_json(ws, timeout=10):
    return json.loads(await asyncio.wait_for(ws.recv(), timeout))


def raw_exchange(port, data, timeout=5.0):
    """Sends raw bytes; answers (what came back, whether the server closed) within `timeout`."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            return b"", True
        received = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            s.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                return received, False
            except ConnectionResetError:
                return received, True
            if not chunk:
                return received, True
            received += chunk
            if b"\r\n\r\n" in received:
                head, _, rest = received.partition(b"\r\n\r\n")
                length = [int(line.split(b":")[1]) for line in head.split(b"\r\n")
                          if line.lower().startswith(b"content-length:")]
                if length and len(rest) >= length[0]:
                    return received, False
        return received, False
