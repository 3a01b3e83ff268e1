"""What the benchmarks share, so that each holds only its own measure: the tests' virtual desktop
and the automation build driven in it (tests/e2e), memory and CPU time of a process tree read from
/proc, a practice run in the panel, panel toggles, the tracks, and the goals a figure is printed
beside. It imports no benchmark, and a benchmark imports nothing else of tools/ (the import check:
tools/check_imports.py)."""

import contextlib
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402,F401
from real_panel import DrivenPelune, start_and_close_practice  # noqa: E402,F401
from showing import comm, wait_drawn  # noqa: E402,F401

GOAL_IDLE_PERCENT = 0.15
GOAL_ABOVE_FRESH_MB = 30

TRACKS = {"serene": "/audio/serene.mp3", "ocean": "/audio/ocean.mp3", "forest": "/audio/forest.wav"}

CLK_TCK = os.sysconf("SC_CLK_TCK")


def load():
    """The load averages over 1, 5 and 15 minutes, to print beside a figure."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def print_load():
    """Every figure depends on what else runs: each benchmark says first how busy the machine is."""
    with open("/proc/loadavg") as f:
        print(f"load average at start: {' '.join(f.read().split()[:3])} ({os.cpu_count()} cores)")


def tree(pid):
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo.extend(int(c) for c in f.read().split())
        except FileNotFoundError:
            pass
    return pids


def rollup(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    fields[parts[0][:-1]] = int(parts[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return fields


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            rest = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return 0
    return int(rest[11]) + int(rest[12])  # utime + stime


def memory(pid):
    """{"uss", "pss", "rows": [(name, uss, pss)]} of the tree, in MB."""
    rows = []
    for p in tree(pid):
        r = rollup(p)
        rows.append((comm(p), (r.get("Private_Clean", 0) + r.get("Private_Dirty", 0)) / 1024,
                     r.get("Pss", 0) / 1024))
    return {"uss": sum(r[1] for r in rows), "pss": sum(r[2] for r in rows), "rows": rows}


def print_memory(label, pid):
    m = memory(pid)
    for name, uss, pss in m["rows"]:
        print(f"    {name:<24} USS {uss:7.1f} MB  PSS {pss:7.1f} MB")
    print(f"  {label}: USS {m['uss']:.1f} MB, PSS {m['pss']:.1f} MB ({len(m['rows'])} processes)")
    return m


def idle_cpu(pid, seconds):
    """Percent of one core that the tree used over `seconds` (processes that come and go in
    between are counted from the moment they are seen). Prints each process's share first, so a
    change shows which process it moved."""
    before = {p: cpu_ticks(p) for p in tree(pid)}
    t0 = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    used = {p: cpu_ticks(p) - before.get(p, 0) for p in tree(pid)}
    for p, ticks in used.items():
        print(f"    {comm(p):<24} {100 * ticks / CLK_TCK / wall:6.3f} % of a core")
    return 100 * sum(used.values()) / CLK_TCK / wall, wall


def _kind(name):
    """The sort of a mapping from its smaps header's path column."""
    if name == "[heap]":
        return "heap"
    if name.startswith("/memfd:") or name.startswith("/dev/shm") or "(deleted)" in name:
        return "shared"
    if name.startswith("/"):
        return "file"
    if name.startswith("[stack"):
        return "stack"
    return "anon" if not name else "other"


def breakdown(pid):
    """Private memory (MB) of one process by the sort of mapping: heap, anon, file, shared..."""
    kinds = {}
    kind = "anon"
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split(None, 5)
                if "-" in head[0] and not head[0].endswith(":"):
                    kind = _kind(head[5].strip() if len(head) > 5 else "")
                elif head[0] in ("Private_Clean:", "Private_Dirty:"):
                    kinds[kind] = kinds.get(kind, 0) + int(head[1]) / 1024
    except (FileNotFoundError, ProcessLookupError):
        pass
    return kinds


def print_breakdown(pid):
    for p in tree(pid):
        kinds = breakdown(p)
        parts = ", ".join(f"{k} {v:.1f}" for k, v in sorted(kinds.items(), key=lambda kv: -kv[1])
                          if v >= 0.1)
        dirty = sum(v for k, v in kinds.items() if k != "file")
        # File pages count as private only while no other process maps the same library, so
        # USS moves with whatever else runs; the rest is this process's own.
        print(f"      {comm(p):<24} private MB: {parts}; not file-backed {dirty:.1f}")


def web_process(pid):
    """The web view's web process, the page's only script thread being its main thread."""
    return next(p for p in tree(pid) if comm(p).startswith("WebKitWebProces"))


