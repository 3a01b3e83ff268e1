#!/usr/bin/env python3
"""Many showings of the real panel (the automation build through WebKitWebDriver), every third
with a practice begun, optionally beside stress-ng or busy loops and in fresh programs of a few
showings each. The frame watch only reports its verdicts (PELUNE_FRAME_WATCH=record): for each
one that would have replaced the page, the script tells whether frames came back by themselves
within 5 s (a false verdict) or never did (a true one, the showing stuck; a fresh program goes on
with the rest). Prints the time each showing took to a fully visible "Begin", how many came later
than 3 s, and the verdicts per 1,000 showings.
Usage: dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/probes/showings.py [--count 500] [--stress N]
       [--busy N] [--per-program 8] [--trace] [--binary build/src/pelune_automation]
       (on two cores: taskset -c 0,1 dbus-run-session ... -- ...)"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402
from real_panel import DrivenPelune  # noqa: E402
import showing  # noqa: E402
from webdriver import WebDriverError  # noqa: E402

TARGET_S = 3  # the showing's target: the entry itself takes 1.8 s
STUCK_S = 20  # a showing not drawn by then has lost its frame clock
CAME_BACK_S = 5  # frames again this soon after a verdict: the verdict was false

# "frame-watch: 1234.567 frozen page_ticks=10 loop_ticks=10 would-replace"
VERDICT = re.compile(r"^frame-watch: ([\d.]+) (\S+) page_ticks=(-?\d+) loop_ticks=(\d+)( would-replace)?$",
                     re.M)


def verdicts(log):
    """The watch's lines: (time, verdict, would replace)."""
    return [(float(m[1]), m[2], bool(m[5])) for m in VERDICT.finditer(log)]


def judge(lines, stuck):
    """Each verdict that would have replaced: false when a live check followed within
    CAME_BACK_S, true when the program's showing stuck after it, else unsettled (the panel hidden
    before frames could tell)."""
    out = []
    for i, (t, what, replace) in enumerate(lines):
        if not replace:
            continue
        back = next((u for u, w, _ in lines[i + 1:] if w == "live"), None)
        if back is not None and back - t <= CAME_BACK_S:
            out.append((what, "false", back - t))
        elif stuck and back is None:
            out.append((what, "true", None))
        else:
            out.append((what, "unsettled", None if back is None else back - t))
    return out


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--stress", type=int, default=0, help="stress-ng CPU workers beside")
    parser.add_argument("--busy", type=int, default=0, help="busy loops beside the program")
    parser.add_argument("--trace", action="store_true", help="the page's notes of each showing")
    parser.add_argument("--per-program", type=int, default=0,
                        help="showings per program before a fresh one (0: all in one)")
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "..", "build", "src",
                                                         "pelune_automation"))
    parser.add_argument("--artifacts", default=os.path.join(HERE, "..", "..", "build", "artifacts",
                                                            "showings"))
    args = parser.parse_args()
    desk = Desktop(args.artifacts, "showings").start()
    desk.start_sound()
    desk.env["PELUNE_FRAME_WATCH"] = "record"
    busy = showing.BusyLoops(args.busy)
    stress = (subprocess.Popen(["stress-ng", "--cpu", str(args.stress), "--quiet"])
              if args.stress else None)
    cores = len(os.sched_getaffinity(0))
    loads = [load_average()]
    began = time.monotonic()
    times, stuck, judged, missed, programs = [], [], [], [], 0
    try:
        while len(times) + len(stuck) < args.count:
            left = args.count - len(times) - len(stuck)
            app = DrivenPelune(desk, os.path.abspath(args.binary))
            programs += 1
            stuck_here = False
            try:
                app.start_onboarded()
                done = []
                try:
                    showing.showings(app, min(left, args.per_program or left), trace=args.trace,
                                     on_stuck=showing.backtraces, times=done, within=STUCK_S)
                except (AssertionError, WebDriverError, OSError) as e:  # OSError: no answer
                    n = len(times) + len(done) + 1
                    stuck.append(n)
                    stuck_here = True
                    print(f"showing {n}: STUCK: {str(e)[:3000]}")
                    desk.screenshot(f"stuck-{n}")
                times += done
                loads.append(load_average())
            finally:
                app.stop()
                found = judge(verdicts(app.stderr()), stuck_here)
                for what, kind, after in found:
                    print(f"verdict {what}: {kind}"
                          + (f", frames again after {after:.2f} s" if after is not None else ""))
                judged += found
                if stuck_here and not any(k == "true" for _, k, _ in found):
                    missed.append(stuck[-1])
    finally:
        busy.stop()
        if stress:
            stress.terminate()
            stress.wait()
        desk.stop()
    shown = len(times) + len(stuck)
    times.sort()
    if times:
        print(f"{shown} showings on {cores} cores beside {args.stress} stress-ng workers and "
              f"{args.busy} busy loops in {programs} programs in "
              f"{time.monotonic() - began:.0f} s (load average {loads[0]} ... {loads[-1]}); "
              f"\"Begin\" fully visible after median {statistics.median(times):.2f} s, p95 "
              f"{times[int(0.95 * (len(times) - 1))]:.2f} s, slowest {times[-1]:.2f} s; "
              f"{sum(t > TARGET_S for t in times)} later than {TARGET_S} s")
    per_1000 = 1000 / max(shown, 1)
    for kind in ("false", "true", "unsettled"):
        found = [what for what, k, _ in judged if k == kind]
        print(f"{kind} verdicts: {len(found)} ({len(found) * per_1000:.1f} per 1,000 showings) "
              f"{sorted(set(found))}")
    print(f"lost frame clocks: {len(stuck)} showings stuck {stuck} "
          f"({len(stuck) * per_1000:.1f} per 1,000 showings), {len(missed)} of them with no "
          f"verdict {missed}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
