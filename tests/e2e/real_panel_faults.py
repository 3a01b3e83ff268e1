"""Faults and long loops in the real panel (the automation builds through WebKitWebDriver).
Usage (inside dbus-run-session):  real_panel_faults.py BINARY ARTIFACT_DIR SCENARIO"""

import os
import signal
import socket
import statistics
import sys
import threading
import time

from desktop import wait_for
from e2e import expect, run_scenario
from real_panel import DrivenPelune, invoke_ok, start_and_close_practice
import showing
from webdriver import WebDriverError

HERE = os.path.dirname(os.path.abspath(__file__))

# Bounded for the test suite; tools/bench/load.py runs the full loops for the figures.
LEAK_TOGGLES = 200
LEAK_PRACTICES = 10
TOGGLE_GAP_S = 0.3  # past the 250 ms re-show guard
LEAK_OPTIONS = ":".join([
    f"suppressions={os.path.join(HERE, 'lsan.supp')}",
    "print_suppressions=0",
    # Each allocation's three innermost callers (six frames less the sanitizer's own two), found
    # through the unwind tables: the libraries keep no frame pointers, and a deeper stack would
    # reach a library from any code.
    "fast_unwind_on_malloc=0",
    "malloc_context_size=6",
])


def comm(pid, tid=None):
    path = f"/proc/{pid}/task/{tid}/comm" if tid else f"/proc/{pid}/comm"
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return ""


def quit_and_wait(app, pid, timeout=60):
    app.choose_menu_entry(4)  # "Quit Pelune"
    expect(wait_for(lambda: not os.path.exists(f"/proc/{pid}"), timeout, step=0.2),
           f"Pelune did not quit within {timeout} s")


def quit_leak_checked(app, pid):
    quit_and_wait(app, pid)
    log = app.stderr()
    expect("leak check: no leaks" in log and "ERROR: LeakSanitizer" not in log,
           "the leak check at quit failed:\n" + log[-20000:])


def scenario_leak_check(desk, app):
    """Panel showings and practices started and closed leave no heap block behind that nothing
    points to: the LeakSanitizer build checks its heap when it quits."""
    desk.env["LSAN_OPTIONS"] = LEAK_OPTIONS
    app.start_onboarded()
    pid = app.program_pid()
    began = time.monotonic()
    for i in range(LEAK_TOGGLES):
        shown = i % 2 == 0
        app.desk.key("ctrl+alt+shift+n")
        expect(wait_for(lambda: app.panel_visible() == shown, 5),
               f"toggle {i + 1} did not {'show' if shown else 'hide'} the panel")
        time.sleep(TOGGLE_GAP_S)
    toggled = time.monotonic()
    for _ in range(LEAK_PRACTICES):
        start_and_close_practice(app)
    practised = time.monotonic()
    quit_leak_checked(app, pid)
    print(f"{LEAK_TOGGLES} toggles in {toggled - began:.0f} s, {LEAK_PRACTICES} practices in "
          f"{practised - toggled:.0f} s, then no leaks at quit")


# Bounded for the test suite; tools/probes/showings.py runs as many as asked.
LOADED_SHOWINGS = 30


def scenario_showing_load(desk, app):
    """Showings by the shortcut and the tray icon, every third with a practice begun, beside a
    busy loop on every other core (on two cores the desktop and the driver are load enough):
    after each one "Begin" becomes fully visible. How soon is a figure
    (tools/probes/showings.py)."""
    app.start_onboarded()
    cores = len(os.sched_getaffinity(0))
    loops = showing.BusyLoops(cores // 2 if cores > 2 else 0)
    began = time.monotonic()
    try:
        times = showing.showings(app, LOADED_SHOWINGS, log=None)
    finally:
        loops.stop()
    print(f"{len(times)} showings beside {len(loops.procs)} busy loops in "
          f"{time.monotonic() - began:.0f} s: \"Begin\" fully visible after median "
          f"{statistics.median(times):.2f} s, slowest {max(times):.2f} s")


def mean_colour(app, rect, label):
    """The mean colour of a rectangle (x, y, w, h) of the panel as it is on screen."""
    x, y, w, h = rect
    path = os.path.join(app.desk.artifacts, f"{app.desk.name}-{label}.png")
    panel = app.panel()
    expect(panel, "no panel window to capture")
    app.desk.run(["import", "-window", panel[0], path])
    out = app.desk.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-resize", "1x1!",
                        "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"])
    return tuple(int(v) for v in out.stdout.split())


def purple(colour):
    r, g, b = colour
    return b > 120 and r > 70 and g < r and g < b


# A page loses its frame clock while hidden, before a showing; or on screen, after its first
# frames, in the middle of a practice; or its scripts stop altogether while it is on screen.
FREEZES = ["at the showing", "mid-practice", "scripts stopped"]
# Longer than the watch takes to end a page that gets no frames: its check is not the page's to
# answer.
PAGE_WORLD_FROZEN_S = 8


