"""pelune-invoke against the real pelune on a virtual desktop: the running program answers every
command, and once it has quit only the data folder's commands still run.
Usage (inside dbus-run-session): script_commands.py BINARY ARTIFACT_DIR SCENARIO, with BINARY the
end-to-end build (it reports its reminder cycles) and PELUNE_INVOKE naming the pelune-invoke to
test."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

import dbus

from desktop import wait_for
from e2e import PANEL_CLASS, Pelune, expect, run_scenario

INVOKE = os.environ["PELUNE_INVOKE"]
APP_ID = "com.pelune.breathing"


# Beyond pelune-invoke's own limits (5 s to reach the bus, 25 s for the answer), so that a call
# ends with its own message rather than this guard.
INVOKE_GUARD_S = 40


def invoke(desk, name, args=None, env=None):
    argv = [INVOKE, name] + ([args if isinstance(args, str) else json.dumps(args)]
                             if args is not None else [])
    done = subprocess.run(argv, env=env or desk.env, capture_output=True, text=True,
                          timeout=INVOKE_GUARD_S)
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



def nested_event(levels):
    """log_event's arguments with `levels` levels of arrays and objects in all."""
    return '{"eventType":"deep","meta":' + "[" * (levels - 1) + "]" * (levels - 1) + "}"


def sized_event(size):
    """log_event's arguments, `size` bytes long."""
    head, tail = '{"eventType":"big","meta":"', '"}'
    return head + "a" * (size - len(head) - len(tail)) + tail


def next_call_seconds(app):
    """How long the running program takes to answer the next call over the bus."""
    started = time.monotonic()
    got = bus_call("is_onboarded", "{}")
    took = time.monotonic() - started
    expect(got == ("ok", "true") and app.proc.poll() is None, f"the next call: {got}")
    return took


def scenario_limits(desk, app):
    """Arguments over 64 KiB or 64 levels are refused before they are parsed, by the running
    program and by pelune-invoke alike, and the program goes on answering at once."""
    app.start_onboarded()
    refused = APP_ID + ".Commands.Refused"
    for label, args_json, text in [
            ("10 MB of text", sized_event(10_000_000),
             "the arguments are larger than the limit of 64 KiB"),
            ("100,000 nested arrays", nested_event(100_000), "larger than the limit of 64 KiB"),
            ("65 levels", nested_event(65),
             "the arguments are nested deeper than the limit of 64 levels")]:
        got = bus_call("log_event", args_json)
        expect(got[0] == refused and text in got[1], f"{label}: {got}")
        took = next_call_seconds(app)
        print(f"next call after {label} over the bus: {took * 1000:.0f} ms")
        expect(took < 1, f"the next call after {label} took {took:.2f} s")
    got = invoke(desk, "log_event", nested_event(60_000))
    expect(got == (2, "", "pelune-invoke: ARGS_JSON is larger than the limit of 64 KiB"),
           f"60,000 nested arrays through pelune-invoke: {got}")
    took = next_call_seconds(app)
    print(f"next call after 60,000 nested arrays through pelune-invoke: {took * 1000:.0f} ms")
    expect(took < 1, f"the next call after pelune-invoke's refusal took {took:.2f} s")
    expect(not [e for e in app.events() if e.get("type") in ("big", "deep")],
           "a refused call wrote its event")

    # Just within each limit: taken and written whole, by both ends.
    expect(bus_call("log_event", sized_event(65536)) == ("ok", "null"), "65536 bytes over the bus")
    expect(bus_call("log_event", nested_event(64)) == ("ok", "null"), "64 levels over the bus")
    expect_answer(desk, "log_event", nested_event(64), "null")
    logged = [e["meta"] for e in app.events() if e.get("type") in ("big", "deep")]
    expect(logged == [json.loads(sized_event(65536))["meta"]] + 2 * [json.loads(nested_event(64))
                                                                     ["meta"]],
           f"the calls within the limits logged {len(logged)} events")


def silent_bus(path):
    """A socket that takes connections and never says a word."""
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(8)
    held = []
    threading.Thread(target=lambda: held.extend(iter(lambda: server.accept()[0], None)),
                     daemon=True).start()
    return server


def other_bus(folder):
    """A bus daemon of its own, on which no Pelune runs."""
    config = os.path.join(folder, "other-bus.conf")
    with open(config, "w") as f:
        f.write(f"<busconfig><type>session</type><listen>unix:dir={folder}</listen>"
                "<auth>EXTERNAL</auth><policy context='default'>"
                "<allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
                "<allow own='*'/></policy></busconfig>")
    daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                               "--print-address"], stdout=subprocess.PIPE, text=True)
    return daemon, daemon.stdout.readline().strip()


def scenario_one_writer(desk, app):
    """While Pelune runs, a pelune-invoke that cannot reach it writes nothing and says why,
    whatever keeps it from the bus: no bus, a stale address, another bus, a malformed address, or
    a bus that never answers."""
    app.start_onboarded()
    expect_answer(desk, "set_analytics_consent", {"granted": False}, "null")
    with open(app.data_file("pelune_config.json")) as f:
        config = f.read()
    folder = tempfile.mkdtemp(prefix="pelune-buses-")
    silent = silent_bus(os.path.join(folder, "silent"))
    daemon, other = other_bus(folder)
    try:
        unreachable = "pelune-invoke: Pelune is running but cannot be reached on this session " \
                      "bus; nothing was done"
        base = dict(desk.env, XDG_RUNTIME_DIR=os.path.join(folder, "empty"))
        base.pop("DBUS_SESSION_BUS_ADDRESS")
        for label, address, code, text in [
                ("no bus", None, 1, unreachable),
                ("a stale address", f"unix:path={folder}/gone", 1, unreachable),
                ("another bus", other, 1, unreachable),
                ("a malformed address", "unix:path", 1,
                 'pelune-invoke: the session bus address "unix:path" is malformed'),
                ("a bus that never answers", f"unix:path={folder}/silent", 1,
                 f'pelune-invoke: the session bus at "unix:path={folder}/silent" did not answer '
                 "within 5 s; nothing was sent")]:
            env = dict(base, **({"DBUS_SESSION_BUS_ADDRESS": address} if address else {}))
            for name, args in [("set_analytics_consent", {"granted": True}),
                               ("snooze_for_minutes", {"minutes": 5})]:
                got = invoke(desk, name, args, env)
                expect(got[:2] == (code, "") and got[2].startswith(text),
                       f"{name} with {label}: {got}")
            with open(app.data_file("pelune_config.json")) as f:
                expect(f.read() == config, f"pelune-invoke with {label} wrote the configuration")
    finally:
        silent.close()
        daemon.terminate()
        daemon.wait(5)
    expect(not [e for e in app.events() if e.get("type") == "snooze_started"], "a snooze began")
    expect_answer(desk, "analytics_consent_status", None, "false")


if __name__ == "__main__":
    sys.exit(run_scenario({"running": scenario_running, "limits": scenario_limits,
                           "one_writer": scenario_one_writer}, Pelune))
