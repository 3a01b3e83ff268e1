"""A small W3C WebDriver client (urllib only) for WebKitWebDriver driving the real pelune: the
driver starts our own executable with "--automation", and the session's browsing context is the
panel's web view. Screenshots come from the panel's X window (real_panel.py): WebDriver's own
screenshot waits for a composited frame, which the panel's software rendering never makes."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """A WebKitWebDriver process on the virtual desktop (its children inherit the desktop's
    environment)."""

    def __init__(self, desk, log_path, target=None):
        """With target (host:port), sessions drive a program already running with its inspector
        server there, and outlive its web processes: a new session finds the new page."""
        self.port = free_port()
        self.log = open(log_path, "w")
        argv = ["WebKitWebDriver", f"--port={self.port}"] + ([f"--target={target}"] if target else [])
        self.proc = subprocess.Popen(argv, env=desk.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.url = f"http://127.0.0.1:{self.port}"
        end = time.monotonic() + 10
        while True:
            try:
                if request(self.url, "GET", "/status", timeout=2).get("ready") is not None:
                    break
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > end or self.proc.poll() is not None:
                raise RuntimeError("WebKitWebDriver did not start")
            time.sleep(0.05)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()


def request(base, method, path, body=None, timeout=30):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            payload = json.loads(resp.read() or b"{}")
    except urllib.error.HTTPError as e:
        try:
            value = json.loads(e.read()).get("value", {})
        except ValueError:
            value = {}
        raise WebDriverError(e.code, value.get("error", "unknown error"),
                             value.get("message", "")) from None
    return payload.get("value")


class Element:
    def __init__(self, session, ref):
        self.session = session
        self.ref = ref

    def _call(self, method, path, body=None):
        return self.session.call(method, f"/element/{self.ref}{path}", body)

    def click(self):
        self._call("POST", "/click", {})

    def text(self):
        return self._call("GET", "/text")

    def attribute(self, name):
        return self._call("GET", f"/attribute/{name}")

    def property(self, name):
        return self._call("GET", f"/property/{name}")

    def displayed(self):
        return self._call("GET", "/displayed")

    def find(self, css):
        return Element(self.session, self._call(
            "POST", "/element", {"using": "css selector", "value": css})[ELEMENT_KEY])


class Session:
    """One session: the driver launches `binary --automation` and drives the panel's view."""

    def __init__(self, driver, binary, timeout=30, extra_args=()):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary,
                                         "args": ["--automation", *extra_args]}}}}
        self.driver = driver
        value = request(driver.url, "POST", "/session", caps, timeout=timeout)
        self.id = value["sessionId"]
        self.capabilities = value.get("capabilities", {})
        self.base = f"/session/{self.id}"

    def call(self, method, path, body=None, timeout=60):
        return request(self.driver.url, method, self.base + path, body, timeout=timeout)

    def close(self):
        try:
            self.call("DELETE", "", timeout=15)
        except (OSError, WebDriverError):
            pass  # the program may have quit on its own

    def set_timeouts(self, script_ms=None, page_load_ms=None, implicit_ms=None):
        body = {k: v for k, v in (("script", script_ms), ("pageLoad", page_load_ms),
                                  ("implicit", implicit_ms)) if v is not None}
        self.call("POST", "/timeouts", body)

    def url(self):
        return self.call("GET", "/url")

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """The script's last argument is the callback that ends it."""
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, kind, name, args=None):
        """One bridge message from the page: {"ok": answer} or {"error": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "Promise.resolve().then(() => window.webkit.messageHandlers.pelune.postMessage("
            "{kind: arguments[0], name: arguments[1], args: arguments[2]}))"
            ".then(v => done({ok: v}), e => done({error: String(e && e.message || e)}));",
            kind, name, args or {})

    def find_all(self, css):
        found = self.call("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, e[ELEMENT_KEY]) for e in found]

    def find(self, css):
        found = self.find_all(css)
        return found[0] if found else None

    def find_text(self, css, text):
        """The first element matching css whose visible text is text."""
        for element in self.find_all(css):
            try:
                if element.text().strip() == text:
                    return element
            except WebDriverError:
                continue  # gone meanwhile
        return None

    def wait(self, predicate, timeout, step=0.1):
        end = time.monotonic() + timeout
        while True:
            try:
                value = predicate()
            except WebDriverError as e:
                if e.error not in ("stale element reference", "no such element"):
                    raise
                value = None
            if value or time.monotonic() > end:
                return value
            time.sleep(step)
