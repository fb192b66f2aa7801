#!/usr/bin/env bash
# Installs what Dayledger needs on Debian 12 (only the packages that are missing),
# then configures and builds it. Safe to run again: a second run installs nothing.
#   scripts/setup.sh            install and build
#   scripts/setup.sh --deps     install only
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${DAYLEDGER_BUILD_DIR:-"$here/build"}

packages=(
  # tool chain
  cmake g++ make ninja-build pkg-config
  # Qt 6 and its QML modules the documents import
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-charts-dev libqt6sql6-sqlite libgl-dev
  # the collator behind the stored sort keys of names
  libicu-dev
  # the PBKDF2 of account passwords (libcrypto)
  libssl-dev
  # the SVG icon engine, for the window and tray icon
  libqt6svg6
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-dialogs qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qtqml-models
  qml6-module-qt-labs-folderlistmodel qml6-module-qtcharts qml6-module-qtmultimedia
  qml6-module-qttest
  # iCalendar export and import
  libical-dev
  # CalDAV sync: passwords in the Secret Service; a local server and a second client for the tests
  qtkeychain-qt6-dev radicale python3-caldav
  # a keyring stand-in on the tests' own session bus
  python3-dbus python3-gi
  # Qt Multimedia's GStreamer back end: without plugins-base constructing a player crashes;
  # plugins-good brings WAV parsing, MP3 decoding (mpg123) and the PulseAudio sink
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  # tests, benchmarks and screenshots
  sqlite3 libsqlite3-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
  desktop-file-utils appstream libxcb1-dev
  # two independent iCalendar readers that check the export, and a second source of the
  # occurrences of repeat rules, run with the system Python
  python3-icalendar python3-vobject python3-dateutil
  # accessibility checks: a private session bus, the AT-SPI bus and registry, pyatspi
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # reminders: a real notification server, and closing a window the way a window
  # manager does (the private session bus is the one above)
  notification-daemon python3 python3-xlib
  # translations: lupdate and lrelease for the build and its test, and Qt's own texts
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  # the format test (qmlformat comes with qt6-declarative-dev-tools)
  clang-format
  # building the Debian package (cpack computes library dependencies with dpkg-shlibdeps)
  dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root; run this script as root or install sudo." >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--deps" ] && exit 0

generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$here" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build_dir" --parallel "$(nproc)"
