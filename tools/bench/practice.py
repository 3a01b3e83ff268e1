"""Memory and idle CPU of the automation build's process tree, panel hidden: fresh, and 60 s
after a practice completed in the real panel (driven through WebKitWebDriver)."""

import time

from desktop import wait_for
from real_panel import DrivenPelune
import proctree

GOAL_IDLE_PERCENT = 0.15
GOAL_ABOVE_FRESH_MB = 30


def program_pid(app):
    return app.program_pid()


def run_practice(app, timeout=150):
    """Shows the panel, clicks Begin, waits for the record of the completed practice and for the
    screen after it, then hides the panel."""
    s = app.session
    app.open_by_shortcut()
    time.sleep(2)  # the overlay's staggered entry ends with "Begin"
    t0 = time.monotonic()
    app.click(".begin-btn", "Begin")
    done = wait_for(lambda: [r for r in app.sessions() if r.get("completed")], timeout, step=1)
    if not done:
        raise SystemExit(f"no completed practice after {timeout} s")
    print(f"  practice {done[0].get('technique_name', '?')} completed "
          f"{time.monotonic() - t0:.0f} s after Begin")
    time.sleep(6)  # the closing sequence and the screen after it
    app.desk.key("ctrl+alt+shift+n")
    wait_for(lambda: not app.panel_visible(), 5)


def before_and_after(desk, binary, settle, idle, after=60):
    app = DrivenPelune(desk, binary)
    try:
        app.start_onboarded()
        pid = program_pid(app)
        time.sleep(settle)
        fresh = proctree.print_memory(f"automation build, fresh ({settle:.0f} s)", pid)
        cpu, wall = proctree.idle_cpu(pid, idle)
        print(f"  automation build, fresh, idle CPU over {wall:.0f} s: {cpu:.3f} % of a core "
              f"(goal <= {GOAL_IDLE_PERCENT} %); load {proctree.load()}")
        run_practice(app)
        time.sleep(after)
        later = proctree.print_memory(f"automation build, {after} s after the practice", pid)
        print(f"  after the practice: USS {later['uss'] - fresh['uss']:+.1f} MB "
              f"(goal <= +{GOAL_ABOVE_FRESH_MB} MB), PSS {later['pss'] - fresh['pss']:+.1f} MB; "
              f"load {proctree.load()}")
        cpu, wall = proctree.idle_cpu(pid, idle)
        print(f"  automation build, after the practice, idle CPU over {wall:.0f} s: "
              f"{cpu:.3f} % of a core (goal <= {GOAL_IDLE_PERCENT} %); load {proctree.load()}")
    finally:
        app.stop()