def freeze(app):
    """From now on the frame watch gets no animation frame, though the page's timers run, and the
    page shows nothing: the automation build's signal, in the watch's own script world. The
    driver's session ends with the page's process; from there on the screen tells."""
    os.kill(app.program_pid(), signal.SIGUSR2)


STOPPED = []  # web processes stopped by a test, killed at its end whatever happened


def stop_scripts(app):
    """Stops the web process outright: the watch's check never answers."""
    pages = showing.web_processes(app)
    expect(len(pages) == 1, f"web processes: {pages}")
    STOPPED.append(pages[0])
    os.kill(pages[0], signal.SIGSTOP)


def frames_in_the_page_world_stop(app, pages):
    """The page's own script world gets no animation frames for a while, the practice beside busy
    loops (a live page, however slow): the watch, which asks in a world of its own, leaves the
    page alone."""
    cores = len(os.sched_getaffinity(0))
    loops = showing.BusyLoops(cores // 2)
    try:
        showing.begin(app)
        app.session.execute("window.__realFrame = window.requestAnimationFrame;"
                            "window.requestAnimationFrame = () => 0;")
        time.sleep(PAGE_WORLD_FROZEN_S)
        expect(showing.web_processes(app) == pages and app.session.execute("return 1") == 1,
               f"the page was replaced while its own world got no frames: {pages} then "
               f"{showing.web_processes(app)}")
        app.session.execute("window.requestAnimationFrame = window.__realFrame;")
    finally:
        loops.stop()


def recovers_from_freeze(app, when):
    app.start_onboarded()
    app.open_by_shortcut()
    expect(showing.wait_drawn(app, ".begin-btn", "Begin"), f"{when}: no Begin at the first showing")
    box = app.session.execute(
        "const r = document.querySelector('.begin-btn').getBoundingClientRect();"
        "return [r.x + r.width / 4, r.y + r.height / 3, r.width / 2, r.height / 3].map(Math.round)")
    first = mean_colour(app, box, "begin")
    expect(purple(first), f"{when}: Begin is drawn {first} at {box}, not purple")
    pages = showing.web_processes(app)
    if when == "mid-practice":
        frames_in_the_page_world_stop(app, pages)
        freeze(app)
    elif when == "scripts stopped":
        stop_scripts(app)
    else:
        showing.hide(app)
        freeze(app)
        app.desk.key("ctrl+alt+shift+n")
        expect(wait_for(app.panel_visible, 5), "the panel did not show")
    asked = time.monotonic()
    seen = []

    # The window may first show the last picture of the page before it went; the fresh page
    # comes in empty and fades "Begin" in.
    def begin_drawn():
        seen.append(mean_colour(app, box, "recovering"))
        return purple(seen[-1]) and any(not purple(c) for c in seen)
    expect(wait_for(begin_drawn, 25, step=0.25),
           f"{when}: no Begin on screen {time.monotonic() - asked:.0f} s after the freeze: "
           f"{seen[-3:]}")
    recovered = time.monotonic() - asked
    expect(showing.web_processes(app) not in ([], pages), f"{when}: the page's process stayed")
    print(f"frozen {when}: the page was replaced and Begin drawn {recovered:.1f} s after the "
          f"freeze (Begin {first} before)")
    app.stop()


def scenario_frozen_page(desk, app):
    """A page that gets no animation frame any more, though its timers run, is recovered at the
    showing or at any moment while on screen, and so is a page whose scripts have stopped: the
    web process is replaced and the page loads afresh, "Begin" drawn on screen. A live practice's
    page is left alone, also while its own script world gets no frames."""
    try:
        for when in FREEZES:
            recovers_from_freeze(app, when)
    finally:
        for pid in STOPPED:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass  # ended by the program, as it should be


def unbacked_mb(pid):
    """A process's private memory that no file backs: its heaps, the script engine's among them."""
    total, path = 0, ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 5)
            if "-" in head[0] and not head[0].endswith(":"):
                path = head[5].strip() if len(head) > 5 else ""
            elif head[0] == "Private_Dirty:" and not path.startswith("/"):
                total += int(head[1])
    return total / 1024


# Script objects that live through the engine's collections while the panel shows (so they are
# old, as a practice's leftovers are), dropped just before it hides.
GARBAGE = ("window.__garbage = Array.from({length: 500000}, (_, i) => ({i, text: 'x' + i}));"
           "return window.__garbage.length")
KEPT_S = 5
# Well inside the 30 s between the hidden page's polls, whose allocations may bring a collection
# about by themselves; the program's own comes within a second.
COLLECTED_WITHIN_S = 10


