"""Home Assistant's discovery on a real mosquitto broker, as Home
Assistant documents it (homeassistant/COMPONENT/NODE/OBJECT/config,
retained JSON): one switch per channel of the project and none past it,
the run's sensors and buttons, every entity available by the controller's
availability topic; the configs and the states again when Home Assistant
says it is back; a channel the project no longer has removed."""

import unittest

from mqtt_support import PREFIX, Broker, Harness, Subscriber, fresh_folder, load, write_options

NODE = "lpt-channels-test"


def configs(retained):
    return {topic: load(payload) for topic, payload in retained.items() if topic.endswith("/config")}


class DiscoveryTest(unittest.TestCase):
    def setUp(self):
        self.folder = fresh_folder(self)
        self.broker = Broker(self.folder)
        self.addCleanup(self.broker.stop)

    def follow(self, control=True):
        self.harness = Harness(self.folder, write_options(self.folder, self.broker, control=control, discovery=True))
        self.addCleanup(self.harness.end)

    def wait_configs(self, found, tries=30):
        for _ in range(tries):
            got = configs(self.broker.retained("homeassistant/#", wait=1))
            if found(got):
                return got
        self.fail(f"never: {sorted(got)}")

    def test_a_switch_per_channel_the_runs_sensors_and_buttons(self):
        self.follow()
        got = self.wait_configs(lambda c: len(c) == 8)
        expected = {f"homeassistant/switch/{NODE}/channel_{n}/config" for n in (1, 2, 3)} | {
            f"homeassistant/sensor/{NODE}/state/config", f"homeassistant/sensor/{NODE}/second/config",
            f"homeassistant/button/{NODE}/start/config", f"homeassistant/button/{NODE}/stop/config",
            f"homeassistant/button/{NODE}/all_off/config"}
        self.assertEqual(set(got), expected)
        for topic, config in got.items():
            with self.subTest(topic=topic):
                self.assertEqual(config["availability_topic"], PREFIX + "/availability")
                self.assertEqual(config["device"]["identifiers"], [NODE])
                self.assertTrue(config["unique_id"].startswith(NODE + "_"))
        switch = got[f"homeassistant/switch/{NODE}/channel_2/config"]
        self.assertEqual((switch["name"], switch["state_topic"], switch["command_topic"]),
                         ("Канал 2", PREFIX + "/channel/2/state", PREFIX + "/channel/2/set"))
        self.assertEqual(got[f"homeassistant/button/{NODE}/all_off/config"]["payload_press"], '{"command":"all-off"}')
        # What a switch and a button send is heard as the window's command.
        self.broker.publish(switch["command_topic"], switch["payload_on"])
        events = Subscriber(self.broker, PREFIX + "/channel/2/state")
        self.addCleanup(events.close)
        events.until(lambda t, p: p == "ON")
        button = got[f"homeassistant/button/{NODE}/all_off/config"]
        self.broker.publish(button["command_topic"], button["payload_press"])
        events.until(lambda t, p: p == "OFF")

    def test_a_named_channel_is_a_switch_of_that_name_and_the_state_names_it(self):
        self.harness = Harness(self.folder, write_options(self.folder, self.broker, control=True, discovery=True),
                               names={2: "Pump 2"})
        self.addCleanup(self.harness.end)
        got = self.wait_configs(lambda c: len(c) == 8)
        self.assertEqual(got[f"homeassistant/switch/{NODE}/channel_2/config"]["name"], "Pump 2")
        self.assertEqual(got[f"homeassistant/switch/{NODE}/channel_1/config"]["name"], "Канал 1")
        state = load(self.broker.retained(PREFIX + "/state", wait=1)[PREFIX + "/state"])
        self.assertEqual(state["names"], {"2": "Pump 2"})

    def test_without_control_the_channels_are_sensors_and_there_are_no_buttons(self):
        self.follow(control=False)
        got = self.wait_configs(lambda c: len(c) == 5)
        self.assertEqual({t.split("/")[1] for t in got}, {"binary_sensor", "sensor"})
        self.assertFalse([t for t, c in got.items() if "command_topic" in c])

    def test_home_assistant_back_gets_the_configs_and_the_states_again(self):
        self.follow()
        self.wait_configs(lambda c: len(c) == 8)
        # Home Assistant lost what it had; the broker too.
        first = f"homeassistant/switch/{NODE}/channel_1/config"
        self.broker.publish(first, "", retain=True)
        self.broker.publish(PREFIX + "/channel/1/state", "", retain=True)
        self.wait_configs(lambda c: first not in c)
        again = Subscriber(self.broker, "#")
        self.addCleanup(again.close)
        self.broker.publish("homeassistant/status", "online")
        again.until(lambda t, p: t == first and p)
        again.until(lambda t, p: t == PREFIX + "/channel/1/state" and p == "OFF")

    def test_a_channel_the_project_no_longer_has_is_removed(self):
        self.follow()
        self.wait_configs(lambda c: len(c) == 8)
        self.assertEqual(self.harness.command("channels 2"), "channels 2")
        got = self.wait_configs(lambda c: len(c) == 7)
        self.assertNotIn(f"homeassistant/switch/{NODE}/channel_3/config", got)
        for _ in range(30):
            retained = self.broker.retained(PREFIX + "/#", wait=1)
            if load(retained[PREFIX + "/state"])["channels"] == 2:
                break
        self.assertEqual(load(retained[PREFIX + "/state"])["channels"], 2)
        self.assertNotIn(PREFIX + "/channel/3/state", retained)


if __name__ == "__main__":
    unittest.main()
