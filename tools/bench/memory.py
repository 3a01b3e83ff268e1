"""Memory of the automation build's process tree in the real panel, panel hidden, at the points
that matter: fresh, 60 s after a completed practice, --after seconds after --toggles panel toggles,
and --after seconds after each count of --practices practices started and closed (counted from
the first, e.g. 20,100), the panel hidden all along. With --idle, the tree's idle CPU fresh and
after the practice. Every figure is printed beside its goal and the load average of its moment.
Each point prints the tree's USS/PSS, each process's share and where its private memory lies
(heap, anonymous, file, shared), so an A/B run shows which process and which sort of memory a
change moves.
Usage (inside dbus-run-session): memory.py AUTOMATION_BINARY [--toggles N] [--practices N,M]
       [--idle SECONDS] [--track serene|ocean|forest]   (every practice's track, not the dice's)
       [--env NAME=VALUE ...]   (environment of the program, for A/B runs)
       [--page-script JS]   (run in the page before the practice, for A/B runs of the page)"""

import argparse
import time

import benchlib
from benchlib import GOAL_ABOVE_FRESH_MB, GOAL_IDLE_PERCENT, TRACKS, start_and_close_practice

# Every track the page asks for becomes the one chosen.
FORCE_TRACK = """
const track = arguments[0], real = window.fetch;
window.fetch = (path, ...rest) =>
  real(typeof path === 'string' && path.startsWith('/audio/') ? track : path, ...rest);
"""


def point(label, pid, fresh=None):
    m = benchlib.print_memory(label, pid)
    benchlib.print_breakdown(pid)
    if fresh:
        print(f"  {label}, above fresh: USS {m['uss'] - fresh['uss']:+.1f} MB "
              f"(goal <= +{GOAL_ABOVE_FRESH_MB} MB), PSS {m['pss'] - fresh['pss']:+.1f} MB; "
              f"load {benchlib.load()}")
    return m


def idle(label, pid, seconds):
    cpu, wall = benchlib.idle_cpu(pid, seconds)
    print(f"  idle CPU {label}, panel hidden, over {wall:.0f} s: {cpu:.3f} % of a core "
          f"(goal <= {GOAL_IDLE_PERCENT} %); load {benchlib.load()}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--settle", type=float, default=30)
    ap.add_argument("--after", type=float, default=60, help="seconds after the practice")
    ap.add_argument("--toggles", type=int, default=100)
    ap.add_argument("--practices", default="20,100",
                    help="counts of practices started and closed to measure after, ascending")
    ap.add_argument("--idle", type=float, default=0,
                    help="also the idle CPU over this many seconds, fresh and after the practice")
    ap.add_argument("--track", choices=sorted(TRACKS))
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--page-script", default=None, metavar="JS")
    args = ap.parse_args()
    benchlib.print_load()
    env = dict(pair.partition("=")[::2] for pair in args.env)
    with benchlib.driven_panel("memory", args.automation_binary, env=env) as app:
        pid = app.program_pid()
        time.sleep(args.settle)
        fresh = point(f"fresh ({args.settle:.0f} s)", pid)
        if args.idle:
            idle("fresh", pid, args.idle)
        if args.track:
            print(f"  every practice plays {TRACKS[args.track]}")
            app.session.execute(FORCE_TRACK, TRACKS[args.track])
        if args.page_script:
            app.session.execute(args.page_script)
        benchlib.run_practice(app, timeout=300)  # a busy machine draws fewer frames
        time.sleep(args.after)
        point(f"{args.after:.0f} s after a practice", pid, fresh)
        if args.idle:
            idle("after the practice", pid, args.idle)
        if args.toggles:
            benchlib.toggles(app, pid, args.toggles)
            time.sleep(args.after)
            point(f"{args.after:.0f} s after {args.toggles} toggles", pid, fresh)
        done = 0
        for count in (int(n) for n in args.practices.split(",") if n):
            t0 = time.monotonic()
            while done < count:
                start_and_close_practice(app)
                done += 1
            print(f"  practices {done} started and closed ({time.monotonic() - t0:.0f} s)")
            time.sleep(args.after)
            point(f"{args.after:.0f} s after {done} practices started and closed", pid, fresh)


if __name__ == "__main__":
    main()
