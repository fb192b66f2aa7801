#!/usr/bin/env bash
# qmllint over the OrvaneQml documents against the built module and Qt's own. Any
# warning fails, except unqualified access to a name the app sets on the root context:
# Qt 6.4's tooling has no way to learn of those.
#   qmllint.sh <qmllint> <document directory> <import directory...>
set -euo pipefail
qmllint=$1 docs=$2
shift 2

context_properties=(auth taskModel taskService customerModel customerService taskExchange syncService settings notifier
                    reminderBubble backgroundMode deleteUndo
                    dbPath defaultDbPath database backups preparation)

imports=() module_dir=
for dir in "$@"; do
  imports+=(-I "$dir")
  [ -f "$dir/OrvaneQml/qmldir" ] && module_dir=$dir/OrvaneQml
done
cd "$docs"
files=(*.qml *.js)
# The build's copies of the documents sit beside the module's qmldir, which tells the
# tool which of them are singletons; the copies are the documents as they are built.
[ -n "$module_dir" ] && cd "$module_dir"
status=0
output=$("$qmllint" --bare "${imports[@]}" "${files[@]}" 2>&1) || status=$?

# Columns count characters: read the documents as UTF-8.
export LC_ALL=C.UTF-8
failures=() allowed=0
while IFS= read -r line; do
  if [[ $line =~ ^Warning:\ (.+):([0-9]+):([0-9]+):\ Unqualified\ access$ ]]; then
    text=$(sed -n "${BASH_REMATCH[2]}p" "${BASH_REMATCH[1]}")
    col=${BASH_REMATCH[3]} name=
    [[ ${text:col-1} =~ ^[A-Za-z_$][A-Za-z0-9_$]* ]] && name=${BASH_REMATCH[0]}
    if [[ -n $name && " ${context_properties[*]} " == *" $name "* ]]; then
      allowed=$((allowed + 1))
      continue
    fi
    failures+=("$line (${name:-?})")
  elif [[ $line =~ ^(Warning|Error): ]]; then
    failures+=("$line")
  fi
done <<<"$output"

if ((${#failures[@]})); then
  printf '%s\n\n' "$output"
  echo "qmllint: ${#failures[@]} finding(s) to fix:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
# qmllint exits non-zero on any warning, the allowed ones too; a failure with none
# printed is the tool's own.
if ((status != 0 && allowed == 0)) || ((status != 0 && status != 255)); then
  printf '%s\n' "$output"
  echo "qmllint: exited with $status"
  exit 1
fi
echo "qmllint: ${#files[@]} documents clean ($allowed uses of context properties)"
