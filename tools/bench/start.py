"""The start of a practice in the real panel (the automation build's own web view, driven through
WebKitWebDriver): for each of the three tracks, chosen here rather than by the player's dice,
--practices practices from the click on "Begin" to --seconds after it. Each practice is the same
user path: the panel shown by the shortcut, "Begin" once the overlay's entry is drawn, the
practice left to run, then Close.

Figures per practice and per track: the longest frame (the gap between two animation frames the
page got, which is what the eye sees), the frames missing against 60 a second, the slowest full
second (its frames), and when after "Begin" the longest frame fell, so a hitch can be placed in
the Begin sequence (0 to 1.3 s) or at the track's start (after 1.3 s). Beside them, figures a
loaded machine moves far less: the web process's main thread (the page's only script thread),
its CPU time over those seconds and its most in any 100 ms.
Usage (inside dbus-run-session): start.py AUTOMATION_BINARY [--practices N] [--seconds S]
       [--tracks serene,ocean,forest] [--hidden S] [--json FILE]"""

import argparse
import json
import statistics
import time

import benchlib
from benchlib import TRACKS, wait_drawn, wait_for


# Every frame's timestamp from now on, the click on "Begin" in the page's clock, and every track
# the page asks for turned into window.__benchTrack (by a fetch of the page or a worker's).
INSTRUMENT = """
window.__benchTrack = arguments[0];
if (!window.__benchInstalled) {
  window.__benchInstalled = true;
  window.__benchFrames = [];
  const note = (ts) => { window.__benchFrames.push(ts); requestAnimationFrame(note); };
  requestAnimationFrame(note);
  document.addEventListener('click', (e) => {
    if (e.target.closest && e.target.closest('.begin-btn')) window.__benchBegin = performance.now();
  }, true);
  const pick = (v) => typeof v === 'string' && v.startsWith('/audio/') ? window.__benchTrack : v;
  const fetchReal = window.fetch;
  window.fetch = (path, ...rest) => fetchReal(pick(String(path)), ...rest);
  // When the track is heard: a practice whose track never plays must not pass for a smooth one.
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function (...rest) {
    this.addEventListener('playing', () => { window.__benchPlaying ??= performance.now(); },
                          { once: true });
    return play.apply(this, rest);
  };
  if (window.Worker) {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      const m = message && typeof message === 'object' && 'path' in message
        ? { ...message, path: pick(message.path) } : pick(message);
      return post.call(this, m, ...rest);
    };
  }
}
window.__benchFrames.length = 0;
window.__benchBegin = null;
window.__benchPlaying = null;
"""


