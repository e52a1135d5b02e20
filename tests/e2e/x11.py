"""The few X11 requests a window manager would make, and xdotool input.

Bare Xvfb has no window manager: Alt+F4 closes nothing and no window gets
the focus by itself. We find top-level windows by their _NET_WM_PID and
_NET_WM_NAME, give them the focus, and close them with the ClientMessage
WM_DELETE_WINDOW, which makes Qt run the window's own close steps.
"""

import subprocess

from Xlib import X, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent


class Display:
    def __init__(self, name, env):
        self.name = name
        self.env = env
        self.dpy = xdisplay.Display(name)
        self.root = self.dpy.screen().root
        self.atom = {n: self.dpy.intern_atom(n) for n in
                     ("_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "WM_PROTOCOLS", "WM_DELETE_WINDOW")}

    def close(self):
        self.dpy.close()

    def _property(self, window, name, kind):
        prop = window.get_full_property(self.atom[name], kind)
        return prop.value if prop is not None else None

    def windows(self, pid=None):
        """(window id, title) of the viewable top-level windows, of one
        process if pid is given, in stacking order."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                owner = self._property(window, "_NET_WM_PID", X.AnyPropertyType)
                if pid is not None and (owner is None or int(owner[0]) != pid):
                    continue
                raw = self._property(window, "_NET_WM_NAME", self.atom["UTF8_STRING"])
                title = raw.decode("utf-8", "replace") if isinstance(raw, bytes) else (raw or "")
                found.append((window.id, title))
            except xerror.XError:
                continue  # it went away while we looked
        return found

    def window_titled(self, pid, title):
        for wid, name in self.windows(pid):
            if name == title:
                return wid
        return None

    def send_delete(self, wid):
        """What a window manager sends when the user closes a window."""
        window = self.dpy.create_resource_object("window", wid)
        message = xevent.ClientMessage(window=window, client_type=self.atom["WM_PROTOCOLS"],
                                       data=(32, [self.atom["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.dpy.flush()

    # -- input, through XTEST -------------------------------------------------

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, timeout=timeout,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    def focus(self, wid):
        self.xdotool("windowfocus", "--sync", wid)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "30", text)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", "1")
