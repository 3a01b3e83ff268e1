"""The installed layout and the Debian package: `cmake --install` and `cpack -G DEB` put the
program, pelune-invoke, the desktop entry and the icons in place; the package depends on every
library the programs link; the installed pelune-invoke answers from a fresh data folder; the
program starts from its menu entry's Exec line on a virtual desktop, and the installed
pelune-invoke reaches it there.
Usage (inside dbus-run-session): deb_test.py CMAKE CPACK BUILD_DIR ARTIFACT_DIR
   (PELUNE_VERSION: the CMake project's version, which the package must carry)"""

import glob
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402
from e2e import Pelune, expect  # noqa: E402
import showing  # noqa: E402

DESKTOP_FILE = "usr/share/applications/com.pelune.breathing.desktop"
ICONS = {size: f"usr/share/icons/hicolor/{size}x{size}/apps/com.pelune.breathing.png"
         for size in (32, 128, 256)}
PROGRAMS = ["usr/bin/pelune", "usr/bin/pelune-invoke"]
MODULE = "usr/lib/pelune/pelune-webview.so"
WEB_PROCESS_MODULE = "usr/lib/pelune/web-process/pelune-web-process.so"
COPYRIGHT = "usr/share/doc/pelune/copyright"
DOCS = [COPYRIGHT, "usr/share/doc/pelune/changelog.gz"]
EXPECTED = [*PROGRAMS, MODULE, WEB_PROCESS_MODULE, DESKTOP_FILE, *ICONS.values(), *DOCS]
COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# The libraries the program links, by their Debian 12 package names.
NEEDED = ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libx11-6", "libxss1",
          "libbrotli1", "libuuid1"]


def run(argv, **kw):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path) as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


def check_tree(root, label):
    for rel in EXPECTED:
        expect(os.path.isfile(os.path.join(root, rel)), f"{label}: {rel} is missing")
    for rel in PROGRAMS:
        expect(os.access(os.path.join(root, rel), os.X_OK), f"{label}: {rel} is not executable")
    for size, rel in ICONS.items():
        got = png_size(os.path.join(root, rel))
        expect(got == (size, size), f"{label}: {rel} is {got}")


def owner_of(path):
    """The package that holds a file; with merged /usr it may be registered under either prefix."""
    real = os.path.realpath(path)
    for candidate in dict.fromkeys([path, real, *(p[len("/usr"):] if p.startswith("/usr/")
                                                 else "/usr" + p for p in (path, real))]):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0].strip()
    return None


def maps(pid):
    try:
        with open(f"/proc/{pid}/maps") as f:
            return f.read()
    except OSError:
        return ""


def needed_packages(binary):
    """The Debian packages of the shared libraries that `binary` links itself (its NEEDED
    entries, as dpkg-shlibdeps reads them), found where the loader finds them."""
    dynamic = run(["readelf", "-d", binary]).stdout
    sonames = [line.split("[")[1].split("]")[0] for line in dynamic.splitlines()
               if "(NEEDED)" in line]
    resolved = {}
    for line in run(["ldd", binary]).stdout.splitlines():
        if "=>" in line:
            name, rest = line.split("=>")
            resolved[name.strip()] = rest.split("(")[0].strip()
    packages = set()
    for soname in sonames:
        path = resolved.get(soname)
        expect(path and os.path.isabs(path), f"{binary} links {soname}, which is not found")
        owner = owner_of(path)
        expect(owner, f"no package holds {path}, which {binary} links")
        packages.add(owner)
    return packages


