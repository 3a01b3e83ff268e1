"""The real panel's tracks and sound, through WebKitWebDriver (the automation build). The web
view plays into the virtual desktop's ALSA null device. Usage (inside dbus-run-session):
   real_panel_audio.py BINARY ARTIFACT_DIR SCENARIO   (PELUNE_UI_DIST: the web UI's built files)"""

import hashlib
import os
import sys
import time

from desktop import Desktop, wait_for
from e2e import expect
from real_panel import DrivenPelune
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

# As the player does it: the track's bytes from the page's origin, played from a blob URL.
PLAY = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then((r) => r.blob()).then((blob) => {
  const a = new Audio(URL.createObjectURL(blob));
  a.loop = true;
  a.volume = 0.35;
  window.__probe = a;
  return a.play();
}).then(() => done('playing'), (e) => {
  const a = window.__probe;
  done('refused: ' + e + (a && a.error ? ' (media error ' + a.error.code + ': ' + a.error.message + ')' : ''));
});
"""

PROBE_STATE = ("const a = window.__probe;"
               "return {t: a.currentTime, paused: a.paused, error: a.error && a.error.code};")

# Notes every media element the page plays; the player's element is never in the document.
WATCH_PLAYS = """
window.__played = [];
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  if (!window.__played.includes(this)) window.__played.push(this);
  return play.apply(this, arguments);
};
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


def scenario_playback(desk, app, attempts=int(os.environ.get("PELUNE_PLAYBACK_ATTEMPTS", "4"))):
    """Each track plays from a blob URL into the null device (the media backend has the parsers
    and decoders it needs). This WebKit now and then fails a blob after a range request at its
    very end (media error 4, the request being out of bounds): every attempt is counted and
    printed, and a track fails only when none of its attempts plays."""
    app.start_onboarded()
    s = app.session
    s.set_timeouts(script_ms=60000)
    for path, _ in TRACKS:
        outcomes = []
        for _ in range(attempts):
            started = s.execute_async(PLAY, path)
            if started == "playing":
                state = wait_for(lambda: (lambda st: st if st["t"] > 1.0 or st["error"] else None)(
                    s.execute(PROBE_STATE)), 15, step=0.2)
                started = "played" if state and not state["error"] else f"stopped: {state}"
            outcomes.append(started)
            s.execute("window.__probe.pause(); URL.revokeObjectURL(window.__probe.src);")
        played = outcomes.count("played")
        print(f"{path}: played {played} of {attempts}"
              + "".join(f"\n  {o}" for o in outcomes if o != "played"))
        expect(played > 0, f"{path} never played: {outcomes}")


def begin_practice(app):
    s = app.session
    s.execute(WATCH_PLAYS)
    app.open_by_shortcut()
    time.sleep(2)  # the overlay's staggered entry ends with "Begin"
    app.shot("overlay")
    app.click(".begin-btn", "Begin")
    started = wait_for(lambda: (lambda st: st if st and st["t"] > 1.5 else None)(
        s.execute(TRACK_STATE)), 20, step=0.2)
    expect(started, f"the practice's track did not play: {s.execute(TRACK_STATE)}")
    expect(started["src"].startswith("blob:") and not started["paused"] and not started["error"],
           f"track {started}")
    return started


def scenario_practice_sound(desk, app):
    """A practice plays its track; hiding the panel from the tray pauses it within 1.5 s."""
    app.start_onboarded()
    s = app.session
    first = begin_practice(app)
    time.sleep(1)
    later = s.execute(TRACK_STATE)
    expect(later["t"] > first["t"] + 0.5, f"the track's time stands: {first} then {later}")
    app.shot("practice")

    app.click_tray()
    hidden_at = time.monotonic()
    expect(wait_for(lambda: not app.panel_visible(), 5), "the tray click did not hide the panel")
    paused = wait_for(lambda: s.execute(TRACK_STATE)["paused"], 3, step=0.05)
    waited = time.monotonic() - hidden_at
    expect(paused and waited <= 1.5, f"track paused {paused} {waited:.2f} s after the hide")
    frozen = s.execute(TRACK_STATE)["t"]
    time.sleep(1)
    expect(s.execute(TRACK_STATE)["t"] == frozen, "the paused track's time goes on")
    print(f"track paused {waited:.2f} s after the tray click")


SCENARIOS = {name[len("scenario_"):]: fn for name, fn in globals().items()
             if name.startswith("scenario_")}


def main():
    binary, artifacts, name = sys.argv[1:4]
    desk = Desktop(artifacts, f"audio_{name}").start()
    app = DrivenPelune(desk, binary)
    started = time.monotonic()
    try:
        SCENARIOS[name](desk, app)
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
