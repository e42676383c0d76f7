#!/usr/bin/env bash
# scripts/demo --shell, fed its commands on standard input instead of a terminal: the shell has the
# stand-in on PATH and a login to the emulator, the README's jq example removes exactly the groups
# whose names start with test- (a blank in a name included), and leaving the shell stops the
# emulator and removes the demo home.
set -uo pipefail
build="${ZT_BUILD_DIR:?}"
src="${ZT_SOURCE_DIR:?}"
for artefact in zanthe-containers skyloft zt-emulator; do
  if [ ! -x "$build/bin/$artefact" ]; then
    echo "skipped: $build builds no $artefact"
    exit 77
  fi
done
if ! command -v jq >/dev/null; then echo "skipped: jq is missing (scripts/setup installs it)"; exit 77; fi

# The example exactly as the README shows it (an indented line of its own).
example=$(grep -m1 -E '^    skyloft zt groups --format json \| jq ' "$src/README.md" | sed 's/^    //')
[ -n "$example" ] || { echo "FAIL: the README holds no 'skyloft zt groups --format json | jq' example"; exit 1; }

# An address of our own, claimed the way the end-to-end tests claim theirs.
. "$(dirname "$0")/../support/claim_address.sh"
claim_loopback_address 253

marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
out=$(env -u SKYLOFT_COLOR -u NO_COLOR ZT_BUILD_DIR="$build" ZT_DEMO_ADDRESS="$address" \
  "$src/scripts/demo" --shell --no-build 2>&1 <<EOF
set -e
echo "\$HOME" >"$marker"
for name in web test-a "test-b c" "web-test-"; do skyloft zt group-create --name "\$name" zanthe-node >/dev/null; done
$example
echo "left: \$(skyloft zt groups --format json | jq -r .Name | tr '\n' ,)"
EOF
)
status=$?
if [ "$status" != 0 ] || ! grep -qx 'left: web,web-test-,' <<<"$out"; then
  echo "FAIL: the shell did not run the example as expected: status $status, output:"; echo "$out"
  exit 1
fi
home=$(cat "$marker")
if [ -z "$home" ] || [ -e "$home" ] || [ -e "$(dirname "$home")" ]; then
  echo "FAIL: the demo home '$home' outlived the shell"; exit 1
fi
if pgrep -f -- "--listen $address " >/dev/null; then
  echo "FAIL: the emulator on $address outlived the shell"; exit 1
fi
