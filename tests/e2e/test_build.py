"""Build (Ctrl+B) of a branching project: the result page comes to the front
with one row per channel in breadth-first order, Start becomes available and
the editing commands go away with the editing page."""

from app import find, is_enabled
import harness

# (duration, start after, delay, active)
BRANCHING = [(4, 0, 2, True), (3, 1, 0, True), (10, 0, 0, True), (1, 1, 5, True), (2, 3, 1, True)]
# caption, start, finish, duration
TIMETABLE = [["1", "2", "6", "4"], ["3", "0", "10", "10"], ["2", "6", "9", "3"],
             ["4", "11", "12", "1"], ["5", "11", "13", "2"]]

AFTER_BUILD = {
    "Изменить параметры": False, "Добавить канал": False, "Отменить": False,
    "Построить": True, "Старт": True, "Пауза": False, "Стоп": False,
    "Новый проект": True, "Открыть проект": True, "Сохранить как": True, "Сохранить проект": False,
}


def build(session):
    project = harness.write_project(session.path("projects", "branching.lpt"), BRANCHING)
    app = session.launch([project])
    app.main_window()
    harness.wait_until(lambda: app.panel_text(0) == "branching.lpt", what="the project to load")
    assert app.table_rows("Расписание") == []

    app.key("ctrl+b")
    harness.wait_until(lambda: app.current_page() == "Результат", what="the result page in front")
    rows = harness.wait_until(lambda: app.table_rows("Расписание") == TIMETABLE and TIMETABLE,
                              what=f"the timetable {TIMETABLE}", timeout=5)
    assert rows == TIMETABLE
    assert app.panel_text(1) == "Просмотр результатов", f"panel 1: {app.panel_text(1)!r}"

    wrong = {hint: not enabled for hint, enabled in AFTER_BUILD.items()
             if is_enabled(app.tool_button(hint)) != enabled}
    assert not wrong, f"tool buttons with the wrong availability (hint: enabled): {wrong}"
    assert not is_enabled(app.table("Состояние каналов")), "the state grid stays enabled on the result page"

    # Back on the editing page, building again replaces the rows: each
    # channel still has one.
    app.click(find(app.main_window(), "page tab", "Редактирование"))
    harness.wait_until(lambda: app.panel_text(1) == "Редактирование", what="the editing page")
    assert is_enabled(app.tool_button("Изменить параметры")), "Change stays unavailable on the editing page"
    app.key("ctrl+b")
    harness.wait_until(lambda: app.current_page() == "Результат", what="the result page after the second build")
    assert app.table_rows("Расписание") == TIMETABLE, f"after a second build: {app.table_rows('Расписание')}"

    app.close()
    assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.run(build)
