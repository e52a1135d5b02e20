"""Channel names and groups from afar: the status and the timetable give
them (a project without them answers as before), a group's On and Off go
through each channel's rule (404 for no such group, 409 during a run or
when none of its channels may be switched, 403 with the view token), and
the page in a real browser shows the names as text, a name that looks like
markup included."""

import asyncio
import unittest
import urllib.parse

from browser import Browser
from remote_support import Server, receive_json, run

MARKUP = "<img src=x onerror=window.hacked=1>"
NAMED = ("\ufeff[General]\r\nNumber channel=3\r\n"
         "[Channel 1]\r\nDuration=3\r\nStart=0\r\nDelay=0\r\nActive=1\r\nName=Насос 2\r\n"
         f"[Channel 2]\r\nDuration=2\r\nStart=1\r\nDelay=0\r\nActive=1\r\nName={MARKUP}\r\n"
         "[Channel 3]\r\nDuration=2\r\nStart=0\r\nDelay=0\r\nActive=0\r\n"
         "[Groups]\r\nНасосы=1-3\r\nДальние=50\r\n").encode("utf-8")
GROUPS = [{"name": "Насосы", "channels": [1, 2, 3]}, {"name": "Дальние", "channels": [50]}]
TEXT = "return document.getElementById(arguments[0]).textContent"


def group_path(name, how):
    return f"/api/v1/groups/{urllib.parse.quote(name)}/{how}"


class NamesApiTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(project=NAMED)
        self.addCleanup(self.server.close)
        self.control = self.server.token("control")

    def status(self):
        return self.server.request("GET", "/api/v1/status", token=self.control)[2]

    def test_status_and_timetable_name_the_channels(self):
        status = self.status()
        self.assertEqual(status["names"], {"1": "Насос 2", "2": MARKUP})
        self.assertEqual(status["groups"], GROUPS)
        code, _, rows = self.server.request("GET", "/api/v1/timetable", token=self.control)
        self.assertEqual(code, 200)
        self.assertEqual([(row["channel"], row["name"]) for row in rows], [(1, "Насос 2"), (2, MARKUP)])

    def test_a_groups_on_and_off_switch_the_channels_that_may_be_switched(self):
        code, _, body = self.server.request("POST", group_path("насосы", "on"), token=self.control)
        self.assertEqual(code, 200, body)
        self.assertEqual(body["on"], [1, 2])  # channel 3 is inactive
        self.assertEqual(self.status()["on"], [1, 2])
        code, _, body = self.server.request("POST", group_path("Насосы", "off"), token=self.control)
        self.assertEqual((code, body["on"]), (200, []))

    def test_refusals(self):
        cases = [
            (group_path("Свет", "on"), self.control, 404, "Нет группы «Свет»."),
            (group_path("Дальние", "on"), self.control, 409, "В группе «Дальние» нет каналов проекта."),
            (group_path("Насосы", "on"), self.server.token("view"), 403, "Ключ просмотра не даёт управлять."),
            ("/api/v1/groups//on", self.control, 404, "Нет такого адреса."),
            (group_path("Насосы", "up"), self.control, 404, "Нет такого адреса."),
        ]
        for path, token, code, error in cases:
            with self.subTest(path=path):
                answer = self.server.request("POST", path, token=token)
                self.assertEqual((answer[0], answer[2]["error"]), (code, error))
        self.assertEqual(self.status()["on"], [])

    def test_the_events_give_the_names_in_the_snapshot_only(self):
        async def scenario():
            async with self.server.websocket(token=self.server.token("view")) as ws:
                snapshot = await receive_json(ws)
                self.assertEqual((snapshot["names"], snapshot["groups"]), ({"1": "Насос 2", "2": MARKUP}, GROUPS))
                await asyncio.to_thread(self.server.request, "POST", group_path("Насосы", "on"), token=self.control)
                change = await receive_json(ws)
                self.assertEqual(change["switched_on"], [1, 2])
                self.assertNotIn("names", change)
                self.assertNotIn("groups", change)
        run(scenario())

    def test_refused_during_a_run(self):
        self.assertEqual(self.server.request("POST", "/api/v1/run/start", token=self.control)[0], 200)
        code, _, body = self.server.request("POST", group_path("Насосы", "off"), token=self.control)
        self.assertEqual((code, body["error"]), (409, "Во время прогона каналы вручную не переключаются."))
        self.server.request("POST", "/api/v1/run/stop", token=self.control)


class UnnamedApiTest(unittest.TestCase):
    def test_a_project_without_names_answers_as_before(self):
        server = Server()
        self.addCleanup(server.close)
        status = server.request("GET", "/api/v1/status", token=server.token("view"))[2]
        self.assertNotIn("names", status)
        self.assertNotIn("groups", status)
        rows = server.request("GET", "/api/v1/timetable", token=server.token("view"))[2]
        self.assertEqual(set(rows[0]), {"channel", "start", "finish", "duration"})


class NamesPageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(project=NAMED)
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.close)

    def test_names_show_as_text_on_the_lamps_the_bars_and_the_groups(self):
        b = self.browser
        b.open(f"http://{self.server.host}/")
        b.wait("return !document.getElementById('login').hidden", what="the login form")
        b.type("#token", self.server.token("control"))
        b.click("#login-button")
        b.wait("return document.getElementById('name-2').textContent !== ''", what="the names")
        self.assertEqual(b.script(TEXT, "name-1"), "Насос 2")
        self.assertEqual(b.script(TEXT, "name-2"), MARKUP)
        self.assertEqual(b.script(TEXT, "name-3"), "")
        # The markup is shown, never made: no image anywhere, its handler never ran.
        self.assertEqual(b.script("return document.querySelectorAll('img').length"), 0)
        self.assertIsNone(b.script("return window.hacked === undefined ? null : window.hacked"))
        self.assertEqual(b.script("return document.getElementById('cell-1').getAttribute('aria-label')"),
                         "Канал 1 «Насос 2»: выключен")
        self.assertEqual(b.script("return document.getElementById('cell-2').title"), "Канал 2: " + MARKUP)
        b.wait("return document.querySelectorAll('#timeline text').length === 2", what="the chart")
        labels = b.script("return [...document.querySelectorAll('#timeline text')].map(t => t.firstChild.nodeValue)")
        self.assertEqual(labels, ["1 Насос 2", "2 <img src=x onerror=…"])
        b.click("#cell-2")
        self.assertEqual(b.script(TEXT, "chosen"), f"Канал 2 «{MARKUP}»")

        groups = b.script("return [...document.querySelectorAll('#groups .group span')].map(s => s.textContent)")
        self.assertEqual(groups, ["Насосы: 1, 2, 3", "Дальние: 50"])
        b.wait("return !document.querySelector('.group-command').disabled", what="the groups' buttons")
        b.click(".group-command")
        b.wait("return document.getElementById('lamp-2').className === 'lamp on'", what="the group on")
        self.assertEqual(self.server.request("GET", "/api/v1/status", token=self.server.token("view"))[2]["on"],
                         [1, 2])
        self.assertEqual(b.script("return document.querySelectorAll('img').length"), 0)


if __name__ == "__main__":
    unittest.main()
