#!/usr/bin/env bash
# Whole-process time of `zt namespace-get` against the local emulator, next to curl sending the
# same HTTPS request with the same client certificate, in one hyperfine run. The plug-in starts
# once per command, so its start-up and its TLS set-up are what a user waits for.
#   bench/namespace.sh [BUILD_DIR]        (default: build; needs zanthe-containers and zt-emulator)
# ZT_BENCH_ADDRESS picks the loopback address (default 127.0.0.201); extra hyperfine options may
# follow in ZT_BENCH_HYPERFINE (e.g. "--export-json out.json").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
address=${ZT_BENCH_ADDRESS:-127.0.0.201}
. "$root/bench/emulator_session.sh"

# Both commands must work before they are timed.
HOME="$home" SSL_CERT_FILE="$certs/ca.pem" "$build/bin/zanthe-containers" namespace-get >/dev/null
curl -sf --cert "$certs/cert.pem" --key "$certs/key.pem" --cacert "$certs/ca.pem" \
  "https://$address:8443/v3/registry/namespaces" >/dev/null

# The second plug-in run is what a user's machine does: the platform's roots, where only the
# certificate folder's ca.pem knows the service.
# shellcheck disable=SC2086
hyperfine -N --warmup 10 --min-runs 100 ${ZT_BENCH_HYPERFINE:-} \
  -n "zt namespace-get" "env HOME=$home SSL_CERT_FILE=$certs/ca.pem $build/bin/zanthe-containers namespace-get" \
  -n "zt namespace-get, platform roots" "env -u SSL_CERT_FILE -u SSL_CERT_DIR HOME=$home $build/bin/zanthe-containers namespace-get" \
  -n "curl" "curl -sf --cert $certs/cert.pem --key $certs/key.pem --cacert $certs/ca.pem https://$address:8443/v3/registry/namespaces"
