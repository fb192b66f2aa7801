#!/usr/bin/env bash
# Prints the Debian packages that hold the QML modules Dayledger imports at run time,
# one per line (with --dirs first, the modules' directories instead). The linker never sees these, so dpkg-shlibdeps cannot find them.
# Follows imports into the modules' own documents too (the file dialog, for one,
# pulls in Qt.labs.folderlistmodel), and fails when an import resolves to no
# installed module or to a file no package owns.
#   qml-deps.sh [--dirs] <qmlimportscanner> <qt qml dir> <our qml source dir>
set -euo pipefail
dirs=0
[ "${1:-}" = --dirs ] && { dirs=1; shift; }
scanner=$1 qt_qml=$2 sources=$3

# qmlimportscanner prints a JSON array of flat objects, one key per line; this
# turns each module entry into "name<TAB>path" (path empty when nothing resolves).
modules() {
  awk '/^ *\{/ { name = ""; path = ""; type = "" }
       /"name":/ { name = $0; sub(/^[^:]*: *"/, "", name); sub(/".*/, "", name) }
       /"path":/ { path = $0; sub(/^[^:]*: *"/, "", path); sub(/".*/, "", path) }
       /"type":/ { type = $0; sub(/^[^:]*: *"/, "", type); sub(/".*/, "", type) }
       /^ *\}/  { if (type == "module") print name "\t" path }'
}

# Imports of one module's own documents, without descending into the modules
# nested below it (QtQuick/Dialogs lives inside QtQuick but is a module of its own).
scan() {
  local files
  mapfile -t files < <(find "$1" -mindepth 1 -type d -exec test -e '{}/qmldir' ';' -prune \
                         -o -name '*.qml' -print)
  ((${#files[@]})) || return 0
  "$scanner" -qmlFiles "${files[@]}" -importPath "$qt_qml" | modules \
    | awk -F'\t' '$2 != "" { print $2 }'
}

# Every module our documents name must resolve; Qt's own modules may list styles
# and helpers that are never selected here (Windows, macOS, iOS, Shapes).
resolved=$("$scanner" -rootPath "$sources" -importPath "$qt_qml" | modules \
  | awk -F'\t' '$2 != "" { print $1 }')
for name in $(sed -n 's/^import  *\([A-Za-z][A-Za-z0-9_.]*\).*/\1/p' "$sources"/*.qml | sort -u); do
  # Our own module is compiled into the executable.
  [ "$name" = OrvaneQml ] && continue
  if ! grep -qx "$name" <<<"$resolved"; then
    echo "qml-deps: the documents import $name, which no installed module provides" >&2
    exit 1
  fi
done

declare -A seen=()
queue=()
while read -r p; do [ -n "$p" ] && queue+=("$p"); done < <(scan "$sources")
while ((${#queue[@]})); do
  dir=${queue[0]}; queue=("${queue[@]:1}")
  [ -n "${seen[$dir]:-}" ] && continue
  seen[$dir]=1
  while read -r p; do
    [ -n "$p" ] && [ -z "${seen[$p]:-}" ] && queue+=("$p")
  done < <(scan "$dir")
  # A module's private half (QtQuick.Dialogs.quickimpl, QtQuick.Controls.impl) is
  # loaded by its plugin, not by an import statement any scanner could see.
  for impl in "$dir"/impl "$dir"/quickimpl; do
    [ -e "$impl/qmldir" ] && [ -z "${seen[$impl]:-}" ] && queue+=("$impl")
  done
done

if ((dirs)); then
  printf '%s\n' "${!seen[@]}" | sort
  exit 0
fi
for dir in "${!seen[@]}"; do
  owner=$(dpkg-query -S "$dir/qmldir" 2>/dev/null | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "qml-deps: no Debian package owns $dir/qmldir" >&2; exit 1
  fi
  echo "$owner"
done | sort -u
