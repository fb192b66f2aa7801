#!/usr/bin/env bash
# Runs a test program as an unprivileged user: root reads and writes whatever the permissions
# say, so a test of files it may not read or write would prove nothing as root. The program
# is copied where that user can reach it; it makes its own temporary directories.
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir" "$dir/$(basename "$program")"
# A sanitizer build names its suppressions in the source tree, which that user may not read.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]+) ]]; then
  cp "${BASH_REMATCH[1]}" "$dir/lsan.supp"
  chmod 644 "$dir/lsan.supp"
  LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$dir/lsan.supp}
  export LSAN_OPTIONS
fi
cd "$dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$dir/$(basename "$program")" "$@"
