"""Desktop figures of the real pelune on a virtual desktop, each beside its goal:
  - start-up to the tray icon embedded in the tray host, median of --runs;
  - memory (USS/PSS) of the process tree, panel hidden, --settle s after start;
  - idle CPU of the tree over --idle s, panel hidden;
  - with --practice BINARY (the automation build) the same memory and idle CPU fresh and after a
    completed practice driven in the real panel.
Run by desktop.sh inside dbus-run-session."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import time

import benchlib
from benchlib import GOAL_ABOVE_FRESH_MB, GOAL_IDLE_PERCENT, Desktop, wait_for


def onboard(desk):
    folder = os.path.join(desk.data, "com.pelune.breathing")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # Onboarded: the panel stays hidden, as it does on every start after the first.
    with open(os.path.join(folder, "pelune_config.json"), "w") as f:
        json.dump({"onboarded": True}, f)


def inside(row, box):
    _, _, _, w, h, x, y = row
    _, _, _, bw, bh, bx, by = box
    return bx <= x and by <= y and x + w <= bx + bw and y + h <= by + bh


def tray_icon(desk, klass):
    """The program's window embedded in the tray host's panel, or None."""
    host = desk.find(klass='"panel" "trayer"')
    if not host:
        return None
    for row in desk.windows():
        if klass in row[2] and row[3] > 1 and row[4] > 1 and inside(row, host):
            return row
    return None


PROGRAMS = {"pelune": '"pelune" "Pelune"'}


def launch(desk, name, argv):
    if name == "pelune":
        onboard(desk)
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=desk.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc, t0


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def startup_times(desk, programs, runs):
    times = {name: [] for name in programs}
    for _ in range(runs):
        for name, argv in programs.items():
            proc, t0 = launch(desk, name, argv)
            if not wait_for(lambda: tray_icon(desk, PROGRAMS[name]), 30, step=0.005):
                raise SystemExit(f"{name}: the tray icon never appeared")
            times[name].append((time.monotonic() - t0) * 1000)
            stop(proc)
            time.sleep(1)
    for name, ts in times.items():
        print(f"start-up to tray icon, {name}: median {statistics.median(ts):.0f} ms "
              f"(runs: {', '.join(f'{t:.0f}' for t in ts)})")
    return times


def resting(desk, name, argv, settle, idle):
    proc, _ = launch(desk, name, argv)
    try:
        time.sleep(settle)
        benchlib.print_memory(f"{name}, memory {settle:.0f} s after start", proc.pid)
        cpu, wall = benchlib.idle_cpu(proc.pid, idle)
        print(f"  {name}, idle CPU over {wall:.0f} s: {cpu:.3f} % of a core "
              f"(goal <= {GOAL_IDLE_PERCENT} %); load {benchlib.load()}")
    finally:
        stop(proc)


def before_and_after(desk, binary, settle, idle, after=60):
    app = benchlib.DrivenPelune(desk, binary)
    try:
        app.start_onboarded()
        pid = app.program_pid()
        time.sleep(settle)
        fresh = benchlib.print_memory(f"automation build, fresh ({settle:.0f} s)", pid)
        cpu, wall = benchlib.idle_cpu(pid, idle)
        print(f"  automation build, fresh, idle CPU over {wall:.0f} s: {cpu:.3f} % of a core "
              f"(goal <= {GOAL_IDLE_PERCENT} %); load {benchlib.load()}")
        benchlib.run_practice(app)
        time.sleep(after)
        later = benchlib.print_memory(f"automation build, {after} s after the practice", pid)
        print(f"  after the practice: USS {later['uss'] - fresh['uss']:+.1f} MB "
              f"(goal <= +{GOAL_ABOVE_FRESH_MB} MB), PSS {later['pss'] - fresh['pss']:+.1f} MB; "
              f"load {benchlib.load()}")
        cpu, wall = benchlib.idle_cpu(pid, idle)
        print(f"  automation build, after the practice, idle CPU over {wall:.0f} s: "
              f"{cpu:.3f} % of a core (goal <= {GOAL_IDLE_PERCENT} %); load {benchlib.load()}")
    finally:
        app.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--settle", type=float, default=30)
    ap.add_argument("--idle", type=float, default=300)
    ap.add_argument("--practice", metavar="AUTOMATION_BINARY",
                    help="also measure before and after a practice in the automation build")
    args = ap.parse_args()

    programs = {"pelune": [os.path.abspath(args.binary)]}
    benchlib.print_load()

    desk = Desktop("/tmp", "bench").start().start_sound()
    try:
        startup_times(desk, programs, args.runs)
        for name, argv in programs.items():
            resting(desk, name, argv, args.settle, args.idle)
        if args.practice:
            before_and_after(desk, os.path.abspath(args.practice), args.settle, args.idle)
    finally:
        desk.stop()


if __name__ == "__main__":
    main()
