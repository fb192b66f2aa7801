#!/usr/bin/env bash
# Starts the built Dayledger in a real X window under Xvfb, on throwaway HOME and
# XDG directories (so a fresh database and fresh settings) and a session bus of its own
# with Debian's notification-daemon on it, drives it with the keyboard through xdotool,
# and saves PNG screenshots into docs/screenshots/.
#
#   scripts/screenshots.sh [build-dir]      (default: $DAYLEDGER_BUILD_DIR or build/)
#
# To add a screenshot, append steps to the "Scenes" section: `keys` presses keys
# (xdotool names: Tab, Return, space, alt+2, ctrl+n ...), `type_text` types text,
# `pause` waits for the window to settle, `shot NAME` saves docs/screenshots/NAME.png.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-${DAYLEDGER_BUILD_DIR:-$here/build}}
exe="$build_dir/app/dayledger"
out="$here/docs/screenshots"

daemon=/usr/lib/notification-daemon/notification-daemon
for tool in Xvfb xdotool import dbus-daemon "$daemon" /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh --deps installs it)" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "screenshots: no executable at $exe (build first)" >&2; exit 1; }
mkdir -p "$out"

tmp=$(mktemp -d)
xvfb_pid=
bus_pid=
daemon_pid=
app_pid=
# Every step tolerates failure: a killed process makes `wait` return non-zero, and under
# set -e that would end the clean-up before the X server is stopped.
cleanup() {
  set +e
  local pid
  for pid in $app_pid $daemon_pid $bus_pid $xvfb_pid; do
    { kill "$pid"; wait "$pid"; } 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/home/config"
export XDG_DATA_HOME="$tmp/home/data"
export XDG_CACHE_HOME="$tmp/home/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1400x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

# The session bus: the tests' configuration, which names no service directory.
dbus-daemon --config-file="$here/tests/common/session-bus.conf" --address="unix:dir=$tmp" \
  --nofork --print-address=3 3>"$tmp/bus-address" >/dev/null 2>&1 </dev/null &
bus_pid=$!
for _ in $(seq 100); do [ -s "$tmp/bus-address" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus-address")
# The icon where the notification server looks it up by the app's id.
mkdir -p "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
cp "$here/packaging/com.brisvale.Dayledger.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/"
NO_AT_BRIDGE=1 "$daemon" >"$tmp/daemon.log" 2>&1 &
daemon_pid=$!
# Reminders go on with the window closed, for the notification scene at the end.
mkdir -p "$XDG_CONFIG_HOME/Brisvale"
printf '[General]\nkeepRemindingWhenClosed=true\n' >"$XDG_CONFIG_HOME/Brisvale/OrvaneQtQml3.conf"

# The README shows the English texts.
LC_ALL=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=xcb "$exe" >"$tmp/app.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Dayledger$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshots: no Dayledger window" >&2; cat "$tmp/app.log" >&2; exit 1; }
# There is no window manager: place the window and give it the keyboard ourselves.
xdotool windowmove "$window" 0 0
xdotool windowfocus --sync "$window"

pause() { sleep "${1:-1}"; }
keys() { xdotool key --window "$window" --delay 60 "$@"; pause 0.5; }
type_text() { xdotool type --window "$window" --delay 40 "$1"; pause 0.3; }
shot() {
  pause 1
  import -window "$window" "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

# ---- Scenes ---------------------------------------------------------------
demo_user=demo
demo_pass=demo-pass-1

pause 2
shot login

# Login page: user name, password, "Sign in", "Create account".
keys Tab Tab Tab space
pause 1
type_text "Dana Demo"
keys Tab
type_text "$demo_user"
keys Tab
type_text "$demo_pass"
keys Tab
type_text "$demo_pass"
shot register

# Registration page: Return registers; back on the login page the new name is filled in and
# the password field has the focus.
keys Return
pause 2
type_text "$demo_pass"
keys Return
pause 2
shot home

# Tasks page: a few tasks made through the task dialog (Ctrl+N; name; "Add minutes"
# two Tabs on; the level box one Tab further; back to the name; Ctrl+D done; Return saves).
new_task() { # name minutes level [done]
  keys ctrl+n
  pause 1
  type_text "$1"
  keys Tab Tab
  type_text "$2"
  keys Tab ctrl+a
  type_text "$3"
  keys shift+Tab shift+Tab shift+Tab
  [ "${4:-}" = done ] && keys ctrl+d
  keys Return
  pause 1
}
new_task "Call Acme about the contract" 120 75
new_task "Send invoice 1043 & reminder" 1500 35
new_task "Water the office plants" 30 10 done
new_task "Prepare the quarterly report" 4320 60
# One overdue task: the picker (Ctrl+G) two days back, confirmed with Return.
keys ctrl+n
pause 1
type_text "Renew the domain"
keys ctrl+g
pause 1
keys Left Left Return
keys Return
pause 1
shot tasks

# The task dialog open on the second row (Down twice, Ctrl+E).
keys Down Down ctrl+e
pause 1
shot task-dialog
keys Escape

# Calendar (Alt+2) and chart (Alt+4) holding the tasks above, plus two due within the
# hour, so that today shows its count badge and a "Done" bar; back to the Tasks tab.
new_task "Book the team lunch" 45 15
new_task "Check the backups" 60 40 done
keys alt+2
pause 1
shot calendar
keys alt+4
pause 1
shot chart
keys alt+1

# Customers page and a reminder. The rows go straight into the database (the customer
# form's notes field keeps the Tab key, so the keyboard cannot walk past it); Home on
# the Customers tab reloads the list. The task due in five minutes is announced at the
# next minute tick of the reminder check, so the toast is on screen a minute later.
command -v sqlite3 >/dev/null || { echo "screenshots: sqlite3 is missing (scripts/setup.sh --deps installs it)" >&2; exit 1; }
db="$XDG_DATA_HOME/dayledger/dayledger2.db"
uid=$(sqlite3 "$db" "SELECT id FROM users WHERE username = '$demo_user'")
sqlite3 "$db" <<SQL
INSERT INTO customers (user_id, name, notes, create_at) VALUES
  ($uid, 'Acme Tools Ltd', 'Contract renewal in spring', datetime('now', '-9 days')),
  ($uid, 'Birch & Daughters', '', datetime('now', '-6 days')),
  ($uid, 'Cobalt Studio', 'Prefers email', datetime('now', '-4 days')),
  ($uid, 'Dunmore Bakery', '', datetime('now', '-2 days')),
  ($uid, 'Elm Street Dental', '', datetime('now', '-1 hours'));
INSERT INTO customer_contacts (customer_id, type, value, label)
  SELECT id, 'phone', '+44 20 7946 0321', 'office' FROM customers WHERE name = 'Acme Tools Ltd'
  UNION ALL SELECT id, 'email', 'orders@acme-tools.example', '' FROM customers WHERE name = 'Acme Tools Ltd'
  UNION ALL SELECT id, 'phone', '+1 555 0142', 'mobile' FROM customers WHERE name = 'Birch & Daughters'
  UNION ALL SELECT id, 'address', '12 Birch Lane, Leeds', '' FROM customers WHERE name = 'Birch & Daughters'
  UNION ALL SELECT id, 'email', 'hello@cobalt.example', '' FROM customers WHERE name = 'Cobalt Studio'
  UNION ALL SELECT id, 'phone', '+353 1 555 0199', 'shop' FROM customers WHERE name = 'Dunmore Bakery'
  UNION ALL SELECT id, 'email', 'bread@dunmore.example', '' FROM customers WHERE name = 'Dunmore Bakery'
  UNION ALL SELECT id, 'phone', '+1 555 0187', 'front desk' FROM customers WHERE name = 'Elm Street Dental';
SQL
keys alt+3
keys Home
shot customers

# Only now the due task: a reminder tick before the customers shot would put the toast on it.
sqlite3 "$db" <<SQL
INSERT INTO tasks (user_id, customer_id, name, notes, level, active, expire_at, expire_at_epoch)
  SELECT $uid, id, 'Call back Acme about the offer', '', 40, 0,
         strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+5 minutes'),
         CAST(strftime('%s', 'now', '+5 minutes') AS INTEGER)
  FROM customers WHERE name = 'Acme Tools Ltd';
SQL
pause 61
shot toast

# A desktop notification: the window closed (reminders go on hidden), one more task due
# soon, announced as a bubble at the next minute tick.
sqlite3 "$db" <<SQL
INSERT INTO tasks (user_id, name, notes, level, active, expire_at, expire_at_epoch)
  VALUES ($uid, 'Send the signed contract to Acme', '', 60, 0,
          strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+8 minutes'),
          CAST(strftime('%s', 'now', '+8 minutes') AS INTEGER));
SQL
/usr/bin/python3 "$here/tests/e2e/close-window.py" "$window"
bubble=
for _ in $(seq 700); do
  bubble=$(xdotool search --onlyvisible --name '^Notification$' 2>/dev/null | head -n1 || true)
  [ -n "$bubble" ] && break
  sleep 0.1
done
[ -n "$bubble" ] || { echo "screenshots: no notification bubble" >&2; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$bubble")"
import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage \
  "$out/notification.png"
echo "screenshots: $out/notification.png"
