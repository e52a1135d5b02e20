"""What one client may not take from the others, against the real server on
loopback: a Host that is not the server's own name (a page of another site
that made its name point here), a crowd of idle connections from one
address, wrong tokens sent ahead of a right one, an HTTP/1.0 client that
waits for the close, a head of too many fields."""

import resource
import socket
import time
import unittest

from remote_support import Server

IDLE_LIMIT = 5  # seconds (HttpEndpoint::IdleLimit)
MOST_CONNECTIONS = 160  # HttpEndpoint::MostConnections
WRONG_TOKEN = "0" * 64
WEBSOCKET = (b"\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             b"Sec-WebSocket-Version: 13")


def status_of(received):
    return int(received[9:12]) if received.startswith(b"HTTP/1.1 ") else None


def closed_within(connection, seconds):
    """Reads what comes until the server closes; (what came, whether it closed within `seconds`)."""
    received = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        connection.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            chunk = connection.recv(65536)
        except socket.timeout:
            return received, False
        except ConnectionResetError:
            return received, True
        if not chunk:
            return received, True
        received += chunk
    return received, False


class BoundsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def send(self, head, source="127.0.0.1"):
        """The status of one raw request, its head given without the blank line."""
        received, _ = raw_exchange_from(self.server.port, head + b"\r\n\r\n", source)
        return status_of(received), received

    def test_only_the_servers_own_names_are_served(self):
        port = self.server.port
        view = self.server.token("view").encode()
        cookie = self.server.login("control").encode()
        # (Host, expected status) of a page file, the API with a token, and a command with the cookie and
        # an Origin that matches the Host, as a page of that name would send it.
        cases = [
            (b"127.0.0.1:%d" % port, 200),
            (b"127.0.0.1", 200),
            (b"localhost:%d" % port, 200),
            (b"LocalHost:%d" % port, 200),
            (b"localhost.:%d" % port, 200),
            (b"[::1]:%d" % port, 200),
            (b"attacker.example:%d" % port, 421),
            (b"attacker.example", 421),
            (b"localhost.attacker.example:%d" % port, 421),
            (b"127.0.0.1.nip.io:%d" % port, 421),
            (b"user@127.0.0.1:%d" % port, 421),
            (b"127.0.0.1:%d/x" % port, 421),
            (b"", 421),
        ]
        for host, expected in cases:
            with self.subTest(host=host):
                status, received = self.send(b"GET / HTTP/1.1\r\nHost: " + host)
                self.assertEqual(status, expected, received[:200])
                status, received = self.send(b"GET /api/v1/status HTTP/1.1\r\nHost: " + host
                                             + b"\r\nAuthorization: Bearer " + view)
                self.assertEqual(status, expected, received[:200])
                status, received = self.send(b"POST /api/v1/outputs/all-off HTTP/1.1\r\nHost: " + host
                                             + b"\r\nOrigin: http://" + host + b"\r\nCookie: " + cookie
                                             + b"\r\nContent-Length: 0")
                self.assertEqual(status, expected, received[:200])
                status, received = self.send(b"GET /api/v1/events HTTP/1.1\r\nHost: " + host
                                             + b"\r\nOrigin: http://" + host + b"\r\nCookie: " + cookie + WEBSOCKET)
                self.assertEqual(status, 101 if expected == 200 else expected, received[:200])
                if expected == 421:
                    self.assertIn("--serve-host".encode(), received)

    def test_wrong_tokens_never_hold_back_a_right_one(self):
        waiting = []
        try:
            # Ten wrong tokens from this address, their answers not awaited: each is held longer.
            for _ in range(10):
                connection = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
                connection.sendall(b"GET /api/v1/status HTTP/1.1\r\nHost: %s\r\nAuthorization: Bearer %s\r\n\r\n"
                                   % (self.server.host.encode(), WRONG_TOKEN.encode()))
                waiting.append(connection)
            for kind in ("view", "control", "view"):
                status, _, body = self.server.request("GET", "/api/v1/status", token=self.server.token(kind))
                self.assertEqual(status, 200, body)
            # The right ones were answered while the last wrong ones still wait (2 s, 4 s, 8 s).
            held = 0
            for connection in waiting[-3:]:
                connection.setblocking(False)
                try:
                    connection.recv(1)
                except BlockingIOError:
                    held += 1
            self.assertEqual(held, 3)
        finally:
            for connection in waiting:
                connection.close()

    def test_an_idle_crowd_from_one_address_gives_way(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        crowd = []
        try:
            for _ in range(1000):
                connection = socket.socket()
                connection.bind(("127.0.0.3", 0))
                connection.settimeout(5)
                try:
                    connection.connect(("127.0.0.1", self.server.port))
                except OSError:
                    connection.close()
                    continue
                crowd.append(connection)
            self.assertGreater(len(crowd), MOST_CONNECTIONS)
            # From another address and from the crowd's own: every one is served.
            statuses = [self.server.request("GET", "/api/v1/status", token=self.server.token("view"),
                                            source=source)[0]
                        for source in ["127.0.0.1", "127.0.0.4", "127.0.0.3"] * 20]
            self.assertEqual(statuses, [200] * 60)
            # The crowd's oldest were the ones closed.
            closed = 0
            for connection in crowd:
                connection.setblocking(False)
                try:
                    if connection.recv(1) == b"":
                        closed += 1
                except BlockingIOError:
                    pass
                except ConnectionResetError:
                    closed += 1
            self.assertGreaterEqual(closed, len(crowd) - MOST_CONNECTIONS)
        finally:
            for connection in crowd:
                connection.close()
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

    def test_the_connection_closes_after_the_answer_unless_kept(self):
        host = self.server.host.encode()
        # (request line and fields, whether the server keeps the connection)
        cases = [
            (b"GET / HTTP/1.0\r\nHost: " + host, False),
            (b"GET / HTTP/1.0\r\nHost: " + host + b"\r\nConnection: keep-alive", True),
            (b"GET / HTTP/1.0\r\nHost: " + host + b"\r\nConnection: Keep-Alive", True),
            (b"HEAD / HTTP/1.0\r\nHost: " + host, False),
            (b"GET /api/v1/status HTTP/1.0\r\nHost: " + host, False),
            (b"GET / HTTP/1.1\r\nHost: " + host + b"\r\nConnection: close", False),
            (b"GET / HTTP/1.1\r\nHost: " + host, True),
        ]
        for head, kept in cases:
            with self.subTest(head=head):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as connection:
                    connection.sendall(head + b"\r\n\r\n")
                    if kept:
                        # A second request on the same connection is answered too.
                        connection.sendall(head + b"\r\nConnection: close\r\n\r\n")
                    received, closed = closed_within(connection, IDLE_LIMIT - 2)
                    self.assertTrue(closed, received[:200])
                    self.assertEqual(received.count(b"HTTP/1.1 "), 2 if kept else 1, received[:300])

    def test_too_many_fields_or_bytes_in_a_head_answer_431(self):
        host = self.server.host.encode()

        def fields(count):
            return b"".join(b"\r\nX-%d: 1" % i for i in range(count))
        # (what, the head in the pieces it is sent in, expected status)
        cases = [
            ("99 fields besides Host", [b"GET /api/v1/status HTTP/1.1\r\nHost: " + host + fields(99)], 401),
            ("100 fields besides Host", [b"GET /api/v1/status HTTP/1.1\r\nHost: " + host + fields(100)], 431),
            ("Host last", [b"GET /api/v1/status HTTP/1.1" + fields(100) + b"\r\nHost: " + host], 431),
            ("in pieces", [b"GET / HTTP/1.1\r\nHost: " + host + fields(60), fields(60)], 431),
            ("one large field", [b"GET / HTTP/1.1\r\nHost: " + host + b"\r\nX-Junk: " + b"a" * 26000], 431),
            ("large in pieces", [b"GET / HTTP/1.1\r\nHost: " + host] + [b"\r\nX-Junk: " + b"a" * 4000] * 7, 431),
        ]
        for what, pieces, expected in cases:
            with self.subTest(what):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as connection:
                    for piece in pieces[:-1]:
                        connection.sendall(piece)
                        time.sleep(0.05)
                    connection.sendall(pieces[-1] + b"\r\n\r\n")
                    received, _ = closed_within(connection, 2 if expected == 431 else 0.5)
                    self.assertEqual(status_of(received), expected, received[:200])
                    if expected == 431:
                        self.assertIn("слишком велик".encode(), received)
        # Keep-alive: the next request on a connection is judged by its own head.
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as connection:
            small = b"GET / HTTP/1.1\r\nHost: " + host + fields(90) + b"\r\n\r\n"
            connection.sendall(small * 3 + small.replace(b"HTTP/1.1", b"HTTP/1.0"))
            received, closed = closed_within(connection, IDLE_LIMIT - 2)
            self.assertTrue(closed)
            self.assertEqual(received.count(b"HTTP/1.1 200 OK"), 4, received[:300])


def raw_exchange_from(port, data, source):
    """(what came back, whether the server closed): the head and its body, or a 101's head."""
    with socket.socket() as connection:
        connection.bind((source, 0))
        connection.settimeout(5)
        connection.connect(("127.0.0.1", port))
        connection.sendall(data)
        received = b""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                chunk = connection.recv(65536)
            except (socket.timeout, ConnectionResetError):
                return received, True
            if not chunk:
                return received, True
            received += chunk
            head, separator, body = received.partition(b"\r\n\r\n")
            if not separator:
                continue
            if head.startswith(b"HTTP/1.1 101 "):
                return received, False
            lengths = [int(line.split(b":")[1]) for line in head.split(b"\r\n")
                       if line.lower().startswith(b"content-length:")]
            if lengths and len(body) >= lengths[0]:
                return received, False
        return received, False


if __name__ == "__main__":
    unittest.main()
