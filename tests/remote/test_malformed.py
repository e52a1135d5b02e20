"""The server's parser and router under bad input: a table of malformed and
tricky requests, then random mutations of good ones. None may crash the
server, hold a connection past its limit, or get past the token."""

import random
import socket
import time
import unittest

from remote_support import Server, raw_exchange

IDLE_LIMIT = 5  # seconds a connection may take over a request (HttpEndpoint::IdleLimit)
CLOSED = "closed"


def status_of(received):
    if not received.startswith(b"HTTP/1.1 "):
        return CLOSED
    return int(received[9:12])


class MalformedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.host = cls.server.host.encode()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def request(self, head, body=b""):
        return head.replace(b"HOST", self.host) + b"\r\n\r\n" + body

    def assert_alive(self):
        self.assertIsNone(self.server.process.poll(), "the server ended")
        status, _, _ = self.server.request("GET", "/api/v1/status", token=self.server.token("view"))
        self.assertEqual(status, 200)

    def test_table_of_bad_requests(self):
        get = b"GET %s HTTP/1.1\r\nHost: HOST"
        cases = [
            # (what, bytes, statuses allowed)
            ("huge header", self.request(get % b"/api/v1/status" + b"\r\nX-Junk: " + b"a" * 200000), {431, CLOSED}),
            ("header just under the buffer",
             self.request(get % b"/api/v1/status" + b"\r\nX-Junk: " + b"a" * 20000), {431}),
            ("many headers", self.request(get % b"/" + b"".join(b"\r\nX-%d: 1" % i for i in range(3000))),
             {431, 400, CLOSED}),
            ("no host", b"GET /api/v1/status HTTP/1.1\r\n\r\n", {400}),
            ("huge path", self.request(get % (b"/api/v1/" + b"a" * 5000)), {414}),
            ("huge body", self.request(b"POST /api/v1/login HTTP/1.1\r\nHost: HOST\r\nContent-Length: 9000\r\n"
                                       b"Content-Type: application/json", b"{" * 9000), {413}),
            ("body longer than the buffer", self.request(
                b"POST /api/v1/login HTTP/1.1\r\nHost: HOST\r\nContent-Length: 100000", b"x" * 100000),
             {431, 413, CLOSED}),
            ("body that never comes", self.request(
                b"POST /api/v1/login HTTP/1.1\r\nHost: HOST\r\nContent-Length: 1000"), {CLOSED}),
            ("chunked body", self.request(
                b"POST /api/v1/login HTTP/1.1\r\nHost: HOST\r\nOrigin: http://HOST\r\nTransfer-Encoding: chunked\r\n"
                b"Content-Type: application/json", b"5\r\n{\"a\":\r\n0\r\n\r\n"), {400}),
            ("deep JSON", self.request(b"POST /api/v1/login HTTP/1.1\r\nHost: HOST\r\nOrigin: http://HOST\r\n"
                                       b"Content-Length: 4000\r\n"
                                       b"Content-Type: application/json", b"[" * 4000), {400}),
            ("unknown method", self.request(b"FOO /api/v1/status HTTP/1.1\r\nHost: HOST"), {401, 404, CLOSED}),
            ("DELETE", self.request(b"DELETE /api/v1/run/stop HTTP/1.1\r\nHost: HOST"), {401, 404}),
            ("OPTIONS", self.request(b"OPTIONS * HTTP/1.1\r\nHost: HOST"), {404, CLOSED}),
            ("CONNECT", self.request(b"CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: HOST"), {404, CLOSED}),
            ("TRACE", self.request(b"TRACE / HTTP/1.1\r\nHost: HOST"), {404}),
            ("no version", b"GET /\r\n\r\n", {CLOSED, 404}),
            ("version 9.9", self.request(b"GET / HTTP/9.9\r\nHost: HOST"), {CLOSED, 200}),
            ("binary", b"\x00\x01\x02\xff\xfe\r\n\r\n", {CLOSED}),
            ("half a request", b"GET /api/v1/sta", {CLOSED}),
            ("dot segments", self.request(get % b"/api/v1/../v1/status"), {401}),
            ("encoded dots", self.request(get % b"/api/v1/%2e%2e/v1/status"), {401}),
            ("trailing slash", self.request(get % b"/api/v1/status/"), {401}),
            ("double slash", self.request(get % b"//api/v1/status"), {404, 401}),
            ("encoded slash", self.request(b"POST /api/v1/channels/1%2fon HTTP/1.1\r\nHost: HOST"), {401}),
            ("NUL in path", self.request(get % b"/api/v1/status%00"), {401, CLOSED}),
            ("page file trick", self.request(get % b"/../../etc/passwd"), {404, CLOSED}),
            ("resource trick", self.request(get % b"/:/remote/page/app.js"), {404}),
            ("empty bearer", self.request(get % b"/api/v1/status" + b"\r\nAuthorization: Bearer "), {401}),
            ("basic auth", self.request(get % b"/api/v1/status" + b"\r\nAuthorization: Basic YTpi"), {401}),
            ("cookie junk", self.request(get % b"/api/v1/status" + b"\r\nCookie: " + b"; ".join(
                b"lpt_session=%d" % i for i in range(500))), {401}),
            ("cookie of a token", self.request(get % b"/api/v1/status" + b"\r\nCookie: lpt_session="
                                               + self.server.token("control").encode()), {401}),
            ("token in the query", self.request(get % (b"/api/v1/status?token="
                                                       + self.server.token("control").encode())), {401}),
            ("websocket without a token", self.request(
                get % b"/api/v1/events" + b"\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13"), {401}),
            ("websocket to the page", self.request(
                get % b"/" + b"\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13"), {404}),
            ("upgrade to something else", self.request(get % b"/api/v1/status" + b"\r\nUpgrade: h2c\r\n"
                                                       b"Connection: Upgrade"), {401, CLOSED}),
            ("pipelined", b"".join(self.request(get % b"/api/v1/status") for _ in range(50)), {401}),
        ]
        for what, data, allowed in cases:
            with self.subTest(what):
                begun = time.monotonic()
                received, closed = raw_exchange(self.server.port, data, timeout=IDLE_LIMIT + 3)
                status = status_of(received)
                self.assertIn(status, allowed, received[:200])
                if status == CLOSED:
                    self.assertTrue(closed, "the connection was neither answered nor closed")
                self.assertLess(time.monotonic() - begun, IDLE_LIMIT + 3)
        self.assert_alive()

    def test_connections_beyond_the_limit_are_closed_and_the_server_goes_on(self):
        held = []
        try:
            for _ in range(200):
                held.append(socket.create_connection(("127.0.0.1", self.server.port), timeout=5))
            time.sleep(0.2)
            closed = 0
            for s in held:
                s.settimeout(0.01)
                try:
                    if s.recv(1) == b"":
                        closed += 1
                except (ConnectionResetError, socket.timeout, BlockingIOError):
                    pass
            self.assertGreater(closed, 0)
        finally:
            for s in held:
                s.close()
        time.sleep(0.2)
        self.assert_alive()

    def test_random_mutations_never_pass_the_token(self):
        generator = random.Random(20261218)
        seeds = [
            b"GET /api/v1/status HTTP/1.1\r\nHost: HOST\r\n\r\n",
            b"POST /api/v1/run/start HTTP/1.1\r\nHost: HOST\r\nOrigin: http://HOST\r\nContent-Length: 0\r\n\r\n",
            b"POST /api/v1/channels/2/on HTTP/1.1\r\nHost: HOST\r\nCookie: lpt_session=abc\r\n\r\n",
            b"GET /api/v1/events HTTP/1.1\r\nHost: HOST\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
        ]
        alphabet = b"\r\n :/%.?=;\x00\xffaAzZ09{}[]\"'"
        for attempt in range(100):
            data = bytearray(generator.choice(seeds).replace(b"HOST", self.host))
            for _ in range(generator.randint(1, 6)):
                position = generator.randrange(len(data))
                action = generator.randrange(4)
                if action == 0:
                    data[position] = generator.choice(alphabet)
                elif action == 1:
                    data.insert(position, generator.choice(alphabet))
                elif action == 2:
                    del data[position]
                else:
                    data[position:position] = data[position:position + generator.randint(1, 40)] * 3
            with self.subTest(attempt=attempt, data=bytes(data[:120])):
                received, closed = raw_exchange(self.server.port, bytes(data), timeout=IDLE_LIMIT + 3)
                status = status_of(received)
                if status != CLOSED and b" /api/" in bytes(data):
                    self.assertNotIn(status, {200, 101, 409}, received[:200])
                if status == CLOSED:
                    self.assertTrue(closed)
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
