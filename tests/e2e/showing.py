"""Showings of the real panel, one after another: after each, "Begin" must become fully visible.
Shared by the load test in the suite and tools/probes/showings.py (which holds the time it should
take).
When a showing sticks, what the page and the engine were doing is gathered for the failure's
message."""

import os
import subprocess
import sys
import time

from desktop import wait_for
from e2e import expect
from webdriver import WebDriverError

# The entry itself takes 1.8 s.
VISIBLE_WITHIN_S = 3

# Marks the "Begin" buttons there are now, so that only the one of the next player counts.
MARK_BEGIN = "document.querySelectorAll('.begin-btn').forEach(e => { e.dataset.earlier = '1'; })"

# The opacity an element is drawn with, its own times every ancestor's: the first one matching
# the selector and the text that is not marked as earlier; null when there is none.
OPACITY = """
const [css, text] = arguments;
const e = Array.from(document.querySelectorAll(css))
  .find(e => !e.dataset.earlier && (text === null || e.textContent.trim() === text));
if (!e) return null;
let o = 1;
for (let p = e; p; p = p.parentElement) o *= parseFloat(getComputedStyle(p).opacity);
return o;
"""

# A second of the page's life: frames that arrived, how far its animation clock moved, and each
# running animation with its state.
PAGE_PROBE = """
const done = arguments[arguments.length - 1];
const t0 = document.timeline.currentTime, p0 = performance.now();
let frames = 0;
const tick = () => { frames++; if (performance.now() - p0 < 1000) requestAnimationFrame(tick); };
requestAnimationFrame(tick);
const animations = () => document.getAnimations().map(a => [
  a.animationName || a.id, a.effect && a.effect.target && a.effect.target.className,
  a.playState, a.pending, a.startTime, a.currentTime]);
const before = animations();
setTimeout(() => done({
  frames, timeline: [t0, document.timeline.currentTime], waited_ms: performance.now() - p0,
  visibility: document.visibilityState, focus: document.hasFocus(),
  before, after: animations()}), 1000);
"""


# Notes, in wall-clock milliseconds, when the page learnt of each showing, when its visibility
# changed and when a new "Begin" entered the page.
SHOW_LOG = """
if (window.__showLog) return;
window.__showLog = [];
const note = (what) => window.__showLog.push([what, Date.now()]);
const real = window.__PELUNE_DISPATCH__;
window.__PELUNE_DISPATCH__ = (event, payload) => {
  if (event === 'panel_did_show') note('panel_did_show');
  return real(event, payload);
};
const handler = window.webkit.messageHandlers.pelune;
const post = handler.postMessage.bind(handler);
try {
  handler.postMessage = (m) => {
    note('asked ' + m.name);
    const r = post(m);
    Promise.resolve(r).then(() => note('answered ' + m.name), () => note('refused ' + m.name));
    return r;
  };
} catch (e) { note('no post hook: ' + e); }
document.addEventListener('visibilitychange', () => {
  note(document.visibilityState);
  if (document.visibilityState === 'visible') requestAnimationFrame(() => note('first frame'));
});
let last = null;
new MutationObserver(() => {
  const b = document.querySelector('.begin-btn');
  if (b && b !== last) { last = b; note('Begin mounted'); }
}).observe(document.body, {subtree: true, childList: true});
"""


def page_log_since(app, wall_s):
    """The page's notes since wall_s, as (what, seconds after wall_s)."""
    try:
        log = app.session.execute("return window.__showLog || []")
    except Exception as e:
        return f"error: {e}"
    return [(what, round(ms / 1000 - wall_s, 3)) for what, ms in log if ms / 1000 >= wall_s - 0.5]


def opacity(app, css, text=None):
    try:
        return app.session.execute(OPACITY, css, text)
    except WebDriverError as e:  # the page may be between players
        return f"error: {e}"


def begin_opacity(app):
    return opacity(app, ".begin-btn", "Begin")


def wait_drawn(app, css, text=None, timeout=10):
    """Waits until the element is fully visible (its entry animation over); answers whether."""
    return wait_for(lambda: opacity(app, css, text) == 1, timeout, step=0.05)


def backtraces(app):
    """All threads of the program and of its web process, as gdb sees them."""
    out = []
    for pid in process_tree(app):
        if not comm(pid).startswith(("pelune", "WebKitWebProces")):
            continue
        try:
            r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex",
                                "thread apply all bt 12"], capture_output=True, text=True,
                               timeout=60)
            out.append(f"--- {pid} ---\n{r.stdout[-12000:]}")
        except (OSError, subprocess.TimeoutExpired) as e:
            out.append(f"--- {pid}: {e}")
    return "\n".join(out)


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def _parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def web_processes(app):
    """The program's web content processes: a replaced page has a new one."""
    return [pid for pid in process_tree(app) if comm(pid).startswith("WebKitWebProces")]


