"""The start of two runners given the same --start-at, on this machine
(asserts nothing): how far apart their first seconds come, and how late
after the time given, as their first `--format jsonl` line reaches a
reader (median, p99 and the worst over the rounds).

    LPT_BUILD_DIR=build /usr/bin/python3 bench/mqtt/start_skew.py [ROUNDS]

Each round gives both the same whole second of the wall clock, two seconds
on, as an ISO 8601 time in UTC; the line's arrival is read on the wall
clock (CLOCK_REALTIME) at once. On one machine both share the clock: the
figure is the program's own part of the skew, which chrony's offset between
machines adds to.
"""

import datetime
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 10


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def first_line_time(process, timeout):
    """The wall clock when the first line of standard output arrived."""
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    arrived = time.time()
    assert ready and os.read(process.stdout.fileno(), 4096).startswith(b'{"second": 0'), "no first second"
    return arrived


def main():
    folder = tempfile.mkdtemp(prefix="lpt-start-skew-")
    try:
        project = os.path.join(folder, "show.lpt")
        with open(project, "wb") as f:
            f.write(b"[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuration=60\r\nStart=0\r\nDelay=0\r\nActive=1\r\n")
        program = os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "lpt-channels")
        environment = dict(os.environ, INPOUT32_PORT="sim")
        skews, lateness = [], []
        for _ in range(ROUNDS):
            at = int(time.time()) + 2
            moment = datetime.datetime.fromtimestamp(at, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
            runners = [subprocess.Popen([program, "--run", project, "--start-at", moment, "--format", "jsonl"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment)
                       for _ in range(2)]
            try:
                # Read both as they come: whichever is first is read first.
                arrived = {}
                deadline = time.monotonic() + 10
                while len(arrived) < 2 and time.monotonic() < deadline:
                    waiting = [r for r in runners if r.pid not in arrived]
                    ready, _, _ = select.select([r.stdout for r in waiting], [], [], 10)
                    for runner in waiting:
                        if runner.stdout in ready:
                            arrived[runner.pid] = first_line_time(runner, 0)
                a, b = arrived.values()
                skews.append(abs(a - b) * 1000)
                lateness += [(a - at) * 1000, (b - at) * 1000]
            finally:
                for runner in runners:
                    runner.send_signal(signal.SIGTERM)
                    runner.wait(timeout=10)
        print(f"{ROUNDS} rounds, two runners each, --start-at the same second on this machine")
        print(f"skew between the two first seconds: median {percentile(skews, 0.5):.2f} ms, "
              f"p99 {percentile(skews, 0.99):.2f} ms, worst {max(skews):.2f} ms")
        print(f"first second after the time given: median {percentile(lateness, 0.5):.2f} ms, "
              f"p99 {percentile(lateness, 0.99):.2f} ms, worst {max(lateness):.2f} ms")
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
