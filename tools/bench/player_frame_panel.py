"""The player's frame bench (ui/tests/browser/bench.tsx: the player's own step without the scene,
then the frames per second a mounted player holds over a practice) in the real panel's web view:
the automation build's view is sent to a page of its own origin that is no asset (a blank 404),
and the bench's script and style sheet are put into it. Run by player_frame_panel.sh."""

import argparse
import glob
import json
import os

import benchlib
from benchlib import wait_for

INSERT = """
const [css, js] = arguments;
document.body.innerHTML = '<div id="root"></div><pre id="result">running</pre>';
const style = document.createElement('style');
style.textContent = css;
document.head.appendChild(style);
const script = document.createElement('script');
script.type = 'module';
script.src = URL.createObjectURL(new Blob([js], {type: 'text/javascript'}));
document.body.appendChild(script);
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("automation_binary")
    ap.add_argument("page_dir", help="build_bench_page.mjs's output")
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--policy", default=None)
    args = ap.parse_args()
    css = open(glob.glob(os.path.join(args.page_dir, "assets", "*.css"))[0]).read()
    js = open(glob.glob(os.path.join(args.page_dir, "assets", "*.js"))[0]).read()
    benchlib.print_load()
    extra = [f"--hardware-acceleration={args.policy}"] if args.policy else []
    with benchlib.driven_panel("player-frame", args.automation_binary, extra) as app:
        app.open_by_shortcut()
        s = app.session
        s.navigate(f"pelune://localhost/bench?frames=3600&batch=30&seconds={args.seconds}")
        s.execute(INSERT, css, js)
        result = wait_for(lambda: s.execute("return window.__benchResult || null"),
                          args.seconds + 240, step=2)
        app.shot("player-frame")
        if not result:
            raise SystemExit("the bench page gave no result")
        step, fps = result["step"], result.get("fps") or {}
        print(result["userAgent"])
        print(f"player frame step, no scene, real panel: median {step['medianMs']} ms, "
              f"p95 {step['p95Ms']} ms over {step['frames']} frames (batches of {step['batch']})")
        whole = result.get("whole")
        if whole:
            print(f"whole frame (scene, player, texts), real panel: median {whole['medianMs']} ms, "
                  f"p95 {whole['p95Ms']} ms over {whole['frames']} frames "
                  f"(batches of {whole['batch']})")
        if fps:
            print(f"held over {fps['seconds']} s: mean {fps['meanFps']} fps, slowest second "
                  f"{fps['minFps']}, median second {fps['medianFps']}, longest frame "
                  f"{fps['longestFrameMs']} ms, {fps['framesOver20ms']} frames over 20 ms")
        print(json.dumps(result))


if __name__ == "__main__":
    main()
