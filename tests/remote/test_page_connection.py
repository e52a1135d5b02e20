"""The page when the program goes away under it: the server ends; at the top
of the screen, wherever the page is scrolled, it says the connection is
lost, the state reads as unknown and no command is offered. The program
started again on the same port and folder (the same tokens, new sessions)
asks for a login, and the buttons come back from its fresh state."""

import shutil
import tempfile
import unittest

from browser import Browser, free_port
from remote_support import Server, harness_path
from test_page import BUTTONS, CHANNELS, SWITCH, TEXT, log_in

COMMANDS = "return [...document.querySelectorAll('#panel button[data-command]')].map(b => b.disabled)"
BANNER = ("const r = document.getElementById('connection').getBoundingClientRect();"
          " return [document.getElementById('connection').hidden, r.top, r.bottom, window.innerHeight]")
LOST = "Связь с программой потеряна; пробую снова…"


class ConnectionTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lpt-remote-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.port = free_port()
        self.server = self.serve()
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.browser.emulate_screen(390, 700)  # a phone's, that shows a part of the page at a time

    def serve(self):
        server = Server(channels=CHANNELS, folder=self.folder,
                        command=lambda s: [harness_path(), s.project, f"127.0.0.1:{self.port}"])
        self.addCleanup(server.close)
        return server

    def test_the_lost_program_is_told_at_the_top_and_no_command_waits_for_it(self):
        b = self.browser
        b.open(f"http://127.0.0.1:{self.port}/")
        log_in(b, self.server.token("control"))
        b.click("#cell-3")
        b.wait(BUTTONS + ".join() === 'false,true,true,false'", what="Start and All off enabled")
        b.wait(SWITCH + ".join() === 'false,false'", what="On and Off for channel 3")
        self.assertTrue(b.script(BANNER)[0])
        # Down at the chart, where the old message stood out of sight at the bottom.
        b.script("window.scrollTo(0, document.body.scrollHeight)")
        self.assertGreater(b.script("return window.scrollY"), 300)

        self.server.stop()
        b.wait("return !document.getElementById('connection').hidden", what="the lost connection told")
        self.assertEqual(b.script(TEXT, "connection"), LOST)
        hidden, top, bottom, height = b.script(BANNER)
        self.assertGreaterEqual(top, 0)
        self.assertLess(bottom, height / 4, "at the top of the screen")
        self.assertEqual(b.script(TEXT, "state"), "Неизвестно")
        self.assertEqual(b.script(TEXT, "second"), "—")
        commands = b.script(COMMANDS)
        self.assertEqual(len(commands), 8)  # with the pulse and the emergency stop's reset
        self.assertEqual(commands, [True] * 8, "no command is offered")
        self.assertTrue(b.script("return document.getElementById('panel').classList.contains('stale')"))
        b.script("window.scrollTo(0, 0)")
        self.assertLess(b.script(BANNER)[2], b.script(
            "return document.querySelector('header').getBoundingClientRect().bottom"), "above the page's title")

        # The program again: the page finds it, and its session went with the old one.
        self.server = self.serve()
        b.wait("return !document.getElementById('login').hidden", what="the login asked for again")
        self.assertEqual(b.script(TEXT, "login-error"), "Войдите снова.")
        self.assertTrue(b.script(BANNER)[0])
        log_in(b, self.server.token("control"))
        b.wait(BUTTONS + ".join() === 'false,true,true,false'", what="the buttons from the fresh state")
        b.wait(SWITCH + ".join() === 'false,false'", what="On and Off for the chosen channel again")
        self.assertEqual(b.script(TEXT, "state"), "Стоп")
        self.assertEqual(b.script(TEXT, "second"), "0")
        self.assertTrue(b.script(BANNER)[0])
        self.assertFalse(b.script("return document.getElementById('panel').classList.contains('stale')"))


if __name__ == "__main__":
    unittest.main()
