"""On and Off for the selected channel: the row is chosen with the mouse, the
keyboard or a click on the state grid, the tool buttons are clicked; what reached the board is read
back from the port trace, what the grid shows from its cells' names."""

from app import is_enabled, states
from board import Board, all_off, check_latch_writes, read_trace
import harness

TABLE = "Каналы проекта"
CHANNELS = [(1, n - 1, 0, True) for n in range(1, 13)]

# (how the row is chosen, channel, button, the latch write expected, what
# the channel's grid cell then says)
STEPS = [
    ("click", 10, "Включить канал", (1, 2), "включён"),
    ("keys", 3, "Включить канал", (0, 4), "включён"),
    ("keys", 5, "Включить канал", (0, 20), "включён"),
    ("keys", 3, "Выключить канал", (0, 16), "выключен"),
    ("grid", 7, "Включить канал", (0, 80), "включён"),
    ("grid", 7, "Выключить канал", (0, 16), "выключен"),
    ("click", 10, "Выключить канал", (1, 0), "выключен"),
    ("click", 10, "Выключить канал", (1, 0), "выключен"),  # off again: the latch is written all the same
]


def select_row(app, how, channel):
    selected = harness.wait_until(lambda: _selected_channel(app), what="a selected row")
    if how == "click":
        # Column 1 (duration), not the check box in column 0.
        app.click(app.table_cell(TABLE, channel - 1, 1))
    elif how == "grid":
        app.click(app.grid_cell(channel))
    else:
        app.click(app.table_cell(TABLE, selected - 1, 1))
        step = "Down" if channel > selected else "Up"
        app.key(*[step] * abs(channel - selected))
    harness.wait_until(lambda: app.panel_text(2) == f"Выбран {channel} канал",
                       what=f"channel {channel} selected (panel 2)")
    assert _selected_channel(app) == channel


def _selected_channel(app):
    table = app.table(TABLE).queryTable()
    for row in range(table.nRows):
        if "selected" in states(table.getAccessibleAt(row, 1)):
            return row + 1
    return None


def manual_switching(session):
    project = harness.write_project(session.path("projects", "twelve.lpt"), CHANNELS)
    app = session.launch([project])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "twelve.lpt", what="the project to load")

    writes = read_trace(session.trace_path)
    check_latch_writes(writes, all_off(), "start-up")
    board = Board.decode(writes)

    for how, channel, hint, latch_write, shown in STEPS:
        what = f"{hint} for channel {channel}"
        select_row(app, how, channel)
        button = app.tool_button(hint)
        assert is_enabled(button), f"{hint} is unavailable for active channel {channel}"
        app.click(button)
        new = harness.wait_until(lambda: len(read_trace(session.trace_path)) >= len(writes) + 6
                                 and read_trace(session.trace_path)[len(writes):], what=f"the port write of {what}")
        check_latch_writes(new, [latch_write], what)
        board.feed(new, len(writes))
        writes += new
        harness.wait_until(lambda: app.grid_cell(channel).name == f"Канал {channel}: {shown}",
                           what=f"the grid showing channel {channel} {shown}")

    # Nothing but the writes above, and no channel but the chosen ones shown on.
    app.settle()
    assert read_trace(session.trace_path) == writes, "unexpected port writes"
    on = [name for name in app.grid_names() if name.endswith("включён")]
    assert on == ["Канал 5: включён"], f"channels shown on: {on}"
    assert board.latches == [16] + [0] * 12, f"latches at the end: {board.latches}"

    app.close()
    assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.run(manual_switching)
