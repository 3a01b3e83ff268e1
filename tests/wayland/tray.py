"""The tray icon of the real pelune on a headless Wayland session, run inside it by
compositor.py:  compositor.py sway|gnome ARTIFACT_DIR [--no-bar] -- python3 tray.py BINARY
[--late-bar]

sway + waybar: a StatusNotifierItem; it registers and shows, a left click toggles the panel, the
menu comes over dbusmenu with its entries exactly, and the Quit entry's event ends the program
with 0. With --late-bar (and the session's --no-bar) waybar starts after the program, which
then makes its item. GNOME Shell: the icon shows through the extension's
XEmbed tray (which passes the clicks as they are) and no StatusNotifierItem is registered; left
clicks toggle the panel below the icon, a click on another window hides it, the open menu's
entries are exactly the program's (read through the accessibility bus), and its last entry,
Quit, ends the program with 0."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from compositor import session, wait_for  # noqa: E402
from layer_panel import BAR_HEIGHT, MARGIN, PANEL, frame, region_equal  # noqa: E402
from desktop import Desktop  # noqa: E402
from e2e import PANEL_CLASS, Pelune, expect  # noqa: E402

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


OTHER_TITLE = "another application"
OTHER_WINDOW = f"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="{OTHER_TITLE}")
w.set_default_size(300, 200)
w.move(100, 300)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def pixels(png, height):
    """The top `height` rows of a PNG: (width, rows of (r, g, b))."""
    ppm = subprocess.run(["convert", png, "-crop", f"x{height}+0+0", "+repage", "ppm:-"],
                         capture_output=True, check=True, timeout=30).stdout
    fields = ppm.split(maxsplit=4)
    width, rows = int(fields[1]), int(fields[2])
    data = fields[4]
    return width, [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                   for y in range(rows)]


def text_bands(png, x, y, w, h):
    """The row ranges (first, last, from y) of dark text on the light rows of a rectangle of a
    screenshot."""
    ppm = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "ppm:-"],
                         capture_output=True, check=True, timeout=30).stdout
    fields = ppm.split(maxsplit=4)
    width, height, data = int(fields[1]), int(fields[2]), fields[4]
    sums = [[sum(data[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)]
            for r in range(height)]
    # Only the menu's light body: the window's edges are its shadow over what lies behind.
    body = [c for c in range(width) if sum(row[c] > 3 * 200 for row in sums) > height // 2]
    dark = [sum(row[c] > 3 * 200 for c in body) > len(body) // 2
            and any(row[c] < 3 * 110 for c in body) for row in sums]
    bands = []
    for r, is_dark in enumerate(dark):
        if is_dark and bands and bands[-1][1] == r - 1:
            bands[-1][1] = r
        elif is_dark:
            bands.append([r, r])
    # A line or two is the body's border, not text.
    return [tuple(b) for b in bands if b[1] - b[0] >= 4]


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
    """The watcher's items that the connection `unique` serves, by whatever name they use."""
    reply = s.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                   s.GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")), "(v)")
    return [item for item in reply[0] if s.name_owner(item.split("/", 1)[0]) == unique]


def menu_rows(s, owner):
    _, layout = s.call(owner, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                       s.GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    rows = []
    for child in layout[2]:
        item_id, props, _ = child
        rows.append((item_id, props.get("type", "standard"), props.get("label"),
                     props.get("enabled", True), props.get("visible", True)))
    return rows


def icon_windows(desk):
    """The XEmbed icon's X windows, titled as the panel but not its size: (id, w, h, x, y,
    viewable)."""
    return [(w[0], w[3], w[4], w[5], w[6], desk.viewable(w[0])) for w in desk.windows()
            if PANEL_CLASS in w[2] and w[1] == "Pelune" and (w[3], w[4]) != (460, 640)]


def program_connection(s, app):
    """The program's connection to the bus, once the watcher lists its item."""
    names = s.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "ListNames", None, "(as)")[0]
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            pid = s.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", s.GLib.Variant("(s)", (name,)), "(u)")[0]
        except s.GLib.Error:
            continue
        if pid == app.proc.pid and registered(s, name):
            return name
    return None


def toggle_by_clicks(s, icon, shown):
    s.click(*icon, button=1)
    expect(wait_for(shown, 20, step=0.2), "a left click did not show the panel")
    s.screenshot("panel-shown")
    # Beyond the guard against a click that only took the focus away.
    wait_for(lambda: False, 0.5)
    s.click(*icon, button=1)
    expect(wait_for(lambda: not shown(), 20, step=0.2),
           "a second left click did not hide the panel")


