"""The real panel's page thrown away (its web process killed, as a crash or the frame watch ends
it) mid-practice, mid-check-in and at the day's first showing: the new page and the program's own
state match what the user would have had without it. Usage (inside dbus-run-session):
   real_panel_replaced.py BINARY ARTIFACT_DIR SCENARIO"""

import os
import signal
import subprocess
import sys
import time
from datetime import date

from desktop import wait_for
from e2e import expect, run_scenario
from real_panel import APP_PAGE, DrivenPelune
import showing
from webdriver import Driver, Session, WebDriverError, free_port

GREETING = "Start your day with a breath."
LAST_WEEK = "2000-01-01"


class AttachedPelune(DrivenPelune):
    """The automation build started by the test with its inspector server on, and a driver that
    attaches to it: a session ends with the page's process, the program does not, and the next
    session drives the new page."""

    def start(self):
        os.makedirs(self.desk.artifacts, exist_ok=True)
        self.runs += 1
        stem = os.path.join(self.desk.artifacts, f"{self.desk.name}-run{self.runs}")
        self.err_path = stem + "-stderr.log"
        self.logs.append(self.err_path)
        target = f"127.0.0.1:{free_port()}"
        env = dict(self.desk.env, WEBKIT_INSPECTOR_SERVER=target)
        self.started = time.monotonic()
        self.proc = subprocess.Popen([self.binary, "--automation"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=open(self.err_path, "w"))
        expect(wait_for(self.tray, 15), "the tray icon was not embedded")
        self.driver = Driver(self.desk, stem + "-driver.log", target=target)
        self.attach()
        return self

    def attach(self):
        self.session = Session(self.driver, self.binary)
        self.session.set_timeouts(script_ms=30000, page_load_ms=30000)
        expect(self.session.url() == APP_PAGE, f"the session's page is {self.session.url()}")

    def pids(self):
        return [self.proc.pid] if self.proc and self.proc.poll() is None else []

    def stop(self):
        # The program outlives an attached driver: it is ended first.
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
        super().stop()
        if self.proc:
            self.proc.wait(5)

    def web_process(self):
        pages = showing.web_processes(self)
        expect(len(pages) == 1, f"the program's web processes: {pages}")
        return pages[0]

    def replace_page(self):
        """Kills the page's web process and drives the page the program loads in its place."""
        old = self.web_process()
        os.kill(old, signal.SIGKILL)
        expect(wait_for(lambda: showing.web_processes(self) not in ([], [old]), 15, step=0.1),
               "no new web process after the old one was killed")
        self.session.close()  # gone with the old page, but the driver counts it till deleted
        self.attach()
        self.session.wait(
            lambda: self.session.execute("return document.readyState") == "complete", 15)

    def start_at(self, config):
        self.write_config(config)
        self.start()

    def focus_elsewhere(self):
        """Gives the input focus to another window, as a click beside the panel does."""
        self.desk.run(["xdotool", "windowactivate", "--sync", self.other_window()])

    def other_window(self):
        if not getattr(self, "other", None):
            self.desk.spawn(["xmessage", "-geometry", "+0+0", "elsewhere"])
            found = wait_for(lambda: self.desk.find(name="xmessage", timeout=1), 10)
            expect(found, "the other window did not map")
            self.other = found[0]
        return self.other

    def focus_panel(self):
        self.desk.run(["xdotool", "windowactivate", "--sync", self.panel()[0]])

    def keeps_on_focus_loss(self):
        """Whether the panel stays on screen when another window takes the focus."""
        self.focus_panel()
        time.sleep(0.3)
        self.focus_elsewhere()
        return not wait_for(lambda: not self.panel_visible(), 2)


def greeting_shown(app):
    """The overlay's title becomes the greeting (the page asks for its claim after it has drawn)."""
    app.element(".info-title", timeout=15)
    return app.session.wait(lambda: app.element(".info-title").text().strip() == GREETING, 5)


def title_once_drawn(app):
    """The overlay's title once its entry has ended, long after the claim was answered."""
    expect(showing.wait_drawn(app, ".begin-btn", "Begin"), "no Begin on the page")
    return app.session.execute("return document.querySelector('.info-title').textContent.trim()")


def show_again(app):
    """A showing whose fresh player is told apart from the one before it."""
    time.sleep(0.4)  # past the re-show guard of a hide
    app.session.execute(showing.MARK_BEGIN)
    app.open_by_shortcut()


def scenario_mid_practice(desk, app):
    """A practice running on the day's first showing: its page goes, the practice ends as an
    unmount ends it (no record, the practice flag down) and the new page greets no more."""
    app.start_at({"onboarded": True, "last_opened_date": LAST_WEEK})
    app.open_by_shortcut()
    expect(greeting_shown(app), "no greeting at the day's first showing")
    expect(showing.wait_drawn(app, ".begin-btn", "Begin"), "no Begin at the first showing")
    showing.begin(app)
    time.sleep(5)  # past the intro: the practice has its draft
    expect(app.keeps_on_focus_loss(), "the panel hid on focus loss during a practice")
    app.shot("practice-before")

    app.replace_page()
    expect(app.panel_visible(), "the panel went with its page")
    title = title_once_drawn(app)
    expect(title not in ("", GREETING), f"the new page's title is {title!r}")
    app.shot("practice-replaced")
    expect(app.sessions() == [], f"records of the thrown-away practice: {app.sessions()}")
    expect(app.config().get("last_opened_date") == date.today().isoformat(),
           f"configuration {app.config()}")
    expect(not app.keeps_on_focus_loss(), "the panel stayed on focus loss: a practice is still "
           "counted as running")
    # The new page's own practice keeps the panel open again.
    show_again(app)
    title = title_once_drawn(app)
    expect(title not in ("", GREETING), f"the next showing's title is {title!r}")
    showing.begin(app)
    expect(app.keeps_on_focus_loss(), "the new page's practice did not keep the panel open")
    expect(app.session.find(".pelune-onboarding") is None, "onboarding showed again")


def scenario_first_showing(desk, app):
    """The page goes at the day's first showing, before a practice: the greeting the user had not
    answered is on the new page still, and no later showing that day greets again."""
    app.start_at({"onboarded": True, "last_opened_date": LAST_WEEK})
    app.open_by_shortcut()
    expect(greeting_shown(app), "no greeting at the day's first showing")
    app.shot("first-before")
    app.replace_page()
    expect(greeting_shown(app), "the new page on the first showing does not greet")
    expect(app.session.find(".pelune-onboarding") is None, "onboarding showed again")
    expect(showing.wait_drawn(app, ".begin-btn", "Begin"), "no Begin on the new page")
    app.shot("first-replaced")
    expect(app.config().get("last_opened_date") == date.today().isoformat(),
           f"configuration {app.config()}")
    showing.hide(app)
    show_again(app)
    title = title_once_drawn(app)
    expect(title not in ("", GREETING), f"the next showing's title is {title!r}")


def answer(app, texts):
    for n, text in enumerate(texts):
        app.expect_text(".pss4-eyebrow", f"WEEKLY CHECK-IN · {n + 1} OF 4", "the question's count")
        app.click(".pss4-option", text)


def open_check_in(app):
    expect(showing.wait_drawn(app, ".begin-btn", "Begin"), "no Begin")
    app.click(".pelune-gear-btn")
    app.click(".soul-cta-btn")
    app.element(".pelune-pss4")


def scenario_mid_check_in(desk, app):
    """Two answers of the check-in given, the page goes: nothing half-answered is stored, and the
    check-in is asked again in full."""
    app.start_at({"onboarded": True, "last_opened_date": date.today().isoformat()})
    app.open_by_shortcut()
    open_check_in(app)
    answer(app, ["Never", "Very often"])
    app.expect_text(".pss4-eyebrow", "WEEKLY CHECK-IN · 3 OF 4", "the third question")
    app.shot("check-in-before")
    app.replace_page()
    expect(app.panel_visible(), "the panel went with its page")
    checks = [e for e in app.events() if e.get("type") == "pss4"]
    expect(checks == [], f"check-in records after two answers: {checks}")
    open_check_in(app)
    app.shot("check-in-again")
    answer(app, ["Sometimes", "Sometimes", "Sometimes", "Sometimes"])
    app.expect_text(".pss4-score-num", "8", "the score of four answers")
    checks = [e for e in app.events() if e.get("type") == "pss4"]
    expect(len(checks) == 1 and checks[0].get("meta", {}).get("answers") == [2, 2, 2, 2],
           f"check-in records: {checks}")


if __name__ == "__main__":
    sys.exit(run_scenario({name[len("scenario_"):]: fn for name, fn in globals().items()
                           if name.startswith("scenario_")}, AttachedPelune,
                          (AssertionError, WebDriverError, OSError), sound=True))
