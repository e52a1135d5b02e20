"""Figures for the MQTT front end, on loopback (asserts nothing):
- tick -> the channel's state at a subscriber (mosquitto_sub on Debian's
  mosquitto broker of the benchmark's own): median and p99;
- how late the run's clock expiries are handled, p50 and p99, with the
  front end telling the broker and without it.

    LPT_BUILD_DIR=build /usr/bin/python3 bench/mqtt/mqtt_bench.py [TICKS] [PERIOD_MS] [ROUNDS]

The two series take turns, ROUNDS times, so that the machine's noise falls on
both alike; each figure is over all rounds pooled. The project is a chain of
TICKS channels of one second each: every second switches one channel on and
the one before it off.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "mqtt"))
from mqtt_support import PREFIX, Broker, Subscriber, write_options  # noqa: E402

TICKS = int(sys.argv[1]) if len(sys.argv) > 1 else 100
PERIOD_MS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 5


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def chain(count):
    lines = ["[General]", f"Number channel={count}"]
    for n in range(1, count + 1):
        lines += [f"[Channel {n}]", "Duration=1", f"Start={n - 1}", "Delay=0", "Active=1"]
    return ("\r\n".join(lines) + "\r\n").encode()


class Controller:
    def __init__(self, project, options):
        program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "bench_mqtt_server")
        self.process = subprocess.Popen([program, project, str(PERIOD_MS), options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=dict(os.environ, INPOUT32_PORT="sim"))
        self.buffer = b""
        assert self.read_line() == "ready"

    def read_line(self, timeout=30):
        while b"\n" not in self.buffer:
            ready, _, _ = select.select([self.process.stdout], [], [], timeout)
            assert ready, "the controller did not answer"
            chunk = os.read(self.process.stdout.fileno(), 65536)
            assert chunk, "the controller ended"
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode().strip()

    def say(self, text):
        self.process.stdin.write((text + "\n").encode())
        self.process.stdin.flush()

    def round(self):
        """{second: handled ns} of one run of the whole chain."""
        self.say("go")
        time.sleep(TICKS * PERIOD_MS / 1000 + 0.3)
        self.say("stop")
        ticks = {}
        while (line := self.read_line()) != "end":
            _, second, handled = line.split()
            ticks.setdefault(int(second), int(handled))
        return ticks

    def close(self):
        self.say("quit")
        self.process.wait(timeout=10)


def lateness(ticks):
    """Each expiry's handling against the first's schedule, in ms (the pass's
    last second is the ending's, given by the Stop that ends the round)."""
    first = ticks[0]
    return [(handled - first) / 1e6 - second * PERIOD_MS for second, handled in ticks.items() if 0 < second < TICKS]


def main():
    folder = tempfile.mkdtemp(prefix="lpt-mqtt-bench-")
    try:
        project = os.path.join(folder, "chain.lpt")
        with open(project, "wb") as f:
            f.write(chain(TICKS))
        broker = Broker(folder)
        options = write_options(folder, broker)
        states = Subscriber(broker, PREFIX + "/channel/+/state")
        with_mqtt = Controller(project, options)
        without = Controller(project, "-")
        time.sleep(1)  # the first telling of everything is out
        while not states.messages.empty():
            states.messages.get()
        delays, late_on, late_off = [], [], []
        for _ in range(ROUNDS):
            ticks = with_mqtt.round()
            late_on += lateness(ticks)
            time.sleep(0.5)
            seen = {}
            while not states.messages.empty():
                topic, payload, _, received = states.messages.get()
                if payload == "ON":
                    seen.setdefault(int(topic.split("/")[-2]), received)
            # Channel N goes on at second N - 1.
            for second, handled in ticks.items():
                if second + 1 in seen:
                    delays.append((seen[second + 1] * 1e9 - handled) / 1e6)
            late_off += lateness(without.round())
        with_mqtt.close()
        without.close()
        states.close()
        broker.stop()
        print(f"{ROUNDS} rounds of {TICKS} ticks at {PERIOD_MS} ms, loopback, mosquitto {broker_version()}")
        print(f"tick -> channel state at mosquitto_sub: median {percentile(delays, 0.5):.2f} ms, "
              f"p99 {percentile(delays, 0.99):.2f} ms ({len(delays)} states)")
        print(f"tick lateness with MQTT: p50 {percentile(late_on, 0.5):.3f} ms, p99 {percentile(late_on, 0.99):.3f} ms")
        print(f"tick lateness without:   p50 {percentile(late_off, 0.5):.3f} ms, "
              f"p99 {percentile(late_off, 0.99):.3f} ms")
    finally:
        shutil.rmtree(folder, True)


def broker_version():
    out = subprocess.run(["mosquitto", "-h"], capture_output=True, timeout=5).stdout.decode()
    return out.split("\n", 1)[0].split()[-1] if out else "?"


if __name__ == "__main__":
    main()
