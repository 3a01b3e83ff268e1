"""The tray icon of the real pelune on a headless Wayland session, run inside it by
compositor.py:  compositor.py sway|gnome ARTIFACT_DIR -- python3 tray.py BINARY

sway + waybar: a StatusNotifierItem; it registers and shows, a left click toggles the panel, the
menu comes over dbusmenu with its entries exactly, and the Quit entry's event ends the program
with 0. GNOME Shell: the icon shows through the extension's XEmbed tray (which passes the clicks
as they are), and no StatusNotifierItem is registered."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from compositor import session, wait_for  # noqa: E402
from layer_panel import BAR_HEIGHT, MARGIN, PANEL, frame, region_equal  # noqa: E402
from desktop import Desktop  # noqa: E402
from e2e import Pelune, expect  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
# The icon's filled disc, #7388a5, as the host scales it.
DISC = (0x73, 0x88, 0xa5)
MENU = [
    ("standard", "Show Pelune    Ctrl+Alt+Shift+N"),
    ("separator", None),
    ("standard", "Snooze for 1 hour"),
    ("separator", None),
    ("standard", "Check for Updates\u2026"),
    ("separator", None),
    ("standard", "Quit Pelune"),
]


def pixels(png, height):
    """The top `height` rows of a PNG: (width, rows of (r, g, b))."""
    ppm = subprocess.run(["convert", png, "-crop", f"x{height}+0+0", "+repage", "ppm:-"],
                         capture_output=True, check=True, timeout=30).stdout
    fields = ppm.split(maxsplit=4)
    width, rows = int(fields[1]), int(fields[2])
    data = fields[4]
    return width, [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                   for y in range(rows)]


def find_icon(s, label):
    """The icon's disc in the bar of a screenshot: its centre, or None."""
    shot = s.screenshot(label)
    _, rows = pixels(shot, 40)
    hits = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row)
            if all(abs(a - b) <= 24 for a, b in zip(p, DISC))]
    if len(hits) < 20:
        return None
    xs, ys = [h[0] for h in hits], [h[1] for h in hits]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def registered(s, unique):
    reply = s.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                   s.GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")
    return [item for item in reply[0] if item.startswith(unique)]


def menu_rows(s, owner):
    _, layout = s.call(owner, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                       s.GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    rows = []
    for child in layout[2]:
        item_id, props, _ = child
        rows.append((item_id, props.get("type", "standard"), props.get("label"),
                     props.get("enabled", True), props.get("visible", True)))
    return rows


def main(binary):
    s = session()
    desk = Desktop(s.artifacts, f"{s.kind}-tray")
    desk.env = dict(os.environ, XDG_DATA_HOME=desk.data)
    app = Pelune(desk, binary)
    app.mark_onboarded()
    app.start()
    try:
        if s.kind == "gnome":
            icon = wait_for(lambda: find_icon(s, "icon"), 30, step=0.5)
            expect(icon, "the icon does not show in the top bar")
            items = s.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                           "Get", s.GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")),
                           "(v)")[0]
            expect(not items, f"items registered with GNOME Shell's watcher: {items}")
            print(f"{s.kind}: tray checks passed", file=sys.stderr)
            return 0
        # The program's connection: the one whose item the watcher lists.
        def item():
            names = s.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames", None, "(as)")[0]
            for name in names:
                if not name.startswith(":"):
                    continue
                try:
                    pid = s.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                 s.GLib.Variant("(s)", (name,)), "(u)")[0]
                except s.GLib.Error:
                    continue
                if pid == app.proc.pid and registered(s, name):
                    return name
            return None
        owner = wait_for(item, 30, step=0.2)
        expect(owner, "the watcher lists no item of the program")
        icon = wait_for(lambda: find_icon(s, "icon"), 30, step=0.5)
        expect(icon, "the icon does not show in the bar")

        # The panel is a layer surface, which no window list shows: it is seen where it stands,
        # at the top-right corner below the bar.
        width, _ = s.output_size
        box = (width - MARGIN - PANEL[0], BAR_HEIGHT + MARGIN, width - MARGIN,
               BAR_HEIGHT + MARGIN + PANEL[1])
        bare = frame(s)
        s.click(*icon, button=1)
        expect(wait_for(lambda: not region_equal(bare, frame(s), box), 20, step=0.2),
               "a left click did not show the panel")
        s.screenshot("panel-shown")
        # Beyond the guard against a click that only took the focus away.
        wait_for(lambda: False, 0.5)
        s.click(*icon, button=1)
        expect(wait_for(lambda: region_equal(bare, frame(s), box), 20, step=0.2),
               "a second left click did not hide the panel")

        want = [(i + 1, t, label, True, True) for i, (t, label) in enumerate(MENU)]
        got = menu_rows(s, owner)
        expect(got == want, f"the menu's layout is {got}")
        s.click(*icon, button=3)
        wait_for(lambda: False, 1.0)
        s.screenshot("menu")
        # waybar's menu hangs over the top of the panel's place: the rows below it tell.
        below_menu = (box[0], box[1] + 160, box[2], box[3])
        expect(region_equal(bare, frame(s), below_menu), "the right click toggled the panel")
        s.key("escape")
        # What the host sends when Quit is chosen.
        s.call(owner, "/MenuBar", "com.canonical.dbusmenu", "Event",
               s.GLib.Variant("(isvu)", (7, "clicked", s.GLib.Variant("i", 0), 0)))
        code = app.wait_exit(20)
        expect(code == 0, f"Quit ended the program with {code}")
        print(f"{s.kind}: tray checks passed", file=sys.stderr)
        return 0
    finally:
        if app.proc.poll() is None:
            app.proc.kill()
        app.proc.wait()
        with open(app.err_path) as f:
            err = f.read().strip()
        if err:
            print(f"program's stderr:\n{err}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
