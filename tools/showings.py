#!/usr/bin/env python3
"""Many showings of the real panel (the automation build through WebKitWebDriver), optionally
beside busy loops and in fresh programs of a few showings each: prints the time each took to a
fully visible "Begin" and how many came later than 3 s. A page that lost its frame clock is
counted: left frozen (with what the page and the engine were doing), or replaced by the program
(the driver's session ends with it); either way a fresh program goes on with the rest.
Usage: dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/showings.py [--count 500] [--busy N]
       [--per-program 8] [--trace] [--binary build/src/pelune_automation]"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402
from real_panel import DrivenPelune  # noqa: E402
import showing  # noqa: E402
from webdriver import WebDriverError  # noqa: E402

TARGET_S = 3  # the showing's target: the entry itself takes 1.8 s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--busy", type=int, default=0, help="busy loops beside the program")
    parser.add_argument("--trace", action="store_true", help="the page's notes of each showing")
    parser.add_argument("--per-program", type=int, default=0,
                        help="showings per program before a fresh one (0: all in one)")
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "src",
                                                         "pelune_automation"))
    parser.add_argument("--artifacts", default=os.path.join(HERE, "..", "build", "artifacts",
                                                            "showings"))
    args = parser.parse_args()
    desk = Desktop(args.artifacts, "showings").start()
    desk.start_sound()
    busy = showing.BusyLoops(args.busy)
    began = time.monotonic()
    times, frozen, replaced, programs = [], [], [], 0
    try:
        while len(times) + len(frozen) + len(replaced) < args.count:
            left = args.count - len(times) - len(frozen) - len(replaced)
            app = DrivenPelune(desk, os.path.abspath(args.binary))
            programs += 1
            try:
                app.start_onboarded()
                pages = showing.web_processes(app)
                done = []
                try:
                    showing.showings(app, min(left, args.per_program or left), trace=args.trace,
                                     on_stuck=showing.backtraces, times=done)
                except (AssertionError, WebDriverError) as e:
                    n = len(times) + len(done) + 1
                    if showing.web_processes(app) != pages:
                        replaced.append(n)
                        print(f"showing {n}: the page was replaced ({str(e)[:200]})")
                    else:
                        frozen.append(n)
                        print(f"showing {n}: STUCK: {e}")
                        desk.screenshot(f"stuck-{n}")
                times += done
            finally:
                app.stop()
    finally:
        busy.stop()
        desk.stop()
    times.sort()
    if times:
        print(f"{len(times)} showings beside {args.busy} busy loops in {programs} programs in "
              f"{time.monotonic() - began:.0f} s; \"Begin\" fully visible after median "
              f"{statistics.median(times):.2f} s, p95 {times[int(0.95 * (len(times) - 1))]:.2f} s, "
              f"slowest {times[-1]:.2f} s; {sum(t > TARGET_S for t in times)} later than "
              f"{TARGET_S} s")
    print(f"lost frame clocks: {len(replaced)} pages replaced {replaced}, {len(frozen)} left "
          f"frozen {frozen}")
    return 1 if frozen else 0


if __name__ == "__main__":
    sys.exit(main())
