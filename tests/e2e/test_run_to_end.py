"""A short run played to its end: Build, Start (Ctrl+R), the run clock in
panel 3 and the channel pictures while it runs, then the end of the run:
all outputs off through the port and the window back in editing."""

import time

from app import is_checked, is_enabled
from board import all_off, check_latch_writes, read_trace
import harness

# Channel 1 for one second from second 0, channel 2 for one second after it.
CHAINED = [(1, 0, 0, True), (1, 1, 0, True)]
TIMETABLE = [["1", "0", "1", "1"], ["2", "1", "2", "1"]]

# Panel 3 after Start, after the first tick and after the tick that ends the
# run, with the channel pictures each time.
EXPECTED = [
    ("0", ["Канал 1: включён", "Канал 2: выключен"]),
    ("2", ["Канал 1: выключен", "Канал 2: включён"]),
    ("3", ["Канал 1: выключен", "Канал 2: выключен"]),
]


def sample(app):
    """(panel 3, grid names of channels 1 and 2, panel 1), read so that a
    tick cannot fall between the readings: panel 3 before and after agree."""
    while True:
        clock = app.panel_text(3)
        cells = [app.grid_cell(n).name for n in (1, 2)]
        mode = app.panel_text(1)
        if app.panel_text(3) == clock:
            return clock, cells, mode


def check_running(app, hints):
    assert app.panel_text(2) == "LPT 1: 0x378", f"panel 2: {app.panel_text(2)!r}"
    running = {hint: is_enabled(app.tool_button(hint)) for hint in hints}
    assert running == {"Старт": False, "Пауза": True, "Стоп": True, "Построить": False, "Новый проект": False,
                       "Выключить всё": False, "Зациклить": True}, f"during the run: {running}"
    assert is_checked(app.tool_button("Старт")), "Start is not the pressed run button"


def run_to_end(session):
    project = harness.write_project(session.path("projects", "chain.lpt"), CHAINED)
    app = session.launch([project])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "chain.lpt", what="the project to load")
    start_up = read_trace(session.trace_path)
    check_latch_writes(start_up, all_off(), "start-up")

    app.key("ctrl+b")
    harness.wait_until(lambda: app.table_rows("Расписание") == TIMETABLE, what="the timetable")
    assert is_enabled(app.tool_button("Старт"))

    # Look everything up now: the run leaves a second between two ticks.
    hints = ("Старт", "Пауза", "Стоп", "Построить", "Новый проект", "Выключить всё", "Зациклить")
    for hint in hints:
        app.tool_button(hint)
    sample(app)

    app.key("ctrl+r")
    started = time.monotonic()
    harness.wait_until(lambda: app.panel_text(1) == "Работа", what="panel 1 'Работа'", timeout=5)

    # Every change of panel 3, with what the grid showed at that second.
    seen = []
    deadline = started + 15
    while time.monotonic() < deadline:
        clock, cells, mode = sample(app)
        if not seen or seen[-1][0] != clock:
            seen.append((clock, cells, time.monotonic() - started))
            if len(seen) == 1:
                check_running(app, hints)
            if clock != "3":
                # The run gives the port nothing while it goes.
                assert read_trace(session.trace_path) == start_up, f"port written during the run at {clock}"
        if mode == "Редактирование":
            break
        time.sleep(0.1)
    else:
        raise AssertionError(f"the run did not end; panel 3 went {[s[0] for s in seen]}")

    assert [(clock, cells) for clock, cells, _ in seen] == EXPECTED, f"run seen as {seen}"
    # The clock counts seconds: the end can't come before two periods.
    assert seen[-1][2] >= 1.5, f"the run ended after only {seen[-1][2]:.2f} s"

    end = harness.wait_until(lambda: len(read_trace(session.trace_path)) >= len(start_up) + 13 * 6
                             and read_trace(session.trace_path)[len(start_up):], what="the all-off at the end")
    check_latch_writes(end, all_off(), "the end of the run")
    after = {hint: (is_enabled(app.tool_button(hint)), is_checked(app.tool_button(hint)))
             for hint in ("Старт", "Пауза", "Стоп")}
    assert after == {"Старт": (True, False), "Пауза": (False, False), "Стоп": (False, True)}, f"after: {after}"
    assert is_enabled(app.tool_button("Построить")) and is_enabled(app.tool_button("Новый проект"))
    assert app.panels()[1:] == ["Редактирование", "LPT 1: 0x378", "3"], f"panels after the run: {app.panels()}"

    app.settle(1.5)
    assert read_trace(session.trace_path) == start_up + end, "port written after the end of the run"
    assert app.panel_text(3) == "3", "the clock went on after the end of the run"
    app.close()
    assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.run(run_to_end)
