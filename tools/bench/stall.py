"""The longest main-loop stall of the real pelune while a practice starts, the track's fetch
included: the automation build on a virtual desktop, driven through WebKitWebDriver. Rounds of
two kinds: the page fetches the 27 MB WAV (the largest asset) and plays it from a blob URL, as
the player does; and, where the screens are built, the panel is shown, "Begin" clicked and the
practice left to run, every track it fetches turned into the WAV.

Two measures: the program's own report of each main-loop turn that kept it busy for more than
LOOP_WATCH_MS (the automation build's --loop-watch: wall time and the main thread's CPU time of
the turn), and the round trips of a method call that GIO answers on the main loop
(LoopProbe), which include the machine's scheduling delays. Run by stall.sh."""

import argparse
import os
import statistics
import threading
import time

import gi

import benchlib
from benchlib import wait_for

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

LOOP_WATCH_MS = 2

APP_ID = "com.pelune.breathing"
APP_PATH = "/com/pelune/breathing"


class LoopProbe:
    """How long the program's GTK main loop goes without answering: a thread calls a method of the
    program's GApplication on the session bus (GIO answers it on the main loop) back to back, a
    few milliseconds apart, and keeps each call's round trip. A call that arrives while the main
    loop is busy waits for it, so the longest round trip bounds the longest stall from above."""

    def __init__(self, gap=0.002):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.gap = gap
        self.samples = []  # (monotonic time sent, round trip in ms)
        self.running = False
        self.thread = None

    def ping(self):
        t0 = time.monotonic()
        self.bus.call_sync(APP_ID, APP_PATH, "org.gtk.Actions", "List", None,
                           GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, 10000, None)
        return t0, (time.monotonic() - t0) * 1000

    def answers(self):
        try:
            self.ping()
            return True
        except GLib.Error:
            return False

    def _run(self):
        while self.running:
            try:
                self.samples.append(self.ping())
            except GLib.Error:
                pass
            time.sleep(self.gap)

    def start(self):
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.running = False
        self.thread.join()
        return self.summary()

    def summary(self, since=None):
        trips = [ms for t, ms in self.samples if since is None or t >= since]
        if not trips:
            return {"calls": 0}
        trips.sort()
        return {"calls": len(trips), "median_ms": statistics.median(trips),
                "p99_ms": trips[min(len(trips) - 1, int(len(trips) * 0.99))],
                "max_ms": trips[-1]}


def describe(summary):
    if not summary.get("calls"):
        return "no answers"
    return (f"longest round trip {summary['max_ms']:.1f} ms (p99 {summary['p99_ms']:.1f} ms, "
            f"median {summary['median_ms']:.2f} ms, {summary['calls']} calls)")



class LoopWatch:
    """Reads the program's "loop-watch:" lines from the driver's log."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def mark(self):
        self.offset = os.path.getsize(self.path)

    def turns(self):
        """(wall ms, cpu ms) of every busy turn since mark()."""
        with open(self.path, errors="replace") as f:
            f.seek(self.offset)
            rows = []
            for line in f:
                if line.startswith("loop-watch: busy "):
                    parts = line.split()
                    rows.append((float(parts[2]), float(parts[5])))
            return rows


def describe_turns(turns):
    if not turns:
        return f"no main-loop turn over {LOOP_WATCH_MS} ms"
    wall = max(turns)
    cpu = max(turns, key=lambda t: t[1])
    return (f"{len(turns)} turns over {LOOP_WATCH_MS} ms; longest {wall[0]:.1f} ms "
            f"(its CPU {wall[1]:.1f} ms); most CPU in one turn {cpu[1]:.1f} ms")

# Every track the player asks for becomes the WAV, and the page notes when its bytes are in.
LARGEST_TRACK = """
window.__trackFetched = [];
const fetchReal = window.fetch;
window.fetch = (path, ...rest) => {
  const track = String(path).startsWith('/audio/');
  const reply = fetchReal(track ? '/audio/forest.wav' : path, ...rest);
  if (!track) return reply;
  return reply.then((r) => {
    const blob = r.blob.bind(r);
    r.blob = () => blob().then((b) => { window.__trackFetched.push(b.size); return b; });
    return r;
  });
};
"""


def round_of(app, probe, seconds):
    s = app.session
    s.execute(LARGEST_TRACK)
    app.open_by_shortcut()
    time.sleep(2)  # the overlay's staggered entry ends with "Begin"
    app.watch.mark()
    since = time.monotonic()
    app.click(".begin-btn", "Begin")
    fetched = wait_for(lambda: s.execute("return window.__trackFetched"), 20, step=0.1)
    time.sleep(max(0.0, seconds - (time.monotonic() - since)))
    summary = probe.summary(since)
    app.desk.key("ctrl+alt+shift+n")  # hide: the next showing mounts a new player
    wait_for(lambda: not app.panel_visible(), 5)
    time.sleep(1)
    return summary, fetched


# What the player does with its track, done from the page directly.
FETCH_AND_PLAY = """
const done = arguments[arguments.length - 1];
fetch('/audio/forest.wav').then((r) => r.blob()).then((blob) => {
  const a = new Audio(URL.createObjectURL(blob));
  a.loop = true;
  window.__probe = a;
  return a.play().then(() => blob.size);
}).then(done, (e) => done('failed: ' + e));
"""


def fetch_round(app, probe, seconds):
    s = app.session
    app.watch.mark()
    since = time.monotonic()
    size = s.execute_async(FETCH_AND_PLAY)
    time.sleep(max(0.0, seconds - (time.monotonic() - since)))
    s.execute("window.__probe.pause(); URL.revokeObjectURL(window.__probe.src)")
    return probe.summary(since), size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=8, help="measured from the click")
    ap.add_argument("--fetch-only", action="store_true", help="no practice, only the fetches")
    args = ap.parse_args()
    benchlib.print_load()

    with benchlib.driven_panel("stall", args.automation_binary,
                               [f"--loop-watch={LOOP_WATCH_MS}"]) as app:
        app.watch = LoopWatch(app.err_path)
        probe = LoopProbe()
        if not wait_for(probe.answers, 10):
            raise SystemExit("the program's GApplication does not answer on the bus")
        probe.start()
        app.watch.mark()
        time.sleep(5)
        print(f"idle, panel hidden: {describe_turns(app.watch.turns())}; "
              f"bus: {describe(probe.summary())}")
        worst = []
        for n in range(args.rounds):
            summary, size = fetch_round(app, probe, args.seconds)
            turns = app.watch.turns()
            print(f"round {n + 1}, the WAV fetched and played from the page ({size} bytes): "
                  f"{describe_turns(turns)}; bus: {describe(summary)}")
            worst += turns
        for n in range(args.rounds if not args.fetch_only else 0):
            summary, fetched = round_of(app, probe, args.seconds)
            turns = app.watch.turns()
            print(f"round {n + 1}, practice start, track {fetched or 'not fetched'} bytes: "
                  f"{describe_turns(turns)}; bus: {describe(summary)}")
            worst += turns
        probe.stop()
        print("longest main-loop stall while the track is fetched and a practice starts: "
              + (f"{max(worst)[0]:.1f} ms wall, most CPU in one turn "
                 f"{max(t[1] for t in worst):.1f} ms (goal 10 ms)" if worst else
                 f"none over {LOOP_WATCH_MS} ms"))


if __name__ == "__main__":
    main()
