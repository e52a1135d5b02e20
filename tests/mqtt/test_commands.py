"""Commands from the broker with Control=1, as mosquitto_pub gives them:
each is the window's command, refused where the window would refuse it,
with the reason on PREFIX/event; a payload that names no command is
answered too. With Control=0 nothing is heard. The runner is paused and
ended from the broker as from the page: a Stop from afar, every event
out before "offline"."""

import os
import select
import signal
import subprocess
import time
import unittest

from mqtt_support import (PREFIX, Broker, Harness, Subscriber, build_dir, channel_states, end_group, fresh_folder,
                          load, project_bytes, write_options)

EVENT = PREFIX + "/event"
HARNESS_EPOCH = 1800000000  # the harness's wall clock when it starts, in seconds
COMMAND = PREFIX + "/command"


def is_event(found):
    return lambda topic, payload: topic == EVENT and found(load(payload))


class CommandsTest(unittest.TestCase):
    def setUp(self):
        self.folder = fresh_folder(self)
        self.broker = Broker(self.folder)
        self.addCleanup(self.broker.stop)

    def follow(self, control=True):
        self.harness = Harness(self.folder, write_options(self.folder, self.broker, control=control))
        self.addCleanup(self.harness.end)
        self.events = Subscriber(self.broker, PREFIX + "/#")
        self.addCleanup(self.events.close)
        self.events.until(lambda t, p: t == PREFIX + "/state")

    def give(self, payload, topic=COMMAND):
        self.assertEqual(self.broker.publish(topic, payload).returncode, 0)

    def refused(self, payload, topic=COMMAND):
        self.give(payload, topic)
        return load(self.events.until(is_event(lambda e: "error" in e))[-1][1])

    def test_start_pause_resume_and_stop_are_the_windows(self):
        self.follow()
        self.give('{"command": "start"}')
        self.events.until(is_event(lambda e: e["state"] == "running" and e["switched_on"] == [1]))
        self.give('{"command": "pause"}')
        self.events.until(is_event(lambda e: e["state"] == "paused"))
        # Start while paused goes on, as the window's Start does.
        self.give('{"command": "start"}')
        self.events.until(is_event(lambda e: e["state"] == "running"))
        self.give('{"command": "stop"}')
        ending = load(self.events.until(is_event(lambda e: e.get("end")))[-1][1])
        self.assertEqual((ending["reason"], ending["switched_off"], ending["state"]), ("remote_stop", [1], "stopped"))
        retained = self.broker.retained(PREFIX + "/channel/+/state", wait=1)
        self.assertEqual(channel_states(retained), {1: "OFF", 2: "OFF", 3: "OFF"})

    def test_a_channel_is_switched_by_its_set_topic_and_all_off_puts_it_out(self):
        self.follow()
        self.give("ON", PREFIX + "/channel/2/set")
        self.events.until(lambda t, p: t == PREFIX + "/channel/2/state" and p == "ON")
        self.give('{"command": "all-off"}')
        self.events.until(lambda t, p: t == PREFIX + "/channel/2/state" and p == "OFF")

    def test_what_the_window_refuses_is_refused_with_its_reason(self):
        self.follow()
        cases = [
            ('{"command": "pause"}', COMMAND, {"command": "pause", "error": "Прогон не идёт."}),
            ('{"command": "stop"}', COMMAND, {"command": "stop", "error": "Прогон не идёт."}),
            ("ON", PREFIX + "/channel/3/set", {"command": "set", "channel": 3, "error": "Канал 3 неактивен."}),
            ("ON", PREFIX + "/channel/4/set", {"command": "set", "channel": 4, "error": "Нет канала 4."}),
            ("on", PREFIX + "/channel/1/set",
             {"command": "set", "channel": 1, "error": "Канал включают ON и выключают OFF."}),
            ('{"command": "resume"}', COMMAND,
             {"command": "resume", "error": "Неизвестная команда: нужна start, pause, stop или all-off."}),
            ("start", COMMAND, {"command": "", "error": 'Команда — объект JSON вида {"command": "start"}.'}),
        ]
        for payload, topic, expected in cases:
            with self.subTest(payload=payload, topic=topic):
                refusal = self.refused(payload, topic)
                self.assertIn("seq", refusal)
                del refusal["seq"]
                self.assertEqual(refusal, expected)
        self.give('{"command": "start"}')
        self.events.until(is_event(lambda e: e["state"] == "running"))
        self.assertEqual(self.refused('{"command": "start"}')["error"], "Прогон уже идёт.")
        self.assertEqual(self.refused("OFF", PREFIX + "/channel/1/set")["error"],
                         "Во время прогона каналы вручную не переключаются.")

    def test_a_start_at_a_second_of_the_wall_clock_waits_for_it(self):
        self.follow()
        at = HARNESS_EPOCH + 3
        self.give('{"command": "start", "at": %d}' % at)
        self.harness.tick(2)
        self.harness.command("tick ms 999")
        state = load(self.broker.retained(PREFIX + "/state", wait=1)[PREFIX + "/state"])
        self.assertEqual(state["state"], "stopped", "not before its second")
        self.harness.command("tick ms 1")
        self.events.until(is_event(lambda e: e["state"] == "running" and e["switched_on"] == [1]))

    def test_a_start_at_a_time_past_is_refused_and_stop_calls_a_waiting_one_off(self):
        self.follow()
        self.harness.tick(5)
        refusal = self.refused('{"command": "start", "at": %d}' % (HARNESS_EPOCH + 3))
        self.assertEqual(refusal["command"], "start")
        self.assertIn("уже прошло (2.0 с назад)", refusal["error"])
        self.give('{"command": "start", "at": %d}' % (HARNESS_EPOCH + 8))
        self.give('{"command": "stop"}')
        # The stop that calls a waiting start off is no refusal: the next one is the pause's.
        self.assertEqual(self.refused('{"command": "pause"}')["command"], "pause")
        self.harness.tick(5)
        state = load(self.broker.retained(PREFIX + "/state", wait=1)[PREFIX + "/state"])
        self.assertEqual(state["state"], "stopped", "the start was called off")

    def test_without_control_nothing_is_heard(self):
        self.follow(control=False)
        self.give('{"command": "start"}')
        self.give("ON", PREFIX + "/channel/1/set")
        self.give('{"command": "pause"}')
        # The harness's own Start: what it says comes after anything the broker had handed on.
        self.assertEqual(self.harness.command("start"), "started ")
        seen = self.events.until(is_event(lambda e: e["state"] == "running"))
        self.assertFalse([m for m in seen if m[0] == EVENT and "error" in load(m[1])], seen)
        self.harness.tick()
        # The second's state reaches the broker from the sender's thread: read until it is there.
        for _ in range(20):
            state = load(self.broker.retained(PREFIX + "/state", wait=1)[PREFIX + "/state"])
            if state["second"] == 1:
                break
        self.assertEqual((state["state"], state["second"]), ("running", 1), "the pause was not heard")


