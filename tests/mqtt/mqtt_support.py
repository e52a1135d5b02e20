"""A mosquitto broker of the test's own on 127.0.0.1 (its own port, config,
password file and ACL), Debian's mosquitto_sub and mosquitto_pub as the
independent clients, and the program's MQTT front end (tests/mqtt_harness
on the driven clock, or the program itself) as the client under test.

Every process runs in a process group of its own and is ended on every
way out; every wait is bounded."""

import json
import os
import pwd
import queue
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import project_bytes  # noqa: E402,F401

PREFIX = "lpt-channels/test"
CONTROLLER = ("controller", "controller-secret")
DASHBOARD = ("dashboard", "dashboard-secret")
WAIT = 10


def build_dir():
    return os.environ["LPT_BUILD_DIR"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def end_group(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait(timeout=WAIT)


class Broker:
    """Debian's mosquitto: the controller may write under PREFIX and Home
    Assistant's prefix and hear its commands; the dashboard may read and
    write everything."""

    def __init__(self, folder, tls=False):
        self.folder = folder
        self.tls = tls
        self.port = free_port()
        self.config = os.path.join(folder, "mosquitto.conf")
        passwords = os.path.join(folder, "passwords")
        for n, (user, password) in enumerate((CONTROLLER, DASHBOARD)):
            subprocess.run(["mosquitto_passwd", "-b"] + ([] if n else ["-c"]) + [passwords, user, password],
                           check=True, timeout=WAIT, capture_output=True)
        acl = os.path.join(folder, "acl")
        with open(acl, "w") as f:
            f.write(f"user {CONTROLLER[0]}\ntopic readwrite {PREFIX}/#\ntopic readwrite homeassistant/#\n\n"
                    f"user {DASHBOARD[0]}\ntopic readwrite #\n")
        with open(self.config, "w") as f:
            # Started as root, mosquitto would become its own user, who may not read the test's files.
            f.write(f"user {pwd.getpwuid(os.getuid()).pw_name}\n")
            f.write(f"listener {self.port} 127.0.0.1\nallow_anonymous false\npassword_file {passwords}\n"
                    f"acl_file {acl}\npersistence false\n")
            if tls:
                f.write(self.make_certificates())
        os.chmod(passwords, 0o600)
        os.chmod(acl, 0o600)
        self.process = None
        self.start()

    def make_certificates(self):
        """An authority of the test's own and the broker's certificate for 127.0.0.1, signed by it."""
        ca, key, cert = (os.path.join(self.folder, name) for name in ("ca.pem", "broker.key", "broker.pem"))
        self.ca_file = ca
        ca_key = os.path.join(self.folder, "ca.key")
        run = lambda *a: subprocess.run(["openssl", *a], check=True, timeout=WAIT, capture_output=True)  # noqa: E731
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=lpt-channels test authority")
        request = os.path.join(self.folder, "broker.csr")
        run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1")
        extensions = os.path.join(self.folder, "broker.ext")
        with open(extensions, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        run("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
            "-extfile", extensions)
        return f"cafile {ca}\ncertfile {cert}\nkeyfile {key}\n"

    def start(self):
        self.log = open(os.path.join(self.folder, "mosquitto.log"), "ab")
        self.process = subprocess.Popen(["mosquitto", "-c", self.config], stdout=self.log, stderr=self.log,
                                        start_new_session=True)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("mosquitto did not listen")

    def stop(self):
        if self.process:
            end_group(self.process)
            self.log.close()
            self.process = None

    def client_args(self, user=DASHBOARD):
        return (["-h", "127.0.0.1", "-p", str(self.port), "-u", user[0], "-P", user[1]]
                + (["--cafile", self.ca_file] if self.tls else []))

    def retained(self, topic, user=DASHBOARD, wait=2):
        """{topic: payload} of the retained messages under `topic`, as a late subscriber sees them."""
        result = subprocess.run(["mosquitto_sub"] + self.client_args(user)
                                + ["-t", topic, "--retained-only", "-F", "%t\t%p", "-W", str(wait)],
                                capture_output=True, timeout=wait + WAIT)
        messages = {}
        for line in result.stdout.decode().splitlines():
            name, _, payload = line.partition("\t")
            messages[name] = payload
        return messages

    def publish(self, topic, payload, user=DASHBOARD, retain=False):
        return subprocess.run(["mosquitto_pub"] + self.client_args(user) + ["-t", topic, "-m", payload]
                              + (["-r"] if retain else []), capture_output=True, timeout=WAIT)


class Subscriber:
    """mosquitto_sub kept running: every message under `topic` as it comes."""

    def __init__(self, broker, topic, user=DASHBOARD):
        self.process = subprocess.Popen(["mosquitto_sub"] + broker.client_args(user)
                                        + ["-t", topic, "-F", "%r\t%t\t%p"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.messages = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            retained, topic, payload = raw.decode().rstrip("\n").split("\t", 2)
            self.messages.put((topic, payload, retained == "1", time.monotonic()))

    def until(self, found, timeout=WAIT):
        """The messages up to the first for which found(topic, payload) holds."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                message = self.messages.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            seen.append(message)
            if found(message[0], message[1]):
                return seen
        raise AssertionError(f"not seen in {timeout} s; seen: {seen[-20:]}")

    def close(self):
        end_group(self.process)


def write_options(folder, broker, control=False, discovery=False, password=CONTROLLER[1], prefix=PREFIX,
                  ca_file=None):
    password_file = os.path.join(folder, "mqtt.password")
    with open(password_file, "w") as f:
        f.write(password + "\n")
    os.chmod(password_file, 0o600)
    path = os.path.join(folder, "mqtt.ini")
    with open(path, "w") as f:
        f.write(f"[MQTT]\nHost=127.0.0.1\nPort={broker.port}\nClientId=lpt-channels-test\nPrefix={prefix}\n"
                f"Username={CONTROLLER[0]}\nPasswordFile=mqtt.password\nControl={1 if control else 0}\n"
                + ("Discovery=homeassistant\n" if discovery else "")
                + (f"TLS=1\nCAFile={ca_file}\n" if ca_file else ""))
    return path


class Harness:
    """tests/mqtt_harness over a project of (duration, start, delay, active) channels."""

    def __init__(self, folder, options, channels=((3, 0, 0, True), (2, 1, 0, True), (2, 0, 0, False)), names=None):
        self.project = os.path.join(folder, "show.lpt")
        text = project_bytes(list(channels)).decode("ascii")
        for channel, name in (names or {}).items():
            text = text.replace(f"[Channel {channel}]\r\n", f"[Channel {channel}]\r\nName={name}\r\n")
        with open(self.project, "wb") as f:
            f.write(text.encode("ascii"))
        environment = dict(os.environ, INPOUT32_PORT="sim", QT_QPA_PLATFORM="offscreen")
        self.process = subprocess.Popen([os.path.join(build_dir(), "tests", "mqtt_harness"), self.project, options],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=environment, start_new_session=True)
        self.said = []
        line = self.line()
        assert line.startswith("ready"), line + self.process.stderr.read().decode()

    def line(self, timeout=WAIT):
        """The next line that is not something said, which is kept in `said`."""
        deadline = time.monotonic() + timeout
        buffer = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            byte = os.read(self.process.stdout.fileno(), 1)
            if not byte:
                break
            if byte != b"\n":
                buffer += byte
                continue
            text = buffer.decode()
            buffer = b""
            if text.startswith("said "):
                self.said.append(text[len("said "):])
                continue
            return text
        return buffer.decode()

    def command(self, text):
        self.process.stdin.write((text + "\n").encode())
        self.process.stdin.flush()
        return self.line()

    def tick(self, seconds=1):
        answer = self.command(f"tick {seconds}")
        assert answer.startswith("ticked"), answer
        return int(answer.split()[1])

    def wait_said(self, text, timeout=WAIT):
        """Reads lines until something said holds `text`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(text in s for s in self.said):
                return
            self.process.stdin.write(b"tick 0\n")
            self.process.stdin.flush()
            self.line(0.2)
        raise AssertionError(f"not said: {text}; said: {self.said}")

    def end(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=WAIT)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                pass
        end_group(self.process)


def channel_states(retained, count=104):
    """{N: payload} of PREFIX/channel/N/state."""
    states = {}
    for topic, payload in retained.items():
        parts = topic.split("/")
        if topic.startswith(PREFIX + "/channel/") and parts[-1] == "state":
            states[int(parts[-2])] = payload
    return states


def fresh_folder(test):
    folder = tempfile.mkdtemp(prefix="lpt-mqtt-")
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def load(payload):
    return json.loads(payload)
