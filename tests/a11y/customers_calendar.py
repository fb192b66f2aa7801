"""A screen reader's user reads the Customers table and the calendar's month by name:
registers, signs in, adds a customer with the keyboard, then looks for the customer's
cell and the table's headers on the Customers page and for the month shown on the
calendar. Run through run.sh."""

import datetime
import sys

import pyatspi

from atspi_app import CheckFailed, DayledgerApp, poll, run_checks

USER = "ada"
PASSWORD = "correct horse battery"
CUSTOMER = "Printworks Ltd"
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def month_title(day):
    return f"{MONTHS[day.month - 1]} {day.year}"


def sign_up_and_in(app):
    app.focus_and_press(app.wait_for_node("the login page", role=pyatspi.ROLE_PUSH_BUTTON,
                                          name="Create account"))
    app.wait_for_gone("the login page leaving", role=pyatspi.ROLE_PUSH_BUTTON, name="Sign in")
    app.focus(app.wait_for_node("the registration form", role=pyatspi.ROLE_TEXT, name="Full name"))
    app.type_text("Ada Lovelace")
    app.keys("Tab")
    app.type_text(USER)
    app.keys("Tab")
    app.type_text(PASSWORD)
    app.keys("Tab")
    app.type_text(PASSWORD)
    app.focus_and_press(app.find(role=pyatspi.ROLE_PUSH_BUTTON, name="Register"))

    app.wait_for_gone("the registration form leaving", role=pyatspi.ROLE_PUSH_BUTTON,
                      name="Register")
    # The login page comes back with the new name filled in, ready for the password.
    app.focus(app.wait_for_node("the login page again", role=pyatspi.ROLE_PASSWORD_TEXT))
    app.type_text(PASSWORD)
    app.keys("Return")
    app.wait_for_node("the home page", role=pyatspi.ROLE_PAGE_TAB, name="Customers")


def check_customers_table(app):
    app.keys("alt+3")
    pager = app.wait_for_node("the Customers page", role=pyatspi.ROLE_COMBO_BOX,
                              name="Rows per page")
    page = pager.parent
    app.keys("ctrl+n")
    app.focus(app.wait_for_node("the customer form", role=pyatspi.ROLE_TEXT, name="Name"))
    app.type_text(CUSTOMER)
    app.keys("Return")
    app.wait_for_gone("the customer form closing", role=pyatspi.ROLE_TEXT, name="Name")

    # A cell read on its own names its column and row too.
    cell = f"Name {CUSTOMER}, row 1 of 1"
    app.wait_for_node(f"a table cell named {cell!r} on the Customers page", start=page,
                      role=pyatspi.ROLE_TABLE_CELL, name=cell)
    for header in ("ID", "Name", "Created at"):
        app.wait_for_node(f"the column header {header!r} on the Customers page", start=page,
                          role=pyatspi.ROLE_TABLE_COLUMN_HEADER, name=header)


def check_calendar_title(app):
    before = datetime.datetime.now(datetime.timezone.utc)
    app.keys("alt+2")
    app.wait_for_node("the calendar", role=pyatspi.ROLE_PUSH_BUTTON, name="Next month")
    # The month may turn while the check runs.
    titles = {month_title(before), month_title(datetime.datetime.now(datetime.timezone.utc))}

    def title():
        for name in titles:
            node = app.find(name=name)
            if node is not None:
                return node
        return None

    node = poll(f"the month title named {' or '.join(sorted(titles))}", title)
    if node.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        raise CheckFailed(f"the month title is a {node.getRoleName()}, not a push button")
    if node.description != "Choose month":
        raise CheckFailed(f"the month title is described as {node.description!r}, "
                          "not 'Choose month'")
    app.press(node)
    app.wait_for_node("the month dialog opened by pressing the title", role=pyatspi.ROLE_SPIN_BUTTON,
                      name="Year")


def signed_in():
    app = DayledgerApp.attach()
    sign_up_and_in(app)
    return app


def main():
    # Each check leaves the app on a page of its own choosing, so one failing does not
    # keep the next from running.
    return run_checks(signed_in, (check_customers_table, check_calendar_title))


if __name__ == "__main__":
    sys.exit(main())
