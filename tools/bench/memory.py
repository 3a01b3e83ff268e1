"""Memory of the automation build's process tree in the real panel, panel hidden, at the four
points that matter: fresh, 60 s after a completed practice, and --after seconds after --toggles
panel toggles and after --practices practices started and closed, the panel hidden all along.
Each point prints the tree's USS/PSS, each process's share and where its private memory lies
(heap, anonymous, file, shared), so an A/B run shows which process and which sort of memory a
change moves.
Usage (inside dbus-run-session): memory.py AUTOMATION_BINARY [--toggles N] [--practices N]
       [--idle SECONDS] [--track serene|ocean|forest]   (every practice's track, not the dice's)
       [--env NAME=VALUE ...]   (environment of the program, for A/B runs)
       [--page-script JS]   (run in the page before the practice, for A/B runs of the page)"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from desktop import Desktop  # noqa: E402
from real_panel import DrivenPelune  # noqa: E402
import load  # noqa: E402
import practice  # noqa: E402
import proctree  # noqa: E402
from start import TRACKS  # noqa: E402

# Every track the page asks for becomes the one chosen.
FORCE_TRACK = """
const track = arguments[0], real = window.fetch;
window.fetch = (path, ...rest) =>
  real(typeof path === 'string' && path.startsWith('/audio/') ? track : path, ...rest);
"""


def point(label, pid, fresh=None):
    m = proctree.print_memory(label, pid)
    proctree.print_breakdown(pid)
    if fresh:
        print(f"  {label}, above fresh: USS {m['uss'] - fresh['uss']:+.1f} MB, "
              f"PSS {m['pss'] - fresh['pss']:+.1f} MB")
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--settle", type=float, default=30)
    ap.add_argument("--after", type=float, default=60, help="seconds after the practice")
    ap.add_argument("--toggles", type=int, default=100)
    ap.add_argument("--practices", type=int, default=10)
    ap.add_argument("--idle", type=float, default=0,
                    help="also the idle CPU over this many seconds after the practice")
    ap.add_argument("--track", choices=sorted(TRACKS))
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--page-script", default=None, metavar="JS")
    args = ap.parse_args()
    proctree.print_load()
    desk = Desktop("/tmp", "memory").start().start_sound()
    for pair in args.env:
        name, _, value = pair.partition("=")
        desk.env[name] = value
    app = DrivenPelune(desk, os.path.abspath(args.automation_binary))
    try:
        app.start_onboarded()
        pid = practice.program_pid(app)
        time.sleep(args.settle)
        fresh = point(f"fresh ({args.settle:.0f} s)", pid)
        if args.track:
            print(f"  every practice plays {TRACKS[args.track]}")
            app.session.execute(FORCE_TRACK, TRACKS[args.track])
        if args.page_script:
            app.session.execute(args.page_script)
        practice.run_practice(app, timeout=300)  # a busy machine draws fewer frames
        time.sleep(args.after)
        point(f"{args.after:.0f} s after a practice", pid, fresh)
        if args.idle:
            cpu, wall = proctree.idle_cpu(pid, args.idle)
            print(f"  idle CPU over {wall:.0f} s after the practice: {cpu:.3f} % of a core")
        if args.toggles:
            load.toggles(app, pid, args.toggles)
            time.sleep(args.after)
            point(f"{args.after:.0f} s after {args.toggles} toggles", pid, fresh)
        if args.practices:
            load.practices(app, pid, args.practices)
            time.sleep(args.after)
            point(f"{args.after:.0f} s after {args.practices} practices started and closed", pid,
                  fresh)
    finally:
        app.stop()
        desk.stop()


if __name__ == "__main__":
    main()
