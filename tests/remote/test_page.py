"""The page in a real browser: log in with the view token (the buttons stay
disabled), then with the control token, Start a run, see the lamps and the
second change, Stop; the screenshot of the page during the run is kept
(docs/screenshots/web-page.png comes from here through
scripts/render-screenshots.sh). The bars in the colours the legend gives
them (the window's), On and Off for a chosen channel, and a phone's width
that holds the whole chart."""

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
SWITCH = "return ['channel-on','channel-off'].map(id => document.getElementById(id).disabled)"
LAMP = "return document.getElementById('lamp-' + arguments[0]).className"
TEXT = "return document.getElementById(arguments[0]).textContent"
# Each bar by its channel: its class and the fill it is drawn with.
BARS = ("return Object.fromEntries([...document.querySelectorAll('#timeline rect')]"
        ".map(r => [r.dataset.channel, [r.getAttribute('class'), getComputedStyle(r).fill]]))")
# The window's timeline colours (TimelinePainter; tests/timeline holds the page's style to them).
COLOURS = {"plan": "rgb(60, 120, 200)", "on": "rgb(255, 32, 32)", "done": "rgb(122, 0, 0)",
           "pending": "rgb(235, 216, 216)"}


def log_in(browser, token):
    browser.wait("return !document.getElementById('login').hidden", what="the login form")
    browser.type("#token", token)
    browser.click("#login-button")
    browser.wait("return !document.getElementById('panel').hidden", what="the panel")
    browser.wait(TEXT, "project", what="the snapshot")


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(channels=CHANNELS)
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.close)
        self.page = f"http://{self.server.host}/"

    def log_in(self, kind):
        log_in(self.browser, self.server.token(kind))

    def status(self):
        return self.server.request("GET", "/api/v1/status", token=self.server.token("view"))[2]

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

    def test_the_bars_take_the_colours_the_legend_gives_them(self):
        b = self.browser
        b.open(self.page)
        self.log_in("control")
        b.wait("return document.querySelectorAll('#timeline rect').length === 11", what="the chart")
        legend = b.script("return [...document.querySelectorAll('#legend li')].map(li => [li.textContent.trim(),"
                          " li.firstElementChild.className, getComputedStyle(li.firstElementChild).backgroundColor])")
        # The window's legend, word for word and colour for colour.
        self.assertEqual([text for text, _, _ in legend],
                         ["план, без прогона", "включён", "отработал", "ещё не включался"])
        self.assertEqual({look.split()[1]: colour for _, look, colour in legend}, COLOURS)
        self.assertEqual(set(map(tuple, b.script(BARS).values())), {("bar plan", COLOURS["plan"])})

        b.wait(BUTTONS + "[0] === false", what="Start enabled")
        b.click("#start")
        b.wait(TEXT + " === 'Работа'", "state", what="the run going")
        self.server.tick(6)
        b.wait(TEXT + " === '6'", "second", what="second 6")
        b.wait(LAMP + " === 'lamp off'", 1, what="lamp 1 off after its finish")
        on = set(self.status()["on"])
        self.assertEqual(on, {2, 3})
        # On while the lamp is; finished once its start has been played; else not yet on.
        looks = {1: "done", 5: "done", 6: "done", 2: "on", 3: "on", 4: "pending", 8: "pending", 9: "pending",
                 10: "pending", 11: "pending", 12: "pending"}
        b.wait("return document.querySelector('#timeline rect[data-channel=\"2\"]').classList.contains('on')",
               what="the bar of channel 2 on")
        self.assertEqual(b.script(BARS), {str(channel): ["bar " + look, COLOURS[look]]
                                          for channel, look in looks.items()})
        b.click("#stop")
        b.wait(TEXT + " === 'Стоп'", "state", what="the run stopped")
        b.wait("return document.querySelectorAll('#timeline rect.plan').length === 11", what="the plan again")

    def test_on_and_off_for_the_chosen_channel_reach_the_program(self):
        b = self.browser
        b.open(self.page)
        self.log_in("view")
        b.click("#cell-3")
        self.assertEqual(b.script(TEXT, "chosen"), "Канал 3")
        self.assertEqual(b.script(SWITCH), [True, True], "the view token does not switch")
        b.click("#logout")
        self.log_in("control")
        self.assertTrue(self.status()["available"]["switch"])
        b.click("#cell-3")
        b.wait(SWITCH + ".join() === 'false,false'", what="On and Off for channel 3")
        self.assertEqual(b.script("return document.getElementById('cell-3').getAttribute('aria-pressed')"), "true")

        b.click("#channel-on")
        b.wait(LAMP + " === 'lamp on'", 3, what="lamp 3 on")
        self.assertEqual(self.status()["on"], [3])
        b.click("#cell-1")
        b.click("#channel-on")
        b.wait(LAMP + " === 'lamp on'", 1, what="lamp 1 on")
        b.click("#cell-3")
        b.click("#channel-off")
        b.wait(LAMP + " === 'lamp off'", 3, what="lamp 3 off")
        self.assertEqual(self.status()["on"], [1])

        b.click("#cell-7")  # inactive in the project
        self.assertEqual(b.script(TEXT, "chosen"), "Канал 7 неактивен")
        self.assertEqual(b.script(SWITCH), [True, True])
        b.click("#cell-1")
        b.wait(SWITCH + ".join() === 'false,false'", what="On and Off for channel 1")
        # During a run the status says no switching: neither is offered.
        b.click("#start")
        b.wait(TEXT + " === 'Работа'", "state", what="the run going")
        b.wait(SWITCH + ".join() === 'true,true'", what="On and Off withdrawn")
        self.assertFalse(self.status()["available"]["switch"])
        b.click("#stop")
        b.wait(SWITCH + ".join() === 'false,false'", what="On and Off offered again")

    def test_a_phone_holds_the_page_and_the_whole_chart_in_its_width(self):
        # A chain of thirty channels, three seconds each: 90 seconds to fit in the width.
        self.server.close()
        self.server = Server(channels=[(3, n - 1, 0, True) for n in range(1, 31)])
        self.addCleanup(self.server.close)
        b = self.browser
        b.emulate_screen(360, 740)
        b.open(f"http://{self.server.host}/")
        self.log_in("view")
        self.assertEqual(b.script("return window.innerWidth"), 360)
        b.wait("return document.querySelectorAll('#timeline rect').length === 30", what="the chart")
        self.assertLessEqual(b.script("return document.documentElement.scrollWidth"), 360)
        box = b.script("const t = document.getElementById('timeline'); const r = t.getBoundingClientRect();"
                       " return [r.left, r.right, t.scrollWidth, t.clientWidth]")
        self.assertLessEqual(box[1], 360)
        self.assertLessEqual(box[2], box[3], "the chart does not scroll sideways")
        last = b.script("return document.querySelector('#timeline rect[data-channel=\"30\"]')"
                        ".getBoundingClientRect().right")
        self.assertGreater(last, box[1] - 12)
        self.assertLessEqual(last, box[1])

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
