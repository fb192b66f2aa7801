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

for tool in Xvfb xdotool sqlite3 import convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
# ImageMagick's own convert, not a wrapper that may stand in front of it on PATH.
magick=$(command -v convert)
[ -x /usr/bin/convert ] && magick=/usr/bin/convert

# The user's world: a fresh HOME with its own XDG directories, so nothing of the
# real user's settings or data is read or written.
work=$(mktemp -d)
home=$work/home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
       XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
db=$XDG_DATA_HOME/dayledger/dayledger2.db
conf=$XDG_CONFIG_HOME/Brisvale/OrvaneQtQml3.conf

rm -rf "$shots"
mkdir -p "$shots"
last_shot="(none yet)"
shot_no=0
step="start-up"
xvfb_pid= app_pid=

cleanup() {
  local pid
  for pid in $app_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work" || true
}
trap cleanup EXIT

fail() {
  echo "e2e: FAILED at step '$step': $*" >&2
  echo "e2e: last screenshot: $last_shot" >&2
  if [ -s "$work/app.log" ]; then
    echo "e2e: the app's last messages:" >&2
    tail -n 15 "$work/app.log" | sed 's/^/    /' >&2
  fi
  exit 1
}

# ---- the X server and the app ------------------------------------------------------
# Xvfb picks a free display itself and reports it, so parallel runs cannot collide.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1300x700x24 -nolisten tcp -noreset \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
read -r -t 10 display <"$work/display" || true
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$display

# The software scene graph needs no GPU and draws the same pixels on every machine.
TZ=UTC LANG=C.UTF-8 QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  "$app" >"$work/app.log" 2>&1 &
app_pid=$!

# ---- helpers -----------------------------------------------------------------------
# Polls a condition every 0.1 s for at most $2 seconds (default 10).
wait_for() {
  local what=$1 limit=${2:-10}; shift 2
  local tries=$((limit * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended (while waiting for $what)"
    sleep 0.1
  done
  shot "timeout"
  fail "$what did not happen within ${limit}s"
}

capture() { import -window "$win" "$1" 2>/dev/null; }

shot() {
  shot_no=$((shot_no + 1))
  last_shot=$(printf '%s/%02d-%s.png' "$shots" "$shot_no" "$1")
  capture "$last_shot" || true
}

# The screen is still when two captures 0.15 s apart are the same (transitions of
# pages and dialogs last a few hundred milliseconds).
settle() {
  local a=$work/a.png b=$work/b.png tries=40
  capture "$a"
  while ((tries-- > 0)); do
    sleep 0.15
    capture "$b"
    cmp -s <("$magick" "$a" rgb:-) <("$magick" "$b" rgb:-) && return 0
    mv "$b" "$a"
  done
  return 0
}

pixel() {  # colour at x y of the window, as #rrggbb
  capture "$work/p.png" && "$magick" "$work/p.png" -crop "1x1+$1+$2" -depth 8 txt:- \
    | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'a-f' 'A-F'
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }

click() { xdotool mousemove --window "$win" "$1" "$2" click "${3:-1}"; }
keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 12 -- "$1"; }
sql() { sqlite3 -batch -noheader "$db" "$1" 2>/dev/null; }
sql_is() { [ "$(sql "$1")" = "$2" ]; }
# The view state is the signed-in user's: the INI file keeps users/<id>/<key> as [users] <id>\<key>.
setting_is() { grep -qxF "$uid\\$1=$2" "$conf" 2>/dev/null; }

# The y of the middle of the highlighted (selected) table row, or nothing.
selected_row_y() {
  capture "$work/r.png"
  "$magick" "$work/r.png" -crop 1x600+30+100 +repage -depth 8 txt:- \
    | awk -F'[,:]' 'toupper($0) ~ /#721675/ { y = $2 + 100; if (min == "") min = y; max = y }
                    END { if (min != "") print int((min + max) / 2) }'
}

# The home page's header is a violet gradient; the login page is black up there.
header_violet() { local p; p=$(pixel 650 3); [ -n "$p" ] && ((16#${p:1:2} > 128 && 16#${p:5:2} > 200)); }
login_shown() { pixel_is 650 3 "#000000"; }
row_selected() { [ -n "$(selected_row_y)" ]; }

# ---- the session ---------------------------------------------------------------------
step="window"
win=
find_window() { win=$(xdotool search --onlyvisible --name '^Dayledger$' 2>/dev/null | head -n 1); [ -n "$win" ]; }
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
click 650 310                     # the user name field of the login page
type_text "ada"; keys Tab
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
click 300 "$y" 3                  # right click: the row's action menu
settle
shot "row-menu"
click 650 370                     # "Set Done"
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
  setting_is customerPageSize 50
settle
shot "customers"

step="link the task to the customer"
keys alt+1                        # Tasks tab
settle
keys Down ctrl+e                  # select the task and edit it
settle
click 648 215                     # "Select Customer..."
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
wait_for "the task list's page size stored" 5 setting_is taskPageSize 10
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
  setting_is "${kv%%=*}" "${kv#*=}" || fail "the settings file lacks $kv: $(tr '\n' ' ' <"$conf")"
done
[ "$(stat -c %a "$conf")" = 600 ] || fail "the settings file is not owner-only: $(stat -c %a "$conf")"
kill -0 "$app_pid" 2>/dev/null || fail "the app ended during the session"

echo "e2e: first session passed; screenshots in $shots"
