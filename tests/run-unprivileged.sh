#!/bin/sh
# Runs a test program as an unprivileged user: root reads and writes whatever the permissions
# say, so a test of files it may not read or write would prove nothing as root. The program
# is copied where that user can reach it; it makes its own temporary directories.
set -eu
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir" "$dir/$(basename "$program")"
cd "$dir"
setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$dir/$(basename "$program")" "$@"
