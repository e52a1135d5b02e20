"""One run, told twice: the runner's `--format jsonl` lines and the web
events of the same run (the real server and the real run session on the
driven clock, read by Debian's websockets) name the same things alike and
give them the same values, for every second and for the end, whether the
pass ends or the page stops the run."""

import asyncio
import os
import unittest

from remote_support import Server, harness_path, receive_json, run

# The members only the web adds: its order of messages, the run's state, the page's buttons.
WEB_ONLY = {"seq", "state", "cycle", "live", "available"}


def told_alike(line, event):
    return set(event) - set(line) == WEB_ONLY and all(event[key] == line[key] for key in line)


class RunFormatsTest(unittest.TestCase):
    def setUp(self):
        # Channel 1 from second 0 to 3, channel 2 from 3 to 5: the pass ends at second 5.
        self.server = Server(command=lambda s: [harness_path(), s.project, "127.0.0.1:0", "jsonl"])
        self.addCleanup(self.server.close)
        self.control = self.server.token("control")

    def play(self, ticks, stop):
        """The events from Start to the end, and the run's lines."""
        async def scenario():
            async with self.server.websocket(token=self.server.token("view")) as ws:
                await receive_json(ws)
                await asyncio.to_thread(self.server.request, "POST", "/api/v1/run/start", token=self.control)
                await asyncio.to_thread(self.server.tick, ticks)
                if stop:
                    status, _, _ = await asyncio.to_thread(self.server.request, "POST", "/api/v1/run/stop",
                                                           token=self.control)
                    self.assertEqual(status, 200)
                events = []
                while not events or "end" not in events[-1]:
                    events.append(await receive_json(ws))
                return events
        events = run(scenario())
        self.server.tick(0)  # the lines printed since the last tick are read
        return events, self.server.jsonl

    def test_the_lines_and_the_events_tell_every_second_and_the_end_alike(self):
        for name, ticks, stop, reason, last in (("pass ended", 8, False, "pass_ended", 5),
                                                ("stopped from the page", 2, True, "remote_stop", 2)):
            with self.subTest(name):
                self.server.jsonl.clear()
                events, lines = self.play(ticks, stop)
                seconds, end = lines[:-1], lines[-1]
                self.assertEqual([line["second"] for line in seconds], list(range(last + 1)))
                self.assertEqual((end["end"], end["reason"]), (True, reason))
                # Each line has its event, in the same order; the events between them are changes of state.
                remaining = iter(events)
                for line in seconds:
                    self.assertTrue(any(told_alike(line, event) for event in remaining), (line, events))
                self.assertTrue(all(events[-1][key] == end[key] for key in end), (end, events[-1]))
                changed = [(e["second"], e["switched_on"], e["switched_off"]) for e in events[:-1]
                           if e["switched_on"] or e["switched_off"]]
                self.assertEqual(changed, [(line["second"], line["switched_on"], line["switched_off"])
                                           for line in seconds if line["switched_on"] or line["switched_off"]])
                # Both say that channel 1 went on at second 0 and which lamps are on at each second.
                self.assertEqual((seconds[0]["switched_on"], seconds[0]["on"]), ([1], [1]))
                if last >= 3:
                    self.assertEqual((seconds[3]["switched_on"], seconds[3]["switched_off"], seconds[3]["on"]),
                                     ([2], [1], [2]))
                self.assertEqual(events[-1]["on"], [])
                self.assertEqual(events[-1]["switched_off"], end["switched_off"])


if __name__ == "__main__":
    unittest.main()