def thread_cpu_ms(pid, tid):
    """CPU time of one thread so far, in ms (to the nanosecond, unlike the ticks of stat)."""
    try:
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e6
    except OSError:
        return 0.0


def process_cpu_ms(pid):
    return sum(thread_cpu_ms(pid, int(t)) for t in os.listdir(f"/proc/{pid}/task"))


WINDOW_MS = 100


class Sampler:
    """A main thread's CPU time every 5 ms until stop(), which answers its most in any WINDOW_MS:
    the stand-in for the longest frame that work causes (the page draws only between tasks), and
    one that a loaded machine moves far less than the frames themselves."""

    def __init__(self, pid):
        self.pid = pid
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            self.samples.append((time.monotonic() * 1000, thread_cpu_ms(self.pid, self.pid)))
            time.sleep(0.005)

    def stop(self):
        self.running = False
        self.thread.join()
        worst, j = 0.0, 0
        for t, c in self.samples:
            while self.samples[j][0] < t - WINDOW_MS:
                j += 1
            worst = max(worst, c - self.samples[j][1])
        return worst


@contextlib.contextmanager
def driven_panel(name, binary, extra_args=(), env=None):
    """The automation build on a virtual desktop of its own with sound, onboarded, its panel driven
    through WebKitWebDriver; both are stopped when the block ends."""
    desk = Desktop("/tmp", name).start().start_sound()
    desk.env.update(env or {})
    app = DrivenPelune(desk, os.path.abspath(binary))
    app.extra_args = list(extra_args)
    try:
        app.start_onboarded()
        yield app
    finally:
        app.stop()
        desk.stop()


def run_practice(app, timeout=150):
    """Shows the panel, clicks Begin, waits for the record of the completed practice and for the
    screen after it, then hides the panel."""
    app.open_by_shortcut()
    time.sleep(2)  # the overlay's staggered entry ends with "Begin"
    t0 = time.monotonic()
    app.click(".begin-btn", "Begin")
    done = wait_for(lambda: [r for r in app.sessions() if r.get("completed")], timeout, step=1)
    if not done:
        raise SystemExit(f"no completed practice after {timeout} s")
    print(f"  practice {done[0].get('technique_name', '?')} completed "
          f"{time.monotonic() - t0:.0f} s after Begin")
    time.sleep(6)  # the closing sequence and the screen after it
    app.desk.key("ctrl+alt+shift+n")
    wait_for(lambda: not app.panel_visible(), 5)


def web_process_uss(pid):
    """The web process's USS in MB (0 before it runs)."""
    for p in tree(pid):
        if comm(p).startswith("WebKitWebProces"):
            r = rollup(p)
            return (r.get("Private_Clean", 0) + r.get("Private_Dirty", 0)) / 1024
    return 0.0


def snapshot(pid):
    m = memory(pid)
    # The tree's first row is the program itself: the native side.
    return {"uss": m["uss"], "pss": m["pss"], "web_uss": web_process_uss(pid),
            "own_uss": m["rows"][0][1]}


def growth(label, start, end, count=None):
    def pct(key):
        return 100 * (end[key] - start[key]) / start[key] if start[key] else 0
    print(f"  {label}: tree USS {start['uss']:.1f} -> {end['uss']:.1f} MB ({pct('uss'):+.1f} %), "
          f"PSS {start['pss']:.1f} -> {end['pss']:.1f} MB ({pct('pss'):+.1f} %), "
          f"web process USS {start['web_uss']:.1f} -> {end['web_uss']:.1f} MB "
          f"({pct('web_uss'):+.1f} %)")
    each = (f", {1024 * (end['own_uss'] - start['own_uss']) / count:+.1f} KB each"
            if count else "")
    print(f"  {label}, the program alone: USS {start['own_uss']:.1f} -> {end['own_uss']:.1f} MB "
          f"({pct('own_uss'):+.1f} %{each})")


def toggles(app, pid, count, gap=0.3):
    """`count` toggles (half of them showings); the re-show guard wants 250 ms between them."""
    for _ in range(20):
        app.desk.key("ctrl+alt+shift+n")
        time.sleep(gap)
    wait_for(lambda: not app.panel_visible(), 3)
    time.sleep(2)
    start = snapshot(pid)
    for _ in range(count):
        app.desk.key("ctrl+alt+shift+n")
        time.sleep(gap)
    if app.panel_visible():
        app.desk.key("ctrl+alt+shift+n")
    time.sleep(3)
    end = snapshot(pid)
    growth(f"memory over {count} panel toggles", start, end, count)
