"""Frame cost of a practice in the real panel (the automation build's own web view, 460 x 640,
software rendering unless --policy says otherwise), driven through WebKitWebDriver.

The page's requestAnimationFrame is wrapped so that every frame callback (the player's frame:
scene, player and texts) is timed. performance.now() advances in 1 ms steps in this web view, so
each frame's own time is a whole number of milliseconds; the figures are also given over batches
of BATCH frames (their summed time / BATCH). Beside the script's time, the CPU time of each
process of the tree over the same frames says what a frame costs in all (painting included).
Run by all.sh."""

import argparse
import json
import statistics
import time

import benchlib

BATCH = 10

TIME_FRAMES = """
window.__frames = [];
const raf = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) => raf((ts) => {
  const t0 = performance.now();
  callback(ts);
  window.__frames.push([ts, performance.now() - t0]);
});
"""


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * q))]


def frame_figures(frames, label):
    costs = [c for _, c in frames]
    batches = [sum(costs[i:i + BATCH]) / BATCH for i in range(0, len(costs) - BATCH + 1, BATCH)]
    span = (frames[-1][0] - frames[0][0]) / 1000
    fps = (len(frames) - 1) / span if span > 0 else 0
    # Frames per second held: the slowest full second of the run.
    per_second = {}
    for ts, _ in frames:
        per_second[int((ts - frames[0][0]) // 1000)] = per_second.get(
            int((ts - frames[0][0]) // 1000), 0) + 1
    full = [n for sec, n in per_second.items() if sec < int(span)]
    figures = {
        "frames": len(frames), "seconds": span, "fps": fps,
        "slowest_second_frames": min(full) if full else 0,
        "median_ms": statistics.median(costs), "p95_ms": percentile(costs, 0.95),
        "max_ms": max(costs), "mean_ms": statistics.mean(costs),
        "batch_median_ms": statistics.median(batches), "batch_p95_ms": percentile(batches, 0.95),
    }
    print(f"  {label}: {figures['frames']} frames over {span:.1f} s = {fps:.1f} fps "
          f"(slowest second {figures['slowest_second_frames']} frames); script per frame: "
          f"median {figures['median_ms']:.0f} ms, p95 {figures['p95_ms']:.0f} ms, "
          f"max {figures['max_ms']:.0f} ms (1 ms steps), mean {figures['mean_ms']:.2f} ms; "
          f"batches of {BATCH}: median {figures['batch_median_ms']:.2f} ms, "
          f"p95 {figures['batch_p95_ms']:.2f} ms")
    return figures


def cpu_by_process(pid):
    return {p: (benchlib.comm(p), benchlib.cpu_ticks(p)) for p in benchlib.tree(pid)}


def practice_frames(app, seconds):
    s = app.session
    pid = app.program_pid()
    s.execute(TIME_FRAMES)
    app.open_by_shortcut()
    time.sleep(2)  # the overlay's staggered entry ends with "Begin"
    app.click(".begin-btn", "Begin")
    time.sleep(1.5)  # past the Begin transition: the practice's own frames from here
    s.execute("window.__frames.length = 0")
    before = cpu_by_process(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    after = cpu_by_process(pid)
    wall = time.monotonic() - t0
    frames = s.execute("return window.__frames")
    memory = benchlib.memory(pid)
    app.shot("frames-practice")
    figures = frame_figures(frames, f"practice in the real panel ({len(frames)} frames)")
    per_frame = {}
    for p, (name, ticks) in after.items():
        used = (ticks - before.get(p, (name, 0))[1]) / benchlib.CLK_TCK
        per_frame[name] = used
    total = sum(per_frame.values())
    print("  CPU over the same time: " + ", ".join(
        f"{name} {100 * used / wall:.0f} %" for name, used in per_frame.items())
        + f"; all {1000 * total / max(1, len(frames)):.2f} ms per frame")
    print(f"  memory during the practice: USS {memory['uss']:.1f} MB, PSS {memory['pss']:.1f} MB")
    figures.update(cpu_ms_per_frame=1000 * total / max(1, len(frames)),
                   uss_mb=memory["uss"], pss_mb=memory["pss"])
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--policy", default=None, help="never (the program's own) or on-demand")
    ap.add_argument("--json", help="append the figures as one JSON line to this file")
    args = ap.parse_args()
    benchlib.print_load()
    extra = [f"--hardware-acceleration={args.policy}"] if args.policy else []
    with benchlib.driven_panel("frames", args.automation_binary, extra) as app:
        time.sleep(10)
        idle = benchlib.memory(app.program_pid())
        print(f"policy {args.policy or 'never'}: memory 10 s after start, panel hidden: "
              f"USS {idle['uss']:.1f} MB, PSS {idle['pss']:.1f} MB")
        figures = practice_frames(app, args.seconds)
        figures.update(policy=args.policy or "never", idle_uss_mb=idle["uss"],
                       idle_pss_mb=idle["pss"])
        if args.json:
            with open(args.json, "a") as f:
                f.write(json.dumps(figures) + "\n")


if __name__ == "__main__":
    main()
