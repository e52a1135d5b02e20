"""Start-up without a usable port library, or with an outputs file it cannot
use: a plain message box captioned with the application title and one OK
button; after Enter the program ends, and its main window never appeared.
Without the port library it ends with 0, as the window always has; with an
outputs file it cannot use, with the runner's status for the same file.

    test_startup_failure.py no-library
        a copy of the program in bin/ with no lib/ beside it
    test_startup_failure.py no-out32 LIBRARY
        the same with LIBRARY (a libinpout32.so lacking Out32) in lib/
    test_startup_failure.py outputs-missing
        --outputs naming a file that is not there (status 3)
    test_startup_failure.py outputs-fault
        --outputs naming a file with a fault in a section named in Cyrillic (status 6)
"""

import os
import sys
import time

from app import BUTTON_ROLES, children, find_all
import harness

MESSAGES = {
    "no-library": "Не могу загрузить input32.dll. Убедитесь в наличие этого файла.",
    "no-out32": "Ошибка при получении указателя на функцию записи.",
    "outputs-missing": "Не могу прочитать файл «{}»: нет такого файла.",
    "outputs-fault": "Файл «{}», раздел «Проба», ключ «Host»: не указан адрес модуля (имя или IP-адрес).",
}
STATUSES = {"outputs-missing": 3, "outputs-fault": 6}


def startup_failure(kind, library=None):
    def case(session):
        project = harness.write_project(session.path("projects", "never.lpt"), [(1, 0, 0, True)])
        env = session.app_env()
        message = MESSAGES[kind]
        if kind.startswith("outputs-"):
            outputs = session.path("modules.ini")
            if kind == "outputs-fault":
                with open(outputs, "w", encoding="utf-8") as f:
                    f.write("[Проба]\nKind=modbus-tcp\nChannels=1-8\n")
            message = message.format(outputs)
            app = session.launch(["--outputs", outputs, project], env=env)
        else:
            program = harness.install_copy(session.path("install"), library)
            env["LD_LIBRARY_PATH"] = ""
            app = session.launch([project], program=program, env=env)

        def main_window_shown():
            try:
                # Whatever the port, the caption starts with the program's title.
                if any(title.startswith(harness.PROGRAM_TITLE) for _, title in app.x.windows(app.pid)):
                    return True
                return any(acc.name.startswith(harness.PROGRAM_TITLE) for acc in app.top_levels())
            except Exception:  # noqa: BLE001 - the program is going away under us
                return False

        box = app.dialog_with_text(message)
        assert box.name == "Каналы", f"the message box is captioned {box.name!r}"
        buttons = [b.name for b in find_all(box, BUTTON_ROLES)]
        assert buttons == ["OK"], f"the message box offers {buttons}"
        labels = [c.name for c in children(box) if c.getRoleName() == "label" and c.name]
        assert labels == [message], f"the message box shows {labels}"
        assert not main_window_shown(), "the main window is shown beside the message"

        app.key("Return", title="Каналы")
        deadline = time.monotonic() + 15
        while app.running() and time.monotonic() < deadline:
            assert not main_window_shown(), "the main window appeared after the message"
            time.sleep(0.05)
        status = STATUSES.get(kind, 0)
        assert app.wait_exit(timeout=1) == status, f"the program did not end with exit code {status}"
        assert not os.path.exists(session.trace_path), "the port library was used"

    case.__name__ = f"startup_{kind.replace('-', '_')}"
    return case


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in MESSAGES or (sys.argv[1] == "no-out32") != (len(sys.argv) == 3):
        sys.exit(__doc__)
    harness.run(startup_failure(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
