"""Headless Wayland sessions for end-to-end tests: sway 1.7 with waybar (its tray module),
GNOME Shell 43 with the appindicator extension, or KWin 5.27 with the desktop portal and its KDE
back end.

From outside, as any user (root too; the compositors themselves never run as root):

    python3 tests/wayland/compositor.py sway|gnome|kwin ARTIFACT_DIR [--no-bar] -- PROGRAM [ARGS...]

starts the session in namespaces of its own (user, mount, net, pid: a private /tmp, a loopback of
its own, every process gone when it ends), on a private session bus that offers only what the
session starts (GNOME also gets a system bus of its own), then runs PROGRAM inside it and exits
with PROGRAM's code. Exit 77, the reason on standard error, when the compositor cannot start here.
GNOME's session starts with its overview closed. --no-bar (sway): waybar is not started, PROGRAM
starts it with start_bar().

PROGRAM finds WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (XWayland), DBUS_SESSION_BUS_ADDRESS, HOME
and the XDG folders set. A Python PROGRAM drives the session through this module:

    sys.path.insert(0, "tests/wayland"); from compositor import session
    s = session()                  # the running session, from the environment
    s.kind                         # "sway" or "gnome"
    s.screenshot("label")          # a PNG of the whole output in ARTIFACT_DIR, its path
    s.click(x, y, button=1)        # pointer: wayvnc's virtual pointer on sway, RemoteDesktop on GNOME
    s.key("ctrl+alt+shift+n")      # a chord: wtype on sway, RemoteDesktop on GNOME
    s.name_owner("org.kde.StatusNotifierWatcher")   # the unique name, or None
    s.start_bar()                  # sway --no-bar: starts waybar, returns once its watcher is up
    s.call(name, path, iface, method, args_variant) # a session-bus call, its GLib.Variant answer
    s.output_size                  # (1280, 800)

`python3 compositor.py gnome /tmp/a -- bash` gives a shell inside a session to try things by hand.
"""

import glob
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import wait_for  # noqa: E402  (re-exported for the programs inside)

SKIP = 77
OUTPUT_SIZE = (1280, 800)
SESSION_USER = 1000
VNC_PORT = 5900
READY_TIMEOUT = 90
WATCHER = "org.kde.StatusNotifierWatcher"
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

SWAY_CONFIG = """output HEADLESS-1 resolution {w}x{h} position 0 0
seat seat0 fallback true
exec env > {env_file}
"""
WAYBAR_EXEC = "exec {command}\n"
WAYBAR_CONFIG = ('{ "layer": "top", "position": "top", "height": 30, "modules-right": ["tray"],'
                 ' "tray": { "icon-size": 22 } }')


def skip(reason):
    print(f"skipped: {reason}", file=sys.stderr, flush=True)
    sys.exit(SKIP)


# --- Outside: the namespaces ------------------------------------------------------------------

NEEDS = {
    "sway": ["sway", "waybar", "grim", "wtype", "wayvnc", "Xwayland", "dbus-daemon"],
    "gnome": ["gnome-shell", "Xwayland", "dbus-daemon", "gsettings", "gdbus"],
    "kwin": ["kwin_wayland", "dbus-daemon", "/usr/libexec/xdg-desktop-portal",
             "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"],
}


def waybar_command(root, logs):
    return f"waybar -c {os.path.join(root, 'waybar.json')} > {logs}/waybar.log 2>&1"
OPTIONS = {"sway": ("--no-bar",)}


def outside(kind, artifacts, options, program):
    missing = [tool for tool in NEEDS[kind] + ["unshare"] if not shutil.which(tool)]
    if missing:
        skip(f"{kind}: {' '.join(missing)} not installed (tools/deps.sh --test)")
    if kind == "gnome" and not os.path.isdir(f"/usr/share/gnome-shell/extensions/{APPINDICATOR}"):
        skip("gnome: the appindicator extension is not installed (tools/deps.sh --test)")
    os.makedirs(artifacts, exist_ok=True)
    marker = os.path.join(artifacts, f".{kind}-started")
    if os.path.exists(marker):
        os.remove(marker)
    argv = ["unshare", "--user", "--map-root-user", "--mount", "--net", "--pid", "--fork",
            "--kill-child", "--mount-proc", "--propagation", "private",
            sys.executable, os.path.abspath(__file__), "--stage=root", kind,
            os.path.abspath(artifacts), *options, "--", *program]
    try:
        done = subprocess.run(argv)
    except KeyboardInterrupt:
        return 130
    if done.returncode == 1 and not os.path.exists(marker):
        # unshare itself failed (no user namespaces here): say so instead of failing.
        skip(f"{kind}: cannot make the session's namespaces (unshare failed)")
    return done.returncode


