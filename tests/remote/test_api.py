"""The API against the real server on loopback: the statuses of every
endpoint for each kind of client, the Origin rule, the login form's cookie,
wrong tokens slowed down, and the event stream."""

import asyncio
import json
import os
import stat
import threading
import time
import unittest

from remote_support import Server, receive_json, run

CONTROL, VIEW, WRONG, NONE = "control", "view", "wrong", "none"
WRONG_TOKEN = "0" * 64


class ApiTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.close)
        self.origin = f"http://{self.server.host}"

    def token(self, kind):
        return {CONTROL: self.server.token("control"), VIEW: self.server.token("view"),
                WRONG: WRONG_TOKEN, NONE: None}[kind]

    def test_tokens_are_made_private_and_random(self):
        folder = os.path.join(self.server.config, "lpt-channels")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        for kind in ("control", "view"):
            path = os.path.join(folder, f"remote-{kind}.token")
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            self.assertRegex(self.server.token(kind), r"^[0-9a-f]{64}$")
        self.assertNotEqual(self.server.token("control"), self.server.token("view"))

    def test_status_of_each_endpoint_and_client(self):
        # (method, path, token, expected status), the run stopped.
        cases = [
            ("GET", "/api/v1/status", NONE, 401),
            ("GET", "/api/v1/status", VIEW, 200),
            ("GET", "/api/v1/status", CONTROL, 200),
            ("GET", "/api/v1/timetable", NONE, 401),
            ("GET", "/api/v1/timetable", VIEW, 200),
            ("GET", "/api/v1/timetable", CONTROL, 200),
            ("POST", "/api/v1/run/start", NONE, 401),
            ("POST", "/api/v1/run/start", VIEW, 403),
            ("POST", "/api/v1/run/pause", VIEW, 403),
            ("POST", "/api/v1/run/stop", VIEW, 403),
            ("POST", "/api/v1/outputs/all-off", VIEW, 403),
            ("POST", "/api/v1/channels/1/on", VIEW, 403),
            ("POST", "/api/v1/run/pause", CONTROL, 409),
            ("POST", "/api/v1/run/stop", CONTROL, 409),
            ("POST", "/api/v1/channels/3/on", CONTROL, 409),
            ("POST", "/api/v1/channels/1/on", CONTROL, 200),
            ("POST", "/api/v1/channels/1/off", CONTROL, 200),
            ("POST", "/api/v1/outputs/all-off", CONTROL, 200),
            ("POST", "/api/v1/channels/0/on", CONTROL, 404),
            ("POST", "/api/v1/channels/105/on", CONTROL, 404),
            ("POST", "/api/v1/channels/01/on", CONTROL, 404),
            ("POST", "/api/v1/channels/1/toggle", CONTROL, 404),
            ("GET", "/api/v1/run/start", CONTROL, 404),
            ("POST", "/api/v1/status", CONTROL, 404),
            ("GET", "/api/v1/nothing", CONTROL, 404),
            ("GET", "/api/v2/status", CONTROL, 404),
            ("GET", "/api/v1/events", CONTROL, 400),
            ("GET", "/nothing", NONE, 404),
            ("GET", "/", NONE, 200),
            ("GET", "/app.js", NONE, 200),
            ("PUT", "/api/v1/run/start", CONTROL, 404),
            ("DELETE", "/api/v1/status", CONTROL, 404),
        ]
        for method, path, kind, expected in cases:
            with self.subTest(method=method, path=path, token=kind):
                status, response, body = self.server.request(method, path, token=self.token(kind))
                self.assertEqual(status, expected, body)
                if status >= 400:
                    self.assertIsInstance(body, dict)
                    self.assertRegex(body["error"], "[а-яА-Я]")
                self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))

    def test_commands_follow_the_run_with_conflicts_while_running(self):
        control = self.token(CONTROL)
        status, _, body = self.server.request("GET", "/api/v1/status", token=control)
        self.assertEqual(body["state"], "stopped")
        self.assertEqual(body["project"], "show.lpt")
        self.assertEqual(body["on"], [])
        self.assertEqual(self.server.request("POST", "/api/v1/run/start", token=control)[0], 200)
        _, _, body = self.server.request("GET", "/api/v1/status", token=control)
        self.assertEqual((body["state"], body["on"]), ("running", [1]))
        # (path, what the running state answers)
        # All off puts the lamps out and a run shown on screen only goes on.
        status, _, body = self.server.request("POST", "/api/v1/outputs/all-off", token=control)
        self.assertEqual((status, body["state"], body["on"]), (200, "running", []))
        for path, expected in [("/api/v1/run/start", 409),
                               ("/api/v1/channels/2/on", 409), ("/api/v1/run/pause", 200),
                               ("/api/v1/run/pause", 409), ("/api/v1/run/start", 200), ("/api/v1/run/stop", 200),
                               ("/api/v1/run/stop", 409)]:
            with self.subTest(path=path):
                status, _, body = self.server.request("POST", path, token=control)
                self.assertEqual(status, expected, body)
                if status == 409:
                    self.assertRegex(body["error"], "[а-яА-Я]")
        _, _, body = self.server.request("GET", "/api/v1/status", token=control)
        self.assertEqual((body["state"], body["on"]), ("stopped", []))

    def test_timetable_is_the_builders(self):
        import subprocess
        program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "lpt-channels")
        built = subprocess.run([program, "--build", self.server.project, "--format", "json"], capture_output=True,
                               timeout=30, check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        _, _, body = self.server.request("GET", "/api/v1/timetable", token=self.token(VIEW))
        self.assertEqual(body, json.loads(built.stdout)["rows"])

    def test_origin_decides_commands_and_streams(self):
        control = self.token(CONTROL)
        cookie = self.server.login("control")
        # (token, cookie, origin, expected status of a command)
        cases = [
            (control, None, None, 200),
            (control, None, self.origin, 200),
            (control, None, "http://evil.example", 403),
            (control, None, f"http://127.0.0.1:{self.server.port + 1}", 403),
            (control, None, "null", 403),
            (None, cookie, self.origin, 200),
            (None, cookie, None, 403),
            (None, cookie, "http://evil.example", 403),
        ]
        for token, sent_cookie, origin, expected in cases:
            with self.subTest(token=bool(token), cookie=bool(sent_cookie), origin=origin):
                status, _, body = self.server.request("POST", "/api/v1/outputs/all-off", token=token,
                                                      cookie=sent_cookie, origin=origin)
                self.assertEqual(status, expected, body)

        async def handshake(token, sent_cookie, origin):
            import websockets
            try:
                async with self.server.websocket(token=token, cookie=sent_cookie, origin=origin) as ws:
                    return (await receive_json(ws))["state"]
            except websockets.exceptions.InvalidStatusCode as refused:
                return refused.status_code
        for token, sent_cookie, origin, expected in [
            (control, None, None, "stopped"), (None, cookie, self.origin, "stopped"),
            (None, cookie, None, 403), (None, cookie, "http://evil.example", 403),
            (control, None, "http://evil.example", 403), (None, None, self.origin, 401),
            (self.token(VIEW), None, None, "stopped"),
        ]:
            with self.subTest(stream=True, token=bool(token), cookie=bool(sent_cookie), origin=origin):
                self.assertEqual(run(handshake(token, sent_cookie, origin)), expected)

    def test_login_sets_a_strict_cookie_that_is_not_the_token(self):
        status, response, body = self.server.request("POST", "/api/v1/login", origin=self.origin,
                                                     body={"token": self.token(VIEW)})
        self.assertEqual((status, body), (200, {"role": "view"}))
        cookie = response.getheader("Set-Cookie")
        for flag in ("HttpOnly", "SameSite=Strict", "Path=/"):
            self.assertIn(flag, cookie)
        value = cookie.split(";")[0]
        self.assertNotIn(self.token(VIEW), cookie)
        self.assertNotIn(self.token(CONTROL), cookie)
        self.assertEqual(self.server.request("GET", "/api/v1/session", cookie=value)[2], {"role": "view"})
        self.assertEqual(self.server.request("POST", "/api/v1/run/start", cookie=value, origin=self.origin)[0], 403)
        # A form post, as a page without script sends it.
        status, _, body = self.server.request(
            "POST", "/api/v1/login", origin=self.origin, body=f"token={self.token(CONTROL)}",
            headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual((status, body), (200, {"role": "control"}))
        for body, headers in [("{", {"Content-Type": "application/json"}), ("[1]", {"Content-Type": "application/json"}),
                              ('{"token": 5}', {"Content-Type": "application/json"}), ("token=x", {})]:
            with self.subTest(body=body):
                self.assertEqual(self.server.request("POST", "/api/v1/login", origin=self.origin, body=body,
                                                     headers=headers)[0], 400)
        self.assertEqual(self.server.request("POST", "/api/v1/login", origin="http://evil.example",
                                             body={"token": self.token(CONTROL)})[0], 403)
        status, response, _ = self.server.request("POST", "/api/v1/logout", cookie=value, origin=self.origin)
        self.assertEqual(status, 200)
        self.assertEqual(self.server.request("GET", "/api/v1/session", cookie=value)[0], 401)

    def test_wrong_tokens_wait_longer_each_time_without_holding_others(self):
        started = time.monotonic()
        results = {}

        def wrong_attempts():
            for attempt in range(3):
                begun = time.monotonic()
                status = self.server.request("POST", "/api/v1/login", origin=self.origin,
                                             body={"token": WRONG_TOKEN}, source="127.0.0.2")[0]
                results[attempt] = (status, time.monotonic() - begun, time.monotonic())
        attacker = threading.Thread(target=wrong_attempts)
        attacker.start()
        time.sleep(0.05)
        # Another client is answered while the wrong ones wait.
        status = self.server.request("GET", "/api/v1/status", token=self.token(VIEW))[0]
        answered = time.monotonic()
        attacker.join(timeout=30)
        self.assertEqual(status, 200)
        self.assertEqual([results[i][0] for i in range(3)], [401, 401, 401])
        self.assertLess(answered, results[0][2])
        # A timer cannot fire early: 250 ms, then 500 ms, then 1 s at least.
        for attempt, least in enumerate((0.25, 0.5, 1.0)):
            self.assertGreaterEqual(results[attempt][1], least * 0.95)
        # During a wait the right token from that address is still answered, at once.
        fourth_answered = []

        def fourth_attempt():
            self.server.request("GET", "/api/v1/status", token=WRONG_TOKEN, source="127.0.0.2")
            fourth_answered.append(time.monotonic())
        fourth = threading.Thread(target=fourth_attempt)
        fourth.start()
        time.sleep(0.3)
        status, _, body = self.server.request("GET", "/api/v1/status", token=self.token(VIEW), source="127.0.0.2")
        answered = time.monotonic()
        fourth.join(timeout=30)
        self.assertEqual(status, 200, body)
        self.assertLess(answered, fourth_answered[0])
        self.assertGreater(time.monotonic() - started, 1.75)

    def test_events_snapshot_then_seconds_and_changes(self):
        control = self.token(CONTROL)

        async def scenario():
            async with self.server.websocket(token=self.token(VIEW)) as ws:
                snapshot = await receive_json(ws)
                self.assertEqual((snapshot["state"], snapshot["on"], snapshot["project"]), ("stopped", [], "show.lpt"))
                await asyncio.to_thread(self.server.request, "POST", "/api/v1/run/start", token=control)
                # The change of state, then second 0 with what it switched on.
                state = await receive_json(ws)
                self.assertEqual((state["state"], state["switched_on"]), ("running", []))
                start = await receive_json(ws)
                self.assertEqual((start["state"], start["switched_on"], start["second"]), ("running", [1], 0))
                await asyncio.to_thread(self.server.tick, 4)
                seconds = [await receive_json(ws) for _ in range(4)]
                self.assertEqual([m["second"] for m in seconds], [1, 2, 3, 4])
                # Channel 2 follows channel 1, which ends at second 3.
                self.assertEqual([(m["switched_on"], m["switched_off"]) for m in seconds],
                                 [([], []), ([], []), ([2], [1]), ([], [])])
                self.assertEqual(seconds[3]["on"], [2])
                seqs = [state["seq"], start["seq"]] + [m["seq"] for m in seconds]
                self.assertEqual(seqs, list(range(snapshot["seq"] + 1, snapshot["seq"] + 7)))
                self.assertEqual(set(seconds[0]), {"seq", "second", "state", "cycle", "live", "on", "switched_on",
                                                   "switched_off", "new_pass", "available"})
        run(scenario())

    def test_a_client_that_never_reads_is_dropped_and_others_keep_up(self):
        import socket as sockets
        server = Server(channels=((100000, 0, 0, True),))
        self.addCleanup(server.close)
        stuck = sockets.socket()
        stuck.setsockopt(sockets.SOL_SOCKET, sockets.SO_RCVBUF, 4096)
        stuck.settimeout(10)
        stuck.connect(("127.0.0.1", server.port))
        self.addCleanup(stuck.close)
        stuck.sendall((f"GET /api/v1/events HTTP/1.1\r\nHost: {server.host}\r\nUpgrade: websocket\r\n"
                       f"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                       f"Sec-WebSocket-Version: 13\r\nAuthorization: Bearer {server.token('view')}\r\n\r\n").encode())
        self.assertIn(b"101", stuck.recv(12))
        server.request("POST", "/api/v1/run/start", token=server.token("control"))

        async def scenario():
            async with server.websocket(token=server.token("view")) as ws:
                first = (await receive_json(ws))["seq"]
                self.assertEqual(await asyncio.to_thread(server.tick, 0), 2)
                clients, played = 2, 0
                while clients == 2 and played < 40000:
                    clients = await asyncio.to_thread(server.tick, 100)
                    played += 100
                self.assertEqual(clients, 1)
                # The reader missed nothing while the other was dropped.
                seqs = [(await receive_json(ws))["seq"] for _ in range(played)]
                self.assertEqual(seqs, list(range(first + 1, first + 1 + played)))
        run(scenario(), timeout=120)
        # The server ended the stuck connection: after what it had sent, the stream ends.
        total = 0
        while True:
            try:
                chunk = stuck.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            total += len(chunk)
        self.assertGreater(total, 0)


if __name__ == "__main__":
    unittest.main()
