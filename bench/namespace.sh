#!/usr/bin/env bash
# Whole-process time of `zt namespace-get` next to curl sending the same HTTPS request with the same
# client certificate, in one hyperfine run per server, against two servers: the local emulator, and
# `openssl s_server -WWW` (bench/neutral_server.sh), a neutral server that answers at once, so that
# the server's own delays flatter neither side. The plug-in starts once per command, so its
# start-up and its TLS set-up are what a user waits for. Prints each median and the ratio of the
# plug-in to curl per server (goal: at most 1.1 against the neutral server).
#   bench/namespace.sh [BUILD_DIR]        (default: build; needs zanthe-containers and zt-emulator)
# ZT_BENCH_ADDRESS picks the emulator's loopback address (default 127.0.0.201), ZT_BENCH_NEUTRAL
# the neutral server's (default 127.0.0.203); RUNS the runs per command (default 100); extra
# hyperfine options may follow in ZT_BENCH_HYPERFINE. WARMUP sets the warm-up runs (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
address=${ZT_BENCH_ADDRESS:-127.0.0.201}
neutral=${ZT_BENCH_NEUTRAL:-127.0.0.203}
. "$root/bench/emulator_session.sh"
. "$root/bench/neutral_server.sh"

plugin="$build/bin/zanthe-containers"
curl_emulator="curl -sf --cert $certs/cert.pem --key $certs/key.pem --cacert $certs/ca.pem https://$address:8443/v3/registry/namespaces"
curl_neutral="curl -sf --cert $neutral_certs/cert.pem --key $neutral_certs/key.pem --cacert $neutral_certs/ca.pem https://$neutral:8443/v3/registry/namespaces"

# One hyperfine run per server, the plug-in's environment given to hyperfine rather than through
# env(1) on the command line: an extra exec would be counted against the plug-in alone.
#   measure NAME HOME CA_FILE CURL   (an empty CA_FILE: the platform's roots, where only the
#                                     certificate folder's ca.pem knows the service)
measure() {
  local name=$1 home_dir=$2 ca_file=$3 curl_command=$4
  local environment=(env -u SSL_CERT_FILE -u SSL_CERT_DIR HOME="$home_dir")
  [ -z "$ca_file" ] || environment+=(SSL_CERT_FILE="$ca_file")
  # Both commands must work before they are timed.
  "${environment[@]}" "$plugin" namespace-get >/dev/null || { echo "$name: the plug-in failed" >&2; exit 1; }
  $curl_command >/dev/null || { echo "$name: curl failed" >&2; exit 1; }
  # shellcheck disable=SC2086
  "${environment[@]}" hyperfine -N --warmup "${WARMUP:-10}" --runs "${RUNS:-100}" --style basic \
    --export-json "$work/$name.json" ${ZT_BENCH_HYPERFINE:-} \
    -n "zt namespace-get" "$plugin namespace-get" -n curl "$curl_command" >/dev/null
  python3 - "$work/$name.json" "$name" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
zt, curl = results["zt namespace-get"], results["curl"]
print(f"{sys.argv[2]:<32}zt {zt * 1000:8.2f} ms   curl {curl * 1000:8.2f} ms   zt/curl {zt / curl:5.2f}")
PY
}

measure neutral "$neutral_home" "$neutral_certs/ca.pem" "$curl_neutral"
measure emulator "$home" "$certs/ca.pem" "$curl_emulator"
measure "emulator, platform roots" "$home" "" "$curl_emulator"