def as_namespace_root(kind, artifacts, options, program):
    """Root of the new user namespace: what only root may do, then the session user."""
    open(os.path.join(artifacts, f".{kind}-started"), "w").close()
    ip = shutil.which("ip") or "/usr/sbin/ip"
    subprocess.run([ip, "link", "set", "lo", "up"], check=True)
    # XWayland looks for a free display from :0 and the abstract sockets live in the net
    # namespace: a /tmp of the session's own keeps its X display apart from every other.
    # What lives under /tmp and the session needs (the artifacts, this checkout, the program and
    # its arguments) stays reachable under the private /tmp where the caller has it: each such
    # folder just below /tmp is bound back in.
    needed = [artifacts, os.path.abspath(__file__)]
    needed += [a for a in program if os.path.isabs(a) and os.path.exists(a)]
    tops = sorted({os.path.relpath(p, "/tmp").split(os.sep)[0] for p in needed
                   if os.path.commonpath([os.path.abspath(p), "/tmp"]) == "/tmp"
                   and os.path.abspath(p) != "/tmp"})
    if tops:
        subprocess.run(["mount", "--bind", "/tmp", "/mnt"], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp"], check=True)
    for top in tops:
        if os.path.isdir(os.path.join("/mnt", top)):
            os.makedirs(os.path.join("/tmp", top))
        else:
            open(os.path.join("/tmp", top), "w").close()
        subprocess.run(["mount", "--bind", os.path.join("/mnt", top), os.path.join("/tmp", top)],
                       check=True)
    os.mkdir("/tmp/.X11-unix")
    os.chmod("/tmp/.X11-unix", 0o1777)
    if kind == "gnome" and os.path.isdir("/run/systemd"):
        # No logind to find: the shell then runs without a seat of systemd's.
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run/systemd"], check=True)
    os.execvp("unshare", ["unshare", "--user", f"--map-user={SESSION_USER}",
                          f"--map-group={SESSION_USER}", sys.executable, os.path.abspath(__file__),
                          "--stage=user", kind, artifacts, *options, "--", *program])


# --- Inside: the session ----------------------------------------------------------------------

class Starter:
    def __init__(self, kind, artifacts, options):
        self.kind = kind
        self.bar = "--no-bar" not in options
        self.artifacts = artifacts
        self.root = tempfile.mkdtemp(prefix="session-", dir="/tmp")
        self.logs = os.path.join(artifacts, f"{kind}-session")
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        self.procs = []
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        # Set before the bus starts: what the bus starts inherits the daemon's environment.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "USER": "pelune",
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        }
        for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            os.makedirs(self.env[folder], exist_ok=True)
        self.env["PELUNE_WL_SESSION"] = kind
        self.env["PELUNE_WL_ARTIFACTS"] = artifacts
        self.env["PELUNE_WL_ROOT"] = self.root

    def spawn(self, name, argv, env=None):
        log = open(os.path.join(self.logs, f"{name}.log"), "w")
        p = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL)
        p.label = name
        self.procs.append(p)
        return p

    def log_tail(self, name, lines=15):
        try:
            with open(os.path.join(self.logs, f"{name}.log"), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def bus(self, kind, variable):
        path = os.path.join(self.root, f"{kind}_bus_socket")
        config = os.path.join(self.root, f"{kind}-bus.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(kind=kind, socket=path))
        self.spawn(f"{kind}-bus", ["dbus-daemon", "--nofork", "--nopidfile",
                                    f"--config-file={config}"])
        if not wait_for(lambda: os.path.exists(path), 20):
            skip(f"{self.kind}: the {kind} bus did not start: {self.log_tail(f'{kind}-bus')}")
        self.env[variable] = f"unix:path={path}"

    def owner(self, name):
        done = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", f"string:{name}"],
            env=self.env, capture_output=True, text=True, timeout=20)
        return done.returncode == 0

    def alive_or_skip(self, proc, what):
        if proc.poll() is not None:
            skip(f"{self.kind}: {what} exited with {proc.returncode}:\n{self.log_tail(proc.label)}")

    def wait_ready(self, proc, what, predicate):
        def ready():
            self.alive_or_skip(proc, what)
            return predicate()
        if not wait_for(ready, READY_TIMEOUT, step=0.1):
            skip(f"{self.kind}: {what} not ready after {READY_TIMEOUT} s:\n"
                 f"{self.log_tail(proc.label)}")

    def start_sway(self):
        self.bus("session", "DBUS_SESSION_BUS_ADDRESS")
        env_file = os.path.join(self.root, "sway.env")
        waybar = os.path.join(self.root, "waybar.json")
        with open(waybar, "w") as f:
            f.write(WAYBAR_CONFIG)
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(w=OUTPUT_SIZE[0], h=OUTPUT_SIZE[1], env_file=env_file))
            if self.bar:
                f.write(WAYBAR_EXEC.format(command=waybar_command(self.root, self.logs)))
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        sway = self.spawn("sway", ["sway", "-c", config], env)
        self.wait_ready(sway, "sway", lambda: os.path.exists(env_file)
                        and "WAYLAND_DISPLAY=" in open(env_file).read())
        with open(env_file) as f:
            told = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"):
            if name in told:
                self.env[name] = told[name]
        if self.bar:
            self.wait_ready(sway, "waybar's tray watcher", lambda: self.owner(WATCHER))
        vnc = self.spawn("wayvnc", ["wayvnc", "127.0.0.1", str(VNC_PORT)])
        self.wait_ready(vnc, "wayvnc", lambda: port_open(VNC_PORT))
        self.env["PELUNE_WL_VNC_PORT"] = str(VNC_PORT)

    def start_gnome(self):
        # What a GNOME session tells its programs: GNOME's programs keep GTK's X11 back end.
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.bus("system", "DBUS_SYSTEM_BUS_ADDRESS")
        self.bus("session", "DBUS_SESSION_BUS_ADDRESS")
        # gsettings writes through dconf, which the bus would otherwise activate.
        dconf = self.spawn("dconf", ["/usr/libexec/dconf-service"])
        self.wait_ready(dconf, "dconf-service", lambda: self.owner("ca.desrt.dconf"))
        # The pointer reaches a place from the top-left corner (see click), which would
        # otherwise open the overview.
        for schema, key, value in (("org.gnome.shell", "disable-user-extensions", "false"),
                                   ("org.gnome.shell", "enabled-extensions", f"['{APPINDICATOR}']"),
                                   ("org.gnome.desktop.interface", "enable-hot-corners", "false")):
            subprocess.run(["gsettings", "set", schema, key, value], env=self.env, check=True,
                           timeout=30)
        display = "pelune-wayland"
        shell = self.spawn("gnome-shell", [
            "gnome-shell", "--headless", "--wayland", "--virtual-monitor",
            f"{OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]}", f"--wayland-display={display}"],
            dict(self.env, XDG_SESSION_TYPE="wayland"))
        self.env["WAYLAND_DISPLAY"] = display
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.wait_ready(shell, "the shell's tray watcher", lambda: self.owner(WATCHER))
        self.wait_ready(shell, "XWayland", lambda: os.path.exists("/tmp/.X11-unix/X0")
                        and glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*")))
        self.env["DISPLAY"] = ":0"
        self.env["XAUTHORITY"] = glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))[0]
        # The shell starts in its overview, which shows windows only as thumbnails.
        def overview(method, *args):
            return subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                 "/org/gnome/Shell", "--method", f"org.freedesktop.DBus.Properties.{method}",
                 "org.gnome.Shell", "OverviewActive", *args],
                env=self.env, capture_output=True, text=True, timeout=30)
        # It opens at the end of the shell's start-up, after the watcher is up: closed before
        # that, it would open again.
        self.wait_ready(shell, "the start-up overview", lambda: "true" in overview("Get").stdout)
        closing = overview("Set", "<false>")
        if closing.returncode != 0:
            skip(f"gnome: the overview does not close: {closing.stderr.strip()}")
        self.wait_ready(shell, "the desktop (overview closed)",
                        lambda: "false" in overview("Get").stdout)

    def start_kwin(self):
        self.bus("session", "DBUS_SESSION_BUS_ADDRESS")
        # The desktop portal picks its KDE back end by the desktop's name.
        self.env["XDG_CURRENT_DESKTOP"] = "KDE"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        display = "pelune-kwin"
        kwin = self.spawn("kwin", ["kwin_wayland", "--virtual", "--width", str(OUTPUT_SIZE[0]),
                                   "--height", str(OUTPUT_SIZE[1]), "--socket", display],
                          dict(self.env, QT_QPA_PLATFORM="offscreen"))
        socket_path = os.path.join(self.env["XDG_RUNTIME_DIR"], display)
        self.wait_ready(kwin, "kwin", lambda: os.path.exists(socket_path))
        self.env["WAYLAND_DISPLAY"] = display
        qt = dict(self.env, QT_QPA_PLATFORM="wayland")
        # KWin serves the global shortcuts itself.
        self.wait_ready(kwin, "kwin's global shortcuts", lambda: self.owner("org.kde.kglobalaccel"))
        kde = self.spawn("portal-kde",
                         ["/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"], qt)
        self.wait_ready(kde, "the desktop portal's KDE back end",
                        lambda: self.owner("org.freedesktop.impl.portal.desktop.kde"))
        portal = self.spawn("portal", ["/usr/libexec/xdg-desktop-portal"])
        self.wait_ready(portal, "the desktop portal",
                        lambda: self.owner("org.freedesktop.portal.Desktop"))

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def inside(kind, artifacts, options, program):
    starter = Starter(kind, artifacts, options)
    try:
        started = time.monotonic()
        getattr(starter, f"start_{kind}")()
        print(f"{kind}: session ready in {time.monotonic() - started:.1f} s", file=sys.stderr,
              flush=True)
        sys.stdout.flush()
        return subprocess.run(program, env=starter.env).returncode
    finally:
        starter.stop()


