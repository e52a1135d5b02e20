"""Closing the window with unsaved changes asks "Сохранить изменения в
проекте?" with Yes and No; No ends the program without writing anything."""

import os

from app import BUTTON_ROLES, children, find_all, is_enabled
import harness

QUESTION = "Сохранить изменения в проекте?"


def close_unsaved(session):
    work = session.path("work")
    os.makedirs(work)
    app = session.launch(cwd=work)
    app.main_window()
    app.key("ctrl+n")
    app.window("Новый проект", roles=("dialog",))
    app.key("Return", title="Новый проект")
    harness.wait_until(lambda: is_enabled(app.tool_button("Сохранить проект")), what="the unsaved new project")

    app.close()
    box = app.dialog_with_text(QUESTION)
    buttons = [b.name for b in find_all(box, BUTTON_ROLES)]
    assert sorted(buttons) == ["Да", "Нет"], f"the question offers {buttons}"
    labels = [c.name for c in children(box) if c.getRoleName() == "label" and c.name]
    assert QUESTION in labels, f"the question box shows {labels}"
    assert app.running(), "the program ended before the question was answered"

    app.click(next(b for b in find_all(box, BUTTON_ROLES) if b.name == "Нет"))
    assert app.wait_exit() == 0, "the program did not end with exit code 0"
    assert os.listdir(work) == [], f"something was saved: {os.listdir(work)}"


if __name__ == "__main__":
    harness.run(close_unsaved)
