"""A live run: the program started with --live and a project, the simulated
board, every port write traced. Build, Start, and the board follows the lamps
second by second, each latch write whole; then either Stop (Ctrl+I) or
SIGTERM ends the run, and every output is off behind it.

    test_live_run.py stop|signal
"""

import os
import signal
import sys
import time

from app import is_checked
from board import Board, all_off, check_latch_writes, read_trace
import harness

# Channels 1 and 2 in latch 0, channels 9 and 10 in latch 1; 3 to 8 inactive.
PROJECT = [(2, 0, 0, True), (4, 1, 0, True)] + [(1, 0, 0, False)] * 6 + [(1, 0, 1, True), (3, 9, 0, True)]
WATCHED = (1, 2, 9, 10)
# The latch writes of the run by its second: channel 1 at Start, channel 9 a
# second later, then 2 and 10 in place of 1 and 9, and 10 off at second 5.
BY_SECOND = {0: [(0, 1)], 1: [(1, 1)], 2: [(0, 2), (1, 2)], 5: [(1, 0)]}
LAST_CLOCK = {"stop": "6", "signal": "4"}  # panel 3 when the run is ended


def lamps(app):
    """(panel 3, the latches the lamps of the watched channels make), read so
    that a tick cannot fall between the readings."""
    while True:
        clock = app.panel_text(3)
        latches = [0] * 13
        for channel in WATCHED:
            if app.grid_cell(channel).name.endswith(": включён"):
                latches[(channel - 1) // 8] |= 1 << ((channel - 1) % 8)
        if app.panel_text(3) == clock:
            return clock, latches


def board_state(session):
    with open(session.path("board.state"), encoding="ascii") as state:
        return [int(value) for value in state.read().split()]


def live_run(ending):
    def case(session):
        project = harness.write_project(session.path("projects", "live.lpt"), PROJECT)
        app = session.launch(["--live", project])
        app.main_window()
        harness.wait_until(lambda: app.panel_text(0) == "live.lpt", what="the project to load")
        assert is_checked(app.tool_button("Прогон на плате")), "--live did not check the mode"
        start_up = read_trace(session.trace_path)
        check_latch_writes(start_up, all_off(), "start-up")

        app.key("ctrl+b")
        harness.wait_until(lambda: app.panel_text(1) == "Просмотр результатов", what="the timetable")
        for channel in WATCHED:
            app.grid_cell(channel)
        app.key("ctrl+r")
        harness.wait_until(lambda: app.panel_text(1) == "Работа — плата", what="panel 1 'Работа — плата'", timeout=5)

        # Every second: once the board's writes are through, the traced
        # board and the simulated board's state file equal the lamps.
        seen = []
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            clock, latches = lamps(app)
            if not seen or seen[-1][0] != clock:
                harness.wait_until(lambda: Board.decode(read_trace(session.trace_path)).latches == latches,
                                   timeout=0.9, what=f"the board to follow the lamps at {clock}", interval=0.02)
                harness.wait_until(lambda: board_state(session) == latches, timeout=0.5,
                                   what=f"the state file at {clock}", interval=0.02)
                seen.append((clock, latches))
                if clock == LAST_CLOCK[ending]:
                    break
            time.sleep(0.05)
        else:
            raise AssertionError(f"the run went {[clock for clock, _ in seen]}")
        assert [clock for clock, _ in seen] == [str(n) for n in range(int(LAST_CLOCK[ending]) + 1) if n != 1], \
            f"panel 3 went {[clock for clock, _ in seen]}"

        if ending == "stop":
            app.key("ctrl+i")
            harness.wait_until(lambda: app.panel_text(1) == "Редактирование", what="the end of the run")
        else:
            os.kill(app.pid, signal.SIGTERM)
            assert app.wait_exit() == 128 + signal.SIGTERM, "the program did not end as the signal asks"

        # The run's latch writes second by second, then All off, each whole.
        # Panel 3 at N: seconds 0 to N - 1 were handled.
        handled = {second: writes for second, writes in BY_SECOND.items() if second < int(LAST_CLOCK[ending])}
        run = read_trace(session.trace_path)[len(start_up):]
        expected = [write for second in sorted(handled) for write in handled[second]]
        board = check_latch_writes(run, expected + all_off(), f"the live run ended by {ending}")
        first = run[board.copies[0][2]][0]
        by_second = {}
        for latch, value, index in board.copies[:len(expected)]:
            by_second.setdefault(round((run[index][0] - first) / 1e6), []).append((latch, value))
        assert by_second == handled, f"latch writes by second: {by_second}, expected {handled}"
        assert board_state(session) == [0] * 13, "the simulated board is not all off"

        if ending == "stop":
            app.settle(1.5)
            assert read_trace(session.trace_path) == start_up + run, "port written after the end of the run"
            app.close()
            assert app.wait_exit() == 0
        assert read_trace(session.trace_path) == start_up + run, "port written after the all-off"

    case.__name__ = f"live_run_{ending}"
    return case


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in LAST_CLOCK:
        sys.exit(__doc__)
    harness.run(live_run(sys.argv[1]))
