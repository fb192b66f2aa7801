#!/usr/bin/env bash
# Runs one accessibility check against the real Dayledger, as a screen reader meets it:
# a private X server (Xvfb), a private session bus (dbus-daemon with the tests' own
# common/session-bus.conf), the AT-SPI bus launcher on that bus, and the app with its
# accessibility bridge on, all on a throwaway HOME. The check is a python3 script
# (pyatspi, with atspi_app.py beside this script) run with the given arguments; it finds
# the app by the process id in DAYLEDGER_PID. The run's status is the check's.
#   run.sh <dayledger executable> <check.py> [arguments...]
set -euo pipefail

app=$1
check=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Debian's own python3, which python3-pyatspi is for (another one may come first on PATH).
python=/usr/bin/python3
for tool in Xvfb dbus-daemon dbus-send xdotool "$python" /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "a11y: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
app_pid= launcher_pid= bus_pid= xvfb_pid=
cleanup() {
  local pid
  for pid in $app_pid $launcher_pid $bus_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work" || true
}
trap cleanup EXIT

fail() {
  echo "a11y: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "a11y: $(basename "$log"):" >&2; tail -n 20 "$log" | sed 's/^/    /' >&2; }
  done
  exit 1
}

# Reads the first line that a just-started process writes into the fifo $1, within 20 s.
read_fifo() {
  local line=
  read -r -t 20 line <"$1" || true
  printf '%s' "$line"
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_PID
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=

# Xvfb picks a free display itself and reports it, so parallel runs cannot collide.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1300x700x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=$(read_fifo "$work/display")
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=:$display

mkfifo "$work/bus"
dbus-daemon --nofork --config-file="$here/../common/session-bus.conf" --address="unix:dir=$work" \
  --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
bus_pid=$!
address=$(read_fifo "$work/bus")
[ -n "$address" ] || fail "the private session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$address

# The launcher starts the accessibility bus and announces it as org.a11y.Bus.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
launcher_pid=$!
a11y_bus_ready() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | grep -q 'string "'
}
for ((tries = 200; tries > 0; tries--)); do
  a11y_bus_ready && break
  kill -0 "$launcher_pid" 2>/dev/null || fail "the AT-SPI bus launcher ended"
  sleep 0.1
done
((tries > 0)) || fail "the accessibility bus was not announced within 20 s"

# The software scene graph needs no GPU and behaves the same on every machine.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  "$app" >"$work/app.log" 2>&1 &
app_pid=$!

status=0
DAYLEDGER_PID=$app_pid PYTHONPATH="$here" "$python" "$check" "$@" || status=$?
((status == 0)) || fail "$(basename "$check") failed (status $status)"
kill -0 "$app_pid" 2>/dev/null || fail "the app ended during the check"
echo "a11y: $(basename "$check") passed"
