#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the C++ and QML
# tests again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (the "asan" preset of CMakePresets.json, in build-asan/) and runs them there.
# Arguments go to both ctest runs, e.g. scripts/test.sh -R tst_auth
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${DAYLEDGER_BUILD_DIR:-$here/build}
jobs=$(nproc)
"$here/scripts/setup.sh"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" "$@"

cd "$here"
cmake --preset asan
cmake --build --preset asan --parallel "$jobs"
ctest --preset asan --parallel "$jobs" "$@"
