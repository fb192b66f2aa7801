#!/usr/bin/env bash
# Installs the build into a fresh staging prefix and checks that the desktop
# integration lands where desktops and software centres look for it.
#   check-install.sh <build dir> <staging dir> <application id>
set -euo pipefail
build=$1 stage=$2 id=$3
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

status=0
for f in bin/dayledger \
         "share/applications/$id.desktop" \
         "share/icons/hicolor/scalable/apps/$id.svg" \
         "share/metainfo/$id.metainfo.xml"; do
  [ -f "$stage/$f" ] || { echo "not installed: $f" >&2; status=1; }
done
[ -x "$stage/bin/dayledger" ] || { echo "bin/dayledger is not executable" >&2; status=1; }

# The entry, the icon and the metainfo must name each other.
desktop=$stage/share/applications/$id.desktop
grep -qx "Icon=$id" "$desktop" || { echo "the desktop entry names another icon" >&2; status=1; }
grep -qx 'Exec=dayledger' "$desktop" || { echo "the desktop entry starts another program" >&2; status=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$stage/share/metainfo/$id.metainfo.xml" || { echo "the metainfo launches another entry" >&2; status=1; }
if grep -q '@[A-Z_]*@' "$stage/share/metainfo/$id.metainfo.xml"; then
  echo "the metainfo has unreplaced placeholders" >&2; status=1
fi
exit $status