# --- For the program inside: driving the session ----------------------------------------------

class VncPointer:
    """Just enough of RFB 3.8 to move wayvnc's virtual pointer and press its buttons."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20)
        version = self._read(12)
        if not version.startswith(b"RFB "):
            raise RuntimeError(f"not a VNC server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        if count == 0:
            raise RuntimeError("the VNC server refused the connection")
        types = self._read(count)
        if 1 not in types:
            raise RuntimeError(f"the VNC server wants authentication: types {list(types)}")
        self.sock.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise RuntimeError("the VNC server rejected security type None")
        self.sock.sendall(b"\x01")  # shared
        width, height = struct.unpack(">HH", self._read(4))
        self._read(16)
        self._read(struct.unpack(">I", self._read(4))[0])
        self.size = (width, height)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the VNC server closed the connection")
            data += chunk
        return data

    def pointer(self, x, y, mask):
        self.sock.sendall(struct.pack(">BBHH", 5, mask, x, y))

    def click(self, x, y, button):
        bit = {1: 1, 2: 2, 3: 4}[button]
        self.pointer(x, y, 0)
        time.sleep(0.1)
        self.pointer(x, y, bit)
        time.sleep(0.1)
        self.pointer(x, y, 0)


# Linux input codes for RemoteDesktop's keyboard.
KEYCODES = {"ctrl": 29, "alt": 56, "shift": 42, "super": 125, "esc": 1, "escape": 1,
            "return": 28, "enter": 28, "space": 57, "tab": 15, "up": 103, "down": 108,
            "left": 105, "right": 106}
KEYCODES.update(zip("qwertyuiop", range(16, 26)))
KEYCODES.update(zip("asdfghjkl", range(30, 39)))
KEYCODES.update(zip("zxcvbnm", range(44, 51)))
# wtype's names: modifiers by its own words, other keys by their XKB key symbols.
WTYPE_MODIFIERS = {"super": "logo"}
WTYPE_KEYS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L", "super": "Super_L",
              "esc": "Escape", "enter": "Return"}
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT


class Session:
    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.kind = os.environ["PELUNE_WL_SESSION"]
        self.artifacts = os.environ["PELUNE_WL_ARTIFACTS"]
        self.root = os.environ["PELUNE_WL_ROOT"]
        self.output_size = OUTPUT_SIZE
        self.conn = Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._vnc = None
        self._remote = None
        self._shots = 0
        self._bar = None
        if self.kind == "gnome":
            # The shell shows a sharing indicator in the top bar while a remote session runs,
            # which moves the tray's icons: it is there before anything is looked for.
            self._remote_session()

    def call(self, name, path, iface, method, args=None, reply="", timeout_ms=20000):
        GLib = self.GLib
        return self.conn.call_sync(name, path, iface, method, args,
                                   GLib.VariantType(reply) if reply else None,
                                   self.Gio.DBusCallFlags.NONE, timeout_ms, None)

    def name_owner(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner",
                             self.GLib.Variant("(s)", (name,)))[0]
        except self.GLib.Error:
            return None

    def start_bar(self):
        if self.kind != "sway" or self._bar is not None or self.name_owner(WATCHER):
            raise RuntimeError("start_bar: only on a sway session started with --no-bar")
        logs = os.path.join(self.artifacts, f"{self.kind}-session")
        self._bar = subprocess.Popen(["sh", "-c", "exec " + waybar_command(self.root, logs)],
                                     stdin=subprocess.DEVNULL)
        if not wait_for(lambda: self._bar.poll() is None and self.name_owner(WATCHER),
                        READY_TIMEOUT, step=0.1):
            raise RuntimeError(f"waybar's tray watcher did not come up (waybar: {self._bar.poll()})")

    def run(self, argv, **kw):
        kw.setdefault("timeout", 30)
        return subprocess.run(argv, capture_output=True, text=True, **kw)

    def screenshot(self, label):
        self._shots += 1
        path = os.path.join(self.artifacts, f"{self.kind}-{self._shots:02d}-{label}.png")
        if self.kind == "sway":
            done = self.run(["grim", path])
            if done.returncode != 0:
                raise RuntimeError(f"grim: {done.stderr.strip()}")
            return path
        # The shell lets only its own screenshot tool take pictures: take its name first.
        GLib = self.GLib
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 0)))
        inner = os.path.join(self.root, f"shot-{self._shots}.png")
        ok, used = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                             "org.gnome.Shell.Screenshot", "Screenshot",
                             GLib.Variant("(bbs)", (False, False, inner)), "(bs)")
        if not ok:
            raise RuntimeError("the shell took no screenshot")
        shutil.copyfile(used, path)
        return path

    def _remote_session(self):
        if self._remote is None:
            path = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                             "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")[0]
            # The session lives as long as this connection.
            self._remote_call(path, "Start", None)
            self._remote = path
        return self._remote

    def _remote_call(self, path, method, args):
        self.call("org.gnome.Mutter.RemoteDesktop", path, "org.gnome.Mutter.RemoteDesktop.Session",
                  method, args)

    def click(self, x, y, button=1):
        if self.kind == "sway":
            if self._vnc is None:
                self._vnc = VncPointer(int(os.environ["PELUNE_WL_VNC_PORT"]))
            self._vnc.click(x, y, button)
            return
        GLib = self.GLib
        path = self._remote_session()
        # Absolute motion needs a screen cast stream; relative motion from past the top-left
        # corner gets there without one.
        self._remote_call(path, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (-10000, -10000)))
        self._remote_call(path, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (x, y)))
        time.sleep(0.1)
        for pressed in (True, False):
            self._remote_call(path, "NotifyPointerButton",
                              GLib.Variant("(ib)", (BUTTONS[button], pressed)))
            time.sleep(0.1)

    def key(self, chord):
        *mods, last = chord.split("+")
        mods = [m.lower() for m in mods]
        names = mods + [last.lower()]
        if self.kind == "sway":
            argv = ["wtype"]
            for m in mods:
                argv += ["-M", WTYPE_MODIFIERS.get(m, m)]
            if len(last) > 1:
                argv += ["-k", WTYPE_KEYS.get(last.lower(), last)]
            else:
                argv += [last]
            for m in reversed(mods):
                argv += ["-m", WTYPE_MODIFIERS.get(m, m)]
            done = self.run(argv)
            if done.returncode != 0:
                raise RuntimeError(f"wtype: {done.stderr.strip()}")
            return
        GLib = self.GLib
        path = self._remote_session()
        codes = [KEYCODES[n] for n in names]
        for code in codes:
            self._remote_call(path, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, True)))
        for code in reversed(codes):
            self._remote_call(path, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, False)))


def session():
    """The session this program runs in (see the module's docstring)."""
    return Session()


def main(argv):
    stage = "outside"
    if argv and argv[0].startswith("--stage="):
        stage = argv.pop(0).split("=", 1)[1]
    end = argv.index("--") if "--" in argv else len(argv)
    options = argv[2:end]
    if (end < 2 or end + 1 >= len(argv) or argv[0] not in NEEDS
            or any(o not in OPTIONS.get(argv[0], ()) for o in options)):
        print(__doc__, file=sys.stderr)
        return 2
    kind, artifacts, program = argv[0], argv[1], argv[end + 1:]
    if stage == "outside":
        return outside(kind, artifacts, options, program)
    if stage == "root":
        as_namespace_root(kind, artifacts, options, program)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    return inside(kind, artifacts, options, program)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
