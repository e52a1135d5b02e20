"""New project with the dialog's defaults, then Save As through the real file
dialog: a name typed without extension becomes NAME.lpt, and the file holds
the project in CR LF lines."""

import os

from app import find, is_enabled
import harness

NEW_DEFAULTS = {"Количество каналов:": 100, "Длительность (в секундах)": 1, "Задержка (в секундах):": 0}
CHAIN_OF_100 = [(1, n - 1, 0, True) for n in range(1, 101)]


def save_as(session):
    work = session.path("work")
    os.makedirs(work)
    app = session.launch(cwd=work)
    app.main_window()

    app.key("ctrl+n")
    dialog = app.window("Новый проект", roles=("dialog",))
    values = {name: int(find(dialog, "spin button", name).queryValue().currentValue) for name in NEW_DEFAULTS}
    assert values == NEW_DEFAULTS, f"the New project dialog opens with {values}"
    app.key("Return", title="Новый проект")
    harness.wait_until(lambda: app.panel_text(0) == "Новый проект", what="the new project")
    table = app.table("Каналы проекта").queryTable()
    assert table.nRows == 100, f"{table.nRows} rows after New project"
    assert app.table_rows("Каналы проекта")[:2] == [["1", "1", "0", "0"], ["2", "1", "1", "0"]]
    assert is_enabled(app.tool_button("Сохранить проект")), "a new project counts as unsaved"

    app.click(app.tool_button("Сохранить как"))
    dialog = app.window("Сохранить как", roles=("dialog", "file chooser"))
    assert find(dialog, "combo box", "LPT файлы (*.lpt)") is not None, "the dialog offers no 'LPT файлы (*.lpt)'"
    name_field = find(dialog, "text", "Имя файла:")
    assert name_field is not None, "the dialog has no file name field"
    app.type("proj", title="Сохранить как")
    harness.wait_until(lambda: name_field.queryText().getText(0, -1) == "proj", what="the typed name")
    app.key("Return", title="Сохранить как")

    saved = os.path.join(work, "proj.lpt")
    harness.wait_until(lambda: app.panel_text(0) == "proj.lpt", what="panel 0 naming the saved file")
    assert os.listdir(work) == ["proj.lpt"], f"the work directory holds {os.listdir(work)}"
    with open(saved, "rb") as f:
        content = f.read()
    expected = harness.project_bytes(CHAIN_OF_100)
    assert content == expected, (f"proj.lpt differs from the expected text; it starts with {content[:160]!r}, "
                                 f"{len(content)} bytes against {len(expected)}")
    assert not is_enabled(app.tool_button("Сохранить проект")), "Save stays available after Save As"

    # Saved: the window closes without a question.
    app.close()
    assert app.wait_exit() == 0


if __name__ == "__main__":
    harness.run(save_as)
