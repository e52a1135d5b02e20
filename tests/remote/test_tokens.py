"""The token files: refused, with a message and nothing served, when others
could read them or their folder; never shown in what the server writes."""

import os
import socket
import unittest

from remote_support import Refused, Server, receive_json, run

NO_SERVE = 12


def prepare_folder(server_folder):
    folder = os.path.join(server_folder, "config", "lpt-channels")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return folder


def write_token(folder, kind, text="a" * 64, mode=0o600):
    path = os.path.join(folder, f"remote-{kind}.token")
    with open(path, "w") as f:
        f.write(text + "\n")
    os.chmod(path, mode)
    return path


class TokenFileTest(unittest.TestCase):
    def test_tokens_are_kept_across_starts_and_never_written_out(self):
        # With every debug category of Qt switched on, too.
        server = Server(env={"QT_LOGGING_RULES": "*.debug=true"})
        control, view = server.token("control"), server.token("view")
        server.stop()
        output = server.output()
        again = Server(folder=server.folder, env={"QT_LOGGING_RULES": "*.debug=true"})
        self.addCleanup(again.close)
        self.assertEqual((again.token("control"), again.token("view")), (control, view))
        again.request("GET", "/api/v1/status", token=control)
        again.request("GET", "/api/v1/status", token="b" * 64)
        again.login("view")
        cookie = again.login("control")
        again.request("POST", "/api/v1/run/start", cookie=cookie, origin=f"http://{again.host}")

        async def stream():
            async with again.websocket(token=control) as ws:
                await receive_json(ws)
        run(stream())
        again.stop()
        output += again.output()
        self.assertNotIn(control, output)
        self.assertNotIn(view, output)

    def test_files_and_folders_open_to_others_are_refused(self):
        import tempfile
        # (what is wrong, how to make it, a word the message must hold)
        cases = [
            ("control file readable by the group", lambda f: write_token(f, "control", mode=0o640), "remote-control"),
            ("view file readable by all", lambda f: write_token(f, "view", mode=0o604), "remote-view"),
            ("view file writable by the group", lambda f: write_token(f, "view", mode=0o620), "remote-view"),
            ("folder open to the group", lambda f: os.chmod(f, 0o750), "chmod 700"),
            ("folder open to all", lambda f: os.chmod(f, 0o755), "chmod 700"),
            ("token too short", lambda f: write_token(f, "control", text="abc"), "повреждён"),
            ("token with spaces", lambda f: write_token(f, "control", text="a" * 40 + " " + "b" * 40), "повреждён"),
            ("same token twice", lambda f: (write_token(f, "control"), write_token(f, "view")), "совпадают"),
            ("a symbolic link", lambda f: os.symlink("/etc/passwd", os.path.join(f, "remote-view.token")),
             "remote-view"),
            ("a folder for a file", lambda f: os.mkdir(os.path.join(f, "remote-control.token")), "remote-control"),
        ]
        for what, make, word in cases:
            with self.subTest(what):
                folder = tempfile.mkdtemp(prefix="lpt-remote-")
                make(prepare_folder(folder))
                with self.assertRaises(Refused) as refused:
                    Server(folder=folder).close()
                self.assertEqual(refused.exception.code, NO_SERVE)
                self.assertIn(word, refused.exception.output)
                self.assertNotIn("a" * 64, refused.exception.output)

    def test_a_token_file_holds_exactly_one_token(self):
        import tempfile
        token = "0123456789abcdef" * 4
        # (what the file holds, its bytes, the token it gives; None: refused)
        cases = [
            ("one token", token.encode(), token),
            ("a token and a line end", token.encode() + b"\n", token),
            ("a token and CR LF", token.encode() + b"\r\n", token),
            ("the shortest", b"A-_z" * 8 + b"\n", "A-_z" * 8),
            ("the longest", b"a" * 256 + b"\r\n", "a" * 256),
            ("empty", b"", None),
            ("a line end alone", b"\n", None),
            ("too short", b"a" * 31 + b"\n", None),
            ("one character too long", b"a" * 257 + b"\n", None),
            ("10 MB", b"a" * (10 * 1024 * 1024), None),
            ("10 MB in lines", (token.encode() + b"\n") * (10 * 1024 * 1024 // 65), None),
            ("two lines", token.encode() + b"\n" + token.encode()[::-1] + b"\n", None),
            ("a blank line after", token.encode() + b"\n\n", None),
            ("a space before", b" " + token.encode() + b"\n", None),
            ("a space after", token.encode() + b" \n", None),
            ("a tab after", token.encode() + b"\t", None),
            ("a CR alone after", token.encode() + b"\r", None),
            ("a NUL after", token.encode() + b"\0", None),
            ("binary", bytes(range(256)), None),
            ("a letter not Latin", token.encode()[:-2] + "я".encode(), None),
        ]
        for what, data, accepted in cases:
            with self.subTest(what):
                folder = tempfile.mkdtemp(prefix="lpt-remote-")
                path = os.path.join(prepare_folder(folder), "remote-control.token")
                with open(path, "wb") as f:
                    f.write(data)
                os.chmod(path, 0o600)
                if accepted is None:
                    with self.assertRaises(Refused) as refused:
                        Server(folder=folder).close()
                    self.assertEqual(refused.exception.code, NO_SERVE)
                    self.assertIn("remote-control.token» повреждён", refused.exception.output)
                    self.assertNotIn(token, refused.exception.output)
                    continue
                server = Server(folder=folder)
                self.addCleanup(server.close)
                self.assertEqual(server.request("GET", "/api/v1/status", token=accepted)[0], 200)
                # What was read is the token, not a part of what the file holds.
                self.assertEqual(server.request("GET", "/api/v1/status", token=accepted[:-1])[0], 401)
                server.close()

    def test_a_refused_server_listens_nowhere(self):
        import tempfile
        folder = tempfile.mkdtemp(prefix="lpt-remote-")
        os.chmod(prepare_folder(folder), 0o755)
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        from remote_support import harness_path
        with self.assertRaises(Refused):
            Server(folder=folder, command=lambda s: [harness_path(), s.project, f"127.0.0.1:{port}"]).close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()


if __name__ == "__main__":
    unittest.main()
