"""The running program as a user and a screen reader meet it.

Controls are found in the accessibility tree by role and name: tool buttons
by their hint (push button, or check box for the toggles Start, Pause, Stop,
Cycle), status panels by the description "Панель N", the channel table as
the table "Каналы проекта", the result list as "Расписание", the state grid
as "Состояние каналов". Input goes to the X window through xdotool.
"""

import subprocess
import time

import pyatspi

import x11
from harness import MAIN_TITLE, wait_until


class NotFound(LookupError):
    """A control is not (yet) in the tree; wait_until keeps polling."""


BUTTON_ROLES = ("push button", "check box", "toggle button")
DIALOG_ROLES = ("dialog", "alert", "file chooser", "frame")


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def is_enabled(acc):
    return "enabled" in states(acc) and "sensitive" in states(acc)


def is_checked(acc):
    return "checked" in states(acc)


def is_showing(acc):
    return "showing" in states(acc)


def children(acc):
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is not None:
            yield child


def find_all(root, role=None, name=None, description=None, skip_roles=("table", "menu bar"), limit=None):
    """Breadth-first search below root (root excluded). Tables and the menu
    bar are not entered unless they are what is looked for, which keeps a
    search to a few dozen D-Bus calls."""
    found = []
    queue = list(children(root))
    while queue:
        acc = queue.pop(0)
        role_name = acc.getRoleName()
        if ((role is None or role_name == role or (isinstance(role, tuple) and role_name in role))
                and (name is None or acc.name == name)
                and (description is None or acc.description == description)):
            found.append(acc)
            if limit and len(found) >= limit:
                break
        if role_name not in skip_roles:
            queue.extend(children(acc))
    return found


def find(root, role=None, name=None, description=None, **kwargs):
    hits = find_all(root, role, name, description, limit=1, **kwargs)
    return hits[0] if hits else None


def texts_below(root):
    """Every name below root, depth first (the text of labels and buttons)."""
    out = []
    for child in children(root):
        if child.name:
            out.append(child.name)
        out.extend(texts_below(child))
    return out


def center(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        raise AssertionError(f"{acc.getRoleName()} {acc.name!r} has no place on the screen")
    return box.x + box.width // 2, box.y + box.height // 2


class App:
    def __init__(self, session, process, label):
        self.session = session
        self.process = process
        self.label = label
        self._x = None
        self._found = {}

    @property
    def pid(self):
        return self.process.pid

    @property
    def x(self):
        if self._x is None:
            self._x = x11.Display(self.session.env["DISPLAY"], self.session.env)
        return self._x

    # -- the accessibility tree -------------------------------------------

    def accessible(self, timeout=15):
        """The program's application object on the accessibility bus, found
        by the program's process id."""
        def lookup():
            self.check_alive()
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.pid:
                    return app
            return None
        return self._lookup("application", lambda: wait_until(
            lookup, timeout, f"{self.label} (pid {self.pid}) on the accessibility bus"))

    def _lookup(self, key, search):
        """search(), remembered: Qt keeps a widget's accessible object for
        the widget's life, so a control is looked up once; an object that
        went away is looked up again."""
        acc = self._found.get(key)
        if acc is not None:
            try:
                if "defunct" not in states(acc) and acc.getRoleName():
                    return acc
            except Exception:  # noqa: BLE001 - gone from the bus
                pass
        acc = search()
        if acc is not None:
            self._found[key] = acc
        return acc

    def top_levels(self):
        return list(children(self.accessible()))

    def window(self, title, roles=DIALOG_ROLES, timeout=15):
        def lookup():
            for acc in self.top_levels():
                if acc.getRoleName() in roles and acc.name == title and is_showing(acc):
                    return acc
            return None
        return wait_until(lookup, timeout, f"a window titled {title!r}")

    def main_window(self, timeout=15):
        return self._lookup("main window", lambda: self.window(MAIN_TITLE, roles=("frame",), timeout=timeout))

    def dialog_with_text(self, text, timeout=15):
        """A showing dialog or alert of the program that holds text."""
        def lookup():
            for acc in self.top_levels():
                if acc.getRoleName() in ("dialog", "alert") and is_showing(acc) and text in texts_below(acc):
                    return acc
            return None
        return wait_until(lookup, timeout, f"a message box saying {text!r}")

    def tool_button(self, hint):
        button = self._lookup(("button", hint), lambda: find(self.main_window(), BUTTON_ROLES, hint))
        if button is None:
            raise NotFound(f"no tool button with the hint {hint!r}")
        return button

    def panel(self, number):
        def search():
            bar = find(self.main_window(), "status bar")
            return find(bar, "label", description=f"Панель {number}") if bar else None
        label = self._lookup(("panel", number), search)
        if label is None:
            raise NotFound(f"status panel {number} not found")
        return label

    def panel_text(self, number):
        return self.panel(number).name

    def panels(self):
        return [self.panel_text(n) for n in range(4)]

    def current_page(self):
        """The caption of the page in front (the tab bar is named after it)."""
        tabs = find(self.main_window(), "page tab list")
        if tabs is None:
            raise NotFound("no page tabs")
        return tabs.name

    def table(self, name):
        acc = self._lookup(("table", name), lambda: find(self.main_window(), "table", name))
        if acc is None:
            raise NotFound(f"no table named {name!r}")
        return acc

    def table_rows(self, name):
        """The cell names of a table, row by row (headers left out)."""
        table = self.table(name).queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]

    def table_cell(self, name, row, column):
        return self.table(name).queryTable().getAccessibleAt(row, column)

    def grid_names(self):
        table = self.table("Состояние каналов").queryTable()
        return [table.getAccessibleAt(r, c).name for r in range(table.nRows) for c in range(table.nColumns)]

    def grid_cell(self, channel):
        table = self.table("Состояние каналов").queryTable()
        index = channel - 1
        return table.getAccessibleAt(index // table.nColumns, index % table.nColumns)

    # -- input ------------------------------------------------------------

    def disconnect(self):
        if self._x is not None:
            self._x.close()
            self._x = None

    def x_window(self, title=MAIN_TITLE, timeout=10):
        return wait_until(lambda: self.x.window_titled(self.pid, title), timeout, f"the X window {title!r}")

    def focus(self, title=MAIN_TITLE):
        self.x.focus(self.x_window(title))

    def key(self, *keys, title=MAIN_TITLE):
        """Keys into the window titled title, after giving it the focus."""
        self.focus(title)
        self.x.key(*keys)

    def type(self, text, title):
        self.focus(title)
        self.x.type(text)

    def click(self, acc):
        self.x.click(*center(acc))

    def close(self, title=MAIN_TITLE):
        self.x.send_delete(self.x_window(title))

    # -- the process ------------------------------------------------------

    def check_alive(self):
        code = self.process.poll()
        if code is not None:
            raise AssertionError(f"{self.label} ended early with exit code {code}")

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.label} did not end within {timeout} s") from None

    def running(self):
        return self.process.poll() is None

    def settle(self, seconds=0.3):
        """A short pause for the program to finish what a key began, where no
        state tells us it has (used only before checking that nothing more
        happens)."""
        time.sleep(seconds)
