#!/usr/bin/env bash
# Reminders that reach the user, in real windows under Xvfb with Debian's notification-daemon
# on a private session bus: a signed-in user who keeps reminders running closes the window;
# the process stays, the reminder arrives as a real bubble, and its "Show" button brings the
# window back with the task open. A second start raises the running window and ends with 0;
# a second process on the same database file, out of reach of the first, refuses to write.
#   reminders.sh <dayledger executable> <screenshot dir> <app icon>
set -euo pipefail

app=$1
shots=$2
icon=$3
daemon=/usr/lib/notification-daemon/notification-daemon
python=/usr/bin/python3

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
for tool in dbus-daemon dbus-monitor "$daemon" "$python"; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
"$python" -c 'import Xlib' 2>/dev/null || { echo "e2e: python3-xlib is missing (scripts/setup.sh installs it)" >&2; exit 1; }
e2e_begin "$shots"

# The installed icon, where the notification server looks it up by the app's id.
mkdir -p "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
cp "$icon" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/com.brisvale.Dayledger.svg"
mkdir -p "$(dirname "$conf")"
printf '[General]\nkeepRemindingWhenClosed=true\nnotifyMinutes=10\n' >"$conf"

start_x
start_bus
dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
  "type='method_call',interface='org.freedesktop.Notifications'" >"$work/bus-calls.log" 2>&1 &
background_pids+=($!)
NO_AT_BRIDGE=1 "$daemon" >"$work/daemon.log" 2>&1 &
background_pids+=($!)
start_app
started=$(date +%s)

bubble=
find_bubble() { bubble=$(xdotool search --onlyvisible --name '^Notification$' 2>/dev/null | head -n 1); [ -n "$bubble" ]; }
bubble_gone() { ! xdotool search --onlyvisible --name '^Notification$' >/dev/null 2>&1; }
hidden() { ! window_shown; }
bus_call_seen() { grep -q -- "$1" "$work/bus-calls.log"; }

step="sign in"
wait_for "the Dayledger window" 20 find_window
xdotool windowfocus --sync "$win"
wait_for "the login page" 10 login_shown
click 613 425                     # "Create account"
settle
type_text "Ada Lovelace"; keys Tab
type_text "ada";          keys Tab
type_text "correct horse battery"; keys Tab
type_text "correct horse battery"
click 820 467                     # "Register"
wait_for "the new account" 10 sql_is "SELECT count(*) FROM users;" 1
settle
click 650 310                     # the user name field of the login page
type_text "ada"; keys Tab
type_text "correct horse battery"; keys Return
wait_for "the home page" 10 header_violet
settle
shot "home"
uid=$(sql "SELECT id FROM users WHERE username = 'ada';")
sql "INSERT INTO tasks (user_id, name, notes, level, active, expire_at, expire_at_epoch)
     VALUES ($uid, 'Call the printer', '', 40, 0,
             strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+5 minutes'),
             CAST(strftime('%s', 'now', '+5 minutes') AS INTEGER));"
task=$(sql "SELECT id FROM tasks;")

step="close the window"
"$python" "$here/close-window.py" "$win"
wait_for "the window to hide" 10 hidden
kill -0 "$app_pid" 2>/dev/null || fail "closing the window ended the app"

step="reminder"
# The first check runs a minute after the start.
wait_for "a notification bubble" $((started + 90 - $(date +%s))) find_bubble
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the app ended while hidden"
hidden || fail "the reminder showed the hidden window"
bus_call_seen 'string "Task expiring soon: Call the printer"' || fail "no Notify with the task's summary"
eval "$(xdotool getwindowgeometry --shell "$bubble")"
import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage \
  "$shots/notification.png"
last_shot=$shots/notification.png

step="Show on the bubble"
# The bubble's buttons sit in a row near its foot, "Show" first.
xdotool mousemove "$((X + 123))" "$((Y + HEIGHT - 39))" click 1
wait_for "the window back" 10 find_window
hidden && fail "the window is still hidden"
wait_for "the bubble to close" 10 bubble_gone
settle
shot "shown"
bus_call_seen 'member=CloseNotification' || fail "the bubble was not closed through the bus"
# The task dialog stands in the middle of the window, over the dimmed page.
dialog_open() { pixel_is 600 170 "#2B2B2B" && pixel_is 300 400 "#4B4B4B"; }
wait_for "the task dialog" 10 dialog_open

step="second start"
keys Escape
settle
"$python" "$here/close-window.py" "$win"
wait_for "the window to hide again" 10 hidden
second_out=$(timeout 20 "$app" 2>"$work/second.err") || fail "the second start ended with $? ($(cat "$work/second.err"))"
[ "$second_out" = "Dayledger is already running: its window was brought forward." ] \
  || fail "the second start said: $second_out"
wait_for "the first window raised" 10 find_window
settle
shot "raised"

step="second process on the same file"
other=$work/other
mkdir -p "$other/config/Brisvale" "$other/run"
chmod 700 "$other/run"
printf '[General]\ndbPath=%s\n' "$db" >"$other/config/Brisvale/OrvaneQtQml3.conf"
before=$(sha256sum "$db")
HOME=$other XDG_CONFIG_HOME=$other/config XDG_DATA_HOME=$other/data XDG_RUNTIME_DIR=$other/run \
  DBUS_SESSION_BUS_ADDRESS=unix:path=$other/run/no-session-bus QT_QPA_PLATFORM=xcb \
  "$app" >"$work/refused.log" 2>&1 &
refused_pid=$!
background_pids+=("$refused_pid")
box=
find_box() { box=$(xdotool search --onlyvisible --pid "$refused_pid" 2>/dev/null | head -n 1); [ -n "$box" ]; }
wait_for "the refusal" 10 find_box
grep -qx "This database is open in another Dayledger window." "$work/refused.log" \
  || fail "the second process said: $(cat "$work/refused.log")"
import -window "$box" "$shots/database-in-use.png" 2>/dev/null || true
[ "$(sha256sum "$db")" = "$before" ] || fail "the second process changed the database file"
[ ! -e "$db-journal" ] || fail "the second process began a write"
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 50); do kill -0 "$refused_pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$refused_pid" || status=$?
[ "$status" = 1 ] || fail "the refused process ended with $status"
[ "$(sql "SELECT active FROM tasks WHERE id = $task;")" = 0 ] || fail "the task changed"
kill -0 "$app_pid" 2>/dev/null || fail "the first process ended"

echo "e2e: reminders passed; screenshots in $shots"
