"""The panel as a layer surface on headless KWin and the shortcut through the desktop portal's
GlobalShortcuts (its KDE back end). Runs inside a session of tests/wayland/compositor.py:

    compositor.py kwin ARTIFACTS -- python3 kwin_panel.py BINARY

KWin takes no screenshot for an outside client and reads no keys here: the panel's place comes
from a KWin script, which lists the windows it manages, layer surfaces among them.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositor import session, wait_for  # noqa: E402

PANEL = (460, 640)
MARGIN = 8  # KWin alone has no panel: the gaps count from the output's edges
SHORTCUT_LINE = "global-shortcut register failed: "
# KWin prints what a script prints on its standard error, which the session logs.
LIST_WINDOWS = """var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) {
  var g = list[i].frameGeometry;
  print("pelune-probe " + g.x + " " + g.y + " " + g.width + " " + g.height);
}
"""


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def main(binary):
    s = session()
    width, _ = s.output_size
    expected = (width - MARGIN - PANEL[0], MARGIN, *PANEL)
    err_path = os.path.join(s.artifacts, "kwin-pelune-stderr.log")
    # Not onboarded: the panel shows itself shortly after the start.
    app = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=open(err_path, "w"))
    script = os.path.join(s.root, "list-windows.js")
    with open(script, "w") as f:
        f.write(LIST_WINDOWS)
    kwin_log = os.path.join(s.artifacts, "kwin-session", "kwin.log")
    GLib = s.GLib

    def windows():
        s.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
               GLib.Variant("(s)", ("pelune-probe",)))
        s.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
               GLib.Variant("(ss)", (script, "pelune-probe")))
        s.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
        with open(kwin_log, errors="replace") as f:
            return [tuple(int(v) for v in m.groups()) for m in
                    re.finditer(r"pelune-probe (-?\d+) (-?\d+) (\d+) (\d+)", f.read())]

    def stderr():
        with open(err_path, errors="replace") as f:
            return f.read()

    try:
        if not wait_for(lambda: expected in windows(), 60, step=0.5):
            fail(f"no window at {expected}; KWin lists {sorted(set(windows()))}")
        # The portal's KDE back end takes the shortcut and leaves the key to the user's choice in
        # System Settings: the line says so, after the whole exchange with the portal.
        lines = wait_for(lambda: [l for l in stderr().splitlines() if l.startswith(SHORTCUT_LINE)],
                         30)
        if len(lines) != 1 or "bound no key" not in lines[0]:
            fail(f"expected one line of a shortcut taken without a key, got {lines}")
        if app.poll() is not None:
            fail(f"the program ended with {app.returncode}")
        print(f"kwin: layer panel at {expected}; the portal: {lines[0]}", flush=True)
    finally:
        if app.poll() is None:
            app.terminate()
            app.wait(10)


if __name__ == "__main__":
    main(sys.argv[1])
