"""The session's activity probe on a real compositor, through pelune_activity_probe_tool.

Inside tests/wayland/compositor.py's session (sway or gnome):
    activity_probe.py TOOL
checks the sources the probe chose, that the idle time grows while no input comes and drops
after a key (and prints the seconds measured against the seconds waited), and the foreground
application as windows open, take the focus and close.
    activity_probe.py TOOL --no-source
runs the probe where no source answers (no display, a bus without GNOME's idle monitor): it
says so once on standard error and answers no idle time.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "wayland"))

WINDOW = """
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, GLib
GLib.set_prgname(sys.argv[1])  # GTK's app_id on Wayland
w = Gtk.Window(title=sys.argv[1])
w.set_default_size(320, 200)
w.connect("map-event", lambda *_: print("shown", flush=True))
w.show_all()
Gtk.main()
"""

EXPECTED_SOURCES = {
    "sway": "idle=org_kde_kwin_idle foreground=zwlr_foreign_toplevel_manager_v1",
    "gnome": "idle=org.gnome.Mutter.IdleMonitor foreground=none",
}
# What the probe says it cannot find: on GNOME, once, the foreground application.
EXPECTED_ERRORS = {
    "sway": [],
    "gnome": ["activity: no foreground application on this desktop (no foreign-toplevel protocol "
              "or X11 session); it counts as unknown"],
}
IDLE_WAIT = 4.0  # seconds without input before the first reading
GROW_WAIT = 3.0  # and between the two readings


class Probe:
    def __init__(self, tool, env=None):
        self.proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)

    def ask(self, request):
        self.proc.stdin.write(request + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise SystemExit(f"the probe ended: {self.proc.stderr.read()}")
        return answer.strip()

    def idle(self):
        """(idle ms or None, the monotonic time before asking, after the answer)"""
        before = time.monotonic()
        answer = self.ask("idle")
        after = time.monotonic()
        return (None if answer == "none" else int(answer)), before, after

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(30)
        return self.proc.stderr.read()


failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)


def press_shift(s):
    """A key that types nothing into the window that has the focus."""
    if s.kind == "sway":
        # wtype knows the key by its keysym's name, which the harness's chords lower-case.
        done = s.run(["wtype", "-k", "Shift_L"])
        if done.returncode != 0:
            raise RuntimeError(f"wtype: {done.stderr.strip()}")
    else:
        s.key("shift")


def idle_checks(s, probe):
    sent = time.monotonic()
    press_shift(s)
    returned = time.monotonic()
    time.sleep(IDLE_WAIT)
    # The compositor tells its "idle" after its timeout: wait for the first reading to show it.
    from compositor import wait_for
    first = [None]

    def idle_seen():
        first[0] = probe.idle()
        return first[0][0] is not None and first[0][0] > 0
    check(wait_for(idle_seen, 30, step=0.2), f"the idle time shows after a wait: {first[0]}")
    m1, b1, a1 = first[0]
    if m1 is None:
        return
    print(f"figure: {s.kind}: waited {b1 - returned:.3f}-{a1 - sent:.3f} s since the key, "
          f"measured {m1 / 1000:.3f} s", flush=True)
    check(m1 <= (a1 - sent) * 1000 + 1, "no more idle time than since the key was sent")

    time.sleep(GROW_WAIT)
    m2, b2, a2 = probe.idle()
    print(f"figure: {s.kind}: waited {b2 - returned:.3f}-{a2 - sent:.3f} s since the key, "
          f"measured {m2 / 1000:.3f} s", flush=True)
    # Both readings are on one clock: the idle time grew at least by the time between them.
    check(m2 is not None and m2 - m1 >= (b2 - a1) * 1000 - 2,
          f"the idle time grows without input: {m1} then {m2} ms, {b2 - a1:.3f} s apart")
    check(m2 is not None and m2 <= (a2 - sent) * 1000 + 1,
          "still no more idle time than since the key was sent")

    sent = time.monotonic()
    press_shift(s)
    last = [None]

    def dropped():
        last[0] = probe.idle()
        m, _, after = last[0]
        return m is not None and m < m2 and m <= (after - sent) * 1000 + 1
    check(wait_for(dropped, 20, step=0.1), f"the idle time drops after a key: {last[0]}")
    m3, b3, a3 = last[0]
    if m3 is not None:
        print(f"figure: {s.kind}: after a key, within {a3 - sent:.3f} s: measured "
              f"{m3 / 1000:.3f} s", flush=True)


def open_window(s, app_id):
    env = dict(os.environ, GDK_BACKEND="wayland")
    w = subprocess.Popen([sys.executable, "-c", WINDOW, app_id], env=env,
                         stdout=subprocess.PIPE, text=True)
    check(w.stdout.readline().strip() == "shown", f"the window {app_id} shows")
    return w


def foreground_checks(s, probe):
    from compositor import wait_for
    first, second = "pelune-probe-first", "pelune-probe-second"

    def shows(name):
        seen = [None]

        def now():
            seen[0] = probe.ask("app")
            return seen[0] == name
        check(wait_for(now, 20, step=0.1), f"the foreground application is {name}: {seen[0]}")

    if s.kind != "sway":
        a = open_window(s, first)
        check(probe.ask("app") == "none", "no foreground application where none can be seen")
        a.terminate()
        a.wait(10)
        return
    shows("none")
    a = open_window(s, first)
    shows(first)
    b = open_window(s, second)
    shows(second)
    s.screenshot("two-windows")
    done = s.run(["swaymsg", f'[app_id="{first}"] focus'])
    check(done.returncode == 0, f"swaymsg focus: {done.stdout.strip()} {done.stderr.strip()}")
    shows(first)
    a.terminate()
    a.wait(10)
    shows(second)
    b.terminate()
    b.wait(10)
    shows("none")


def in_session(tool):
    from compositor import session
    s = session()
    probe = Probe(tool)
    sources = probe.ask("sources")
    check(sources == EXPECTED_SOURCES[s.kind], f"the sources on {s.kind}: {sources}")
    idle_checks(s, probe)
    foreground_checks(s, probe)
    errors = probe.close().splitlines()
    check(errors == EXPECTED_ERRORS[s.kind], f"standard error: {errors}")


def no_source(tool):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                          "--print-pid=1"], capture_output=True, text=True, check=True)
    address, pid = bus.stdout.split()[:2]
    try:
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        probe = Probe(tool, env)
        check(probe.ask("sources") == "idle=none foreground=none", "no source chosen")
        answers = [probe.ask("idle") for _ in range(3)]
        check(answers == ["none"] * 3, f"no idle time: {answers}")
        check(probe.ask("app") == "none", "no foreground application")
        lines = [line for line in probe.close().splitlines() if line.startswith("activity:")]
        check(len([line for line in lines if "no idle time" in line]) == 1,
              f"said once that there is no idle time: {lines}")
        check(len([line for line in lines if "no foreground application" in line]) == 1,
              f"said once that there is no foreground application: {lines}")
        check(len(lines) == 2, f"nothing else said: {lines}")
    finally:
        os.kill(int(pid), 15)


def main(argv):
    tool = argv[0]
    if argv[1:] == ["--no-source"]:
        no_source(tool)
    else:
        in_session(tool)
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