def practice_figures(frames, begin, seconds):
    """The frames of [begin, begin + seconds]: longest gap, missing frames, slowest second."""
    end = begin + seconds * 1000
    inside = [ts for ts in frames if begin <= ts <= end]
    # The gap that spans the click counts too: it is the frame the click waited for.
    before = [ts for ts in frames if ts < begin]
    if before:
        inside.insert(0, before[-1])
    gaps = [(b - a, a - begin) for a, b in zip(inside, inside[1:])]
    longest, at = max(gaps) if gaps else (0, 0)
    seen = len([ts for ts in inside if ts >= begin])
    per_second = [0] * int(seconds)
    for ts in inside:
        sec = int((ts - begin) // 1000)
        if 0 <= sec < len(per_second):
            per_second[sec] += 1
    slowest = min(range(len(per_second)), key=lambda s: per_second[s])
    return {"longest_ms": longest, "longest_at_s": at / 1000,
            "missing": max(0, round(seconds * 60) - seen),
            "slowest_second": per_second[slowest], "slowest_second_at": slowest,
            "over_50ms": sum(1 for g, _ in gaps if g > 50),
            "long_frames": [(round(g), round(a / 1000, 2)) for g, a in sorted(gaps)[-3:][::-1]]}


def one_practice(app, web, track, seconds, hidden):
    s = app.session
    s.execute(INSTRUMENT, track)
    app.desk.key("ctrl+alt+shift+n")
    if not wait_for(app.panel_visible, 5):
        raise SystemExit("the shortcut did not show the panel")
    if not wait_drawn(app, ".begin-btn", "Begin", 15):
        raise SystemExit("no Begin 15 s after the showing")
    time.sleep(0.3)  # the overlay's last entry frames
    s.execute("window.__benchFrames.length = 0")
    main0 = benchlib.thread_cpu_ms(web, web)
    sampler = benchlib.Sampler(web)
    app.click(".begin-btn", "Begin")
    begin = wait_for(lambda: s.execute("return window.__benchBegin"), 5, step=0.05)
    if begin is None:
        raise SystemExit("the click on Begin did not reach the page")
    time.sleep(seconds)
    busiest = sampler.stop()
    main_ms = benchlib.thread_cpu_ms(web, web) - main0
    time.sleep(0.5)
    frames, playing = s.execute("return [window.__benchFrames, window.__benchPlaying]")
    app.click('button[title="Close"]')
    if not wait_for(lambda: not app.panel_visible(), 5):
        app.desk.key("ctrl+alt+shift+n")
        wait_for(lambda: not app.panel_visible(), 5)
    time.sleep(hidden)  # the track's fade and the hidden page's settling, or a long absence
    figures = practice_figures(frames, begin, seconds)
    figures.update(main_thread_ms=main_ms, busiest_100ms=busiest)
    figures["playing_at_s"] = None if playing is None else (playing - begin) / 1000
    return figures


def describe(f):
    heard = ("the track never played" if f["playing_at_s"] is None
             else f"track playing at {f['playing_at_s']:.2f} s")
    return (f"{heard}, longest frame {f['longest_ms']:.0f} ms at {f['longest_at_s']:.2f} s, "
            f"{f['missing']} frames missing, slowest second {f['slowest_second']} frames "
            f"(second {f['slowest_second_at']}), {f['over_50ms']} frames over 50 ms; "
            f"longest three {f['long_frames']}; page thread {f['main_thread_ms']:.0f} ms CPU, "
            f"busiest 100 ms {f['busiest_100ms']:.0f} ms")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--practices", type=int, default=5, help="per track")
    ap.add_argument("--seconds", type=float, default=10, help="measured from the click on Begin")
    ap.add_argument("--tracks", default="serene,ocean,forest")
    ap.add_argument("--settle", type=float, default=10, help="seconds after start, panel hidden")
    ap.add_argument("--hidden", type=float, default=1.5,
                    help="seconds hidden after each practice (past 30 s the page's memory is "
                    "released, and the next practice starts as after a long absence)")
    ap.add_argument("--json", help="append every practice's figures as JSON lines to this file")
    args = ap.parse_args()
    benchlib.print_load()
    results = {}
    with benchlib.driven_panel("start", args.automation_binary) as app:
        time.sleep(args.settle)  # start-up and the media backend's warm-up behind the hidden panel
        web = benchlib.web_process(app.program_pid())
        names = args.tracks.split(",")
        # Round-robin, so a burst of load on the machine does not fall on one track alone.
        for n in range(args.practices):
            for name in names:
                f = one_practice(app, web, TRACKS[name], args.seconds, args.hidden)
                results.setdefault(name, []).append(f)
                print(f"  {name} practice {n + 1}: {describe(f)}", flush=True)
                if args.json:
                    with open(args.json, "a") as out:
                        out.write(json.dumps({"track": name, "practice": n + 1, **f}) + "\n")
    print(f"start of a practice, {args.practices} per track, {args.seconds:.0f} s from Begin "
          f"(goals: longest frame <= 50 ms, <= 30 frames missing):")
    for name, rows in results.items():
        longest = [r["longest_ms"] for r in rows]
        missing = [r["missing"] for r in rows]
        slowest = [r["slowest_second"] for r in rows]
        silent = sum(1 for r in rows if r["playing_at_s"] is None)
        busiest = [r["busiest_100ms"] for r in rows]
        cpu = [r["main_thread_ms"] for r in rows]
        heard = sorted(r["playing_at_s"] for r in rows if r["playing_at_s"] is not None)
        print(f"  start {name}: longest frame max {max(longest):.0f} ms, median "
              f"{statistics.median(longest):.0f} ms; frames missing max {max(missing)}, median "
              f"{statistics.median(missing):.0f}; slowest second min {min(slowest)} fps, median "
              f"{statistics.median(slowest):.0f} fps; track playing at median "
              f"{statistics.median(heard) if heard else float('nan'):.2f} s"
              + (f", SILENT in {silent} practices" if silent else "")
              + f"; page thread median {statistics.median(cpu):.0f} ms CPU, busiest 100 ms max "
              f"{max(busiest):.0f} ms, median {statistics.median(busiest):.0f} ms")


if __name__ == "__main__":
    main()
