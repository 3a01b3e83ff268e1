"""The real panel driven through WebKitWebDriver: the automation build of pelune on a virtual
desktop, its own web view as the session's browsing context. Usage (inside dbus-run-session):
   real_panel.py BINARY ARTIFACT_DIR SCENARIO   (PELUNE_VERSION: the build's version)"""

import http.server
import json
import os
import signal
import sys
import threading
import time
from datetime import datetime

from desktop import wait_for
from e2e import Pelune, expect, run_scenario
from showing import diagnose, wait_drawn
from webdriver import Driver, Session, WebDriverError

APP_PAGE = "pelune://localhost/"


def build_version():
    """The CMake project's version, which ctest hands the scenarios that check it."""
    return os.environ["PELUNE_VERSION"]


class DrivenPelune(Pelune):
    """pelune as WebKitWebDriver starts it: the driver is the parent, its log holds our stderr."""

    def __init__(self, desk, binary):
        super().__init__(desk, binary)
        self.driver = None
        self.session = None
        self.runs = 0
        self.shots = 0
        self.extra_args = []  # more options of the automation build (benchmarks)

    def start(self):
        os.makedirs(self.desk.artifacts, exist_ok=True)
        self.runs += 1
        self.err_path = os.path.join(self.desk.artifacts,
                                     f"{self.desk.name}-run{self.runs}-stderr.log")
        self.logs.append(self.err_path)
        self.driver = Driver(self.desk, self.err_path)
        self.started = time.monotonic()
        self.first_shown = None
        threading.Thread(target=self.watch_first_showing, daemon=True).start()
        self.session = Session(self.driver, self.binary, extra_args=self.extra_args)
        # Every command first waits for the page to load; on a loaded machine that takes seconds.
        self.session.set_timeouts(script_ms=30000, page_load_ms=30000)
        expect(self.session.url() == APP_PAGE, f"the session's page is {self.session.url()}")
        return self

    def watch_first_showing(self):
        """Notes when the panel first shows (seconds after the program's process began), while
        the session is still being made."""
        if wait_for(self.panel_visible, 20, step=0.02):
            shown = time.clock_gettime(time.CLOCK_BOOTTIME)
            pids = wait_for(self.pids, 5)
            try:
                with open(f"/proc/{pids[0]}/stat") as f:
                    began = int(f.read().rsplit(")", 1)[1].split()[19]) / os.sysconf("SC_CLK_TCK")
            except (IndexError, OSError):
                return  # the driver is already gone again
            self.first_shown = shown - began

    def pids(self):
        """The program's processes: the driver's children."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == self.driver.proc.pid:
                found.append(int(pid))
        return found

    def program_pid(self):
        for pid in self.pids():
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().startswith("pelune"):
                        return pid
            except OSError:
                pass
        raise AssertionError("the driver started no pelune")

    def stop(self):
        """Ends the session and the driver, and the program with them: a program left behind would
        take the next start on the same desktop as its second launch."""
        programs = self.pids() if self.driver else []
        if self.session:
            self.session.close()
            self.session = None
        if self.driver:
            self.driver.stop()
            self.driver = None
        for pid in programs:
            if not wait_for(lambda: not alive(pid), 5, step=0.1):
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass
                wait_for(lambda: not alive(pid), 5, step=0.1)

    def shot(self, label):
        """The panel as it is on screen: its X window (WebDriver's own screenshot waits for a
        composited frame, which the panel's software rendering never makes)."""
        self.shots += 1
        os.makedirs(self.desk.artifacts, exist_ok=True)
        path = os.path.join(self.desk.artifacts, f"{self.desk.name}-{self.shots:02d}-{label}.png")
        panel = self.panel()
        expect(panel, f"{label}: no panel window to capture")
        self.desk.run(["import", "-window", panel[0], path])
        return path

    def open_by_shortcut(self):
        expect(not self.panel_visible(), "the panel is already visible")
        self.desk.key("ctrl+alt+shift+n")
        expect(wait_for(self.panel_visible, 5), "the shortcut did not show the panel")

    def config(self):
        with open(self.data_file("pelune_config.json")) as f:
            return json.load(f)

    def sessions(self):
        return self.records("sessions.jsonl")

    def write_config(self, config):
        os.makedirs(os.path.dirname(self.data_file("x")), exist_ok=True)
        with open(self.data_file("pelune_config.json"), "w") as f:
            json.dump(config, f)

    def element(self, css, text=None, timeout=10):
        """The first element matching css (with that visible text), waited for."""
        found = self.session.wait(
            lambda: self.session.find_text(css, text) if text is not None else self.session.find(css),
            timeout)
        expect(found, f"no {css}{' ' + repr(text) if text is not None else ''} within {timeout} s")
        return found

    def expect_text(self, css, expected, what, timeout=5):
        """The visible text of css becomes expected (an entry animation may still hide it)."""
        seen = []

        def shows():
            element = self.session.find(css)
            seen.append(element.text().strip() if element else None)
            return seen[-1] == expected
        expect(self.session.wait(shows, timeout), f"{what}: {css} shows {seen[-1:]}, not {expected!r}")

    def gone(self, css, timeout=10):
        expect(self.session.wait(lambda: self.session.find(css) is None, timeout),
               f"{css} still there after {timeout} s")

    def click(self, css, text=None, timeout=10):
        self.element(css, text, timeout).click()

    def record_events(self):
        """From now on the page notes each event its dispatcher is handed."""
        self.session.execute(
            "const real = window.__PELUNE_DISPATCH__; window.__seenEvents = [];"
            "window.__PELUNE_DISPATCH__ = (event, payload) => {"
            "  window.__seenEvents.push(event); return real(event, payload); };")

    def seen_events(self):
        return self.session.execute("return window.__seenEvents")


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def invoke_ok(session, kind, name, args=None):
    answer = session.invoke(kind, name, args)
    expect("ok" in answer, f"{kind} {name} failed: {answer}")
    return answer["ok"]


# What a stuck screen looks like from inside: visibility, focus, the overlay's texts and opacities.
PAGE_STATE = ("return [document.visibilityState, document.hasFocus(), "
              "Array.from(document.querySelectorAll('.info-content > *'))"
              ".map(e => [e.className, e.textContent.slice(0, 40), getComputedStyle(e).opacity])]")


def start_and_close_practice(app):
    """Shows the panel by the shortcut, presses "Begin", closes the practice once it runs and
    leaves the panel hidden."""
    if app.session.execute("return Array.isArray(window.__seenEvents)"):
        app.session.execute("window.__seenEvents.length = 0")
    else:
        app.record_events()
    app.desk.key("ctrl+alt+shift+n")
    expect(wait_for(app.panel_visible, 5), "the panel did not show")
    expect(wait_drawn(app, ".begin-btn", "Begin", 12),
           f"no Begin 12 s after the showing; the page saw the events {app.seen_events()}"
           f", its state {app.session.execute(PAGE_STATE)}, {diagnose(app)}")
    app.click(".begin-btn", "Begin")
    time.sleep(2.5)  # the Begin transition and the track's start
    app.click('button[title="Close"]')
    if not wait_for(lambda: not app.panel_visible(), 5):
        app.desk.key("ctrl+alt+shift+n")
        expect(wait_for(lambda: not app.panel_visible(), 5), "the panel stayed after Close")
    time.sleep(0.4)


def scenario_page(desk, app):
    """The real page in its own secure origin, reaching the native side through the bridge."""
    app.start_onboarded()
    s = app.session
    page = s.execute("return {href: location.href, secure: isSecureContext,"
                     " uuid: crypto.randomUUID(), ready: document.readyState,"
                     " bridge: typeof window.__PELUNE_DISPATCH__}")
    expect(page["href"] == APP_PAGE and page["secure"] is True, f"page {page}")
    expect(len(page["uuid"]) == 36 and page["uuid"][14] == "4", f"randomUUID gave {page['uuid']}")
    expect(page["bridge"] == "function", "the page's bridge client did not load")

    # Commands and shell requests from the real page, answered by the running program.
    expect(invoke_ok(s, "invoke", "is_onboarded") is True, "is_onboarded")
    expect(invoke_ok(s, "invoke", "get_session_stats") == {"completed": 0, "total": 0},
           "session stats of an empty log")
    expect(invoke_ok(s, "shell", "app.version") == build_version(), "application version")
    refusals = [
        (("invoke", "Is_onboarded", {}), "Is_onboarded"),
        (("invoke", "set_session_active", {"active": 1}), "active"),
        (("shell", "window.set_position", {}), "window.set_position"),
        (("shell", "opener.open_url", {"url": "file:///etc/passwd"}), "file:///etc/passwd"),
    ]
    for (kind, name, args), named in refusals:
        answer = s.invoke(kind, name, args)
        expect("error" in answer and named in answer["error"], f"{kind} {name}: {answer}")
    # The page's reads through its own scheme: the snapshot as the bridge answers it; any other
    # command, or one with a typo, is refused there.
    reads = s.execute_async("""
const done = arguments[arguments.length - 1];
const get = (name) => fetch('/.read/' + name).then(async (r) => [r.status, await r.text()]);
Promise.all(['get_situational_snapshot', 'hide_panel', 'Get_situational_snapshot'].map(get))
  .then(done, (e) => done(String(e)));
""")
    snapshot = invoke_ok(s, "invoke", "get_situational_snapshot")
    expect(reads[0][0] == 200 and set(json.loads(reads[0][1])) == set(snapshot),
           f"the snapshot read {reads[0]} against the bridge's {snapshot}")
    for (status, text), name in zip(reads[1:], ["hide_panel", "Get_situational_snapshot"]):
        expect(status == 500 and f"not readable: {name}" in text, f"read {name}: {status} {text}")
    expect(not app.panel_visible(), "a refused read of hide_panel changed the panel")
    # A record written through the bridge is on disk when the answer arrives.
    invoke_ok(s, "invoke", "log_event", {"eventType": "e2e_probe", "meta": {"n": 1}})
    probes = [e for e in app.events() if e.get("type") == "e2e_probe"]
    expect(len(probes) == 1 and probes[0].get("meta") == {"n": 1}, f"events {app.events()}")

    # Each showing reaches the page's dispatcher.
    app.record_events()
    app.open_by_shortcut()
    expect(wait_for(lambda: app.seen_events() == ["panel_did_show"], 5),
           f"events seen by the page: {app.seen_events()}")
    state = s.execute("return [document.visibilityState, innerWidth, innerHeight]")
    expect(state == ["visible", 460, 640], f"page state {state}")
    app.shot("shown")


BOX_BREATH = {"name": "Box Breath", "kind": "breathing", "length": 64,
              "subtitle": "calms under pressure · 65s"}
SHORT_PRACTICE = {"name": "Be Kind to Yourself", "kind": "mindfulness", "length": 24,
                  "subtitle": "softens self-criticism · 25s"}
INTRO_S, BEGIN_S, CLOSING_S = 3, 1.3, 4


def begin_and_finish(app, practice, label):
    """Presses "Begin" and waits for the practice's record; screenshots mid-practice and of the
    closing. Answers the record."""
    expect(wait_drawn(app, ".begin-btn", "Begin"), "\"Begin\" did not appear")
    # Every frame's page clock and wall clock: what the player's capped time step lost.
    app.session.execute("window.__frameLog = []; const note = () => {"
                        "  window.__frameLog.push([performance.now(), Date.now()]);"
                        "  requestAnimationFrame(note); }; requestAnimationFrame(note);")
    app.click(".begin-btn", "Begin")
    began = time.monotonic()
    app.gone(".info-overlay", 5)
    time.sleep(max(0.0, began + BEGIN_S + INTRO_S + practice["length"] / 2 - time.monotonic()))
    app.shot(f"{label}-mid-practice")
    records = wait_for(app.sessions, BEGIN_S + INTRO_S + practice["length"] * 2 + 20, step=0.2)
    ended = time.monotonic()
    time.sleep(2.5)  # "well done" and its line below it
    app.shot(f"{label}-well-done")
    expect(len(records) == 1, f"session records {records}")
    record = records[0]
    expect({k: record.get(k) for k in ("technique_name", "technique_kind",
                                       "intended_duration_sec", "completed")} ==
           {"technique_name": practice["name"], "technique_kind": practice["kind"],
            "intended_duration_sec": practice["length"], "completed": True}, f"record {record}")
    # The practice clock moves by at most 0.05 s a frame: on a machine too busy for 20 frames a
    # second the practice takes longer by the time the cap dropped, and only by that.
    start_ms = datetime.fromisoformat(record["started_at"].replace("Z", "+00:00")).timestamp() * 1000
    frames = app.session.execute("return window.__frameLog")
    lost = sum(max(0.0, b[0] - a[0] - 50) for a, b in zip(frames, frames[1:])
               if start_ms < b[1] <= start_ms + record["actual_duration_sec"] * 1000) / 1000
    actual = record.get("actual_duration_sec", -99)
    expect(abs(actual - practice["length"] - lost) <= 2,
           f"actual length {actual} of {practice['length']} s, {lost:.1f} s lost to slow frames")
    fps = len(frames) / max(0.001, (frames[-1][0] - frames[0][0]) / 1000)
    print(f"{practice['name']}: Begin to record {ended - began:.1f} s, recorded {actual} s, "
          f"{fps:.0f} frames a second, {lost:.1f} s lost to slow frames")
    return record


def scenario_practice(desk, app):
    """Onboarded, opened by the shortcut: the overlay names the practice, "Begin" runs it to its
    end, and its record is on disk."""
    # Not the first opening of the day, so the overlay names the practice instead of greeting.
    app.write_config({"onboarded": True, "last_opened_date": time.strftime("%Y-%m-%d")})
    app.start()
    expect(wait_for(app.tray, 15), "the tray icon was not embedded")
    app.open_by_shortcut()
    # Nothing completed yet: the practice is Box Breath.
    app.expect_text(".info-title", BOX_BREATH["name"], "the overlay's title")
    app.expect_text(".info-subtitle", BOX_BREATH["subtitle"], "the overlay's subtitle")
    expect(app.session.execute("return isSecureContext") is True, "not a secure context")
    app.shot("overlay")
    begin_and_finish(app, BOX_BREATH, "box-breath")
    # The first practice ever leads to the first-session screen.
    app.element(".pelune-aha", timeout=CLOSING_S + 6)
    expect(app.panel_visible(), "the panel hid after the practice")
    time.sleep(1)  # its entry
    app.shot("first-session")


def scenario_journey(desk, app):
    """A first run from onboarding through a chosen practice to the mood question, then a second
    run that opens "My Soul" from the tray."""
    app.start()
    onboarding = app.element(".pelune-onboarding", timeout=15)
    expect(wait_for(lambda: app.first_shown, 5) and app.first_shown >= 0.9,
           f"the panel showed itself {app.first_shown} s after start")
    print(f"first showing {app.first_shown:.2f} s after start")
    expect(onboarding.displayed(), "onboarding is not displayed")
    app.expect_text(".onboarding-title", "Calm in 60 seconds.", "first slide's title")
    time.sleep(1.5)  # the bullets' staggered entries
    app.shot("onboarding-intro")
    app.click(".onboarding-btn", "Continue")
    app.expect_text(".onboarding-title", "Private by design", "consent slide's title")
    time.sleep(0.8)
    app.shot("onboarding-consent")
    app.click(".onboarding-btn-secondary", "Continue without analytics")
    app.gone(".pelune-onboarding")
    stored = app.config()
    expect(stored.get("onboarded") is True and stored.get("analytics_consent") is False,
           f"configuration {stored}")

    # The practice screen, greeting the first opening of the day.
    app.element(".info-overlay")
    app.expect_text(".info-title", "Start your day with a breath.", "the greeting")
    app.expect_text(".info-subtitle", "60s goes a long way.", "the greeting's line")
    expect(wait_drawn(app, ".info-secondary-btn", "Try a different one"),
           "the overlay's entry did not end")
    app.shot("overlay-greeting")
    app.click(".info-secondary-btn", "Try a different one")
    app.element(".picker-overlay")
    time.sleep(0.5)
    app.shot("picker")
    app.click(".picker-row-name", SHORT_PRACTICE["name"])
    app.gone(".picker-overlay")
    app.expect_text(".info-title", SHORT_PRACTICE["name"], "the chosen practice's title")
    app.expect_text(".info-subtitle", SHORT_PRACTICE["subtitle"], "its subtitle")
    app.shot("overlay-chosen")
    begin_and_finish(app, SHORT_PRACTICE, "first-practice")

    app.element(".pelune-aha", timeout=CLOSING_S + 6)
    time.sleep(1)  # the snow
    app.shot("first-session")
    app.click(".aha-continue", "Continue")
    app.element(".pelune-mood")
    time.sleep(1)
    app.shot("mood")
    app.click(".mood-dot-4")
    answered = time.monotonic()
    app.element(".mood-thanks", timeout=2)
    app.shot("thanks")
    expect(wait_for(lambda: not app.panel_visible(), 6, step=0.02), "the panel did not hide")
    hidden_after = time.monotonic() - answered
    journey = time.monotonic() - app.started
    expect(2.5 <= hidden_after <= 3.8, f"the panel hid {hidden_after:.2f} s after the mood dot")
    print(f"panel hid {hidden_after:.2f} s after the thanks; first run {journey:.1f} s")

    records = app.sessions()
    expect(len(records) == 1, f"session records {records}")
    types = [e.get("type") for e in app.events()]
    expect("app_launched" in types and "session_completed" in types, f"events {types}")
    stored = app.config()
    expect(stored.get("onboarded") is True and stored.get("analytics_consent") is False,
           f"configuration {stored}")

    # Second run: quit from the tray menu, start again, open from the tray.
    pids = app.pids()
    app.choose_menu_entry(4)  # "Quit Pelune"
    expect(wait_for(lambda: not any(os.path.exists(f"/proc/{p}") for p in pids), 10),
           "Pelune did not quit")
    app.stop()
    app.start()
    expect(wait_for(app.tray, 15), "the tray icon was not embedded")
    time.sleep(1.5)
    expect(not app.panel_visible(), "the panel showed itself after onboarding")
    app.click_tray()
    expect(wait_for(app.panel_visible, 5), "the tray did not show the panel")
    expect(wait_drawn(app, ".begin-btn", "Begin"), "the overlay's entry did not end")
    app.shot("second-run-overlay")
    app.click(".pelune-gear-btn")
    app.element(".pelune-soul")
    version = invoke_ok(app.session, "shell", "app.version")
    app.expect_text(".soul-sessions-num", "1", "the count of practices")
    app.expect_text(".soul-tier-name", "Level Spark", "the tier")
    app.expect_text(".soul-tier-sub", "4 to Glow", "the way to the next tier")
    expect(version == build_version(), f"the running build's version {version}")
    app.expect_text(".soul-version", f"Version {version}", "the version line")
    time.sleep(1)
    app.shot("second-run-soul")
    app.session.execute("document.querySelector('.soul-version').scrollIntoView()")
    time.sleep(0.3)
    app.shot("second-run-soul-footer")
    expect(sum(t == "app_launched" for t in (e.get("type") for e in app.events())) == 2,
           "app_launched of both runs")


# Notes the practice's track (played from an element outside the document) and, once watched,
# every change of its volume with the page clock, its time and whether it is paused.
WATCH_TRACK = """
window.__track = null; window.__volumes = [];
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  if (window.__track !== this) {
    window.__track = this;
    this.addEventListener('volumechange', () => window.__volumes.push(
      [performance.now(), this.volume, this.currentTime, this.paused]));
    this.addEventListener('pause', () => window.__volumes.push(
      [performance.now(), this.volume, this.currentTime, true]));
    // A track let go of is paused and rewound by its source's removal, which drops the pause event.
    this.addEventListener('emptied', () => window.__volumes.push(
      [performance.now(), this.volume, this.currentTime, this.paused]));
  }
  return play.apply(this, arguments);
};
document.addEventListener('click', (e) => {
  if (e.target.closest('button[title="Close"]')) window.__closedAt = performance.now();
}, true);
"""


def choose_and_begin(app, name):
    """Shows the panel, picks the practice in the picker and presses "Begin"; answers when."""
    app.open_by_shortcut()
    expect(wait_drawn(app, ".info-secondary-btn", "Try a different one"),
           "the overlay's entry did not end")
    app.click(".info-secondary-btn", "Try a different one")
    app.element(".picker-overlay")
    time.sleep(0.5)
    app.shot(f"picker-{name.lower().replace(' ', '-')}")
    app.click(".picker-row-name", name)
    app.gone(".picker-overlay")
    app.expect_text(".info-title", name, "the chosen practice's title")
    app.click(".begin-btn", "Begin")
    began = time.monotonic()
    app.gone(".info-overlay", 5)
    return began


def scenario_scenes(desk, app):
    """Fifteen practices done, so the drifting scenes are open: Left Nostril mid-practice and
    paused; Let It Drift mid-practice, then closed during its closing sequence, which keeps
    Close's own fade and rewind and still counts the practice as completed."""
    app.write_config({"onboarded": True, "last_opened_date": time.strftime("%Y-%m-%d")})
    with open(app.data_file("sessions.jsonl"), "w") as f:
        for i in range(15):
            f.write(json.dumps({"actual_duration_sec": 64, "completed": True,
                                "intended_duration_sec": 64, "session_id": f"fixture-{i}",
                                "started_at": "2026-01-01T09:00:00.000Z",
                                "technique_kind": "breathing", "technique_name": "Box Breath"},
                               sort_keys=True) + "\n")
    app.start()
    expect(wait_for(app.tray, 15), "the tray icon was not embedded")

    began = choose_and_begin(app, "Left Nostril")
    time.sleep(max(0.0, began + BEGIN_S + INTRO_S + 30 - time.monotonic()))
    app.shot("left-nostril-mid-practice")
    app.click("canvas")
    app.element(".center-btn.is-paused")
    time.sleep(0.5)
    app.shot("left-nostril-paused")
    app.click(".center-btn")
    app.click('button[title="Close"]')
    expect(wait_for(lambda: not app.panel_visible(), 5), "Close did not hide the panel")
    time.sleep(0.5)

    app.session.execute(WATCH_TRACK)
    began = choose_and_begin(app, "Let It Drift")
    time.sleep(max(0.0, began + BEGIN_S + INTRO_S + 16 - time.monotonic()))
    app.shot("let-it-drift-mid-practice")
    done = lambda: [r for r in app.sessions() if r.get("technique_name") == "Let It Drift"]
    records = wait_for(done, BEGIN_S + INTRO_S + 33 * 2 + 20, step=0.1)
    expect(records and records[0].get("completed") is True, f"records {app.sessions()}")
    time.sleep(1)  # into the closing sequence, its own fade under way
    app.click('button[title="Close"]')
    expect(wait_for(lambda: not app.panel_visible(), 5), "Close did not hide the panel")
    completed = wait_for(lambda: any(e.get("type") == "session_completed" for e in app.events()),
                         CLOSING_S + 6, step=0.2)
    expect(completed, f"no session_completed after a Close in the closing sequence: "
                      f"{[e.get('type') for e in app.events()]}")
    # Before Close the closing sequence's own fade lowers the volume frame by frame.
    closed_at = app.session.execute("return window.__closedAt")
    changes = app.session.execute("return window.__volumes")
    before = [c for c in changes if c[0] < closed_at]
    after = [c for c in changes if c[0] >= closed_at]
    expect(len(before) > 10 and before[-1][1] < 0.3,
           f"no closing-sequence fade before Close: {before[-5:]}")
    expect(after and after[-1][3] is True and after[-1][2] == 0,
           f"the track was not paused and rewound after Close: {after}")
    took = after[-1][0] - closed_at
    levels = [round(c[1], 3) for c in after]
    print(f"Close fade from {before[-1][1]:.3f}: paused and rewound {took:.0f} ms after the click,"
          f" volumes {levels}")
    # From about 0.2: four steps of 30 ms, once the hiding panel's page is free to run them.
    expect(took < 400, f"the Close fade took {took:.0f} ms: {after}")


class ForeignSite(http.server.BaseHTTPRequestHandler):
    """A page of another origin whose script would mark the user onboarded and report back."""
    hits = []
    PAGE = (b"<!doctype html><script>fetch('/ran').catch(() => {});"
            b"window.webkit.messageHandlers.pelune.postMessage("
            b"{kind: 'invoke', name: 'mark_onboarded', args: {}})"
            b".then(() => fetch('/bridged'), () => fetch('/refused'));</script>")

    def do_GET(self):
        ForeignSite.hits.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(self.PAGE)

    def log_message(self, *args):
        pass


def scenario_foreign_origin(desk, app):
    """No page of another origin gets into the panel, so none reaches the bridge: remote and file:
    navigations, script navigations and frames of every foreign kind are blocked."""
    server = http.server.HTTPServer(("127.0.0.1", 0), ForeignSite)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    site = f"http://127.0.0.1:{server.server_address[1]}"
    local_page = os.path.join(desk.root, "foreign.html")
    with open(local_page, "wb") as f:
        f.write(ForeignSite.PAGE.replace(b"fetch('/", f"fetch('{site}/file-".encode()))

    app.start()  # a fresh data folder: the foreign script's mark_onboarded would show on disk
    s = app.session
    expect(wait_for(app.panel_visible, 15), "no first showing")
    # A blocked navigation never loads: keep the wait for it short.
    s.set_timeouts(page_load_ms=2000)
    for url in (f"{site}/top", f"file://{local_page}", "https://example.com/"):
        try:
            s.navigate(url)
        except WebDriverError as e:
            expect(e.error == "timeout", f"navigating to {url}: {e}")
        expect(s.url() == APP_PAGE, f"after navigating to {url} the panel shows {s.url()}")
    s.set_timeouts(page_load_ms=30000)
    s.execute(f"location.href = '{site}/script'")
    s.execute_async(
        "const done = arguments[arguments.length - 1];"
        f"const site = '{site}';"
        "const frames = [site + '/frame', 'data:text/html,' + encodeURIComponent("
        f"  `<script>fetch('{site}/data-ran')</script>`)];"
        "for (const src of frames) { const f = document.createElement('iframe'); f.src = src;"
        "  document.body.appendChild(f); }"
        "const sandboxed = document.createElement('iframe'); sandboxed.sandbox = 'allow-scripts';"
        f"sandboxed.srcdoc = `<script>fetch('{site}/srcdoc-ran');"
        "  window.webkit.messageHandlers.pelune.postMessage("
        "  {kind: 'invoke', name: 'mark_onboarded', args: {}})<\\/script>`;"
        "document.body.appendChild(sandboxed);"
        "setTimeout(done, 2000);")
    time.sleep(0.5)
    expect(s.url() == APP_PAGE, f"the panel shows {s.url()}")
    expect(ForeignSite.hits == [], f"foreign requests made: {ForeignSite.hits}")
    expect(invoke_ok(s, "invoke", "is_onboarded") is False, "a foreign script marked onboarding")
    stored = app.config() if os.path.exists(app.data_file("pelune_config.json")) else {}
    expect(stored.get("onboarded") is not True, f"configuration {stored}")
    app.shot("after-foreign")
    server.shutdown()


if __name__ == "__main__":
    sys.exit(run_scenario({name[len("scenario_"):]: fn for name, fn in globals().items()
                           if name.startswith("scenario_")}, DrivenPelune,
                          (AssertionError, WebDriverError, OSError), sound=True))