def fresh_env(root):
    """A data folder of its own and no session bus, so nothing runs to answer but the program."""
    env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    env.update(HOME=os.path.join(root, "home"), XDG_DATA_HOME=os.path.join(root, "data"),
               XDG_RUNTIME_DIR=os.path.join(root, "run"))
    for key in ("HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return env


def check_invoke(root, work):
    invoke = os.path.join(root, "usr/bin/pelune-invoke")
    env = fresh_env(os.path.join(work, "invoke"))
    answered = subprocess.run([invoke, "get_session_stats"], env=env, capture_output=True,
                              text=True, timeout=30)
    expect((answered.returncode, answered.stdout, answered.stderr)
           == (0, '{"completed":0,"total":0}\n', ""),
           f"installed pelune-invoke get_session_stats: {answered}")
    helped = subprocess.run([invoke, "--help"], env=env, capture_output=True, text=True,
                            timeout=30)
    expect(helped.returncode == 0 and "get_session_stats  [data folder]" in helped.stdout,
           f"installed pelune-invoke --help: {helped}")


def main(cmake, cpack, build, artifacts):
    work = tempfile.mkdtemp(prefix="pelune-deb-")
    try:
        # cmake --install into a staging prefix.
        staged = os.path.join(work, "staged")
        run([cmake, "--install", build, "--prefix", os.path.join(staged, "usr")])
        check_tree(staged, "cmake --install")

        # The package, built from the same tree.
        out = os.path.join(work, "out")
        run([cpack, "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")])
        debs = glob.glob(os.path.join(out, "*.deb"))
        expect(len(debs) == 1, f"packages built: {debs}")
        deb = debs[0]
        os.makedirs(artifacts, exist_ok=True)
        shutil.copy(deb, artifacts)
        print(f"package: {os.path.basename(deb)}, {os.path.getsize(deb)} bytes")

        fields = {f: run(["dpkg-deb", "-f", deb, f]).stdout.strip()
                  for f in ("Package", "Version", "Architecture", "Depends", "Section",
                            "Maintainer")}
        print("fields:", fields)
        expect(fields["Package"] == "pelune" and fields["Version"] == os.environ["PELUNE_VERSION"],
               f"{fields}")
        expect(fields["Architecture"] == "amd64", f"{fields}")
        expect(fields["Maintainer"] == "Pelune developers <developers@pelune.app>", f"{fields}")
        # Debian's own check of the package: an error there is one here.
        linted = subprocess.run(["lintian", "--allow-root", "--fail-on", "error", deb],
                                capture_output=True, text=True)
        print("lintian:\n" + linted.stdout + linted.stderr)
        errors = [line for line in linted.stdout.splitlines() if line.startswith("E: ")]
        expect(linted.returncode == 0 and not errors,
               f"lintian: {errors or linted.stderr}")
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for lib in NEEDED:
            expect(lib in depends, f"Depends lacks {lib}: {fields['Depends']}")

        contents = run(["dpkg-deb", "-c", deb]).stdout
        for rel in EXPECTED:
            expect(f" ./{rel}\n" in contents + "\n", f"the package lacks {rel}")
        rows = [line.split(None, 5) for line in contents.splitlines() if not line.startswith("d")]
        print("files:\n" + "\n".join(f"{row[2]:>10} {row[5]}" for row in rows))

        root = os.path.join(work, "root")
        run(["dpkg-deb", "-x", deb, root])
        check_tree(root, "package")
        with open(os.path.join(root, COPYRIGHT)) as f:
            first = f.readline().rstrip("\n")
        expect(first == COPYRIGHT_FORMAT, f"{COPYRIGHT} is not machine-readable: {first!r}")
        # Every library that a program or the module links, whatever the list above says.
        for rel in [*PROGRAMS, MODULE, WEB_PROCESS_MODULE]:
            missing = needed_packages(os.path.join(root, rel)) - set(depends)
            expect(not missing, f"Depends lacks {sorted(missing)}, which {rel} links: "
                                f"{fields['Depends']}")
        check_invoke(root, work)
        desktop_file = os.path.join(root, DESKTOP_FILE)
        validated = subprocess.run(["desktop-file-validate", desktop_file], capture_output=True,
                                   text=True)
        expect(validated.returncode == 0 and not validated.stdout.strip(),
               f"desktop-file-validate: {validated.stdout}{validated.stderr}")
        entry = desktop_entry(desktop_file)
        expect(entry.get("Name") == "Pelune", f"entry {entry}")
        expect(entry.get("StartupNotify") == "false", f"entry {entry}")
        expect(entry.get("Icon") == "com.pelune.breathing", f"entry {entry}")
        expect("Utility" in entry.get("Categories", "").split(";"), f"entry {entry}")

        # Start it the way a menu does: the Exec line's program, found on PATH.
        program = shlex.split(entry["Exec"])[0]
        desk = Desktop(artifacts, "deb_start").start()
        try:
            desk.env["PATH"] = os.path.join(root, "usr/bin") + os.pathsep + desk.env["PATH"]
            binary = shutil.which(program, path=desk.env["PATH"])
            expect(binary == os.path.join(root, "usr/bin/pelune"), f"Exec resolves to {binary}")
            app = Pelune(desk, binary).start()
            try:
                expect(wait_for(app.tray, 20), "the packaged program's tray icon did not appear")
                expect(wait_for(app.panel_visible, 20), "the packaged program's panel did not show")
                desk.screenshot("started")
                extension = os.path.join(root, WEB_PROCESS_MODULE)
                expect(wait_for(lambda: any(extension in maps(pid)
                                            for pid in showing.web_processes(app)), 10),
                       f"no web process of the packaged program loaded {extension}")
                # The installed pelune-invoke, found on PATH as a script finds it, reaches it.
                hidden = subprocess.run(["pelune-invoke", "hide_panel"], env=desk.env,
                                        capture_output=True, text=True, timeout=30)
                expect((hidden.returncode, hidden.stdout) == (0, "null\n"), f"{hidden}")
                expect(wait_for(lambda: not app.panel_visible(), 5),
                       "pelune-invoke hide_panel did not hide the packaged program's panel")
                expect(app.proc.poll() is None, f"it exited: {app.stderr()}")
            finally:
                app.stop()
        finally:
            desk.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:5])
    except AssertionError as e:
        print(f"FAIL: {e}")
        sys.exit(1)
    print("ok")
