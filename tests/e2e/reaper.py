"""Last line of cleanup for one e2e session: reaper.py MARKER TMPDIR.

Started by the test with its stdin on a pipe that only the test holds open.
When the pipe closes, whether the test ended normally or was killed outright,
every process whose environment carries LPT_E2E_SESSION=MARKER is killed and
TMPDIR is removed. Those are the processes the session started and their
descendants (the buses start services that leave our process groups).
"""

import os
import shutil
import signal
import sys
import time


def marked_pids(marker):
    needle = f"LPT_E2E_SESSION={marker}".encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def kill_marked(marker):
    for _ in range(20):
        pids = marked_pids(marker)
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)


def main():
    marker, tmp = sys.argv[1], sys.argv[2]
    while sys.stdin.buffer.read(4096):
        pass
    kill_marked(marker)
    if not os.environ.get("LPT_E2E_KEEP"):
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