def grown_by(app, script):
    """The web process, its memory before, and what the script run in the shown page added."""
    app.start_onboarded()
    web = showing.web_processes(app)[0]
    app.open_by_shortcut()
    expect(showing.wait_drawn(app, ".begin-btn", "Begin", 12), "no Begin after the showing")
    before = unbacked_mb(web)
    app.session.execute(script)
    return web, before, unbacked_mb(web) - before


def hide(app):
    app.desk.key("ctrl+alt+shift+n")
    expect(wait_for(lambda: not app.panel_visible(), 5), "the shortcut did not hide the panel")
    return time.monotonic()


def scenario_hidden_collects(desk, app):
    """What the page let go of before the panel hid is given back while the panel stays hidden.
    The engine collects old objects as the page allocates and draws, which a hidden page hardly
    does: without a word from the program they stay for hours."""
    web, before, grown = grown_by(app, GARBAGE)
    expect(grown >= 25, f"the page's objects took only {grown:.1f} MB")
    time.sleep(KEPT_S)
    app.session.execute("window.__garbage = null")
    hidden = hide(app)
    left = []

    def given_back():
        left.append(unbacked_mb(web) - before)
        return left[-1] <= grown / 4
    expect(wait_for(given_back, COLLECTED_WITHIN_S, step=0.5),
           f"{left[-1]:.1f} of {grown:.1f} MB still held {COLLECTED_WITHIN_S} s after the hide")
    print(f"{grown:.1f} MB of dropped objects given back {time.monotonic() - hidden:.1f} s after "
          f"the hide ({left[-1]:+.1f} MB left)")


# Thousands of distinct functions, each run once and kept: their compiled code stays as long as
# the engine keeps it, which a collection does not change while the functions live.
CODE = """
window.__code = [];
for (let i = 0; i < 20000; i++) {
  const f = new Function('a', `let s = ${i}; const o = {k: ${i}, t: 'f${i}'};
    for (let k = 0; k < a; k++) { s = (s * 31 + k + o.k) % 1000003; if (s % 7 === ${i % 7}) s += k;
      else if (s % 5 === 1) s -= o.t.length; else s ^= ${i}; }
    return [s, o, a + ${i}].length + s;`);
  f(3);
  window.__code.push(f);
}
return window.__code.length"""
RELEASE_AFTER_S = 30  # the program's wait after a hide before the engine's memory check
SETTLED_S = 3  # the hide's own collection is done by then
RELEASED_WITHIN_S = RELEASE_AFTER_S + 10


def scenario_hidden_releases_code(desk, app):
    """A panel left hidden gives back what the engine's memory check sheds, well before the check's
    own five-minute poll: here compiled code past the engine's limit, which no collection frees
    while its functions live."""
    web, before, grown = grown_by(app, CODE)
    expect(grown >= 40, f"the page's code took only {grown:.1f} MB")
    hidden = hide(app)
    time.sleep(SETTLED_S)
    collected = unbacked_mb(web) - before
    left = []

    def released():
        left.append(unbacked_mb(web) - before)
        return left[-1] <= collected - grown / 3
    expect(wait_for(released, RELEASED_WITHIN_S - SETTLED_S, step=0.5),
           f"{left[-1]:+.1f} MB held {RELEASED_WITHIN_S} s after the hide, {collected:+.1f} MB "
           f"after its collection, {grown:.1f} MB taken by the code")
    print(f"{grown:.1f} MB of code; {collected:+.1f} MB after the hide's collection, "
          f"{left[-1]:+.1f} MB {time.monotonic() - hidden:.1f} s after the hide")


class SilentServer:
    """Accepts every connection on 127.0.0.1, reads what arrives and never answers. Notes for each
    connection when it came, its first bytes and when the client gave up on it."""

    def __init__(self):
        self.sock = socket.create_server(("127.0.0.1", 0), backlog=32)
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Lock()
        self.connections = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            conn, _ = self.sock.accept()
            seen = {"accepted": time.monotonic(), "first": b"", "closed": None}
            with self.lock:
                self.connections.append(seen)
            threading.Thread(target=self.hold, args=(conn, seen), daemon=True).start()

    def hold(self, conn, seen):
        with conn:
            while True:
                try:
                    data = conn.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    break
                seen["first"] = seen["first"] or data
        seen["closed"] = time.monotonic()

    def seen(self):
        with self.lock:
            return [dict(c) for c in self.connections]


CAPTURE_LIMIT_S = 10  # the sender's limit for one whole request
CAPTURES = 3
TEST_KEY = "phc_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH"


def record_session(app, n):
    invoke_ok(app.session, "invoke", "record_session", {
        "sessionId": f"silent-{n}", "startedAt": "2026-01-05T10:00:00+00:00",
        "techniqueName": "Box Breath", "techniqueKind": "breathing",
        "intendedDurationSec": 64, "actualDurationSec": 64, "completed": True})