class RunnerCommandsTest(unittest.TestCase):
    """The runner with --mqtt: the command hands it to the devices' program."""

    def test_the_runner_is_paused_and_ended_by_the_brokers_commands(self):
        folder = fresh_folder(self)
        broker = Broker(folder)
        self.addCleanup(broker.stop)
        project = os.path.join(folder, "show.lpt")
        with open(project, "wb") as f:
            f.write(project_bytes([(600, 0, 0, True)]))
        options = write_options(folder, broker, control=True)
        environment = dict(os.environ, INPOUT32_PORT="sim", XDG_CONFIG_HOME=os.path.join(folder, "config"))
        environment.pop("DISPLAY", None)
        events = Subscriber(broker, PREFIX + "/#")
        self.addCleanup(events.close)
        process = subprocess.Popen([os.path.join(build_dir(), "bin", "lpt-channels"), "--run", project, "--mqtt",
                                    options, "--format", "jsonl"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment, start_new_session=True)
        self.addCleanup(end_group, process)
        events.until(lambda t, p: t == PREFIX + "/availability" and p == "online", timeout=20)
        events.until(is_event(lambda e: e["state"] == "running"))
        broker.publish(COMMAND, '{"command": "pause"}')
        events.until(is_event(lambda e: e["state"] == "paused"))
        broker.publish(COMMAND, '{"command": "stop"}')
        ending = load(events.until(is_event(lambda e: e.get("end")))[-1][1])
        self.assertEqual(ending["reason"], "remote_stop")
        self.assertEqual(process.wait(timeout=20), 0, process.stderr.read().decode())
        events.until(lambda t, p: t == PREFIX + "/availability" and p == "offline")
        lines = process.stdout.read().decode().splitlines()
        self.assertIn('"reason": "remote_stop"', lines[-1])


if __name__ == "__main__":
    unittest.main()
