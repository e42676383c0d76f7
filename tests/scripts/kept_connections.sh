#!/usr/bin/env bash
# Through a relay in front of the emulator that counts connections: info opens the connections of
# all its queries before any answer arrives, and wait-status makes its three polls on one connection.
set -euo pipefail
build="${ZT_BUILD_DIR:?}"
plugin="${ZT_PLUGIN:-$build/bin/zanthe-containers}"
for needed in "$plugin" "$build/bin/zt-emulator"; do
  [ -x "$needed" ] || { echo "skipped: $needed is not built"; exit 77; }
done
command -v python3 >/dev/null && command -v curl >/dev/null || { echo "skipped: needs python3 and curl"; exit 77; }
ZT_PLUGIN="$plugin" exec bash "${ZT_SOURCE_DIR:?}/bench/round_trips.sh" --check "$build"
