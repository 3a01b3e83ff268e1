"""Load on the real panel (the automation build through WebKitWebDriver):
  - 10,000 bridge calls in a loop from the real page: round trip (median over batches, since the
    page clock moves in 1 ms steps) and the tree's memory from warm-up to the end;
  - 1,000 panel toggles by the global shortcut: the tree's and the web process's memory;
  - 100 practices started ("Begin") and closed: the same.
Growth is measured from the state after a warm-up. Run by load.sh."""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402
from real_panel import DrivenPelune, start_and_close_practice  # noqa: E402
import proctree  # noqa: E402
from practice import program_pid  # noqa: E402

CALLS = """
const [name, count, batch] = arguments;
const done = arguments[arguments.length - 1];
const post = window.webkit.messageHandlers.pelune;
(async () => {
  const perCall = [];
  for (let i = 0; i < count; i += batch) {
    const t0 = performance.now();
    for (let j = 0; j < batch; j++) await post.postMessage({kind: 'invoke', name, args: {}});
    perCall.push((performance.now() - t0) / batch);
  }
  return perCall;
})().then(done, (e) => done('failed: ' + e));
"""


def web_process(pid):
    for p in proctree.tree(pid):
        if proctree.comm(p).startswith("WebKitWebProces"):
            r = proctree.rollup(p)
            return (r.get("Private_Clean", 0) + r.get("Private_Dirty", 0)) / 1024
    return 0.0


def snapshot(pid):
    m = proctree.memory(pid)
    # The tree's first row is the program itself: the native side.
    return {"uss": m["uss"], "pss": m["pss"], "web_uss": web_process(pid),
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


def bridge_calls(app, pid, total, name="get_situational_snapshot", batch=100):
    s = app.session
    s.set_timeouts(script_ms=600000)
    warm = s.execute_async(CALLS, name, 1000, batch)
    if isinstance(warm, str):
        raise SystemExit(warm)
    time.sleep(2)
    start = snapshot(pid)
    per_call = []
    for _ in range(total // 1000):
        chunk = s.execute_async(CALLS, name, 1000, batch)
        if isinstance(chunk, str):
            raise SystemExit(chunk)
        per_call.extend(chunk)
    time.sleep(2)
    end = snapshot(pid)
    print(f"  {total} calls of {name}: round trip median {statistics.median(per_call):.3f} ms, "
          f"slowest batch {max(per_call):.3f} ms per call (batches of {batch})")
    growth(f"memory over {total} bridge calls", start, end)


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


def practices(app, pid, count):
    for _ in range(5):
        start_and_close_practice(app)
    time.sleep(3)
    start = snapshot(pid)
    t0 = time.monotonic()
    for _ in range(count):
        start_and_close_practice(app)
    time.sleep(5)
    end = snapshot(pid)
    growth(f"memory over {count} practices started and closed "
           f"({time.monotonic() - t0:.0f} s)", start, end, count)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--calls", type=int, default=10000)
    ap.add_argument("--toggles", type=int, default=1000)
    ap.add_argument("--practices", type=int, default=100)
    args = ap.parse_args()
    proctree.print_load()
    desk = Desktop("/tmp", "load").start().start_sound()
    app = DrivenPelune(desk, os.path.abspath(args.automation_binary))
    try:
        app.start_onboarded()
        pid = program_pid(app)
        time.sleep(5)
        if args.calls:
            bridge_calls(app, pid, args.calls)
        if args.toggles:
            toggles(app, pid, args.toggles)
        if args.practices:
            practices(app, pid, args.practices)
        app.shot("load-end") if app.panel_visible() else None
    finally:
        app.stop()
        desk.stop()


if __name__ == "__main__":
    main()
