"""Everything a screen reader's user can reach says what it is: on every page and in every
dialog, each focusable object on screen has a role and a name, and each button-like one a
press action. Also what Orca announces by itself: the table cells name their column and row,
the selected row has the keyboard, the undo bar is an alert. Run through run.sh."""

import sys

import pyatspi
from gi.repository import GLib

from atspi_app import CheckFailed, DayledgerApp, describe, poll, run_checks
from customers_calendar import sign_up_and_in

TASK = "Send invoice"
# Roles that tell a screen reader nothing about what the object is.
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_REDUNDANT_OBJECT,
           pyatspi.ROLE_FILLER}
# Roles of objects that act when activated: they need an action to run.
ACTING = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
          pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LINK,
          pyatspi.ROLE_TABLE_COLUMN_HEADER}


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def faults_of(node):
    """What a screen reader's user would miss on this object, or None."""
    state = node.getState()
    if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_FOCUSABLE)):
        return None
    # Qt calls more focusable than Tab ever reaches: a text says itself; a scroll bar is told
    # by its role and orientation; the display inside a combo box is read with the box.
    role = node.getRole()
    if role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_SCROLL_BAR):
        return None
    if role == pyatspi.ROLE_TEXT and node.parent.getRole() == pyatspi.ROLE_COMBO_BOX:
        return None
    faults = []
    if node.getRole() in NO_ROLE:
        faults.append("no role")
    if not (node.name or "").strip():
        # Qt 6.4 withholds the name of every field in password mode, whatever the document
        # sets; the description is all that it lets through.
        if node.getRole() != pyatspi.ROLE_PASSWORD_TEXT or not (node.description or "").strip():
            faults.append("no name")
    if node.getRole() in ACTING and not {"Press", "Toggle"} & set(actions_of(node)):
        faults.append(f"no press action (only {actions_of(node)})")
    return faults or None


def walk(app, where):
    """Fails naming every focusable object on screen that lacks a role, name or action."""
    found = []
    for node in app.nodes():
        try:
            faults = faults_of(node)
        except GLib.Error:
            continue
        if faults:
            found.append(f"{describe(node)} (parent {describe(node.parent)}): {', '.join(faults)}")
    if found:
        raise CheckFailed(f"{where}:\n    " + "\n    ".join(found))


def check_login_page(app):
    app.wait_for_node("the login page", role=pyatspi.ROLE_PUSH_BUTTON, name="Sign in")
    walk(app, "the login page")
    field = app.wait_for_node("the password field", role=pyatspi.ROLE_PASSWORD_TEXT)
    if field.description != "Password":
        raise CheckFailed(f"the password field is described as {field.description!r}")


def add_task(app):
    app.keys("alt+1")
    app.wait_for_node("the Tasks page", role=pyatspi.ROLE_COMBO_BOX, name="Page size")
    app.keys("ctrl+n")
    app.focus(app.wait_for_node("the task form", role=pyatspi.ROLE_TEXT, name="Task name"))
    app.type_text(TASK)
    walk(app, "the task form")
    # The picker's OK takes the due time it starts from, then Return saves the form.
    app.keys("ctrl+g")
    # Its month buttons: the calendar page's are not on show, and OK may be scrolled away.
    app.wait_for_node("the date-time picker", role=pyatspi.ROLE_PUSH_BUTTON, name="Next month")
    walk(app, "the date-time picker")
    app.keys("Return")
    app.wait_for_gone("the picker closing", role=pyatspi.ROLE_PUSH_BUTTON, name="Next month")
    app.keys("Return")
    app.wait_for_gone("the task form closing", role=pyatspi.ROLE_TEXT, name="Task name")


def check_pages(app):
    for keys, page, role, marker in (
            ("alt+1", "Tasks", pyatspi.ROLE_COMBO_BOX, "Page size"),
            ("alt+2", "Calendar", pyatspi.ROLE_PUSH_BUTTON, "Next month"),
            ("alt+3", "Customers", pyatspi.ROLE_COMBO_BOX, "Rows per page"),
            ("alt+4", "Task chart", pyatspi.ROLE_PUSH_BUTTON, "Filter")):
        app.keys(keys)
        app.wait_for_node(f"the {page} page", role=role, name=marker)
        walk(app, f"the {page} page")


