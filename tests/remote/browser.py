"""Debian's headless chromium, driven through Debian's chromedriver with
Python's own http.client (the WebDriver protocol is JSON over HTTP)."""

import base64
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    def __init__(self, width=430, height=1300):
        self.profile = tempfile.mkdtemp(prefix="lpt-chromium-")
        # The free port may be taken by a test beside this one before
        # chromedriver binds it: a driver that ends at once is started anew
        # on another port, a bounded number of times.
        for attempt in range(3):
            self.port = free_port()
            self.driver = subprocess.Popen([CHROMEDRIVER, f"--port={self.port}", "--allowed-ips=127.0.0.1"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
            if self._driver_listens(time.monotonic() + 30):
                break
            self.driver.kill()
            self.driver.wait(10)
            if attempt == 2:
                raise RuntimeError("chromedriver does not listen")
        arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                     "--disable-dev-shm-usage"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        # A chromium that chromedriver cannot reach in time on a loaded machine
        # (its DevTools port not yet open) is started anew, a bounded number of times.
        for attempt in range(3):
            try:
                answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
                    "browserName": "chrome",
                    "goog:chromeOptions": {"binary": CHROMIUM, "args": arguments},
                    "goog:loggingPrefs": {"browser": "ALL"},
                }}})
                break
            except RuntimeError:
                if attempt == 2:
                    raise
                shutil.rmtree(self.profile, ignore_errors=True)
                os.makedirs(self.profile)
        self.session = answer["sessionId"]

    def _driver_listens(self, deadline):
        while time.monotonic() < deadline and self.driver.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.1)
        return False

    def _call(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, body=json.dumps(body) if body is not None else None,
                               headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            data = json.loads(response.read() or b"{}")
        finally:
            connection.close()
        value = data.get("value", data)
        if response.status >= 400:
            raise RuntimeError(f"WebDriver {method} {path}: {value}")
        return value

    def call(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def open(self, url):
        self.call("POST", "/url", {"url": url})

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def element(self, css):
        found = self.call("POST", "/element", {"using": "css selector", "value": css})
        if ELEMENT not in found:
            raise AssertionError(f"no element {css}: {found}")
        return found[ELEMENT]

    def click(self, css):
        self.call("POST", f"/element/{self.element(css)}/click", {})

    def type(self, css, text):
        self.call("POST", f"/element/{self.element(css)}/value", {"text": text})

    def wait(self, source, *args, timeout=10, what="condition"):
        deadline = time.monotonic() + timeout
        value = None
        while time.monotonic() < deadline:
            value = self.script(source, *args)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}: last {value!r}")

    def emulate_screen(self, width, height):
        """A phone's screen: the window itself is never narrower than 500 pixels."""
        self.call("POST", "/goog/cdp/execute", {"cmd": "Emulation.setDeviceMetricsOverride", "params": {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True}})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.call("GET", "/screenshot")))

    def console(self):
        return self.call("POST", "/se/log", {"type": "browser"})

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        try:
            os.killpg(self.driver.pid, signal.SIGTERM)
            self.driver.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.driver.pid, signal.SIGKILL)
        shutil.rmtree(self.profile, ignore_errors=True)
