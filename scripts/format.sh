#!/usr/bin/env bash
# Lays out the tracked C++ files with clang-format (.clang-format) and the QML
# documents with qmlformat (.qmlformat.ini). The format test runs the check.
#   scripts/format.sh           rewrite every file that is not laid out
#   scripts/format.sh --check   list those files instead; exit status 1 if any
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=0
[ "${1:-}" = --check ] && check=1

# The layout is that of Debian 12's clang-format 14; other versions differ in details.
clang_format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
qmlformat=${QMLFORMAT:-/usr/lib/qt6/bin/qmlformat}
[ -n "$clang_format" ] || { echo "format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 2; }
[ -x "$qmlformat" ] || { echo "format: $qmlformat is missing (scripts/setup.sh installs it)" >&2; exit 2; }

cd "$here"
mapfile -t cpp_files < <(git ls-files -- '*.cpp' '*.h')
mapfile -t qml_files < <(git ls-files -- '*.qml')
((${#cpp_files[@]} && ${#qml_files[@]})) || { echo "format: no tracked files found" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# qmlformat of Qt 6.4 writes "pragma ComponentBehavior: Bound" back as "pragma
# ComponentBehavior", which does not compile: each pragma is put back as written.
qml_layout() {
  "$qmlformat" "$1" >"$tmp/qml"
  awk 'NR == FNR { if (match($0, /^pragma [A-Za-z]+: /)) full[substr($0, 1, RLENGTH - 2)] = $0; next }
       ($0 in full) { print full[$0]; next }
       { print }' "$1" "$tmp/qml"
}

unformatted=()
layout() {  # <file> <command...>: compares the file with the command's output
  local file=$1
  shift
  "$@" "$file" >"$tmp/out" || { echo "format: $1 failed on $file" >&2; exit 2; }
  cmp -s "$file" "$tmp/out" && return 0
  unformatted+=("$file")
  ((check)) || cat "$tmp/out" >"$file"
}

for f in "${cpp_files[@]}"; do layout "$f" "$clang_format" --style=file; done
for f in "${qml_files[@]}"; do layout "$f" qml_layout; done

if ((check)); then
  if ((${#unformatted[@]})); then
    echo "format: ${#unformatted[@]} file(s) not laid out (scripts/format.sh lays them out):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
  fi
  echo "format: ${#cpp_files[@]} C++ files and ${#qml_files[@]} QML documents laid out"
elif ((${#unformatted[@]})); then
  printf 'format: laid out %s\n' "${unformatted[@]}"
fi
