"""The display goes away during a live run: the X server is killed while the
board follows the lamps. Qt finds the connection broken and calls exit();
the program's exit hook switches the board off on that path, so the last
latch writes in the trace are a whole All off, the simulated board is dark,
and the program ends with an exit status of its own (not by a signal, not by
an abort).
"""

import signal

from board import Board, all_off, check_latch_writes, read_trace
import harness

# Channel 1 on from second 0 to 30: the board holds it while the server dies.
PROJECT = [(30, 0, 0, True)]


def display_dies(session):
    project = harness.write_project(session.path("projects", "long.lpt"), PROJECT)
    app = session.launch(["--live", project])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "long.lpt", what="the project to load")
    start_up = len(read_trace(session.trace_path))
    app.key("ctrl+b")
    harness.wait_until(lambda: app.panel_text(1) == "Просмотр результатов", what="the timetable")
    app.key("ctrl+r")
    harness.wait_until(lambda: app.panel_text(1) == "Работа — плата", what="panel 1 'Работа — плата'", timeout=5)
    harness.wait_until(lambda: Board.decode(read_trace(session.trace_path)).latches[0] == 1, timeout=5,
                       what="latch 0 to hold channel 1")
    harness.wait_until(lambda: app.panel_text(3) == "3", timeout=6, what="the run's third second")

    app.disconnect()
    xvfb = next(process for label, process in session.processes if label == "xvfb")
    xvfb.send_signal(signal.SIGKILL)
    xvfb.wait(timeout=5)

    status = app.wait_exit(timeout=20)
    assert status >= 0, f"the program died by signal {-status} when the display went away"
    log = session.log_of("app")
    assert "double free" not in log and "Aborted" not in log, f"the program broke down at exit:\n{log}"

    # The run's one latch write (channel 1 on), then All off behind it.
    run = read_trace(session.trace_path)[start_up:]
    board = check_latch_writes(run, [(0, 1)] + all_off(), "the live run whose display went away")
    assert board.latches == [0] * 13, "outputs left on"


if __name__ == "__main__":
    harness.run(display_dies)
