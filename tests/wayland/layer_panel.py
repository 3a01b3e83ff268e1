"""The panel as a layer surface on a headless Wayland compositor: placed at the top-right corner
clear of the bar, taking keys, hidden when it loses the focus, and the shortcut line. Runs inside
a session of tests/wayland/compositor.py:

    compositor.py sway ARTIFACTS -- python3 layer_panel.py BINARY
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositor import session, wait_for  # noqa: E402

PANEL = (460, 640)
MARGIN = 8
BAR_HEIGHT = 30  # the harness's waybar, at the top
DATA_DIR = "com.pelune.breathing"
RESHOW_GUARD_S = 0.3  # a little over the program's 250 ms
# What standard error may carry besides these: nothing (a toolkit warning fails the test).
STDERR_PREFIXES = ("update check failed: ", "global-shortcut register failed: ", "e2e: ")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def frame(s):
    """The whole output as rows of RGB bytes."""
    done = subprocess.run(["grim", "-t", "ppm", "-"], capture_output=True, timeout=30)
    if done.returncode != 0:
        fail(f"grim: {done.stderr.decode(errors='replace').strip()}")
    data = done.stdout
    # P6, width, height, maxval, each after whitespace; then the pixels.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def changed_box(before, after, top):
    """The bounding box (x0, y0, x1, y1; exclusive ends) of the pixels that differ at or below
    row `top`, or None."""
    width, height, rows_a = before
    _, _, rows_b = after
    xs, ys = [], []
    for y in range(top, height):
        a, b = rows_a[y], rows_b[y]
        if a == b:
            continue
        diff = [x for x in range(width) if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]]
        xs += [diff[0], diff[-1]]
        ys.append(y)
    if not ys:
        return None
    return (min(xs), ys[0], max(xs) + 1, ys[-1] + 1)


def region_equal(before, after, box):
    x0, y0, x1, y1 = box
    return all(before[2][y][x0 * 3:x1 * 3] == after[2][y][x0 * 3:x1 * 3] for y in range(y0, y1))


class Program:
    def __init__(self, binary, s):
        self.binary = binary
        self.err_path = os.path.join(s.artifacts, f"{s.kind}-pelune-stderr.log")
        self.proc = subprocess.Popen([binary], stdout=subprocess.DEVNULL,
                                     stderr=open(self.err_path, "w"))

    def stderr(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def config():
    path = os.path.join(os.environ["XDG_DATA_HOME"], DATA_DIR, "pelune_config.json")
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


HELPER = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="helper")
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def settled(s, timeout, accept, still=False):
    """The first frame that `accept` takes (and, when `still`, that the next frame repeats),
    or None. The panel's page moves: only what lies beside it stands still."""
    last = [None]

    def take():
        f = frame(s)
        ok = accept(f) and (not still or (last[0] is not None and f[2] == last[0][2]))
        last[0] = f
        return f if ok else None
    return wait_for(take, timeout, step=0.2)


def main(binary):
    s = session()
    width, _ = s.output_size
    expected = (width - MARGIN - PANEL[0], BAR_HEIGHT + MARGIN, width - MARGIN,
                BAR_HEIGHT + MARGIN + PANEL[1])
    bare = frame(s)
    # A plain window under the panel, to click on: sway tiles it over the workspace. Without a
    # border, nothing of it changes when the focus moves.
    helper = subprocess.Popen([sys.executable, "-c", HELPER])
    app = None
    try:
        subprocess.run(["swaymsg", "default_border", "none"], capture_output=True, timeout=20)
        base = settled(s, 30, lambda f: changed_box(bare, f, BAR_HEIGHT) is not None, still=True)
        if base is None:
            fail("the helper window did not show")

        # Not onboarded: the panel shows itself shortly after the start.
        app = Program(binary, s)
        shown = settled(s, 60, lambda f: changed_box(base, f, BAR_HEIGHT) == expected)
        s.screenshot("panel-first-showing")
        if shown is None:
            fail(f"the panel is not at {expected}: changed {changed_box(base, frame(s), BAR_HEIGHT)}")

        # Keys reach the page: through onboarding by keyboard alone (the second slide's dot,
        # then "Continue without analytics"), which stores that onboarding is done.
        for key in ("tab", "tab", "return", "tab", "tab", "return"):
            s.key(key)
            time.sleep(0.2)
        if not wait_for(lambda: config().get("onboarded") is True, 30):
            s.screenshot("keys-not-taken")
            fail(f"the keys did not reach the panel: configuration {config()}")
        s.screenshot("panel-after-keys")

        # A click on the window below takes the focus: the panel hides.
        s.click(200, 400)
        hidden = settled(s, 30, lambda f: region_equal(base, f, expected))
        s.screenshot("panel-hidden-by-focus-loss")
        if hidden is None:
            fail(f"the panel stayed after losing the focus: changed {changed_box(base, frame(s), BAR_HEIGHT)}")

        # A second launch is the way in without a shortcut: it shows the panel in the same place.
        # Past the re-show guard, which swallows a showing right after a focus-loss hide.
        time.sleep(RESHOW_GUARD_S)
        second = subprocess.run([binary], capture_output=True, text=True, timeout=30)
        if second.returncode != 0:
            fail(f"the second launch ended with {second.returncode}: {second.stderr}")
        # Measured against the frame without the panel, with the pointer where the click left it.
        again = settled(s, 30, lambda f: changed_box(hidden, f, BAR_HEIGHT) == expected)
        s.screenshot("panel-second-launch")
        if again is None:
            fail(f"the second launch did not show the panel at {expected}: changed "
                 f"{changed_box(hidden, frame(s), BAR_HEIGHT)}")

        # No desktop portal on this bus: the shortcut's one line says so.
        lines = [l for l in app.stderr().splitlines()
                 if l.startswith("global-shortcut register failed: ")]
        if len(lines) != 1 or "GlobalShortcuts" not in lines[0]:
            fail(f"expected one shortcut line naming the missing portal, got {lines}")
        if app.proc.poll() is not None:
            fail(f"the program ended with {app.proc.returncode}")
        print(f"{s.kind}: layer panel at {expected}, keys taken, hidden on focus loss, "
              "shown by a second launch", flush=True)
    finally:
        if app:
            app.stop()
        helper.terminate()


if __name__ == "__main__":
    main(sys.argv[1])
