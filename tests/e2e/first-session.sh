#!/usr/bin/env bash
# A new user's first session, in a real window under Xvfb, driven only through the
# X server (xdotool key presses, typing and clicks): register, sign in, create a
# task with a due time in the task dialog, mark it done from the table, create a
# customer with a phone contact, link the task to it, choose page sizes and sorts,
# sign out. After each step the database file is read with sqlite3 and a screenshot
# is kept; a step that does not take fails the run with the last screenshot's path.
#   first-session.sh <dayledger executable> <screenshot dir>
set -euo pipefail

app=$1
shots=$2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
e2e_begin "$shots"

# ---- the X server and the app ------------------------------------------------------
start_x
start_app

# ---- helpers -----------------------------------------------------------------------
# The y of the middle of the highlighted (selected) table row, or nothing.
selected_row_y() {
  capture "$work/r.png"
  "$magick" "$work/r.png" -crop 1x600+30+100 +repage -depth 8 txt:- \
    | awk -F'[,:]' 'toupper($0) ~ /#721675/ { y = $2 + 100; if (min == "") min = y; max = y }
                    END { if (min != "") print int((min + max) / 2) }'
}

row_selected() { [ -n "$(selected_row_y)" ]; }

# The lists' view state is the signed-in user's: the INI file keeps users/<id>/<key> as
# [users] <id>\<key>.
view_setting_is() { grep -qxF "$uid\\$1=$2" "$conf" 2>/dev/null; }

# ---- the session ---------------------------------------------------------------------
step="window"
wait_for "the Dayledger window" 20 find_window
xdotool windowfocus --sync "$win"
wait_for "the database file" 10 test -s "$db"
settle
shot "login"
login_shown || fail "the first page is not the login page"

step="register"
click 613 425                     # "Create account"
settle
type_text "Ada Lovelace"; keys Tab
type_text "ada";          keys Tab
type_text "correct horse battery"; keys Tab
type_text "correct horse battery"
shot "registration-form"
click 820 467                     # "Register"
wait_for "the new account in the users table" 10 \
  sql_is "SELECT username || '|' || name || '|' || active FROM users;" "ada|Ada Lovelace|1"
settle
shot "registered"

step="sign in"
# The login page comes back with the new name filled in and the password field focused.
type_text "correct horse battery"; keys Return
wait_for "the home page" 10 header_violet
settle
shot "home"
uid=$(sql "SELECT id FROM users WHERE username = 'ada';")

step="create a task"
before=$(date +%s)
keys ctrl+n                       # new task
settle
type_text "Call the printer"
keys ctrl+g                       # date-time picker, at the current time
settle
keys Down                         # one week later
shot "due-time-picker"
keys Return                       # confirm the picked time
settle
keys ctrl+w ctrl+w ctrl+w ctrl+w  # level 1 -> 5
shot "task-dialog"
keys Return                       # save
wait_for "the task in the tasks table" 10 \
  sql_is "SELECT count(*) FROM tasks WHERE user_id = $uid AND name = 'Call the printer';" 1
row=$(sql "SELECT level || '|' || active || '|' || ifnull(customer_id, 0) FROM tasks;")
[ "$row" = "5|0|0" ] || fail "the task was stored as level|done|customer = $row, not 5|0|0"
due=$(sql "SELECT expire_at_epoch FROM tasks;")
expected=$((before + 7 * 86400))
((due >= expected - 120 && due <= expected + 120)) \
  || fail "the task is due at epoch $due, not a week from now ($expected)"
[ "$(sql "SELECT expire_at FROM tasks;")" = "$(date -u -d "@$due" +%Y-%m-%dT%H:%M:%S.000Z)" ] \
  || fail "expire_at and expire_at_epoch disagree"
settle
shot "task-created"
# The column headers must be there from the first row on, not only after a tab change.
pixel_is 20 105 "#444444" || fail "the task table shows no column headers above its first row"

step="mark the task done from the table"
keys Down                         # select the first row
wait_for "a selected row" 5 row_selected
y=$(selected_row_y)
click 300 "$y" 3                  # right click: the row's menu, at the pointer, on "Open"
settle
shot "row-menu"
keys Down Return                  # "Set done"
wait_for "the task marked done" 10 sql_is "SELECT active FROM tasks;" 1
settle
shot "task-done"

step="create a customer"
keys alt+3                        # Customers tab
settle
keys ctrl+n                       # new customer
settle
type_text "Printworks Ltd"
click 976 360                     # "Add" a contact row (type phone)
settle
click 578 402                     # its value field
type_text "+44 20 7946 0000"; keys Tab
type_text "office"
shot "customer-dialog"
keys Return                       # save
wait_for "the customer with its phone contact" 10 \
  sql_is "SELECT c.name || '|' || k.type || '|' || k.value || '|' || k.label
            FROM customers c JOIN customer_contacts k ON k.customer_id = c.id
           WHERE c.user_id = $uid;" "Printworks Ltd|phone|+44 20 7946 0000|office"
cid=$(sql "SELECT id FROM customers;")
settle
click 450 115                     # sort by the Name column
click 1228 671                    # page size box
settle
click 1228 623                    # 50
wait_for "the customer list's page size and sort stored" 5 \
  view_setting_is customerPageSize 50
settle
shot "customers"

step="link the task to the customer"
keys alt+1                        # Tasks tab
settle
keys Down ctrl+e                  # select the task and edit it
settle
click 648 215                     # "Select customer..."
settle
type_text "Print"
settle
shot "customer-picker"
click 540 261                     # the one match
settle
shot "task-with-customer"
keys Return                       # save
wait_for "the task linked to the customer" 10 sql_is "SELECT customer_id FROM tasks;" "$cid"
sql_is "SELECT active || '|' || level FROM tasks;" "1|5" \
  || fail "editing the link changed the task: $(sql "SELECT active || '|' || level FROM tasks;")"
settle
click 420 115                     # sort by the Name column
click 1228 671                    # page size box
settle
click 1228 539                    # 10
wait_for "the task list's page size stored" 5 view_setting_is taskPageSize 10
settle
shot "tasks"

step="sign out"
keys ctrl+l
wait_for "the login page" 10 login_shown
settle
shot "signed-out"

step="settings"
for kv in taskPageSize=10 taskSortColumn=1 taskSortOrder=0 \
          customerPageSize=50 customerSortColumn=1 customerSortOrder=0; do
  view_setting_is "${kv%%=*}" "${kv#*=}" || fail "the settings file lacks $kv: $(tr '\n' ' ' <"$conf")"
done
[ "$(stat -c %a "$conf")" = 600 ] || fail "the settings file is not owner-only: $(stat -c %a "$conf")"
kill -0 "$app_pid" 2>/dev/null || fail "the app ended during the session"

echo "e2e: first session passed; screenshots in $shots"
