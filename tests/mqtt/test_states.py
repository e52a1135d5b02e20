"""The front end tells a real mosquitto broker the run: what a late
subscriber sees from the start (availability, the state, each channel's
state, all from the session), the states following the run second by
second beside the page's events, the last will when the program is killed,
"offline" when it ends, everything again after the broker restarts, a
broker that stalls holding up no second, TLS with the broker's authority,
and a wrong password refused by the broker."""

import os
import signal
import subprocess
import unittest

from mqtt_support import (CONTROLLER, PREFIX, Broker, Harness, Subscriber, channel_states, fresh_folder, load,
                          write_options)


class StatesTest(unittest.TestCase):
    def setUp(self):
        self.folder = fresh_folder(self)
        self.broker = Broker(self.folder)
        self.addCleanup(self.broker.stop)

    def harness(self, **options):
        harness = Harness(self.folder, write_options(self.folder, self.broker, **options))
        self.addCleanup(harness.end)
        return harness

    def tls_broker(self, name):
        """A broker on TLS only, with an authority of its own."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        broker = Broker(folder, tls=True)
        self.addCleanup(broker.stop)
        return broker

    def wait_retained(self, found, topic=PREFIX + "/#", tries=50):
        for _ in range(tries):
            retained = self.broker.retained(topic, wait=1)
            if found(retained):
                return retained
        self.fail(f"never retained: {retained}")

    def test_a_late_subscriber_sees_the_controller_as_the_session_has_it(self):
        self.harness()
        retained = self.wait_retained(lambda r: PREFIX + "/state" in r and len(channel_states(r)) == 3)
        self.assertEqual(retained[PREFIX + "/availability"], "online")
        state = load(retained[PREFIX + "/state"])
        self.assertEqual(state["state"], "stopped")
        self.assertEqual(state["channels"], 3)
        self.assertEqual(state["project"], "show.lpt")
        self.assertEqual(state["inactive"], [3])
        self.assertIn("outputs", state)
        self.assertEqual(state["names"], {})
        self.assertEqual(channel_states(retained), {1: "OFF", 2: "OFF", 3: "OFF"})
        self.assertNotIn(PREFIX + "/event", retained, "events are not retained")

    def test_the_states_follow_the_run_second_by_second_beside_the_events(self):
        harness = self.harness()
        self.wait_retained(lambda r: len(channel_states(r)) == 3)
        events = Subscriber(self.broker, PREFIX + "/#")
        self.addCleanup(events.close)
        events.until(lambda t, p: t == PREFIX + "/availability")
        self.assertEqual(harness.command("start"), "started ")
        seen_on = set()
        for second in range(0, 10):
            if second:
                harness.tick()
            # Second 0 is played by Start, after the event of the state it changed.
            seen = events.until(lambda t, p: t == PREFIX + "/event" and load(p).get("second") == second
                                and (second > 0 or load(p)["switched_on"]))
            event = load(seen[-1][1])
            # Every channel state the second changed came before its event, retained.
            states = {int(t.split("/")[-2]): p for t, p, retained, _ in seen if t.endswith("/state") and "/channel/" in t}
            for channel in event["switched_on"]:
                seen_on.add(channel)
                self.assertEqual(states.get(channel), "ON", (second, event, seen))
            for channel in event["switched_off"]:
                self.assertEqual(states.get(channel), "OFF", (second, event, seen))
            retained = self.broker.retained(PREFIX + "/channel/+/state", wait=1)
            on = sorted(n for n, p in channel_states(retained).items() if p == "ON")
            self.assertEqual(on, event["on"], (second, event))
            self.assertEqual(load(self.broker.retained(PREFIX + "/state", wait=1)[PREFIX + "/state"])["second"],
                             event["second"])
            if event["state"] == "stopped":
                break
        self.assertEqual(seen_on, {1, 2})
        # The pass's end, as the page's events record an ending.
        if not event.get("end"):
            event = load(events.until(lambda t, p: t == PREFIX + "/event" and load(p).get("end"))[-1][1])
        self.assertEqual((event["end"], event["reason"], event["state"]), (True, "pass_ended", "stopped"))
        self.assertEqual(event["on"], [])

    def test_the_last_will_says_offline_when_the_program_is_killed(self):
        harness = self.harness()
        self.wait_retained(lambda r: r.get(PREFIX + "/availability") == "online")
        os.killpg(harness.process.pid, signal.SIGKILL)
        harness.process.wait(timeout=10)
        self.wait_retained(lambda r: r.get(PREFIX + "/availability") == "offline")

    def test_an_ending_program_says_offline_itself(self):
        harness = self.harness()
        self.wait_retained(lambda r: r.get(PREFIX + "/availability") == "online")
        harness.command("start")
        harness.tick()
        harness.process.stdin.write(b"quit\n")
        harness.process.stdin.flush()
        self.assertEqual(harness.process.wait(timeout=10), 0)
        retained = self.wait_retained(lambda r: r.get(PREFIX + "/availability") == "offline")
        self.assertEqual(load(retained[PREFIX + "/state"])["second"], 1, "what was told before the end went out")

    def test_after_the_broker_restarts_everything_is_told_again(self):
        harness = self.harness()
        self.wait_retained(lambda r: len(channel_states(r)) == 3)
        harness.command("start")
        harness.tick()
        self.broker.stop()
        harness.wait_said("потеряна")
        # The broker keeps nothing of before (persistence false).
        self.broker.start()
        self.assertEqual(self.broker.retained(PREFIX + "/state", wait=1), {})
        retained = self.wait_retained(lambda r: PREFIX + "/state" in r and len(channel_states(r)) == 3)
        self.assertEqual(retained[PREFIX + "/availability"], "online")
        state = load(retained[PREFIX + "/state"])
        self.assertEqual((state["state"], state["second"]), ("running", 1))
        self.assertEqual(channel_states(retained)[1], "ON")

    def test_a_broker_that_stalls_holds_up_no_second_and_gets_the_newest_states(self):
        # Long enough to play more seconds than the messages let out unacknowledged.
        harness = Harness(self.folder, write_options(self.folder, self.broker),
                          channels=((300, 0, 0, True), (200, 0, 0, True), (2, 1, 0, True)))
        self.addCleanup(harness.end)
        self.wait_retained(lambda r: len(channel_states(r)) == 3)
        harness.command("start")
        # The broker takes nothing more: what it has not acknowledged piles up on our side.
        os.kill(self.broker.process.pid, signal.SIGSTOP)
        try:
            for second in range(1, 151):
                # The harness answers with the next second to play.
                self.assertEqual(harness.tick(), second + 1, "each second is played while the broker stalls")
        finally:
            os.kill(self.broker.process.pid, signal.SIGCONT)
        retained = self.wait_retained(
            lambda r: PREFIX + "/state" in r and load(r[PREFIX + "/state"])["second"] == 150)
        state = load(retained[PREFIX + "/state"])
        self.assertEqual(state["state"], "running")
        on = sorted(n for n, p in channel_states(retained).items() if p == "ON")
        self.assertEqual(on, state["on"], "the channels' states are the newest too")

    def test_over_tls_the_broker_is_reached_with_the_authority_given(self):
        broker = self.tls_broker("tls")
        harness = Harness(self.folder, write_options(self.folder, broker, ca_file=broker.ca_file))
        self.addCleanup(harness.end)
        for _ in range(30):
            retained = broker.retained(PREFIX + "/#", wait=1)
            if len(channel_states(retained)) == 3:
                break
        self.assertEqual(retained.get(PREFIX + "/availability"), "online")
        self.assertEqual(channel_states(retained), {1: "OFF", 2: "OFF", 3: "OFF"})
        # Another authority's certificate is not the broker's: nothing is told.
        other = self.tls_broker("other")
        stranger = Harness(self.folder, write_options(self.folder, broker, ca_file=other.ca_file,
                                                      prefix=PREFIX + "-stranger"))
        self.addCleanup(stranger.end)
        stranger.wait_said("нет связи с брокером")
        self.assertEqual(broker.retained(PREFIX + "-stranger/#", wait=1), {})

    def test_a_wrong_password_is_refused_by_the_broker(self):
        harness = self.harness(password="not-the-password")
        harness.wait_said("имя пользователя и пароль не приняты")
        self.assertFalse(any("not-the-password" in s for s in harness.said))
        self.assertEqual(self.broker.retained(PREFIX + "/#", wait=1), {})
        # The broker's own refusal, to an independent client with the same password.
        refused = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.broker.port), "-u",
                                  CONTROLLER[0], "-P", "not-the-password", "-t", "#", "-W", "2"],
                                 capture_output=True, timeout=10)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn(b"not authorised", refused.stderr.lower().replace(b"authorized", b"authorised"))


if __name__ == "__main__":
    unittest.main()
