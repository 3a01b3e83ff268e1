"""pelune-invoke against the real pelune on a virtual desktop: the running program answers every
command, and once it has quit only the data folder's commands still run.
Usage (inside dbus-run-session): script_commands.py BINARY ARTIFACT_DIR SCENARIO, with BINARY the
end-to-end build (it reports its reminder cycles) and PELUNE_INVOKE naming the pelune-invoke to
test."""

import json
import os
import subprocess
import sys
import time

import dbus

from desktop import wait_for
from e2e import PANEL_CLASS, Pelune, expect, run_scenario

INVOKE = os.environ["PELUNE_INVOKE"]
APP_ID = "com.pelune.breathing"


def invoke(desk, name, args=None):
    argv = [INVOKE, name] + ([json.dumps(args)] if args is not None else [])
    done = subprocess.run(argv, env=desk.env, capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout.strip(), done.stderr.strip()


def expect_answer(desk, name, args, want):
    got = invoke(desk, name, args)
    expect(got == (0, want, ""), f"{name} {args}: {got}, wanted the answer {want}")


REMINDER_CYCLE = "e2e: reminder cycle "


def noon_zone():
    """A time zone in which it is about noon now, inside the reminder hours whenever this runs."""
    return f"PELUNE{time.gmtime().tm_hour - 12:+d}"


def loop_sees_after(desk, app, name, args):
    """Runs a command that answers null and returns what the running program's reminder loop
    found in its first cycle begun after the answer."""
    def cycles():
        lines = app.stderr().split("\n")[:-1]  # whole lines only
        return [l[len(REMINDER_CYCLE):] for l in lines if l.startswith(REMINDER_CYCLE)]
    expect_answer(desk, name, args, "null")
    # The first cycle reported from here on may have read the snooze before the command; the next
    # began after it.
    seen = len(cycles())
    later = wait_for(lambda: cycles()[seen + 1:], 15)
    expect(later, f"no reminder cycle after {name}: {cycles()[-3:]}")
    return later[0]


def bus_call(name, args_json):
    """The method as any client on the bus calls it, without pelune-invoke's own checks."""
    proxy = dbus.SessionBus().get_object(APP_ID, "/" + APP_ID.replace(".", "/"))
    try:
        return "ok", str(proxy.Invoke(name, args_json, dbus_interface=APP_ID + ".Commands"))
    except dbus.DBusException as e:
        return e.get_dbus_name(), e.get_dbus_message()


def scenario_running(desk, app):
    """Every command goes to the running program: the panel hides and resizes, the snooze is its
    own, the program's errors and refusals come back with their exit codes."""
    desk.env["TZ"] = noon_zone()
    app.start_onboarded()
    expect_answer(desk, "get_session_stats", None, '{"completed":0,"total":0}')

    desk.key("ctrl+alt+shift+n")
    expect(wait_for(app.panel_visible, 5), "the shortcut did not show the panel")
    expect_answer(desk, "resize_panel", {"width": 400, "height": 500}, "null")
    expect(wait_for(lambda: desk.find(klass=PANEL_CLASS, size=(400, 500)), 5),
           "resize_panel did not resize the panel")
    desk.screenshot("resized-by-script")
    expect_answer(desk, "resize_panel", {"width": 460, "height": 640}, "null")
    expect(wait_for(app.panel, 5), "the panel did not get its size back")
    expect_answer(desk, "hide_panel", None, "null")
    expect(wait_for(lambda: not app.panel_visible(), 5), "hide_panel did not hide the panel")

    # The snooze as the reminder loop sees it: set, then gone.
    seen = loop_sees_after(desk, app, "snooze_for_minutes", {"minutes": 60})
    expect(seen == "snoozed", f"the reminder loop found {seen!r} after snooze_for_minutes")
    snoozes = [e for e in app.events() if e.get("type") == "snooze_started"]
    expect([e["meta"] for e in snoozes] == [{"duration_minutes": 60}], f"events {app.events()}")
    seen = loop_sees_after(desk, app, "cancel_snooze", None)
    expect(seen == "not due", f"the reminder loop found {seen!r} after cancel_snooze")

    code, out, err = invoke(desk, "get_situational_snapshot")
    snapshot = json.loads(out) if code == 0 else {}
    expect(list(snapshot) == ["score", "interval_min", "label", "contextual_message", "in_meeting",
                              "current_app", "continuous_screen_min",
                              "cumulative_meeting_min_today", "after_hours"],
           f"get_situational_snapshot: {(code, out, err)}")

    # A body's error from the running program: exit 1 with its text.
    got = invoke(desk, "submit_pss4", {"answers": [1, 2]})
    expect(got == (1, "", "PSS-4 requires exactly 4 answers"), f"submit_pss4: {got}")
    got = invoke(desk, "Hide_panel")
    expect(got[0] == 2 and got[2] == "pelune-invoke: command `Hide_panel` not found", f"{got}")

    # Calls that pelune-invoke would not send: the program refuses them itself.
    refused = APP_ID + ".Commands.Refused"
    for name, args_json, text in [("Hide_panel", "{}", "command `Hide_panel` not found"),
                                  ("hide_panel", "[1]", "the arguments must be a JSON object"),
                                  ("hide_panel", "{", "the arguments are not valid JSON"),
                                  ("set_session_active", '{"active":1}', "`active`")]:
        got = bus_call(name, args_json)
        expect(got[0] == refused and text in got[1], f"Invoke({name!r}, {args_json!r}): {got}")
    expect(bus_call("is_onboarded", "{}") == ("ok", "true"), "is_onboarded over the bus")
    expect(app.proc.poll() is None, "Pelune ended")
    expect(app.panel() and not app.panel_visible(), "the refused calls changed the panel")

    # Once it has quit: the data folder's commands run here, the others are refused.
    app.stop()
    expect(wait_for(lambda: not dbus.SessionBus().name_has_owner(APP_ID), 5), "the name stayed")
    before = app.events()
    got = invoke(desk, "snooze_for_minutes", {"minutes": 60})
    expect(got == (1, "", "Pelune is not running"), f"snooze_for_minutes without Pelune: {got}")
    expect(app.events() == before, "a refused snooze wrote an event")
    expect_answer(desk, "get_session_stats", None, '{"completed":0,"total":0}')



if __name__ == "__main__":
    sys.exit(run_scenario({"running": scenario_running}, Pelune))
