# Sourced by the end-to-end scripts: a throwaway user world, a private X server, the app's
# window, and steps taken on it only through the X server (xdotool), with a screenshot kept
# after each step. A step that does not take fails the run with the last screenshot's path.
#   e2e_begin <screenshot dir>    then   start_x; start the app; find_window

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in Xvfb xdotool sqlite3 import convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
# ImageMagick's own convert, not a wrapper that may stand in front of it on PATH.
magick=$(command -v convert)
[ -x /usr/bin/convert ] && magick=/usr/bin/convert

background_pids=()
app_pid=
win=

e2e_cleanup() {
  local pid
  for pid in $app_pid "${background_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work" || true
}

# The user's world: a fresh HOME with its own XDG directories, so nothing of the real
# user's settings or data is read or written, and a session bus nobody listens on (a
# script that wants one starts its own, start_bus).
e2e_begin() {
  shots=$1
  work=$(mktemp -d)
  home=$work/home
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
         XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$work/run \
         DBUS_SESSION_BUS_ADDRESS=unix:path=$work/run/no-session-bus
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  db=$XDG_DATA_HOME/dayledger/dayledger2.db
  conf=$XDG_CONFIG_HOME/Brisvale/OrvaneQtQml3.conf
  rm -rf "$shots"
  mkdir -p "$shots"
  last_shot="(none yet)"
  shot_no=0
  step="start-up"
  trap e2e_cleanup EXIT
}

fail() {
  echo "e2e: FAILED at step '$step': $*" >&2
  echo "e2e: last screenshot: $last_shot" >&2
  if [ -s "$work/app.log" ]; then
    echo "e2e: the app's last messages:" >&2
    tail -n 15 "$work/app.log" | sed 's/^/    /' >&2
  fi
  exit 1
}

# Xvfb picks a free display itself and reports it, so parallel runs cannot collide.
start_x() {
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1300x700x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  background_pids+=($!)
  local display=
  read -r -t 10 display <"$work/display" || true
  [ -n "$display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=:$display
}

# A session bus of the run's own, on the tests' configuration that names no service directory.
start_bus() {
  mkfifo "$work/bus-address"
  dbus-daemon --config-file="$e2e_dir/../common/session-bus.conf" --address="unix:dir=$work" \
    --nofork --print-address=3 3>"$work/bus-address" >"$work/bus.log" 2>&1 &
  background_pids+=($!)
  local address=
  read -r -t 10 address <"$work/bus-address" || true
  [ -n "$address" ] || { cat "$work/bus.log" >&2; fail "dbus-daemon did not start"; }
  export DBUS_SESSION_BUS_ADDRESS=$address
}

# The software scene graph needs no GPU and draws the same pixels on every machine.
start_app() {
  TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
    "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
}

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
setting_is() { grep -qx "$1=$2" "$conf" 2>/dev/null; }

# The home page's header is a violet gradient; the login page is black up there.
header_violet() { local p; p=$(pixel 650 3); [ -n "$p" ] && ((16#${p:1:2} > 128 && 16#${p:5:2} > 200)); }
login_shown() { pixel_is 650 3 "#000000"; }

find_window() { win=$(xdotool search --onlyvisible --name '^Dayledger$' 2>/dev/null | head -n 1); [ -n "$win" ]; }
window_shown() { xdotool search --onlyvisible --name '^Dayledger$' >/dev/null 2>&1; }
