"""The emergency stop and the pulse through the API and on the page, over
the real server and session on the driven clock: the status and the events
carry the stop while it holds, with the input named; Start and the pulse are
refused with «Аварийный стоп: …»; POST /api/v1/emergency-stop/reset (control
token only) is refused while the input is pressed and lifts the stop once it
is released; POST /api/v1/channels/N/pulse takes its seconds from the query
or a JSON body and the channel goes off by itself. The page shows the stop
as a banner at the top with its reset, and a pulse of the chosen channel."""

import json
import unittest

from browser import Browser
from remote_support import Server, run
from test_page import LAMP, TEXT, log_in

BANNER = "return [document.getElementById('emergency').hidden, document.getElementById('emergency').textContent]"
RESET = "return [document.getElementById('reset-emergency').hidden, document.getElementById('reset-emergency').disabled]"
PRESSED = "Аварийный стоп: вход «Грибок» нажат."


class ApiTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(channels=((3, 0, 0, True), (2, 1, 0, True)))
        self.addCleanup(self.server.close)
        self.control = self.server.token("control")

    def post(self, path, body=None, token=None):
        return self.server.request("POST", path, token=token or self.control, body=body)

    def status(self):
        return self.server.request("GET", "/api/v1/status", token=self.control)[2]

    def test_the_stop_holds_in_the_status_and_the_events_until_the_reset(self):
        self.assertEqual(self.post("/api/v1/run/start")[0], 200)
        self.assertEqual(self.status()["emergency_stop"], {"held": False, "input": "", "input_active": False,
                                                           "message": ""})

        async def watch():
            async with self.server.websocket(token=self.control) as socket:
                await socket.recv()  # the snapshot
                self.assertTrue(self.server.emergency("Грибок", "pressed"))
                events = []
                while not any(event.get("end") for event in events):
                    events.append(json.loads(await socket.recv()))
                return events

        events = run(watch())
        end = [event for event in events if event.get("end")][0]
        self.assertEqual(end["reason"], "emergency_stop")
        self.assertEqual(end["message"], PRESSED)
        self.assertEqual(end["emergency_stop"]["message"], PRESSED)
        status = self.status()
        self.assertEqual(status["state"], "stopped")
        self.assertEqual(status["emergency_stop"], {"held": True, "input": "Грибок", "input_active": True,
                                                    "message": PRESSED})
        self.assertFalse(status["available"]["start"])
        self.assertFalse(status["available"]["reset_emergency_stop"])
        code, _, body = self.post("/api/v1/run/start")
        self.assertEqual((code, body), (409, {"error": PRESSED}))
        code, _, body = self.post("/api/v1/emergency-stop/reset")
        self.assertEqual(code, 409)
        self.assertTrue(body["error"].startswith(PRESSED))
        # Released: still held, and now the reset may be given, with the control token only.
        self.assertTrue(self.server.emergency("Грибок", "released"))
        self.assertTrue(self.status()["available"]["reset_emergency_stop"])
        self.assertEqual(self.post("/api/v1/emergency-stop/reset", token=self.server.token("view"))[0], 403)
        code, _, body = self.post("/api/v1/emergency-stop/reset")
        self.assertEqual(code, 200)
        self.assertFalse(body["emergency_stop"]["held"])
        self.assertEqual(self.post("/api/v1/emergency-stop/reset")[0], 409)
        self.assertEqual(self.post("/api/v1/run/start")[0], 200)

    def test_a_pulse_takes_its_seconds_and_goes_off_by_itself(self):
        code, _, body = self.post("/api/v1/channels/2/pulse?seconds=2")
        self.assertEqual(code, 200, body)
        self.assertEqual(body["on"], [2])
        self.server.tick(1)
        self.assertEqual(self.status()["on"], [2])
        self.server.tick(1)
        self.assertEqual(self.status()["on"], [])
        code, _, body = self.post("/api/v1/channels/1/pulse", body={"seconds": 5})
        self.assertEqual((code, body["on"]), (200, [1]))
        self.assertEqual(self.post("/api/v1/outputs/all-off")[0], 200)
        self.server.tick(6)
        self.assertEqual(self.status()["on"], [])
        for path, body in (("/api/v1/channels/1/pulse", None), ("/api/v1/channels/1/pulse?seconds=0", None),
                           ("/api/v1/channels/1/pulse?seconds=3601", None),
                           ("/api/v1/channels/1/pulse", {"seconds": 1.5})):
            code, _, answer = self.post(path, body=body)
            self.assertEqual((code, answer), (409, {"error": "Включить можно на время от 1 до 3600 с."}), path)
        self.assertTrue(self.server.emergency("Грибок", "lost"))
        code, _, answer = self.post("/api/v1/channels/1/pulse?seconds=5")
        self.assertEqual((code, answer), (409, {"error": "Аварийный стоп: вход «Грибок» недоступен."}))


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server(channels=((3, 0, 0, True), (2, 1, 0, True)))
        self.addCleanup(self.server.close)
        self.browser = Browser()
        self.addCleanup(self.browser.close)

    def test_the_banner_holds_until_the_reset_and_a_pulse_goes_off_by_itself(self):
        b = self.browser
        b.open(f"http://{self.server.host}/")
        log_in(b, self.server.token("control"))
        self.assertEqual(b.script(BANNER), [True, ""])
        self.assertEqual(b.script(RESET), [True, True])
        self.server.emergency("Грибок", "pressed")
        b.wait(BANNER + "[1] === arguments[0]", PRESSED, what="the banner")
        self.assertEqual(b.script(RESET), [False, True])
        self.server.emergency("Грибок", "released")
        b.wait(RESET + ".join() === 'false,false'", what="the reset offered")
        b.click("#reset-emergency")
        b.wait(BANNER + "[0]", what="the banner gone")

        b.click("#cell-2")
        b.script("document.getElementById('pulse-seconds').value = arguments[0]", "2")
        b.wait("return !document.getElementById('channel-pulse').disabled", what="the pulse offered")
        b.click("#channel-pulse")
        b.wait(LAMP + " === 'lamp on'", 2, what="lamp 2 on")
        self.server.tick(2)
        b.wait(LAMP + " === 'lamp off'", 2, what="lamp 2 off by itself")
        self.assertEqual(b.script(TEXT, "message"), "")


if __name__ == "__main__":
    unittest.main()
