"""The real panel driven through WebKitWebDriver: the automation build of pelune on a virtual
desktop, its own web view as the session's browsing context. Usage (inside dbus-run-session):
   real_panel.py BINARY ARTIFACT_DIR SCENARIO"""

import http.server
import json
import os
import sys
import threading
import time

from desktop import wait_for
from e2e import Pelune, expect, run_scenario
from webdriver import Driver, Session, WebDriverError

APP_PAGE = "pelune://localhost/"


class DrivenPelune(Pelune):
    """pelune as WebKitWebDriver starts it: the driver is the parent, its log holds our stderr."""

    def __init__(self, desk, binary):
        super().__init__(desk, binary)
        self.driver = None
        self.session = None
        self.runs = 0
        self.shots = 0

    def start(self):
        os.makedirs(self.desk.artifacts, exist_ok=True)
        self.runs += 1
        self.err_path = os.path.join(self.desk.artifacts,
                                     f"{self.desk.name}-run{self.runs}-stderr.log")
        self.driver = Driver(self.desk, self.err_path)
        self.started = time.monotonic()
        self.session = Session(self.driver, self.binary)
        # Every command first waits for the page to load; on a loaded machine that takes seconds.
        self.session.set_timeouts(script_ms=30000, page_load_ms=30000)
        expect(self.session.url() == APP_PAGE, f"the session's page is {self.session.url()}")
        return self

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

    def stop(self):
        if self.session:
            self.session.close()
            self.session = None
        if self.driver:
            self.driver.stop()
            self.driver = None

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

    def record_events(self):
        """From now on the page notes each event its dispatcher is handed."""
        self.session.execute(
            "const real = window.__PELUNE_DISPATCH__; window.__seenEvents = [];"
            "window.__PELUNE_DISPATCH__ = (event, payload) => {"
            "  window.__seenEvents.push(event); return real(event, payload); };")

    def seen_events(self):
        return self.session.execute("return window.__seenEvents")


def invoke_ok(session, kind, name, args=None):
    answer = session.invoke(kind, name, args)
    expect("ok" in answer, f"{kind} {name} failed: {answer}")
    return answer["ok"]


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
    expect(invoke_ok(s, "shell", "app.version") == "0.4.0", "application version")
    refusals = [
        (("invoke", "Is_onboarded", {}), "Is_onboarded"),
        (("invoke", "set_session_active", {"active": 1}), "active"),
        (("shell", "window.set_position", {}), "window.set_position"),
        (("shell", "opener.open_url", {"url": "file:///etc/passwd"}), "file:///etc/passwd"),
    ]
    for (kind, name, args), named in refusals:
        answer = s.invoke(kind, name, args)
        expect("error" in answer and named in answer["error"], f"{kind} {name}: {answer}")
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
                          (AssertionError, WebDriverError, OSError)))
