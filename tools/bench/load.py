"""Load on the real panel (the automation build through WebKitWebDriver):
  - 10,000 bridge calls in a loop from the real page: round trip (median over batches, since the
    page clock moves in 1 ms steps) and the tree's memory from warm-up to the end;
  - 1,000 panel toggles by the global shortcut: the tree's and the web process's memory;
  - 100 practices started ("Begin") and closed: the same.
Growth is measured from the state after a warm-up. Run by all.sh."""

import argparse
import statistics
import time

import benchlib
from benchlib import growth, snapshot, start_and_close_practice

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
    benchlib.print_load()
    with benchlib.driven_panel("load", args.automation_binary) as app:
        pid = app.program_pid()
        time.sleep(5)
        if args.calls:
            bridge_calls(app, pid, args.calls)
        if args.toggles:
            benchlib.toggles(app, pid, args.toggles)
        if args.practices:
            practices(app, pid, args.practices)
        app.shot("load-end") if app.panel_visible() else None


if __name__ == "__main__":
    main()
