"""A project named on the command line is loaded once the window shows: its
rows, the selection of channel 1, the status panels, the commands; a second
parameter is ignored, and a project without changes closes without a question."""

import os

from app import is_checked, is_enabled, states
from board import all_off, check_latch_writes, read_trace
import harness

# What the file says -> what the table shows: "007" is read as 7.
FILE_TEXT = (b"[General]\r\nNumber channel=3\r\n"
             b"[Channel 1]\r\nDuration=10\r\nStart=0\r\nDelay=0\r\nActive=1\r\n"
             b"[Channel 2]\r\nDuration=5\r\nStart=1\r\nDelay=3\r\nActive=0\r\n"
             b"[Channel 3]\r\nDuration=007\r\nStart=2\r\nDelay=0\r\nActive=1\r\n")
ROWS = [["1", "10", "0", "0"], ["2", "5", "1", "3"], ["3", "7", "2", "0"]]
ACTIVE = [True, False, True]

AFTER_LOAD = {
    "Новый проект": True, "Открыть проект": True, "Сохранить проект": False, "Сохранить как": True,
    "Изменить параметры": True, "Добавить канал": True, "Отменить": False, "Построить": True,
    "Старт": False, "Пауза": False, "Стоп": False, "Включить канал": True, "Выключить канал": True,
    "Выключить всё": True,
}


def command_line(session):
    project = session.path("projects", "Стенд 1.lpt")
    os.makedirs(os.path.dirname(project))
    with open(project, "wb") as f:
        f.write(FILE_TEXT)

    app = session.launch([project, session.path("projects", "second.lpt")])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "Стенд 1.lpt", what="panel 0 naming the project")

    assert app.table_rows("Каналы проекта") == ROWS, f"rows: {app.table_rows('Каналы проекта')}"
    checks = [is_checked(app.table_cell("Каналы проекта", row, 0)) for row in range(len(ROWS))]
    assert checks == ACTIVE, f"check boxes: {checks}"
    assert "selected" in states(app.table_cell("Каналы проекта", 0, 1)), "row 1 is not selected"
    assert app.panels() == ["Стенд 1.lpt", "Редактирование", "Выбран 1 канал", ""], f"panels: {app.panels()}"

    wrong = {hint: not enabled for hint, enabled in AFTER_LOAD.items()
             if is_enabled(app.tool_button(hint)) != enabled}
    assert not wrong, f"tool buttons with the wrong availability (hint: enabled): {wrong}"

    grid = app.grid_names()
    assert grid[:3] == ["Канал 1: выключен", "Канал 2: неактивен", "Канал 3: выключен"], f"grid: {grid[:3]}"
    assert all(name == "" for name in grid[3:]), "cells beyond the last channel are not blank"
    assert "selected" in states(app.grid_cell(1)), "the grid's top left cell is not selected"

    # Loading writes nothing to the port; with nothing to save, the window
    # closes without a question.
    writes = read_trace(session.trace_path)
    check_latch_writes(writes, all_off(), "start-up")
    app.close()
    assert app.wait_exit() == 0
    assert read_trace(session.trace_path) == writes, "the port was written after start-up"
    assert not [name for name in os.listdir(session.path("projects")) if name != "Стенд 1.lpt"]
    with open(project, "rb") as f:
        assert f.read() == FILE_TEXT, "the project file was changed"


if __name__ == "__main__":
    harness.run(command_line)
