"""The longest main-loop stall of the real pelune while a practice starts, the track's fetch
included: the automation build on a virtual desktop, driven through WebKitWebDriver. Each round
shows the panel, clicks "Begin" and lets the practice run; every track the page fetches is the
27 MB WAV, the largest asset. loop_probe.py measures the stall. Run by stall.sh."""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402
from real_panel import DrivenPelune  # noqa: E402
from loop_probe import LoopProbe, describe  # noqa: E402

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
    begin = s.wait(lambda: s.find_text("button", "Begin"), 10)
    if not begin:
        raise SystemExit("no Begin button")
    time.sleep(2)
    since = time.monotonic()
    begin.click()
    fetched = wait_for(lambda: s.execute("return window.__trackFetched"), 20, step=0.1)
    time.sleep(max(0.0, seconds - (time.monotonic() - since)))
    summary = probe.summary(since)
    app.desk.key("ctrl+alt+shift+n")  # hide: the next showing mounts a new player
    wait_for(lambda: not app.panel_visible(), 5)
    time.sleep(1)
    return summary, fetched


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=8, help="measured from the click")
    args = ap.parse_args()
    with open("/proc/loadavg") as f:
        print(f"load average at start: {' '.join(f.read().split()[:3])} ({os.cpu_count()} cores)")

    desk = Desktop("/tmp", "stall").start()
    app = DrivenPelune(desk, os.path.abspath(args.automation_binary))
    try:
        app.start_onboarded()
        probe = LoopProbe()
        if not wait_for(probe.answers, 10):
            raise SystemExit("the program's GApplication does not answer on the bus")
        probe.start()
        time.sleep(5)
        print(f"idle, panel hidden: {describe(probe.summary())}")
        worst = 0.0
        for n in range(args.rounds):
            summary, fetched = round_of(app, probe, args.seconds)
            print(f"round {n + 1}: practice start, track {fetched or 'not fetched'} bytes: "
                  f"{describe(summary)}")
            worst = max(worst, summary.get("max_ms", 0))
        probe.stop()
        print(f"longest main-loop stall while a practice starts: {worst:.1f} ms (goal 10 ms)")
    finally:
        app.stop()
        desk.stop()


if __name__ == "__main__":
    main()
