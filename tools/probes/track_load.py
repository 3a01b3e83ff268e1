"""Ways of loading a practice's track, compared by the work they put on the web process's main
thread (the page's only script thread): the automation build's real panel, hidden so that no
frame is drawn and that thread's CPU time is the load's own (a figure a loaded machine barely
moves, unlike frame times). Each way is timed in three steps: the track's bytes made a blob, an
audio element on it up to its metadata, and its play up to "playing". Rounds repeat, so the
first build of the media pipeline shows beside later ones.
Usage (inside dbus-run-session): track_load.py AUTOMATION_BINARY [--rounds N] [--ways a,b]
       [--tracks PATH,PATH] [--preload none,metadata,auto]"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import benchlib  # noqa: E402

# Each load ends with window.__blob; it answers its wall time in ms.
LOADS = {
    "page": """
const [path, done] = arguments;
const t0 = performance.now();
fetch(path).then((r) => r.blob()).then((b) => { window.__blob = b; done(performance.now() - t0); },
  (e) => done('failed ' + e));
""",
    "worker": """
const [path, done] = arguments;
const t0 = performance.now();
const code = "onmessage = async (e) => { try { const r = await fetch(e.data); " +
  "postMessage(await r.blob()); } catch (err) { postMessage(String(err)); } };";
const w = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
w.onmessage = (e) => {
  w.terminate();
  if (!(e.data instanceof Blob)) { done('failed ' + e.data); return; }
  window.__blob = e.data;
  done(performance.now() - t0);
};
w.postMessage(location.origin + path);
""",
    "chunks": """
const [path, done] = arguments;
const t0 = performance.now();
(async () => {
  const r = await fetch(path);
  const reader = r.body.getReader();
  const parts = [];
  for (;;) { const { value, done: end } = await reader.read(); if (end) break; parts.push(value); }
  window.__blob = new Blob(parts, { type: r.headers.get('Content-Type') || '' });
})().then(() => done(performance.now() - t0), (e) => done('failed ' + e));
""",
}

# The element on the blob up to its metadata, then its play up to "playing": which of the two
# the media backend's work falls in.
METADATA = """
const [preload, done] = arguments;
const t0 = performance.now();
const a = new Audio();
a.preload = preload;
a.src = URL.createObjectURL(window.__blob);
window.__probe = a; a.loop = true; a.volume = 0;
a.addEventListener('loadedmetadata', () => done(performance.now() - t0), { once: true });
a.addEventListener('error', () => done('failed ' + (a.error && a.error.code)), { once: true });
"""

PLAY = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
const a = window.__probe;
a.addEventListener('playing', () => done(performance.now() - t0), { once: true });
a.play().catch((e) => done('failed ' + e));
"""

STOP = """
const a = window.__probe;
if (a) { a.pause(); URL.revokeObjectURL(a.src); a.removeAttribute('src'); a.load(); }
window.__probe = null; window.__blob = null;
"""


def step(s, web, script, *args):
    main0, all0 = benchlib.thread_cpu_ms(web, web), benchlib.process_cpu_ms(web)
    sampler = benchlib.Sampler(web)
    try:
        wall = s.execute_async(script, *args)
    except Exception as e:  # a loaded machine may take longer than the script timeout
        wall = f"failed: {str(e)[:60]}"
    time.sleep(0.5)  # what the step left queued
    burst = sampler.stop()
    return (wall, benchlib.thread_cpu_ms(web, web) - main0,
            benchlib.process_cpu_ms(web) - all0, burst)


def show(label, wall, main, total, burst):
    wall = f"{wall:.0f} ms" if isinstance(wall, (int, float)) else wall
    return (f"{label} {wall} wall, main thread {main:.0f} ms CPU (most in "
            f"{benchlib.WINDOW_MS} ms: {burst:.0f}; process {total:.0f} ms)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--ways", default=",".join(LOADS))
    ap.add_argument("--tracks", default="/audio/forest.wav,/audio/serene.mp3")
    ap.add_argument("--preload", default="metadata", help="of the audio element, or a,b "
                    "(none never reads the metadata)")
    args = ap.parse_args()
    benchlib.print_load()
    with benchlib.driven_panel("trackload", args.automation_binary) as app:
        time.sleep(8)  # start-up and the page's own warm-up
        s = app.session
        web = benchlib.web_process(app.program_pid())
        idle0 = benchlib.thread_cpu_ms(web, web)
        time.sleep(2)
        idle = (benchlib.thread_cpu_ms(web, web) - idle0) / 2
        print(f"hidden page, idle: main thread {idle:.0f} ms CPU a second")
        for n in range(args.rounds):
            for track in args.tracks.split(","):
                for way in args.ways.split(","):
                  for preload in args.preload.split(","):
                    load = step(s, web, LOADS[way], track)
                    metadata = step(s, web, METADATA, preload)
                    play = step(s, web, PLAY)
                    step(s, web, "arguments[0](0);" + STOP.replace("\n", " "))
                    print(f"  round {n + 1} {way:6} {track} (preload {preload}): "
                          f"{show('blob', *load)}; {show('metadata', *metadata)}; "
                          f"{show('playing', *play)}", flush=True)
                    time.sleep(1)


if __name__ == "__main__":
    main()
