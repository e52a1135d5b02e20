"""Start-up without a usable port library: a plain message box captioned with
the application title and one OK button; after Enter the program ends, and
its main window never appeared.

    test_startup_failure.py no-library
        a copy of the program in bin/ with no lib/ beside it
    test_startup_failure.py no-out32 LIBRARY
        the same with LIBRARY (a libinpout32.so lacking Out32) in lib/
"""

import os
import shutil
import sys
import time

from app import BUTTON_ROLES, children, find_all
import harness

MESSAGES = {
    "no-library": "Не могу загрузить input32.dll. Убедитесь в наличие этого файла.",
    "no-out32": "Ошибка при получении указателя на функцию записи.",
}


def install_copy(session, library):
    """bin/lpt-channels, and lib/libinpout32.so only if library is given."""
    root = session.path("install")
    os.makedirs(os.path.join(root, "bin"))
    program = os.path.join(root, "bin", "lpt-channels")
    shutil.copy2(harness.program_path(), program)
    if library:
        os.makedirs(os.path.join(root, "lib"))
        shutil.copy2(library, os.path.join(root, "lib", "libinpout32.so"))
    return program


def startup_failure(kind, library=None):
    def case(session):
        program = install_copy(session, library)
        project = harness.write_project(session.path("projects", "never.lpt"), [(1, 0, 0, True)])
        env = session.app_env()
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

        box = app.dialog_with_text(MESSAGES[kind])
        assert box.name == "Каналы", f"the message box is captioned {box.name!r}"
        buttons = [b.name for b in find_all(box, BUTTON_ROLES)]
        assert buttons == ["OK"], f"the message box offers {buttons}"
        labels = [c.name for c in children(box) if c.getRoleName() == "label" and c.name]
        assert labels == [MESSAGES[kind]], f"the message box shows {labels}"
        assert not main_window_shown(), "the main window is shown beside the message"

        app.key("Return", title="Каналы")
        deadline = time.monotonic() + 15
        while app.running() and time.monotonic() < deadline:
            assert not main_window_shown(), "the main window appeared after the message"
            time.sleep(0.05)
        assert app.wait_exit(timeout=1) == 0, "the program did not end with exit code 0"
        assert not os.path.exists(session.trace_path), "the port library was used"

    case.__name__ = f"startup_{kind.replace('-', '_')}"
    return case


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in MESSAGES or (sys.argv[1] == "no-out32") != (len(sys.argv) == 3):
        sys.exit(__doc__)
    harness.run(startup_failure(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
