#!/usr/bin/env bash
# Whole-process time of `zt info` against the local emulator with 200 ms added to every answer,
# next to `zt namespace-get` under the same latency, in one hyperfine run. info sends its five
# queries side by side, so it should take about as long as namespace-get, which sends one (goal:
# at most 1.25 times as long).
#   bench/info.sh [BUILD_DIR]        (default: build; needs zanthe-containers and zt-emulator)
# ZT_BENCH_ADDRESS picks the loopback address (default 127.0.0.202); ZT_BENCH_LATENCY_MS the
# added latency (default 200); extra hyperfine options may follow in ZT_BENCH_HYPERFINE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
address=${ZT_BENCH_ADDRESS:-127.0.0.202}
. "$root/bench/emulator_session.sh"

curl -sf -X PUT -H "Content-Type: application/json" -d "{\"ms\": ${ZT_BENCH_LATENCY_MS:-200}}" "$control/latency" >/dev/null

# Both commands must work before they are timed.
HOME="$home" SSL_CERT_FILE="$certs/ca.pem" "$build/bin/zanthe-containers" info >/dev/null
HOME="$home" SSL_CERT_FILE="$certs/ca.pem" "$build/bin/zanthe-containers" namespace-get >/dev/null

# shellcheck disable=SC2086
hyperfine -N --warmup 3 --min-runs 20 ${ZT_BENCH_HYPERFINE:-} \
  -n "zt info" "env HOME=$home SSL_CERT_FILE=$certs/ca.pem $build/bin/zanthe-containers info" \
  -n "zt namespace-get" "env HOME=$home SSL_CERT_FILE=$certs/ca.pem $build/bin/zanthe-containers namespace-get"