def shown_menu_entries():
    """The entries of the program's open menu as the accessibility bus has them: (kind, label),
    kind "standard" or "separator"."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def children(acc):
        return [c for c in (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c]

    desktop = Atspi.get_desktop(0)
    for application in children(desktop):
        if application.get_name() != "pelune":
            continue
        for window in children(application):
            for menu in children(window):
                if (menu.get_role() == Atspi.Role.MENU
                        and menu.get_state_set().contains(Atspi.StateType.SHOWING)):
                    kinds = {Atspi.Role.MENU_ITEM: "standard", Atspi.Role.SEPARATOR: "separator"}
                    return [(kinds.get(item.get_role(), item.get_role_name()), item.get_name())
                            for item in children(menu)]
    return None


def gnome(s, desk, app):
    """The XEmbed icon in the extension's tray: clicks, placement, menu and focus loss."""
    icon = wait_for(lambda: find_icon(s, "icon"), 30, step=0.5)
    expect(icon, "the icon does not show in the top bar")
    items = s.call(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                   "Get", s.GLib.Variant("(ss)", (WATCHER, "RegisteredStatusNotifierItems")),
                   "(v)")[0]
    expect(not items, f"items registered with GNOME Shell's watcher: {items}")
    shown = [w for w in icon_windows(desk) if w[5]]
    expect(len(shown) == 1, f"the program's icon windows: {icon_windows(desk)}")
    _, iw, ih, ix, iy, _ = shown[0]
    expect(ix <= icon[0] < ix + iw and iy <= icon[1] < iy + ih,
           f"the disc at {icon} is not in the icon's window {shown[0]}")

    toggle_by_clicks(s, icon, app.panel_visible)
    s.click(*icon, button=1)
    expect(wait_for(app.panel_visible, 20), "a third left click did not show the panel")
    # Below the icon in the top bar, clamped to the right edge with the 8 px margin: mutter
    # places the X window where the program asks.
    want = (s.output_size[0] - 460 - 8, iy + ih + 8)
    at = lambda: desk.geometry(app.panel()[0])
    wait_for(lambda: at() == want, 5)
    s.screenshot("panel-placed")
    expect(at() == want, f"the panel stands at {at()}, not {want} (icon window {shown[0]})")

    # A click on another window takes the focus from the panel (the desktop's background is no
    # window on GNOME: a click there moves no focus).
    other = subprocess.Popen([sys.executable, "-c", OTHER_WINDOW],
                             env=dict(desk.env, GDK_BACKEND="x11"))
    try:
        expect(wait_for(lambda: desk.find(name=OTHER_TITLE), 20), "the other window did not open")
        wid, _, _, w, h, _, _ = desk.find(name=OTHER_TITLE)
        x, y = desk.geometry(wid)
        s.click(x + w // 2, y + h // 2)
        hidden = wait_for(lambda: not app.panel_visible(), 20)
        s.screenshot("focus-lost")
        expect(hidden, "the panel stayed on focus loss")
    finally:
        other.kill()
        other.wait()

    s.click(*icon, button=3)
    menu = wait_for(app.menu, 20)
    s.screenshot("menu")
    expect(menu, "a right click opened no menu")
    expect(not app.panel_visible(), "the right click toggled the panel")
    want = [(t, label or "") for t, label in MENU]
    shown = wait_for(lambda: shown_menu_entries() == want, 20)
    expect(shown, f"the open menu's entries are {shown_menu_entries()}")
    # The menu's rows of text, top to bottom: its four entries, the separators drawn too light
    # to count. Quit is the last.
    _, _, _, mw, mh, mx, my = menu
    bands = text_bands(s.screenshot("menu-open"), mx, my, mw, mh)
    expect(len(bands) == 4, f"the menu shows {len(bands)} rows of text: {bands}")
    s.click(mx + mw // 2, my + (bands[-1][0] + bands[-1][1]) // 2)
    code = app.wait_exit(20)
    expect(code == 0, f"Quit ended the program with {code}")


def sway(s, desk, app, late_bar):
    """The StatusNotifierItem in waybar's tray; with late_bar, waybar starts after the program."""
    if late_bar:
        # Up, on GTK's Wayland back end, where no XEmbed icon can be: no icon until a host comes.
        expect(wait_for(lambda: s.name_owner("com.pelune.breathing"), 30),
               "the program did not come up")
        expect(not s.name_owner(WATCHER), "a watcher is up before the bar")
        s.start_bar()
    owner = wait_for(lambda: program_connection(s, app), 30)
    expect(owner, "the watcher lists no item of the program")
    icon = wait_for(lambda: find_icon(s, "icon"), 30, step=0.5)
    expect(icon, "the icon does not show in the bar")
    # The panel is a layer surface, which no window list shows: it is seen where it stands, at
    # the top-right corner below the bar.
    width, _ = s.output_size
    box = (width - MARGIN - PANEL[0], BAR_HEIGHT + MARGIN, width - MARGIN,
           BAR_HEIGHT + MARGIN + PANEL[1])
    bare = frame(s)
    toggle_by_clicks(s, icon, lambda: not region_equal(bare, frame(s), box))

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


def main(binary, late_bar=False):
    s = session()
    name = f"{s.kind}-tray" + ("-late-bar" if late_bar else "")
    desk = Desktop(s.artifacts, name)
    desk.env = dict(os.environ, XDG_DATA_HOME=desk.data)
    accessibility = None
    if s.kind == "gnome":
        # The XEmbed menu is the program's own GTK menu: its entries are read from the program
        # through the accessibility bus.
        accessibility = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                          "--launch-immediately"], stdin=subprocess.DEVNULL)
        expect(wait_for(lambda: s.name_owner("org.a11y.Bus"), 20),
               "the accessibility bus did not start")
        for name in ("NO_AT_BRIDGE", "GTK_A11Y"):
            desk.env.pop(name, None)
    app = Pelune(desk, binary)
    app.mark_onboarded()
    app.start()
    try:
        if s.kind == "gnome":
            gnome(s, desk, app)
        else:
            sway(s, desk, app, late_bar)
        print(f"{name}: tray checks passed", file=sys.stderr)
        return 0
    finally:
        if app.proc.poll() is None:
            app.proc.kill()
        app.proc.wait()
        if accessibility:
            accessibility.terminate()
            accessibility.wait()
        with open(app.err_path) as f:
            err = f.read().strip()
        if err:
            print(f"program's stderr:\n{err}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--late-bar" in sys.argv[2:]))
