#!/usr/bin/env bash
# Reads every text the sources mark for translation into the translation files:
# i18n/dayledger_de.ts (all of them) and i18n/dayledger_en.ts (only those with plural forms).
# New texts come in unfinished and texts no longer in the sources as vanished; the
# translations test fails on both until they are translated or removed.
# Run from anywhere, on the sources only (the build's own update target empties a new
# .ts file under Qt 6.4). LUPDATE names another lupdate; TS_DIR another folder for the
# files (the translations test updates copies there).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
ts_dir=$(realpath "${TS_DIR:-$here/i18n}")
cd "$here"

sources=(app services models storage desktop qml recurrence)
# No line numbers: they would change the files with every edit of a document.
common=(-extensions cpp,h,qml,js -locations none -source-language en_US)

"$lupdate" "${common[@]}" "${sources[@]}" -target-language de_DE -ts "$ts_dir/dayledger_de.ts"
"$lupdate" "${common[@]}" -pluralonly "${sources[@]}" -target-language en_US -ts "$ts_dir/dayledger_en.ts"
