#!/usr/bin/python3
"""A notification server for tests: records each Notify call as a JSON line in the given file.

Usage: notification_server.py LOG_FILE CAPABILITIES (comma-separated)."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, log, caps):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.caps = caps
        self.next_id = 1

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"app_name": str(app_name), "summary": str(summary),
                                "body": str(body)}) + "\n")
        self.next_id += 1
        return self.next_id - 1

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return self.caps

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "pelune-tests", "1.0", "1.2")

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, notification_id):
        pass


def main():
    log = sys.argv[1]
    caps = [c for c in sys.argv[2].split(",") if c]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, log, caps)
    name = dbus.service.BusName(IFACE, bus)
    open(log + ".ready", "w").close()
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    main()
