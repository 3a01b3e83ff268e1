"""The real pelune beside a notification server that does not answer: one whose start on demand
never ends (run on the bus of hanging_notifications.conf) or one that answers each call only after
30 s. Posting notices holds up neither the script's call nor the main loop.
Usage (inside the session bus): notices.py BINARY ARTIFACT_DIR SCENARIO"""

import json
import os
import subprocess
import sys
import time

import dbus

from desktop import wait_for
from e2e import Pelune, expect, run_scenario

APP_ID = "com.pelune.breathing"
HERE = os.path.dirname(os.path.abspath(__file__))


def timed_call(name, args="{}"):
    """The command over the session bus, as a script calls it: (seconds taken, answer)."""
    proxy = dbus.SessionBus().get_object(APP_ID, "/" + APP_ID.replace(".", "/"))
    start = time.monotonic()
    answer = str(proxy.Invoke(name, args, dbus_interface=APP_ID + ".Commands", timeout=120))
    return time.monotonic() - start, answer


def check_nothing_waits(desk, app, log):
    app.start_onboarded()
    # The program has done starting (its page loads on the main loop) before any notice.
    expect(wait_for(lambda: timed_call("get_situational_snapshot")[0] < 1, 60, step=0.2),
           "the program never answered within a second after its start")
    for _ in range(3):
        took, answer = timed_call("request_notification_permission")
        expect(answer == "null", f"request_notification_permission answered {answer}")
        expect(took < 1, f"request_notification_permission took {took:.1f} s")
        print(f"request_notification_permission answered in {took * 1000:.0f} ms")
    # The notices reached the bus: it started the service, or the server got the calls.
    asked = wait_for(lambda: os.path.exists(log + ".calls"), 20)
    expect(asked, "no notification server was asked: the test did not reach the stalled server")
    # While those notices wait on the server, the main loop answers and shows the panel.
    took, answer = timed_call("get_situational_snapshot")
    expect(took < 1 and "score" in json.loads(answer), f"the snapshot took {took:.1f} s: {answer}")
    desk.key("ctrl+alt+shift+n")
    expect(wait_for(app.panel_visible, 5), "the shortcut did not show the panel")
    desk.screenshot("panel-beside-stalled-notices")
    took, answer = timed_call("hide_panel")
    expect(took < 1 and answer == "null", f"hide_panel took {took:.1f} s: {answer}")
    expect(wait_for(lambda: not app.panel_visible(), 5), "hide_panel did not hide the panel")


def scenario_start_hangs(desk, app):
    """The bus starts a notification service that never takes its name."""
    log = os.path.join(desk.root, "notifications.jsonl")
    desk.env["NOTIFY_LOG"] = log
    desk.run(["dbus-update-activation-environment", "NOTIFY_LOG"], timeout=10)
    check_nothing_waits(desk, app, log)


scenario_start_hangs.bus_services = ("org.freedesktop.Notifications",)


def scenario_server_slow(desk, app):
    """A notification server that answers each call 30 s after it came."""
    log = os.path.join(desk.root, "notifications.jsonl")
    desk.spawn(["/usr/bin/python3", os.path.join(HERE, "..", "support", "notification_server.py"),
                log, "body", "30"])
    expect(wait_for(lambda: os.path.exists(log + ".ready"), 20), "the server did not start")
    check_nothing_waits(desk, app, log)


if __name__ == "__main__":
    sys.exit(run_scenario({"start_hangs": scenario_start_hangs,
                           "server_slow": scenario_server_slow}, Pelune))
