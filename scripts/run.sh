#!/usr/bin/env bash
# Installs what is missing, builds, and starts Dayledger.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
exec "${DAYLEDGER_BUILD_DIR:-$here/build}/app/dayledger" "$@"
