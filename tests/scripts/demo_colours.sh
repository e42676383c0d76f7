#!/usr/bin/env bash
# The demo, run with what the build folder holds: it completes, and its output through a pipe is
# plain text (no colour escape) when the user did not ask for colours.
set -uo pipefail
build="${ZT_BUILD_DIR:?}"
demo="${ZT_SOURCE_DIR:?}/scripts/demo"
for artefact in zanthe-containers skyloft zt-emulator; do
  if [ ! -x "$build/bin/$artefact" ]; then
    echo "skipped: $build builds no $artefact"
    exit 77
  fi
done

# An address of our own, claimed the way the end-to-end tests claim theirs.
. "$(dirname "$0")/../support/claim_address.sh"
claim_loopback_address 254

out=$(env -u SKYLOFT_COLOR -u NO_COLOR ZT_BUILD_DIR="$build" ZT_DEMO_ADDRESS="$address" "$demo" --no-build 2>&1)
status=$?
if [ "$status" != 0 ] || ! grep -q '^Created group "web"' <<<"$out"; then
  echo "FAIL the demo did not finish its tour: status $status, output:"; echo "$out"
  exit 1
fi
if [[ $out == *$'\e'* ]]; then
  echo "FAIL the demo's output through a pipe holds escape codes:"; cat -v <<<"$out"
  exit 1
fi
