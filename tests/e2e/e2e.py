"""End-to-end checks of the real pelune on a virtual desktop. Usage (inside dbus-run-session):
   e2e.py BINARY ARTIFACT_DIR SCENARIO"""

import json
import os
import re
import queue
import shutil
import subprocess
import sys
import threading
import time

from desktop import Desktop, Unavailable, wait_for

PANEL_CLASS = '"pelune" "Pelune"'
TRAY_HOST_CLASS = '"panel" "trayer"'
DATA_DIR = "com.pelune.breathing"


# Standard error carries the update check's and the shortcut's lines and the test builds' own
# traces, nothing else: a toolkit's warning or an engine's complaint fails the scenario.
STDERR_PREFIXES = ("update check failed: ", "updater init failed: ",
                   "global-shortcut register failed: ", "e2e: ", "leak check: ")


def unexpected_stderr(text, allowed=()):
    prefixes = STDERR_PREFIXES + tuple(allowed)
    return [line for line in text.splitlines() if line.strip() and not line.startswith(prefixes)]


class Pelune:
    def __init__(self, desk, binary):
        self.desk = desk
        self.binary = binary
        self.proc = None
        self.err_path = None
        self.logs = []  # every run's standard error

    def start(self):
        os.makedirs(self.desk.artifacts, exist_ok=True)
        self.err_path = os.path.join(self.desk.artifacts, f"{self.desk.name}-stderr.log")
        self.logs.append(self.err_path)
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.binary], env=self.desk.env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.err_path, "w"))
        return self

    def start_onboarded(self):
        """Starts after onboarding, so the panel stays hidden, and waits for the tray icon."""
        self.mark_onboarded()
        self.start()
        expect(wait_for(self.tray, 15), "the tray icon was not embedded")

    def pids(self):
        """The program's own process, the root of its process tree (showing.process_tree)."""
        return [self.proc.pid] if self.proc else []

    def second_launch(self):
        return subprocess.run([self.binary], env=self.desk.env, capture_output=True, text=True,
                              timeout=20)

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def panel(self):
        return self.desk.find(klass=PANEL_CLASS, size=(460, 640))

    def panel_visible(self):
        panel = self.panel()
        return bool(panel) and self.desk.viewable(panel[0])

    def tray(self):
        """The program's window inside the tray host's panel: the icon, once embedded."""
        windows = self.desk.windows()
        host = next((w for w in windows if TRAY_HOST_CLASS in w[2]), None)
        if not host:
            return None
        _, _, _, hw, hh, hx, hy = host
        return next((w for w in windows if PANEL_CLASS in w[2] and w[3] > 1 and w[4] > 1
                     and hx <= w[5] and w[5] + w[3] <= hx + hw
                     and hy <= w[6] and w[6] + w[4] <= hy + hh), None)

    def click_tray(self, button=1):
        tray = wait_for(self.tray, 10)
        assert tray, "the tray icon is not embedded in the tray host"
        _, _, _, w, h, x, y = tray
        self.desk.click(x + w // 2, y + h // 2, button)

    def menu(self):
        """The tray menu's window while it is open."""
        for row in self.desk.windows():
            if (PANEL_CLASS in row[2] and row[3] > 40 and row[4] > 40
                    and (row[3], row[4]) != (460, 640) and self.desk.viewable(row[0])):
                return row
        return None

    def choose_menu_entry(self, downs):
        # The menu opens on the right button; once it is up, the keyboard walks its entries
        # (separators skipped).
        self.click_tray(3)
        expect(wait_for(self.menu, 10), "the tray menu did not open")
        self.desk.screenshot("menu")
        for _ in range(downs):
            self.desk.key("Down")
        self.desk.key("Return")

    def data_file(self, name):
        return os.path.join(self.desk.data, DATA_DIR, name)

    def records(self, name):
        """The lines of a JSON Lines file in the data folder (none when it is missing)."""
        try:
            with open(self.data_file(name)) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def events(self):
        return self.records("events.jsonl")

    def mark_onboarded(self):
        os.makedirs(os.path.dirname(self.data_file("x")), exist_ok=True)
        with open(self.data_file("pelune_config.json"), "w") as f:
            json.dump({"onboarded": True}, f)

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def toggles(app, desk, act, label):
    """act() hides the visible panel and shows it again, each within a second."""
    expect(app.panel_visible(), f"{label}: the panel should be visible before")
    act()
    expect(wait_for(lambda: not app.panel_visible(), 5), f"{label}: the panel did not hide")
    desk.screenshot(f"{label}-hidden")
    time.sleep(0.3)  # past the re-show guard
    act()
    expect(wait_for(app.panel_visible, 5), f"{label}: the panel did not show again")
    desk.screenshot(f"{label}-shown")


def first_showing(desk, app, expected):
    """Starts before onboarding and answers the first showing's position and the tray icon's
    window, once the panel has shown itself about 900 ms after start and stands where
    expected(tray) says (or 5 s later): a tray host still laying itself out moves the icon, and
    the shown panel follows it."""
    app.start()
    # The delay runs from setup, which comes after start: never sooner than 900 ms after start;
    # the upper bound leaves room for a loaded machine.
    shown = wait_for(app.panel_visible, 15, step=0.02)
    elapsed = time.monotonic() - app.started
    desk.screenshot("first-show")
    expect(shown, "the panel did not show itself before onboarding")
    expect(elapsed >= 0.9, f"the panel showed {elapsed:.2f} s after start")
    expect(app.tray(), "the tray icon was not embedded")

    def placed():
        return desk.geometry(app.panel()[0]), app.tray()

    def where_expected():
        at, tray = placed()
        return tray and at == expected(tray)

    wait_for(where_expected, 5, step=0.05)
    return placed()


def scenario_first_start(desk, app):
    """Before onboarding the panel shows itself about 900 ms after start, above the tray icon that
    the tray host embedded at the bottom right; app_launched once."""
    # Placed by the icon, clamped to the right edge with the 8 px margin.
    above = lambda tray: (1920 - 460 - 8, tray[6] - 640 - 8)
    (x, y), tray = first_showing(desk, app, above)
    launches = [e for e in app.events() if e.get("type") == "app_launched"]
    expect(len(launches) == 1 and launches[0].get("meta") == {}, f"events {app.events()}")
    expect((x, y) == above(tray), f"first showing at {(x, y)}, tray {tray}")


def scenario_first_start_top_tray(desk, app):
    """With the tray host at the top of the screen the first showing opens below the icon."""
    below = lambda tray: (1920 - 460 - 8, tray[6] + tray[4] + 8)
    (x, y), tray = first_showing(desk, app, below)
    expect((x, y) == below(tray), f"first showing at {(x, y)}, tray {tray}")


scenario_first_start_top_tray.tray_edge = "top"


def scenario_window_icon(desk, app):
    """The panel carries the application's 32 x 32 icon for the taskbar and the window switcher."""
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    out = desk.run(["xprop", "-id", app.panel()[0], "-notype", "_NET_WM_ICON"]).stdout
    # xprop draws the icon it found: "Icon (32 x 32):", then 32 rows of 32 characters.
    rows = out.split("Icon (32 x 32):", 1)[1].splitlines()[1:33] if "Icon (32 x 32):" in out else []
    drawn = sum(len(row.strip()) for row in rows)
    expect(len(rows) == 32 and drawn > 100, f"_NET_WM_ICON: {out[:300]!r}")


def scenario_tray_toggle(desk, app):
    """A left click on the tray icon toggles the panel next to the icon."""
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    toggles(app, desk, app.click_tray, "tray")
    # Each showing (the first one and the tray's) reached the page's dispatcher, hiding none.
    delivered = wait_for(lambda: app.stderr().count("e2e: delivered panel_did_show") == 2, 5)
    expect(delivered, f"panel_did_show deliveries: {app.stderr()!r}")
    tray = app.tray()
    x, y = desk.geometry(app.panel()[0])
    # Above the icon (bottom-right tray), clamped to the right edge with the 8 px margin.
    expect((x, y) == (1920 - 460 - 8, tray[6] - 640 - 8), f"panel at {(x, y)}, tray {tray}")


def scenario_tray_host_moves(desk, app):
    """The shown panel follows its icon when the tray host moves it."""
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    host = next(w for w in desk.windows() if TRAY_HOST_CLASS in w[2])
    desk.run(["xdotool", "windowmove", host[0], str(host[5] - 900), str(host[6])])
    moved = wait_for(lambda: (t := app.tray()) and t[5] < 1920 - 460 and t, 10, step=0.05)
    expect(moved, f"the tray host did not move the icon: {app.tray()}")
    # Under the icon's centre now, no longer clamped to the right edge.
    expected = lambda tray: (tray[5] + tray[3] // 2 - 230, tray[6] - 640 - 8)
    followed = wait_for(lambda: desk.geometry(app.panel()[0]) == expected(app.tray()), 5,
                        step=0.05)
    expect(followed, f"the panel at {desk.geometry(app.panel()[0])} did not follow the icon "
                     f"{app.tray()}")


def scenario_tray_host_slides(desk, app):
    """A tray host that slides (a taskbar that hides itself) moves in a burst of small steps; the
    shown panel moves once, to the icon's place at the end of the burst."""
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    host = next(w for w in desk.windows() if TRAY_HOST_CLASS in w[2])
    panel = app.panel()[0]
    log_path = os.path.join(desk.root, "panel-moves.log")
    with open(log_path, "w") as log:
        desk.spawn(["stdbuf", "-oL", "xev", "-id", panel, "-event", "structure"], stdout=log)
    time.sleep(1)  # xev listening
    # A late placement of the first showing tells the panel its place again: no move.
    start = desk.geometry(panel)
    # Twelve steps of 40 px leftwards, 20 ms apart, in one client.
    steps = []
    for i in range(1, 13):
        steps += ["windowmove", host[0], str(host[5] - 40 * i), str(host[6]), "sleep", "0.02"]
    desk.run(["xdotool", *steps[:-2]])
    moved = wait_for(lambda: (t := app.tray()) and t[5] <= host[5] - 480 + 40 and t, 10, step=0.05)
    expect(moved, f"the tray host did not move the icon: {app.tray()}")
    expected = lambda tray: (tray[5] + tray[3] // 2 - 230, tray[6] - 640 - 8)
    followed = wait_for(lambda: desk.geometry(panel) == expected(app.tray()), 5, step=0.05)
    expect(followed, f"the panel at {desk.geometry(panel)} did not follow the icon {app.tray()}")
    time.sleep(0.5)  # any late move of the panel is in the log too
    with open(log_path) as log:
        # The window manager tells the panel each place it moves it to, in root coordinates.
        places = re.findall(r"ConfigureNotify event, [^\n]*synthetic YES[^\n]*\n[^\n]*"
                            r"\((-?\d+),(-?\d+)\)", log.read())
    places = [p for p in dict.fromkeys((int(x), int(y)) for x, y in places) if p != start]
    expect(places == [expected(app.tray())], f"the panel took the places {places} on its way")


MONITOR_XS = (0, 1920)  # the two-monitor desktop's monitors, 1920x1080 each, side by side


def scenario_two_monitors(desk, app):
    """With two monitors the first showing and a tray click's showing open above the icon on the
    icon's monitor, kept inside that monitor's right edge (not the primary monitor's, not the
    whole screen's)."""
    monitor_x = MONITOR_XS[desk.tray_monitor]
    above = lambda tray: (monitor_x + 1920 - 460 - 8, tray[6] - 640 - 8)
    (x, y), tray = first_showing(desk, app, above)
    centre = tray[5] + tray[3] // 2
    expect(monitor_x <= centre < monitor_x + 1920, f"the icon {tray} is not on the tray host's "
           f"monitor at x {monitor_x}")
    expected = above(tray)
    expect((x, y) == expected, f"first showing at {(x, y)}, not {expected}; tray {tray}")
    # The page draws on this server too: more than a handful of colours once it has painted.
    panel = app.panel()[0]
    colours = lambda: desk.run(["import", "-window", panel, "-format", "%k", "info:"]).stdout
    expect(wait_for(lambda: colours().strip().isdigit() and int(colours()) > 16, 15, step=0.2),
           f"the first showing stayed blank ({colours()!r} colours)")
    desk.screenshot("first-show-painted")
    toggles(app, desk, app.click_tray, "tray")
    x, y = desk.geometry(app.panel()[0])
    expect((x, y) == expected, f"the tray's showing at {(x, y)}, not {expected}; tray {tray}")
    print(f"icon at {tray[5:7]}, panel at {(x, y)} on the monitor at x {monitor_x}")


scenario_two_monitors.monitors, scenario_two_monitors.tray_monitor = 2, 1


def scenario_two_monitors_left_tray(desk, app):
    """The same with the tray host on the left monitor: the panel stays inside it, short of the
    right monitor."""
    scenario_two_monitors(desk, app)


scenario_two_monitors_left_tray.monitors, scenario_two_monitors_left_tray.tray_monitor = 2, 0


def scenario_shortcut(desk, app):
    """Ctrl+Alt+Shift+N toggles the panel."""
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    toggles(app, desk, lambda: desk.key("ctrl+alt+shift+n"), "shortcut")


def scenario_shortcut_taken(desk, app):
    """Another client holds the combination: the stderr line, and the tray still works."""
    holder = desk.spawn([sys.executable, os.path.join(os.path.dirname(__file__), "grab_key.py")],
                        stdout=subprocess.PIPE)
    expect(holder.stdout.readline().strip() == b"grabbed", "the helper could not grab the key")
    app.start()
    expect(wait_for(app.panel_visible, 15), "no first showing")
    line = [l for l in app.stderr().splitlines() if l.startswith("global-shortcut register failed: ")]
    expect(len(line) == 1 and len(line[0]) > len("global-shortcut register failed: "),
           f"stderr: {app.stderr()!r}")
    desk.key("ctrl+alt+shift+n")
    time.sleep(0.5)
    expect(app.panel_visible(), "the shortcut toggled although another client holds it")
    toggles(app, desk, app.click_tray, "tray-without-shortcut")


def scenario_second_launch(desk, app):
    """A second launch exits 0 and shows the running panel; app_launched is logged once."""
    app.start_onboarded()
    time.sleep(1.5)
    expect(not app.panel_visible(), "the panel showed itself after onboarding")
    second = app.second_launch()
    expect(second.returncode == 0, f"second launch exited {second.returncode}: {second.stderr}")
    expect(wait_for(app.panel_visible, 3), "the second launch did not show the panel")
    desk.screenshot("second-launch")
    expect(app.proc.poll() is None, "the first instance ended")
    launches = [e for e in app.events() if e.get("type") == "app_launched"]
    expect(len(launches) == 1, f"app_launched logged {len(launches)} times")


def scenario_snooze(desk, app):
    """"Snooze for 1 hour" logs snooze_started with 60 minutes."""
    app.start_onboarded()
    time.sleep(0.5)
    app.choose_menu_entry(2)
    snoozes = wait_for(lambda: [e for e in app.events() if e.get("type") == "snooze_started"], 3)
    desk.screenshot("snooze")
    expect(snoozes and snoozes[0].get("meta") == {"duration_minutes": 60}, f"events {app.events()}")


def scenario_quit(desk, app):
    """"Quit Pelune" ends the process with exit code 0."""
    app.start_onboarded()
    time.sleep(0.5)
    app.choose_menu_entry(4)
    code = app.wait_exit(5)
    expect(code == 0, f"exit code {code}")


def scenario_no_web_view(desk, app):
    """A program whose web view module is missing says so once its tray icon shows, then ends
    with the exit code of a program that cannot build itself, instead of leaving a tray icon
    whose panel stays blank."""
    alone = os.path.join(desk.root, "alone")
    os.makedirs(alone, exist_ok=True)
    app.binary = os.path.join(alone, "pelune")
    shutil.copy(os.path.realpath(sys.argv[1]), app.binary)
    app.mark_onboarded()
    app.start()
    code = app.wait_exit(10)
    log = app.stderr()
    expect(code == 101, f"exit code {code}; stderr: {log}")
    expect("cannot load the panel's web view: no pelune-webview.so (looked for "
           f"{alone}/pelune-webview.so, " in log, f"stderr: {log}")


scenario_no_web_view.stderr_allows = ("cannot load the panel's web view: ",)


UPDATE_FEED_PORT = int(os.environ.get("PELUNE_E2E_FEED_PORT", "0"))


def trust_only_here(desk):
    """A test certificate for localhost, trusted in this process's own mount namespace only (the
    test runs under `unshare -m`): the system bundle is replaced by a bind mount."""
    cert, key = os.path.join(desk.root, "feed.crt"), os.path.join(desk.root, "feed.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    subprocess.run(["mount", "--bind", cert, "/etc/ssl/certs/ca-certificates.crt"], check=True)
    return cert, key


RELEASE = {"version": "v0.5.0", "notes": " \n", "pub_date": "2026-01-01T00:00:00Z",
           "platforms": {"linux-x86_64": {"url": "https://localhost/pelune.tar.gz",
                                           "signature": "c2ln"}}}
NO_NOTES_BODY = "Open Pelune to install. (Auto-update from a toast is coming soon.)"


def local_feed(desk, feed, delays=()):
    """The feed on localhost (its answers delayed by `delays`, in seconds, one per request) and a
    notification server. Answers a function that reads the notices shown so far, and one that
    waits for the feed's next request."""
    cert, key = trust_only_here(desk)
    argv = [sys.executable, os.path.join(os.path.dirname(__file__), "update_feed.py"),
            cert, key, json.dumps(feed), str(UPDATE_FEED_PORT)]
    if delays:
        argv.append(",".join(str(d) for d in delays))
    server = desk.spawn(argv, stdout=subprocess.PIPE)
    expect(server.stdout.readline().strip() == b"ready", "the feed did not start")
    requests = queue.Queue()
    threading.Thread(target=lambda: [requests.put(line) for line in server.stdout],
                     daemon=True).start()

    def asked(timeout):
        try:
            return requests.get(timeout=timeout).strip() == b"asked"
        except queue.Empty:
            return False
    notices = os.path.join(desk.root, "notices.jsonl")
    # Debian's interpreter: python3-dbus and python3-gi are installed for it.
    notifier = desk.spawn(["/usr/bin/python3",
                           os.path.join(os.path.dirname(__file__), "..", "support",
                                        "notification_server.py"),
                           notices, "body"])
    expect(wait_for(lambda: os.path.exists(notices + ".ready"), 10),
           "the notification server did not start")

    def shown():
        # What a user sees of each notice.
        try:
            with open(notices) as f:
                return [{key: record[key] for key in ("app_name", "summary", "body")}
                        for record in map(json.loads, filter(str.strip, f))]
        except FileNotFoundError:
            return []
    return shown, asked


def scenario_update_notice(desk, app):
    """The check 5 s after start announces the newer version of a local HTTPS feed."""
    shown, _ = local_feed(desk, RELEASE)
    app.mark_onboarded()
    app.start()
    got = wait_for(shown, 30, step=0.2)
    expect(got == [{"app_name": "Pelune", "summary": "Pelune 0.5.0 is available",
                    "body": NO_NOTES_BODY}],
           f"notices {got}, stderr {app.stderr()!r}")


UPDATE_LIMIT_S = 10  # the updater's limit for one whole request
CHECK_AFTER_START_S = 5


def scenario_update_slow(desk, app):
    """A feed that answers late: past the request's limit the check fails with its stderr line (and
    the notice for a check from the tray), within it the offer is announced; the panel goes on
    showing and hiding while a check waits."""
    slow, late = 4, UPDATE_LIMIT_S + 4
    shown, asked = local_feed(desk, dict(RELEASE, notes="Gentler reminders."),
                              delays=(late, slow, late))
    app.mark_onboarded()
    app.start()
    expect(wait_for(app.tray, 15), "the tray icon was not embedded")

    def failures():
        return [l for l in app.stderr().splitlines() if l.startswith("update check failed: ")]

    def toggle_while_waiting(label):
        for showing in (True, False):
            desk.key("ctrl+alt+shift+n")
            # A check on the event loop would hold the panel for its whole wait.
            expect(wait_for(lambda: app.panel_visible() == showing, 3),
                   f"{label}: the panel did not {'show' if showing else 'hide'} within 3 s")
            if showing:
                desk.screenshot(f"{label}-shown")
            time.sleep(0.3)  # past the re-show guard

    # The check after start waits past its limit: silence but for the stderr line.
    expect(asked(CHECK_AFTER_START_S + 15), "no check after start")
    toggle_while_waiting("after-start-check")
    expect(wait_for(failures, UPDATE_LIMIT_S + 10, step=0.2), f"stderr {app.stderr()!r}")
    expect("timed out" in failures()[0], f"the failed check's line: {failures()[0]!r}")
    expect(shown() == [], f"the check after start showed {shown()}")

    # From the tray, slow but within the limit: the offer, after the delay.
    app.choose_menu_entry(3)  # "Check for Updates…"
    clicked = time.monotonic()
    expect(asked(5), "the tray's check did not reach the feed")
    toggle_while_waiting("slow-tray-check")
    got = wait_for(shown, slow + UPDATE_LIMIT_S, step=0.2)
    waited = time.monotonic() - clicked
    expect(got == [{"app_name": "Pelune", "summary": "Pelune 0.5.0 is available",
                    "body": "Gentler reminders."}], f"notices {got}")
    expect(waited >= slow - 0.5, f"the offer came {waited:.1f} s after the tray's check")
    expect(len(failures()) == 1, f"stderr {app.stderr()!r}")

    # From the tray, past the limit: the stderr line and the failure notice.
    app.choose_menu_entry(3)
    expect(asked(5), "the second tray check did not reach the feed")
    reached = time.monotonic()
    toggle_while_waiting("late-tray-check")
    expect(wait_for(lambda: len(shown()) == 2, UPDATE_LIMIT_S + 10, step=0.2),
           f"notices {shown()}, stderr {app.stderr()!r}")
    waited = time.monotonic() - reached
    expect(shown()[1] == {"app_name": "Pelune", "summary": "Could not check for updates.",
                          "body": "Check your internet connection and try again."},
           f"notices {shown()}")
    expect(UPDATE_LIMIT_S - 1 <= waited <= UPDATE_LIMIT_S + 5,
           f"the failure came {waited:.1f} s after the check reached the feed")
    expect(len(failures()) == 2 and "timed out" in failures()[1], f"stderr {app.stderr()!r}")
    expect(app.proc.poll() is None, "Pelune ended")
    print(f"offer {slow} s late shown after the delay; checks {late} s late failed after "
          f"{waited:.1f} s: {failures()[1]!r}")


def expect_clean_stderr(app, allowed=()):
    stray = []
    for path in dict.fromkeys(app.logs):
        with open(path) as f:
            stray += unexpected_stderr(f.read(), allowed)
    expect(not stray, "unexpected lines on standard error:\n" + "\n".join(stray[:20]))


SKIPPED = 77  # the tests' SKIP_RETURN_CODE


def run_scenario(scenarios, make_app, failures=(AssertionError, subprocess.TimeoutExpired),
                 sound=False):
    """Runs sys.argv's scenario on a fresh virtual desktop; the exit status of the test. With
    sound, the desktop plays into a sound server paced as a sound card is (decoded as fast as
    ALSA's null device takes it, a track would keep a core busy)."""
    binary, artifacts, name = sys.argv[1:4]
    scenario = scenarios[name]
    desk = Desktop(artifacts, name, getattr(scenario, "tray_edge", "bottom"),
                   getattr(scenario, "monitors", 1), getattr(scenario, "tray_monitor", None),
                   getattr(scenario, "bus_services", ()))
    try:
        desk.start()
    except Unavailable as e:
        desk.stop()
        print(f"SKIP {name}: {e}")
        return SKIPPED
    if sound:
        desk.start_sound()
    app = make_app(desk, binary)
    started = time.monotonic()
    try:
        scenarios[name](desk, app)
        expect_clean_stderr(app, getattr(scenarios[name], "stderr_allows", ()))
    except failures as e:
        desk.screenshot("failure")
        log = app.stderr() if getattr(app, "err_path", None) else ""
        print(f"FAIL {name}: {e}\n--- pelune stderr ---\n{log}")
        return 1
    finally:
        app.stop()
        desk.stop()
    print(f"ok {name} ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(run_scenario({name[len("scenario_"):]: fn for name, fn in globals().items()
                           if name.startswith("scenario_")}, Pelune))
