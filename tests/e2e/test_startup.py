"""Start-up: the empty editing page, the commands of the No-project mode, all
outputs switched off through the port; closing the window ends the program
and writes nothing more to the port."""

from app import children, find, is_checked, is_enabled
from board import all_off, check_latch_writes, read_trace
import harness

# Tool button hint -> available at start-up.
START_UP_BUTTONS = {
    "Новый проект": True, "Открыть проект": True, "Сохранить проект": False, "Сохранить как": False,
    "Изменить параметры": False, "Добавить канал": False, "Отменить": False,
    "Построить": False,
    "Старт": False, "Пауза": False, "Стоп": False, "Зациклить": True,
    "Включить канал": False, "Выключить канал": False, "Выключить всё": True,
}

# Menu item caption -> available at start-up.
START_UP_ITEMS = {
    "Новый проект": True, "Открыть проект": True, "Сохранить проект": False, "Сохранить как": False,
    "Выход": True, "Изменить параметры": False, "Добавить канал": False, "Отменить": False,
    "Построить": False, "Пуск": False, "Пауза": False, "Стоп": False, "Зациклить": True,
    "Выключить все каналы": True, "Справка": True, "О программе": True,
}


def startup(session):
    app = session.launch()
    frame = app.main_window()

    assert app.table_rows("Каналы проекта") == [], "the channel table is not empty"
    assert app.table_rows("Расписание") == [], "the result list is not empty"
    assert app.panels() == ["", "Редактирование", "", ""], f"status panels: {app.panels()}"
    assert app.current_page() == "Редактирование", f"the page in front is {app.current_page()!r}"

    wrong = {hint: is_enabled(app.tool_button(hint)) for hint in START_UP_BUTTONS
             if is_enabled(app.tool_button(hint)) != START_UP_BUTTONS[hint]}
    assert not wrong, f"tool buttons with the wrong availability (hint: enabled): {wrong}"
    assert is_checked(app.tool_button("Стоп")), "Stop is not the pressed run button"
    assert not is_checked(app.tool_button("Старт")) and not is_checked(app.tool_button("Пауза"))
    assert not is_checked(app.tool_button("Зациклить")), "Cycle starts pressed"

    menu = find(frame, "menu bar")
    items = {}
    for item in _menu_items(menu):
        items.setdefault(item.name, is_enabled(item))
    wrong = {name: items.get(name) for name, enabled in START_UP_ITEMS.items() if items.get(name) != enabled}
    assert not wrong, f"menu items with the wrong availability (caption: enabled): {wrong}"

    # All outputs were switched off before the window showed.
    writes = read_trace(session.trace_path)
    board = check_latch_writes(writes, all_off(), "start-up")
    assert board.latches == [0] * 13

    app.close()
    assert app.wait_exit() == 0, "the program did not end with exit code 0"
    assert read_trace(session.trace_path) == writes, "the port was written after start-up"


def _menu_items(menu_bar):
    for top in children(menu_bar):
        for popup in children(top):
            for item in children(popup):
                if item.getRoleName() == "menu item":
                    yield item


if __name__ == "__main__":
    harness.run(startup)
