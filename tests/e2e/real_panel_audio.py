"""The real panel's tracks and sound, through WebKitWebDriver (the automation build). The web
view plays through ALSA into the virtual desktop's sound server, whose only sink is a null one. Usage (inside dbus-run-session):
   real_panel_audio.py BINARY ARTIFACT_DIR SCENARIO   (PELUNE_UI_DIST: the web UI's built files)"""

import hashlib
import os
import sys
import time

from desktop import Desktop, wait_for
from e2e import expect, expect_clean_stderr
from real_panel import DrivenPelune
from showing import wait_drawn
from webdriver import WebDriverError

TRACKS = [("/audio/serene.mp3", "audio/mpeg"), ("/audio/ocean.mp3", "audio/mpeg"),
          ("/audio/forest.wav", "audio/wav")]

FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(async (r) => {
  const bytes = await r.arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  done({status: r.status, type: r.headers.get('content-type'),
        length: r.headers.get('content-length'), size: bytes.byteLength,
        sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')});
}, (e) => done({error: String(e)}));
"""

# As the player does it: the track's bytes from the page's origin, played from a blob URL once
# the element has read the metadata.
PLAY = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then((r) => r.blob()).then((blob) => {
  const a = Object.assign(new Audio(), {preload: 'metadata', src: URL.createObjectURL(blob)});
  a.loop = true;
  a.volume = 0.35;
  window.__probe = a;
  return new Promise((resolve, reject) => {
    a.addEventListener('loadedmetadata', () => resolve(a.play()), {once: true});
    a.addEventListener('error', () => reject(new Error('load failed')), {once: true});
  });
}).then(() => done('playing'), (e) => {
  const a = window.__probe;
  done('refused: ' + e + (a && a.error ? ' (media error ' + a.error.code + ': ' + a.error.message + ')' : ''));
});
"""

PROBE_STATE = ("const a = window.__probe;"
               "return {t: a.currentTime, paused: a.paused, error: a.error && a.error.code};")

# Notes every media element the page plays (the player's element is never in the document),
# and the wall-clock times of the page becoming hidden and of each pause.
WATCH_PLAYS = """
window.__played = [];
window.__times = {hidden: null, paused: null};
window.__made = [];
window.__fetched = [];
const RealAudio = window.Audio;
window.Audio = function (...args) {
  const a = new RealAudio(...args);
  window.__made.push(a);
  return a;
};
const realFetch = window.fetch;
window.fetch = function (path, ...rest) {
  const note = {path: String(path), at: performance.now(), took: null, status: null};
  window.__fetched.push(note);
  return realFetch.call(this, path, ...rest).then((r) => {
    note.took = performance.now() - note.at;
    note.status = r.status;
    return r;
  });
};
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') window.__times.hidden = Date.now();
});
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  if (!window.__played.includes(this)) {
    window.__played.push(this);
    // A track let go of is paused by its source's removal, whose load drops the pause event.
    for (const type of ['pause', 'emptied']) this.addEventListener(type, () => {
      if (this === window.__played[window.__played.length - 1] && this.paused)
        window.__times.paused = Date.now();
    });
  }
  return play.apply(this, arguments);
};
"""

# What became of the page's media elements and fetches, for a failure's message.
MEDIA_REPORT = """
return {fetched: window.__fetched, now: performance.now(),
        made: window.__made.map((a) => ({src: a.src, preload: a.preload, ready: a.readyState,
          network: a.networkState, paused: a.paused, t: a.currentTime,
          error: a.error && a.error.code}))};
"""

TRACK_STATE = """
const a = window.__played[window.__played.length - 1];
return a ? {t: a.currentTime, paused: a.paused, volume: a.volume, src: a.src,
            error: a.error && a.error.code} : null;
"""


def scenario_tracks(desk, app):
    """Each track reaches the page whole, with its type and length; a path that is no key is 404."""
    dist = os.environ["PELUNE_UI_DIST"]
    app.start_onboarded()
    s = app.session
    s.set_timeouts(script_ms=60000)
    for path, kind in TRACKS:
        with open(dist + path, "rb") as f:
            data = f.read()
        got = s.execute_async(FETCH, path)
        want = {"status": 200, "type": kind, "length": str(len(data)), "size": len(data),
                "sha256": hashlib.sha256(data).hexdigest()}
        expect(got == want, f"{path}: the page got {got}, the built file is {want}")
    missing = s.execute_async(FETCH, "/audio/missing.mp3")
    expect(missing.get("status") == 404, f"a path that is no key gave {missing}")


def track_clock(s, script, seconds, step=0.1):
    """Samples an element's state for a while: [(wall seconds, state)]."""
    samples = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        samples.append((time.monotonic(), s.execute(script)))
        time.sleep(step)
    return samples


def expect_real_time(samples, what):
    """The track's time went forward all along, at about the wall clock's pace: a clock that
    stands, runs back or races ahead of it is not a track being heard."""
    times = [st["t"] for _, st in samples]
    back = [(a, b) for a, b in zip(times, times[1:]) if b < a]
    expect(not back, f"{what}: the track's time ran back {back}")
    expect(all(not st["paused"] and not st["error"] for _, st in samples),
           f"{what}: stopped: {[st for _, st in samples if st['paused'] or st['error']][:1]}")
    wall = samples[-1][0] - samples[0][0]
    played = times[-1] - times[0]
    expect(0.6 * wall <= played <= wall + 0.5,
           f"{what}: {played:.2f} s of the track in {wall:.2f} s of wall-clock time")
    return played, wall


def scenario_playback(desk, app):
    """Each track plays from a blob URL into the sound server's null sink at the pace of the wall
    clock (the media backend has the parsers and decoders it needs)."""
    app.start_onboarded()
    s = app.session
    s.set_timeouts(script_ms=60000)
    for path, _ in TRACKS:
        started = s.execute_async(PLAY, path)
        expect(started == "playing", f"{path}: {started}")
        state = wait_for(lambda: (lambda st: st if st["t"] > 0.3 or st["error"] else None)(
            s.execute(PROBE_STATE)), 45, step=0.1)
        expect(state and not state["error"], f"{path} did not start: {state}")
        played, wall = expect_real_time(track_clock(s, PROBE_STATE, 2.5), path)
        print(f"{path}: {played:.2f} s played in {wall:.2f} s")
        s.execute("const a = window.__probe; a.pause(); URL.revokeObjectURL(a.src);"
                  " a.removeAttribute('src'); a.load();")


def begin_practice(app):
    s = app.session
    s.execute(WATCH_PLAYS)
    app.open_by_shortcut()
    expect(wait_drawn(app, ".begin-btn", "Begin"), "\"Begin\" did not appear")
    app.shot("overlay")
    app.click(".begin-btn", "Begin")
    # On a busy machine the 26.7 MB track alone takes the page several seconds to fetch.
    started = wait_for(lambda: (lambda st: st if st and st["t"] > 1.5 else None)(
        s.execute(TRACK_STATE)), 60, step=0.2)
    expect(started, f"the practice's track did not play: {s.execute(TRACK_STATE)}; the page's media:"
                    f" {s.execute(MEDIA_REPORT)}")
    expect(started["src"].startswith("blob:") and not started["paused"] and not started["error"],
           f"track {started}")
    return started


def scenario_practice_sound(desk, app):
    """A practice plays its track; hiding the panel from the tray pauses it within 1.5 s."""
    app.start_onboarded()
    s = app.session
    begin_practice(app)
    played, wall = expect_real_time(track_clock(s, TRACK_STATE, 1.5), "the practice's track")
    app.shot("practice")

    clicked = time.time()
    app.click_tray()
    clicked_end = time.time()
    expect(wait_for(lambda: not app.panel_visible(), 5), "the tray click did not hide the panel")
    paused = wait_for(lambda: s.execute(TRACK_STATE)["paused"], 3, step=0.05)
    times = s.execute("return window.__times")
    expect(paused and times["hidden"] and times["paused"],
           f"track paused {paused}, page times {times}")
    waited = times["paused"] / 1000 - clicked
    timing = (f"paused {waited:.2f} s after the tray click (the click took"
              f" {clicked_end - clicked:.2f} s, the page hidden after"
              f" {times['hidden'] / 1000 - clicked:.2f} s, paused"
              f" {(times['paused'] - times['hidden']) / 1000:.2f} s later)")
    expect(waited <= 1.5, f"the track {timing}")
    frozen = s.execute(TRACK_STATE)["t"]
    time.sleep(1)
    expect(s.execute(TRACK_STATE)["t"] == frozen, "the paused track's time goes on")
    print(f"track: {played:.2f} s played in {wall:.2f} s; {timing}")


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items()
             if name.startswith("scenario_")}


def main():
    binary, artifacts, name = sys.argv[1:4]
    desk = Desktop(artifacts, f"audio_{name}").start().start_sound()
    app = DrivenPelune(desk, binary)
    started = time.monotonic()
    try:
        SCENARIOS[name](desk, app)
        expect_clean_stderr(app)
    except (AssertionError, WebDriverError, OSError) as e:
        desk.screenshot("failure")
        log = app.stderr() if app.runs else ""
        print(f"FAIL {name}: {e}\n--- pelune and driver log ---\n{log}")
        return 1
    finally:
        app.stop()
        desk.stop()
    print(f"ok {name} ({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
