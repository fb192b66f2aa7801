"""The running Dayledger as a screen reader sees it over AT-SPI, and the keyboard of its
X display to drive it as a user does. run.sh starts the app and the buses and hands over
its process id in DAYLEDGER_PID.

    app = DayledgerApp.attach()
    app.focus(app.wait_for_node("the login page", role=pyatspi.ROLE_TEXT, name="Username"))
    app.type_text("ada"); app.keys("Tab")
    app.focus_and_press(app.find(role=pyatspi.ROLE_PUSH_BUTTON, name="Sign in"))
    for node in app.nodes(): ...

Every wait polls with a deadline; none sleeps a fixed time for the app to get somewhere.
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# Generous for a loaded two-core machine; a check that passes never waits this long.
TIMEOUT = 30.0


class CheckFailed(AssertionError):
    pass


def poll(what, probe, timeout=TIMEOUT, interval=0.1):
    """Returns the first true result of probe(), or fails naming what did not happen."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except GLib.Error:
            # An object that went away between two calls: the view is still changing.
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise CheckFailed(f"{what} did not happen within {timeout:.0f} s")
        time.sleep(interval)


def describe(node):
    try:
        return f"{node.getRoleName()} {node.name!r}"
    except GLib.Error:
        return "(gone)"


class DayledgerApp:
    def __init__(self, root, pid):
        self.root = root
        self.pid = pid
        self._window = None

    @classmethod
    def attach(cls, timeout=TIMEOUT):
        pid = int(os.environ["DAYLEDGER_PID"])

        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid:
                    return app
            return None

        root = poll("the app on the accessibility bus", find, timeout)
        # Read every name and state afresh: what a screen reader is told is what counts,
        # not what this process remembered of it.
        root.set_cache_mask(Atspi.Cache.NONE)
        return cls(root, pid)

    # ---- the tree --------------------------------------------------------------------
    def nodes(self, start=None):
        """Every node below start (the app by default), depth first."""
        stack = [start or self.root]
        while stack:
            node = stack.pop()
            yield node
            try:
                count = node.childCount
            except GLib.Error:
                continue
            for i in reversed(range(count)):
                try:
                    child = node.getChildAtIndex(i)
                except GLib.Error:
                    child = None
                if child is not None:
                    stack.append(child)

    def find(self, role=None, name=None, showing=True, start=None):
        """The first node with that role and name (None matches any) or None; by default
        only nodes on screen, as a screen reader's user meets them."""
        for node in self.nodes(start):
            try:
                if role is not None and node.getRole() != role:
                    continue
                if name is not None and node.name != name:
                    continue
                if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
            except GLib.Error:
                continue
            return node
        return None

    def wait_for_node(self, what, timeout=TIMEOUT, **criteria):
        try:
            return poll(what, lambda: self.find(**criteria), timeout)
        except CheckFailed as failure:
            raise CheckFailed(f"{failure}; on screen:\n    "
                              + "\n    ".join(self.showing(criteria.get("start")))) from None

    def showing(self, start=None):
        """What is on screen below start, one line per node, for a failure's report."""
        lines = []
        for node in self.nodes(start):
            try:
                if node.getState().contains(pyatspi.STATE_SHOWING):
                    lines.append(describe(node))
            except GLib.Error:
                continue
        return lines

    def wait_for_gone(self, what, timeout=TIMEOUT, **criteria):
        """Waits until no node on screen matches (a page or dialog has left)."""
        poll(what, lambda: self.find(**criteria) is None, timeout)

    # ---- acting ----------------------------------------------------------------------
    def focus(self, node):
        """Moves the keyboard focus to the node, as a screen reader's focus command does."""
        self.focus_window()
        node.queryComponent().grabFocus()
        poll(f"the focus on {describe(node)}",
             lambda: node.getState().contains(pyatspi.STATE_FOCUSED))

    def press(self, node):
        """Runs the node's "Press" action, as a screen reader's activate command does."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise CheckFailed(f"{describe(node)} offers no Press action (only {names})")
        action.doAction(names.index("Press"))

    def focus_and_press(self, node):
        """Presses a button from the keyboard. (Qt 6.4's buttons answer AT-SPI's "Press"
        action as done without clicking, so the action is no way to press them.)"""
        self.focus(node)
        self.keys("space")

    def focus_window(self):
        """Gives the app's X window the keyboard, as no window manager is there to do it."""
        if self._window is None:
            self._window = self._search_window()
        subprocess.run(["xdotool", "windowfocus", "--sync", self._window], check=True)

    def _search_window(self):
        def search():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                  "--name", "^Dayledger$"], capture_output=True, text=True)
            return out.stdout.split()[0] if out.returncode == 0 and out.stdout.split() else None

        return poll("the Dayledger window", search)

    def keys(self, *names):
        """Key presses by xdotool's names ("Tab", "alt+3", "Return")."""
        self.focus_window()
        subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)

    def type_text(self, text):
        self.focus_window()
        subprocess.run(["xdotool", "type", "--delay", "20", "--", text], check=True)


def run_checks(setup, checks, after_failure=None):
    """Runs setup(), which returns the app, then each check(app) in turn, printing each
    verdict; a failing check does not keep the next from running (after_failure(app) may
    tidy up after it). Returns the process status: 0 when everything passed."""
    try:
        app = setup()
    except CheckFailed as failure:
        print(f"a11y: FAILED before the checks: {failure}", file=sys.stderr)
        return 1
    failed = 0
    for check in checks:
        try:
            check(app)
            print(f"a11y: {check.__name__} passed")
        except CheckFailed as failure:
            print(f"a11y: FAILED {check.__name__}: {failure}", file=sys.stderr)
            failed += 1
            if after_failure:
                after_failure(app)
    return 1 if failed else 0
