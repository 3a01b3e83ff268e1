"""How long the program's GTK main loop goes without answering: a thread calls a method of the
program's GApplication on the session bus (GIO answers it on the main loop) back to back, a few
milliseconds apart, and keeps each call's round trip. A call that arrives while the main loop is
busy waits for it, so the longest round trip bounds the longest stall from above."""

import statistics
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

APP_ID = "com.pelune.breathing"
APP_PATH = "/com/pelune/breathing"


class LoopProbe:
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
