"""A virtual desktop for end-to-end runs: Xvfb on a free display, openbox, trayer as the tray
host, a fresh HOME and XDG_DATA_HOME with a silent ALSA device. Run on the tests' own session bus
(dbus-run-session --config-file=tests/support/session_bus.conf), which offers no service of the
machine's."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TREE_LINE = re.compile(
    r'^\s*(0x[0-9a-f]+) (?:"(.*?)"|\(has no name\)): \((.*?)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)')


def wait_for(predicate, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Unavailable(Exception):
    """The machine cannot run this desktop (the test is skipped, not failed)."""


class ForeignBus(Exception):
    """The session bus can start services the test did not ask for."""


# The dummy driver's screen, wide enough for two monitors side by side; no input devices but the
# server's own virtual ones, which take xdotool's input.
DUMMY_CONFIG = """Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
"""
# 1920x1080 at 60 Hz (cvt's timings); the dummy outputs offer only small modes of their own.
MODE_1080P = ["173.00", "1920", "2048", "2248", "2576", "1080", "1083", "1088", "1120",
              "-hsync", "+vsync"]


class Desktop:
    def __init__(self, artifacts, name, tray_edge="bottom", monitors=1, tray_monitor=None,
                 bus_services=()):
        """monitors=2: Xorg's dummy driver with two 1920x1080 monitors side by side, (0,0) and
        (1920,0), the tray host on tray_monitor; otherwise Xvfb's single 1920x1080 screen.
        bus_services: the names the session bus may start on demand, none unless the test set
        its bus up so."""
        self.bus_services = set(bus_services)
        self._check_bus(os.environ.get("DBUS_SESSION_BUS_ADDRESS"))
        self.artifacts = artifacts
        self.tray_edge = tray_edge
        self.monitors = monitors
        self.tray_monitor = tray_monitor
        self.name = name
        self.procs = []
        self.root = tempfile.mkdtemp(prefix="pelune-e2e-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.root, "data")
        os.makedirs(self.home)
        os.makedirs(self.data)
        # No sound card here: a null default device keeps the web view's audio quiet.
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        self.runtime = os.path.join(self.root, "run")
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.data,
                        XDG_RUNTIME_DIR=self.runtime, NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)

    def start(self, attempts=3):
        # A desktop that does not come up is the machine's trouble, not the program's: once
        # (seen under a full CI load) the X server stopped answering before the tray host had
        # mapped. Say what the desktop's processes were doing, then start a fresh one.
        for attempt in range(1, attempts + 1):
            try:
                return self._start_once()
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                print(f"virtual desktop, attempt {attempt} of {attempts}: {e}\n{self._states()}",
                      file=sys.stderr)
                self._stop_procs()
                if attempt == attempts:
                    raise

    def _check_bus(self, address):
        """A service installed on the machine (a second desktop's notification server, say) must
        not be what the program meets: the bus may start only the services the test named."""
        if not address:
            return
        import dbus
        bus = dbus.bus.BusConnection(address)
        try:
            names = set(map(str, bus.list_activatable_names())) - {"org.freedesktop.DBus"}
        finally:
            bus.close()
        if names != self.bus_services:
            raise ForeignBus(f"the session bus can start {sorted(names)}, the test expects "
                             f"{sorted(self.bus_services)}: run it on the tests' own bus "
                             "(tests/support/session_bus.conf)")

    def _start_once(self):
        if self.monitors == 2:
            self._start_server("Xorg", self._xorg_argv())
            self._two_monitors()
        else:
            self._start_server("Xvfb", ["Xvfb", "-screen", "0", "1920x1080x24"])
        # What the session bus starts on demand (the accessibility bus among them) runs with this
        # desktop's display and folders, as in a user's session; otherwise parallel runs share one
        # accessibility socket and the first to end breaks it for the others.
        if "DBUS_SESSION_BUS_ADDRESS" in self.env:
            self.run(["dbus-update-activation-environment", f"DISPLAY={self.display}",
                      f"HOME={self.home}", f"XDG_RUNTIME_DIR={self.runtime}"], timeout=10)
        self.spawn(["openbox"])
        where = [] if self.tray_monitor is None else ["--monitor", str(self.tray_monitor)]
        self.spawn(["trayer", "--edge", self.tray_edge, "--align", "right", "--widthtype", "request",
                    "--height", "32", "--transparent", "false", "--tint", "0x333333",
                    "--SetDockType", "true"] + where)
        # On a busy machine the tray host takes well over ten seconds to map its window.
        if not wait_for(lambda: self.find(klass='"trayer"', timeout=10), 30):
            raise RuntimeError("trayer did not start")
        return self

    def _start_server(self, what, argv):
        # The server picks a free display itself and writes its number to the pipe.
        read_end, write_end = os.pipe()
        self.spawn(argv + ["-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError(f"{what} did not start")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        if not wait_for(lambda: self.xok(), 10):
            raise RuntimeError(f"{what} does not answer")

    def _xorg_argv(self):
        # Debian's Xorg reads a config file of its caller's own only when run by root.
        if os.geteuid() != 0:
            raise Unavailable("two monitors need Xorg with the dummy driver, which runs as root only")
        if not shutil.which("Xorg") or not shutil.which("xrandr"):
            raise Unavailable("two monitors need Xorg and xrandr (tools/deps.sh --test)")
        config = os.path.join(self.root, "xorg.conf")
        with open(config, "w") as f:
            f.write(DUMMY_CONFIG)
        config_dir = os.path.join(self.root, "xorg.conf.d")
        os.makedirs(config_dir, exist_ok=True)
        os.makedirs(self.artifacts, exist_ok=True)
        # The dummy screen has no device to render on: the GL library goes straight to software,
        # where on Xvfb it ends up after finding no direct rendering (here it would warn first).
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        # Shares the console instead of taking one of its own, never switching it.
        return ["Xorg", "-config", config, "-configdir", config_dir, "-noreset", "-sharevts",
                "-novtswitch", "-logfile", os.path.join(self.artifacts, f"{self.name}-xorg.log")]

    def _two_monitors(self):
        def xrandr(*args):
            done = self.run(["xrandr", *args])
            if done.returncode != 0:
                raise RuntimeError(f"xrandr {' '.join(args)}: {done.stderr.strip()}")
        xrandr("--newmode", "1920x1080", *MODE_1080P)
        for output in ("DUMMY0", "DUMMY1"):
            xrandr("--addmode", output, "1920x1080")
        xrandr("--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0",
               "--output", "DUMMY1", "--mode", "1920x1080", "--pos", "1920x0")
        wanted = ["+0+0", "+1920+0"]
        if not wait_for(lambda: self.monitor_origins() == wanted, 10):
            raise RuntimeError(f"xrandr reports monitors at {self.monitor_origins()}, not {wanted}")

    def monitor_origins(self):
        out = self.run(["xrandr", "--listmonitors"]).stdout
        return [re.search(r"\d+/\d+x\d+/\d+(\+\d+\+\d+)", line).group(1)
                for line in out.splitlines()[1:] if re.search(r"\d+/\d+x\d+/\d+\+", line)]

    def _states(self):
        rows = []
        for p in self.procs:
            try:
                with open(f"/proc/{p.pid}/stat") as f:
                    state = f.read().split(") ", 1)[1].split()[0]
                with open(f"/proc/{p.pid}/wchan") as f:
                    wchan = f.read()
            except OSError:
                state, wchan = "gone", ""
            rows.append(f"  {p.args[0]} (pid {p.pid}): state {state} {wchan}")
        return "\n".join(rows)

    def start_sound(self):
        """A sound server of this desktop's own whose only output is a null sink: it takes the
        samples at their real rate, as a sound card does (ALSA's own null device takes them as
        fast as they come, so a media clock on it runs many times faster than real time). ALSA's
        default device leads into it."""
        socket = os.path.join(self.root, "pulse", "native")
        self.env.update(PULSE_RUNTIME_PATH=os.path.dirname(socket), PULSE_SERVER=f"unix:{socket}",
                        PULSE_STATE_PATH=os.path.join(self.root, "pulse-state"))
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
        self.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--disallow-exit", "--use-pid-file=no", "--log-target=stderr",
                    "--load=module-null-sink sink_name=silent",
                    f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}",
                    "--load=module-always-sink"])
        if not wait_for(lambda: os.path.exists(socket), 20):
            raise RuntimeError("the sound server did not start")
        return self

    def xok(self):
        try:
            return subprocess.run(["xdpyinfo"], env=self.env, capture_output=True,
                                  timeout=10).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def spawn(self, argv, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(argv, env=self.env, **kw)
        self.procs.append(p)
        return p

    def _stop_procs(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    def stop(self):
        self._stop_procs()
        shutil.rmtree(self.root, ignore_errors=True)

    def run(self, argv, **kw):
        # An X client that hangs fails the test with its name instead of silently using up its time.
        kw.setdefault("timeout", 30)
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, **kw)

    # Windows, from `xwininfo -root -tree`: (id, name, class, w, h, abs_x, abs_y).
    def windows(self, timeout=30):
        out = self.run(["xwininfo", "-root", "-tree"], timeout=timeout).stdout
        rows = []
        for line in out.splitlines():
            m = TREE_LINE.match(line)
            if m:
                wid, name, klass, w, h, x, y = m.groups()
                rows.append((wid, name or "", klass, int(w), int(h), int(x), int(y)))
        return rows

    def find(self, klass=None, name=None, size=None, timeout=30):
        for row in self.windows(timeout):
            if klass and klass not in row[2]:
                continue
            if name is not None and row[1] != name:
                continue
            if size and (row[3], row[4]) != size:
                continue
            return row
        return None

    def viewable(self, wid):
        out = self.run(["xwininfo", "-id", wid]).stdout
        return "Map State: IsViewable" in out

    def geometry(self, wid):
        out = self.run(["xwininfo", "-id", wid]).stdout
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
        return x, y

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def key(self, combo):
        self.run(["xdotool", "key", combo])

    def screenshot(self, label):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{self.name}-{label}.png")
        self.run(["import", "-window", "root", path])
        return path