def process_tree(app):
    """The driver's children (the program) and their children (the web processes)."""
    tree = list(app.pids())
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if _parent(int(pid)) in tree:
            tree.append(int(pid))
    return list(dict.fromkeys(tree))


def threads(app):
    """Each thread of the program and its web process: name, state, wait channel, CPU ticks."""
    out = []
    for pid in process_tree(app):
        rows = []
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
                with open(f"/proc/{pid}/task/{tid}/wchan") as f:
                    wchan = f.read().strip()
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    stat = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            rows.append(f"{name}:{stat[0]}:{wchan}:{int(stat[11]) + int(stat[12])}")
        out.append(f"{pid}: " + " ".join(sorted(rows)))
    return "\n".join(out)


def diagnose(app):
    try:
        probe = app.session.execute_async(PAGE_PROBE)
    except WebDriverError as e:
        probe = f"probe failed: {e}"
    return f"page: {probe}\nthreads (name:state:wait:ticks):\n{threads(app)}"


def show(app, how):
    """Shows the hidden panel by the shortcut or the tray icon."""
    expect(wait_for(lambda: not app.panel_visible(), 5), "the panel did not hide")
    if how == "tray":
        app.click_tray()
    else:
        app.desk.key("ctrl+alt+shift+n")
    expect(wait_for(app.panel_visible, 5), f"the {how} did not show the panel")


def begin(app):
    """Presses the new "Begin" and waits for the practice to start."""
    def press():
        app.session.execute(
            "Array.from(document.querySelectorAll('.begin-btn'))"
            ".find(e => !e.dataset.earlier && e.textContent.trim() === 'Begin').click()")
        return True
    expect(app.session.wait(press, 5), "\"Begin\" could not be pressed")
    app.gone(".info-overlay", 5)


def hide(app):
    app.desk.key("ctrl+alt+shift+n")
    expect(wait_for(lambda: not app.panel_visible(), 5), "the shortcut did not hide the panel")


def showings(app, count, on_stuck=None, log=print, trace=False, times=None,
             within=VISIBLE_WITHIN_S):
    """count showings, by the shortcut and the tray in turn, every third with a practice begun
    before the hide, each with "Begin" fully visible within that many seconds. Answers the
    seconds from each showing to a fully visible "Begin" (appended to times, if given, as they
    come)."""
    times = [] if times is None else times
    app.session.execute(SHOW_LOG)
    for i in range(count):
        how = "tray" if i % 2 else "shortcut"
        time.sleep(0.3)  # past the re-show guard
        app.session.execute(MARK_BEGIN)
        asked = time.time()
        show(app, how)
        shown = time.monotonic()
        mapped = time.time() - asked
        seen = []
        notes = []  # the page's notes, now and then while they can be read

        def visible():
            seen.append(begin_opacity(app))
            if isinstance(seen[-1], str) and "invalid session id" in seen[-1]:
                drawn = [o for o in seen if not isinstance(o, str)]
                raise AssertionError(
                    f"showing {i + 1} ({how}): the driver's session ended, its page's process "
                    f"gone, {time.monotonic() - shown:.1f} s after the showing; the opacities "
                    f"read: {drawn[:2]} ... {len(drawn)} readings, {len(set(drawn))} different, "
                    f"last {drawn[-4:]}; the page's notes: {notes}")
            if not isinstance(seen[-1], str):
                notes[:] = [page_log_since(app, asked)] if len(seen) % 10 == 0 else notes
            return seen[-1] == 1
        if not wait_for(visible, within, step=0.05):
            report = (f"mapped after {mapped:.3f} s; the page's notes since the request: "
                      f"{page_log_since(app, asked)}\n{diagnose(app)}")
            if on_stuck:
                report += "\n" + on_stuck(app)
            raise AssertionError(
                f"showing {i + 1} ({how}): \"Begin\" not visible {within} s after the "
                f"showing; its opacity went {seen[:3]} ... {seen[-3:]}\n{report}")
        times.append(time.monotonic() - shown)
        if trace:
            log(f"showing {i + 1} ({how}): mapped after {mapped:.3f} s, Begin visible "
                f"{times[-1]:.2f} s later; {page_log_since(app, asked)}")
        if i % 3 == 2:
            begin(app)
        hide(app)
        if log and (i + 1) % 25 == 0:
            log(f"{i + 1} showings, slowest {max(times):.2f} s")
    return times


class BusyLoops:
    """n processes that each keep a core busy until stopped."""

    def __init__(self, n):
        self.procs = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                      for _ in range(n)]

    def stop(self):
        for p in self.procs:
            p.kill()
            p.wait()
