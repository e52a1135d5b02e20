"""Figures for the remote server, on loopback (asserts nothing):
- tick -> event received by a client (median, p99), with 1 and with 50 clients;
- how late the run's clock expiries are handled, p99, with 50 clients and with none;
- requests per second on /api/v1/status, one keep-alive connection and eight.

    LPT_BUILD_DIR=build /usr/bin/python3 bench/remote/remote_bench.py [TICKS] [PERIOD_MS] [ROUNDS]

The series take turns, ROUNDS times, so that the machine's own noise falls on
each alike; each figure is over all rounds pooled, with the median of the
rounds' p99 beside it.
"""

import asyncio
import http.client
import json
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "remote"))
from remote_support import Server  # noqa: E402

TICKS = int(sys.argv[1]) if len(sys.argv) > 1 else 500
PERIOD_MS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 3


def percentile(values, q):
    ordered = sorted(values)
    rank = max(1, min(len(ordered), int(-(-q * len(ordered) // 1))))
    return ordered[rank - 1]


def bench_server():
    return Server(channels=((1000000, 0, 0, True),),
                  command=lambda s: [os.path.join(os.environ["LPT_BUILD_DIR"], "bin", "bench_remote_server"),
                                     s.project, str(PERIOD_MS)])


def collect(server):
    """The server's tick times after a series: (start ns, {second: ns})."""
    server.process.stdin.write(b"stop\n")
    server.process.stdin.flush()
    ticks, start = {}, 0
    while True:
        line = server._line(30)
        if line == "end" or not line:
            return start, ticks
        parts = line.split()
        if parts[0] == "start":
            start = int(parts[1])
        elif parts[0] == "tick":
            ticks[int(parts[1])] = (int(parts[2]), int(parts[3]))


def lateness_us(start, ticks):
    period = PERIOD_MS * 1_000_000
    return [(ns - start - second * period) / 1000 for second, (ns, _) in ticks.items() if second > 0]


def sending_us(ticks):
    return [(sent - ns) / 1000 for second, (ns, sent) in ticks.items() if second > 0]


async def series(server, clients):
    """Plays TICKS seconds with `clients` event clients; answers
    (tick lateness in us, tick -> received in ms)."""
    import websockets
    received = [dict() for _ in range(clients)]
    token = server.token("view")
    sockets = [await websockets.connect(f"ws://{server.host}/api/v1/events", max_queue=None,
                                        extra_headers={"Authorization": f"Bearer {token}"}) for _ in range(clients)]
    for ws in sockets:
        await ws.recv()

    async def reader(ws, store):
        try:
            async for message in ws:
                store[json.loads(message)["second"]] = time.monotonic_ns()
        except websockets.exceptions.ConnectionClosed:
            pass
    readers = [asyncio.create_task(reader(ws, store)) for ws, store in zip(sockets, received)]
    server.process.stdin.write(b"go\n")
    server.process.stdin.flush()
    await asyncio.sleep(TICKS * PERIOD_MS / 1000 + 0.5)
    start, ticks = await asyncio.to_thread(collect, server)
    await asyncio.sleep(0.2)
    for ws in sockets:
        await ws.close()
    for task in readers:
        task.cancel()
    delays = [(store[s] - ns) / 1e6 for store in received for s, (ns, _) in ticks.items() if s in store and s > 0]
    return lateness_us(start, ticks), delays, sending_us(ticks)


def requests_per_second(server, connections, seconds=3.0):
    token = server.token("view")
    counts = [0] * connections
    deadline = time.monotonic() + seconds

    def worker(index):
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
        while time.monotonic() < deadline:
            connection.request("GET", "/api/v1/status", headers={"Authorization": f"Bearer {token}"})
            response = connection.getresponse()
            response.read()
            if response.status == 200:
                counts[index] += 1
        connection.close()
    threads = [threading.Thread(target=worker, args=(i,)) for i in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(counts) / seconds


def main():
    server = bench_server()
    try:
        print(f"{ROUNDS} rounds of {TICKS} ticks of {PERIOD_MS} ms for each series")
        print(f"{'series':20} {'lateness p50 us':>16} {'p99 us':>10} {'rounds p99 us':>14} "
              f"{'event p50 ms':>13} {'p99 ms':>8} {'rounds p99 ms':>14} {'send p50 us':>12} {'p99 us':>8}")
        results = {clients: ([], [], [], [], []) for clients in (0, 1, 50)}
        for _ in range(ROUNDS):
            for clients in results:
                late, delays, sending = asyncio.run(series(server, clients))
                pooled_late, pooled_delays, round_late, round_delays, pooled_sending = results[clients]
                pooled_sending += sending
                pooled_late += late
                pooled_delays += delays
                round_late.append(percentile(late, 0.99))
                if delays:
                    round_delays.append(percentile(delays, 0.99))
        for clients, (late, delays, round_late, round_delays, sending) in results.items():
            event = (f"{percentile(delays, 0.5):13.2f} {percentile(delays, 0.99):8.2f} "
                     f"{percentile(round_delays, 0.5):14.2f}" if delays else f"{'-':>13} {'-':>8} {'-':>14}")
            print(f"{f'{clients} event clients':20} {percentile(late, 0.5):16.1f} {percentile(late, 0.99):10.1f} "
                  f"{percentile(round_late, 0.5):14.1f} {event} {percentile(sending, 0.5):12.1f} "
                  f"{percentile(sending, 0.99):8.1f}")
        for connections in (1, 8):
            print(f"GET /api/v1/status, {connections} keep-alive connection(s): "
                  f"{requests_per_second(server, connections):.0f} requests/s")
    finally:
        server.close()


if __name__ == "__main__":
    main()
