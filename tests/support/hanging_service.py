#!/usr/bin/python3
"""A service the bus starts on demand that never takes its name, as a broken or stalled
notification server does: the bus holds every call to the name until its own start limit. Notes
each start in NOTIFY_LOG.calls and ends with the bus."""
import os

from gi.repository import Gio, GLib

with open(os.environ["NOTIFY_LOG"] + ".calls", "a", encoding="utf-8") as f:
    f.write("started\n")
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
loop = GLib.MainLoop()
bus.connect("closed", lambda *_: loop.quit())
loop.run()
