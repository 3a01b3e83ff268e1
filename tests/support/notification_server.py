#!/usr/bin/python3
"""A notification server for tests: records each Notify call as a JSON line in the given file.

Usage: notification_server.py LOG_FILE CAPABILITIES (comma-separated) [DELAY_SECONDS]
With a delay, every call is answered only that long after it came. LOG_FILE.calls gets each
call's name as it arrives and "answered NAME" once it is answered; LOG_FILE gets a Notify call
once it is answered."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, log, caps, delay):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.caps = caps
        self.delay = delay
        self.next_id = 1

    def answer(self, name, reply, value):
        with open(self.log + ".calls", "a", encoding="utf-8") as f:
            f.write(name + "\n")

        def send():
            reply(value())
            with open(self.log + ".calls", "a", encoding="utf-8") as f:
                f.write("answered " + name + "\n")
            return False
        if self.delay:
            GLib.timeout_add(int(self.delay * 1000), send)
        else:
            send()

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout,
               reply, error):
        def shown():
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"app_name": str(app_name), "replaces_id": int(replaces_id),
                                    "app_icon": str(app_icon), "summary": str(summary),
                                    "body": str(body), "actions": [str(a) for a in actions],
                                    "hints": sorted(str(h) for h in hints),
                                    "expire_timeout": int(timeout)}) + "\n")
            self.next_id += 1
            return self.next_id - 1
        self.answer("Notify", reply, shown)

    @dbus.service.method(IFACE, out_signature="as", async_callbacks=("reply", "error"))
    def GetCapabilities(self, reply, error):
        self.answer("GetCapabilities", reply, lambda: self.caps)

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "pelune-tests", "1.0", "1.2")

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, notification_id):
        pass


def main():
    log = sys.argv[1]
    caps = [c for c in sys.argv[2].split(",") if c]
    delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, log, caps, delay)
    name = dbus.service.BusName(IFACE, bus)
    open(log + ".ready", "w").close()
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    main()
