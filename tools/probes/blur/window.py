#!/usr/bin/python3
"""Opens a 460 x 640 WebKitGTK view on a page with a chosen hardware-acceleration policy, waits
for the page to finish ("done:" + JSON in its title), and prints the page's figures with the
process tree's CPU time and memory (USS, PSS) as one JSON line.

usage: window.py URL never|on-demand|always [screenshot.png]
"""
import json
import os
import subprocess
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

POLICIES = {
    "never": WebKit2.HardwareAccelerationPolicy.NEVER,
    "on-demand": WebKit2.HardwareAccelerationPolicy.ON_DEMAND,
    "always": WebKit2.HardwareAccelerationPolicy.ALWAYS,
}


def tree(pid):
    """pid and all its descendants."""
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    pairs = [tuple(map(int, l.split())) for l in out.strip().splitlines()]
    for p, pp in pairs:
        children.setdefault(pp, []).append(p)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def memory_mb(pids):
    uss = pss = 0
    for p in pids:
        try:
            for line in open(f"/proc/{p}/smaps_rollup"):
                k, v = line.split(":", 1)[0], line.split()[1:2]
                if k == "Pss":
                    pss += int(v[0])
                elif k in ("Private_Clean", "Private_Dirty"):
                    uss += int(v[0])
        except OSError:
            pass
    return uss / 1024, pss / 1024


def main():
    url, policy = sys.argv[1], sys.argv[2]
    shot = sys.argv[3] if len(sys.argv) > 3 else None
    win = Gtk.Window()
    win.set_default_size(460, 640)
    view = WebKit2.WebView()
    view.get_settings().set_hardware_acceleration_policy(POLICIES[policy])
    win.add(view)
    win.show_all()
    view.load_uri(url)
    me = os.getpid()
    state = {"cpu0": None, "t0": None, "shot": False}

    def poll():
        title = view.get_title() or ""
        if state["cpu0"] is None and title == "blur probe":
            state["cpu0"], state["t0"] = cpu_seconds(tree(me)), time.monotonic()
        if shot and not state["shot"] and state["t0"] and time.monotonic() - state["t0"] > 5:
            subprocess.run(["import", "-window", "root", "-crop", "460x640+0+0", shot])
            state["shot"] = True
        if title.startswith("done:"):
            pids = tree(me)
            cpu = cpu_seconds(pids) - state["cpu0"]
            wall = time.monotonic() - state["t0"]
            uss, pss = memory_mb(pids)
            figures = json.loads(title[5:])
            figures.update(policy=policy, cpuPercent=100 * cpu / wall, ussMB=uss, pssMB=pss)
            print(json.dumps(figures), flush=True)
            Gtk.main_quit()
            return False
        return True

    GLib.timeout_add(100, poll)
    GLib.timeout_add_seconds(120, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main()