# As many round trips as fit in budget_ms (at most count): on a busy machine the senders' limit
# would run out before 300 of them and the showing after them.
ROUND_TRIPS = """
const [count, budget_ms] = arguments;
const done = arguments[arguments.length - 1];
const post = window.webkit.messageHandlers.pelune;
(async () => {
  const times = [];
  const began = performance.now();
  for (let i = 0; i < count && (i < 20 || performance.now() - began < budget_ms); i++) {
    const t0 = performance.now();
    await post.postMessage({kind: 'invoke', name: 'get_situational_snapshot', args: {}});
    times.push(performance.now() - t0);
  }
  return times;
})().then(done, (e) => done('failed: ' + e));
"""


def scenario_analytics_unanswered(desk, app):
    """Captures to an analytics origin that accepts and never answers: each sender thread gives
    up after the request's limit and ends, while the panel goes on answering at once."""
    server = SilentServer()
    app.extra_args = [f"--analytics-origin=https://127.0.0.1:{server.port}",
                      f"--analytics-key={TEST_KEY}"]
    app.start_onboarded()
    pid = app.program_pid()
    main_comm = comm(pid)

    def senders_by_name():
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            return set()
        # A thread started with std::thread carries the name of the thread that started it.
        return {t for t in tids if t != str(pid) and comm(pid, t) == main_comm}

    time.sleep(2)
    before = senders_by_name()  # the reminder and sampler threads
    invoke_ok(app.session, "invoke", "set_analytics_consent", {"granted": True})
    triggered = time.monotonic()
    for n in range(CAPTURES):
        record_session(app, n)
    expect(wait_for(lambda: len(server.seen()) == CAPTURES, 5),
           f"connections to the silent origin: {server.seen()}")

    # While every sender waits: round trips through the real page, and a showing of the panel.
    app.session.set_timeouts(script_ms=60000)
    times = app.session.execute_async(ROUND_TRIPS, 300, 2000)
    expect(not isinstance(times, str), f"round trips: {times}")
    app.desk.key("ctrl+alt+shift+n")
    expect(wait_for(app.panel_visible, 3), "the panel did not show while the senders waited")
    app.shot("shown-while-senders-wait")
    busy_until = time.monotonic()
    expect(all(c["closed"] is None for c in server.seen()),
           f"a sender gave up before the panel was tried: {server.seen()}")
    median, slowest = statistics.median(times), max(times)
    # A request on the main thread would hold a call for the sender's whole limit; a busy
    # machine holds one for a second or two.
    expect(slowest < CAPTURE_LIMIT_S * 1000 / 2 and median < 50,
           f"round trips while the senders wait: median {median:.2f} ms, slowest {slowest:.0f} ms")

    # Every sender thread over time, until they are gone.
    last = max(c["accepted"] for c in server.seen())
    trace = []
    while time.monotonic() - last < CAPTURE_LIMIT_S + 8:
        alive = senders_by_name() - before
        trace.append((time.monotonic() - last, len(alive)))
        if not alive and all(c["closed"] for c in server.seen()):
            break
        time.sleep(0.1)
    peak = max(n for _, n in trace)
    ended = next((t for t, n in trace if n == 0), None)
    print("sender threads after the last capture's connection: " + ", ".join(
        f"{t:.1f} s: {n}" for t, n in trace[::10] + trace[-1:]))
    expect(peak >= CAPTURES, f"{peak} sender threads seen for {CAPTURES} captures: {trace}")
    expect(ended is not None and ended <= CAPTURE_LIMIT_S + 2,
           f"sender threads still running {trace[-1][0]:.1f} s after the last capture: {trace}")
    for c in server.seen():
        held = c["closed"] - c["accepted"] if c["closed"] else None
        expect(c["first"][:1] == b"\x16", f"not a TLS handshake: {c['first'][:16]!r}")
        expect(held is not None and CAPTURE_LIMIT_S - 1 <= held <= CAPTURE_LIMIT_S + 1.5,
               f"a sender held its connection for {held} s")

    # Still the same process, still answering.
    expect(app.program_pid() == pid, "Pelune restarted")
    expect(invoke_ok(app.session, "invoke", "analytics_consent_status") is True, "consent")
    print(f"round trips while {CAPTURES} senders waited: median {median:.2f} ms, slowest "
          f"{slowest:.1f} ms ({len(times)} calls, done {busy_until - triggered:.1f} s after the "
          f"first capture); sender threads all ended {ended:.1f} s after the last one's "
          f"connection")


if __name__ == "__main__":
    sys.exit(run_scenario({name[len("scenario_"):]: fn for name, fn in globals().items()
                           if name.startswith("scenario_")}, DrivenPelune,
                          (AssertionError, WebDriverError, OSError), sound=True))
