"""The page in a real browser: log in with the view token (the buttons stay
disabled), then with the control token, Start a run, see the lamps and the
second change, Stop; the screenshot of the page during the run is kept
(docs/screenshots/web-page.png comes from here through
scripts/render-screenshots.sh)."""

import os
import unittest

from browser import Browser
from remote_support import Server

# Into the build tree; scripts/render-screenshots.sh names docs/screenshots.
SCREENSHOT = os.path.join(os.environ.get("LPT_SCREENSHOT_DIR") or os.environ["LPT_BUILD_DIR"], "web-page.png")

# Twelve channels as in the window's screenshots: a chain, a branch, one inactive.
CHANNELS = [(5, 0, 0, True), (4, 1, 0, True), (3, 1, 0, True), (6, 2, 0, True), (2, 0, 1, True),
            (3, 5, 0, True), (4, 6, 0, False), (2, 3, 0, True), (5, 8, 0, True), (3, 4, 0, True),
            (2, 9, 0, True), (4, 10, 0, True)]

BUTTONS = "return ['start','pause','stop','all-off'].map(id => document.getElementById(id).disabled)"
LAMP = "return document.getElementById('lamp-' + arguments[0]).className"
TEXT = "return document.getElementById(arguments[0]).textContent"


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(channels=CHANNELS)
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.page = f"http://{self.server.host}/"

    def log_in(self, kind):
        self.browser.wait("return !document.getElementById('login').hidden", what="the login form")
        self.browser.type("#token", self.server.token(kind))
        self.browser.click("#login-button")
        self.browser.wait("return !document.getElementById('panel').hidden", what="the panel")
        self.browser.wait(TEXT, "project", what="the snapshot")

    def test_view_then_control_start_and_stop(self):
        b = self.browser
        b.open(self.page)
        self.log_in("view")
        self.assertEqual(b.script(TEXT, "role"), "Просмотр")
        self.assertEqual(b.script(BUTTONS), [True, True, True, True])
        self.assertEqual(b.script(TEXT, "project"), "Проект: show.lpt")
        # The session cookie is out of the page's reach, and the token is nowhere in it.
        self.assertEqual(b.script("return document.cookie"), "")
        self.assertNotIn(self.server.token("view"), b.script("return document.documentElement.outerHTML"))
        self.assertEqual(b.script("return document.querySelectorAll('.cell').length"), 104)
        self.assertEqual(b.script("return document.querySelectorAll('.cell:not(.none)').length"), 12)
        self.assertEqual(b.script(LAMP, 1), "lamp off")
        self.assertEqual(b.script(LAMP, 7), "lamp unlit")  # inactive in the project

        b.click("#logout")
        self.log_in("control")
        self.assertEqual(b.script(TEXT, "role"), "Управление")
        b.wait(BUTTONS + ".join() === 'false,true,true,false'", what="Start and All off enabled")

        b.click("#start")
        b.wait(TEXT + " === 'Работа'", "state", what="the run going")
        b.wait(LAMP + " === 'lamp on'", 1, what="lamp 1 on")
        self.assertEqual(b.script(BUTTONS), [True, False, False, b.script(BUTTONS)[3]])
        self.server.tick(6)
        b.wait(TEXT + " === '6'", "second", what="second 6")
        b.wait(LAMP + " === 'lamp off'", 1, what="lamp 1 off after its finish")
        b.wait(LAMP + " === 'lamp on'", 2, what="lamp 2 on after channel 1")
        self.assertEqual(b.script(LAMP, 7), "lamp unlit")
        self.assertEqual(b.script("return document.querySelectorAll('#timeline rect').length"), 11)
        self.assertGreater(float(b.script("return document.getElementById('playhead').getAttribute('x1')")), 34)
        b.screenshot(SCREENSHOT)

        b.click("#stop")
        b.wait(TEXT + " === 'Стоп'", "state", what="the run stopped")
        b.wait("return document.querySelectorAll('.lamp.on').length === 0", what="every lamp off")
        self.assertEqual(self.server.request("GET", "/api/v1/status", token=self.server.token("view"))[2]["state"],
                         "stopped")
        violations = [entry["message"] for entry in b.console() if "Content Security Policy" in entry["message"]]
        self.assertEqual(violations, [])

    def test_a_wrong_token_is_refused_on_the_page(self):
        b = self.browser
        b.open(self.page)
        b.wait("return !document.getElementById('login').hidden", what="the login form")
        b.type("#token", "f" * 64)
        b.click("#login-button")
        b.wait(TEXT + " !== ''", "login-error", what="the refusal")
        self.assertEqual(b.script(TEXT, "login-error"), "Неверный ключ доступа.")
        self.assertTrue(b.script("return document.getElementById('panel').hidden"))


if __name__ == "__main__":
    unittest.main()