def check_dialogs(app):
    app.keys("alt+1")
    app.focus_and_press(app.wait_for_node("the Settings button", role=pyatspi.ROLE_PUSH_BUTTON,
                                          name="Settings"))
    app.wait_for_node("the settings", role=pyatspi.ROLE_PUSH_BUTTON, name="Choose sound (WAV/MP3)")
    walk(app, "the settings")
    app.keys("Escape")
    app.wait_for_gone("the settings closing", role=pyatspi.ROLE_PUSH_BUTTON, name="Choose sound (WAV/MP3)")

    app.keys("alt+3", "ctrl+n")
    app.wait_for_node("the customer form", role=pyatspi.ROLE_TEXT, name="Name")
    walk(app, "the customer form")
    app.keys("Escape")
    app.wait_for_gone("the customer form closing", role=pyatspi.ROLE_TEXT, name="Name")

    # Return on the selected day, today, lists its tasks.
    app.keys("alt+2")
    app.wait_for_node("the calendar", role=pyatspi.ROLE_PUSH_BUTTON, name="Next month")
    app.keys("Return")
    app.wait_for_node("the day list", role=pyatspi.ROLE_PUSH_BUTTON, name="Close")
    walk(app, "the day list")
    app.keys("Escape")
    app.wait_for_gone("the day list closing", role=pyatspi.ROLE_PUSH_BUTTON, name="Close")


def check_table_and_menu(app):
    app.keys("alt+1")
    app.wait_for_node("the Tasks page", role=pyatspi.ROLE_COMBO_BOX, name="Page size")
    app.focus(app.wait_for_node("the search field", role=pyatspi.ROLE_TEXT,
                                name="Search by task id/name or customer name..."))
    app.keys("Down")
    name = f"Name {TASK}, row 1 of 1"

    def focused_row():
        node = app.find(role=pyatspi.ROLE_TABLE_CELL, name=name)
        return node if node is not None and node.getState().contains(pyatspi.STATE_FOCUSED) else None

    cell = poll(f"the keyboard on the cell named {name!r}", focused_row)
    if not cell.getState().contains(pyatspi.STATE_SELECTED):
        raise CheckFailed(f"{describe(cell)} has the keyboard but is not announced as selected")
    app.wait_for_node("the level cell by column and row", role=pyatspi.ROLE_TABLE_CELL,
                      name="Level 1, row 1 of 1")

    app.keys("shift+F10")
    app.wait_for_node("the row menu named for the task", role=pyatspi.ROLE_POPUP_MENU, name=TASK)
    app.wait_for_node("the menu's first action", role=pyatspi.ROLE_MENU_ITEM, name="Open")
    walk(app, "the row menu")
    app.keys("Escape")
    app.wait_for_gone("the menu closing", role=pyatspi.ROLE_POPUP_MENU, name=TASK)

    # The undo bar comes up as an alert, which Orca reads out as it appears.
    app.focus(poll("the row again", lambda: app.find(role=pyatspi.ROLE_TABLE_CELL, name=name)))
    app.keys("Delete")
    alert = app.wait_for_node("the undo bar as an alert", role=pyatspi.ROLE_ALERT)
    if TASK not in (alert.name or ""):
        raise CheckFailed(f"the undo alert is named {alert.name!r}, without the task's name")
    walk(app, "the undo bar")


def with_a_task():
    app = DayledgerApp.attach()
    check_login_page(app)
    sign_up_and_in(app)
    add_task(app)
    return app


def main():
    # After a failure, out of whatever was open, back to the home page for the next check.
    return run_checks(with_a_task, (check_pages, check_dialogs, check_table_and_menu),
                      lambda app: app.keys("Escape", "Escape"))


if __name__ == "__main__":
    sys.exit(main())
