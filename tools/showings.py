#!/usr/bin/env python3
"""Many showings of the real panel (the automation build through WebKitWebDriver), optionally
beside busy loops: after every showing "Begin" must be fully visible within 3 s. Prints the time
each took to get there; on a stuck showing, what the page and the engine were doing.
Usage: dbus-run-session -- /usr/bin/python3 tools/showings.py [--count 500] [--busy N]
       [--binary build/src/pelune_automation]"""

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--busy", type=int, default=0, help="busy loops beside the program")
    parser.add_argument("--trace", action="store_true", help="the page's notes of each showing")
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "src",
                                                         "pelune_automation"))
    parser.add_argument("--artifacts", default=os.path.join(HERE, "..", "build", "artifacts",
                                                            "showings"))
    args = parser.parse_args()
    desk = Desktop(args.artifacts, "showings").start()
    desk.start_sound()
    app = DrivenPelune(desk, os.path.abspath(args.binary))
    busy = showing.BusyLoops(args.busy)
    began = time.monotonic()
    try:
        app.start_onboarded()
        times = showing.showings(app, args.count, on_stuck=showing.backtraces,
                                 trace=args.trace)
    except AssertionError as e:
        print(f"FAIL after {time.monotonic() - began:.0f} s: {e}")
        desk.screenshot("stuck")
        return 1
    finally:
        busy.stop()
        app.stop()
        desk.stop()
    times.sort()
    print(f"{len(times)} showings beside {args.busy} busy loops in {time.monotonic() - began:.0f} s;"
          f" \"Begin\" fully visible after median {statistics.median(times):.2f} s, "
          f"p95 {times[int(0.95 * (len(times) - 1))]:.2f} s, slowest {times[-1]:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
