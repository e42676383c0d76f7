#!/usr/bin/env bash
# Round trips and connections of each service command, through a relay (relay.py) that stands in
# front of the emulator and delays every byte by DELAY_MS in each direction. A command's round
# trips are its extra time at that delay over its time with none, divided by the round trip
# (medians of hyperfine runs); its connections are those the relay accepted in one run. Each is
# printed beside the least the command can take: a new connection costs the TLS handshake (one
# round trip; the relay accepts the TCP connection itself) and each request one more; requests
# sent side by side share their round trips but not their connections.
#   bench/round_trips.sh [BUILD_DIR]       (default: build; needs zanthe-containers and zt-emulator)
# BASELINE=<other plug-in binary> adds its figures beside; DELAY_MS (default 50) and RUNS (default
# 5) may be set.
#   bench/round_trips.sh --check [BUILD_DIR]
# The test of the connections (relay without delay; ZT_PLUGIN may name the plug-in): wait-status
# polls three times on one kept connection, and info opens all its connections before any
# answer comes back (the relay holds every answer until the fifth connection, or 2 s).
set -euo pipefail
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
plugin=${ZT_PLUGIN:-$build/bin/zanthe-containers}
delay=${DELAY_MS:-50}
runs=${RUNS:-5}

# A loopback address of our own, claimed the way the end-to-end tests claim theirs.
locks="${TMPDIR:-/tmp}/zt-e2e-addresses"
mkdir -p "$locks"
address=
for n in $(seq 230 254) $(seq 2 229); do
  exec 9>"$locks/127.0.0.$n.lock"
  # The relay must stand on port 8443 of the address; a process that took it without the lock
  # (a program of another checkout, say) leaves the address to it.
  if flock -n 9 && python3 -c 'import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind((sys.argv[1], 8443))' "127.0.0.$n" 2>/dev/null; then
    address=127.0.0.$n
    break
  fi
  exec 9>&-
done
[ -n "$address" ] || { echo "no free loopback address" >&2; exit 1; }

service_port=9443
export ZT_BENCH_HTTPS_PORT=$service_port
. "$root/bench/emulator_session.sh"
relay=
stop_relay() {
  if [ -n "$relay" ]; then kill "$relay" 2>/dev/null || true; wait "$relay" 2>/dev/null || true; fi
  relay=
}
trap 'stop_relay; cleanup' EXIT

stats="$work/relay.json"
start_relay() {  # DELAY_MS [HOLD_UNTIL]
  stop_relay
  rm -f "$stats"
  python3 "$root/bench/relay.py" --listen "$address:8443" --to "$address:$service_port" --stats "$stats" \
    --delay-ms "$1" --hold-until "${2:-0}" --hold-ms 2000 >>"$work/relay.log" 2>&1 &
  relay=$!
  for _ in $(seq 100); do [ -e "$stats" ] && return; sleep 0.05; done
  cat "$work/relay.log" >&2
  exit 1
}
stat_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$stats" "$1"; }

control() { curl -sf -X "$1" -H "Content-Type: application/json" ${3:+-d "$3"} "$control/$2" >/dev/null; }
status_path=/v3/containers/web-1/status
prepare_wait() {  # two transient answers, then a settled one: three polls
  control DELETE overrides
  control POST overrides "{\"method\":\"GET\",\"path\":\"$status_path\",\"status\":200,\"body\":\"{\\\"Transient\\\":true}\",\"times\":2}"
  control POST overrides "{\"method\":\"GET\",\"path\":\"$status_path\",\"status\":200,\"body\":\"{\\\"Transient\\\":false}\",\"times\":1}"
}
groups=$(python3 -c 'import json; print(json.dumps({"groups": [{"Id": f"id-g{i}", "Name": f"g{i}"} for i in range(10)]}))')
prepare_groups() { control POST seed "$groups"; }
run() { HOME="$home" "$@" >/dev/null; }

if $check; then
  failed=0
  start_relay 0
  prepare_wait
  control DELETE requests
  HOME="$home" "$plugin" wait-status web-1 >"$work/wait.out" 2>&1 || { echo "wait-status failed:" >&2; cat "$work/wait.out" >&2; failed=1; }
  polls=$(curl -sf "$control/requests" | python3 -c 'import json,sys; print(sum(1 for r in json.load(sys.stdin) if r["target"].startswith(sys.argv[1])))' "$status_path")
  connections=$(stat_of connections)
  echo "wait-status: $polls polls on $connections connection(s)"
  [ "$polls" = 3 ] || { echo "expected 3 polls" >&2; failed=1; }
  [ "$connections" = 1 ] || { echo "expected the polls to share one connection" >&2; failed=1; }

  start_relay 0 5
  run "$plugin" info || { echo "info failed" >&2; failed=1; }
  released=$(stat_of released)
  echo "info: $(stat_of connections) connections, answers released by $released"
  [ "$released" = count ] || { echo "info waited for answers before opening its last connection" >&2; failed=1; }
  exit "$failed"
fi

# Commands: label, least round trips, least connections, preparation, arguments.
names=("namespace-get" "groups" "info" "wait-status, 3 polls" "group-remove of 10")
least_trips=(2 2 2 4 2)
least_connections=(1 1 5 1 10)
prepares=(true true true prepare_wait prepare_groups)
arguments=("namespace-get" "groups" "info" "wait-status web-1" "group-remove $(printf 'g%d ' $(seq 0 9))")

# The preparations as a script of their own, for hyperfine to run before each run.
{
  echo "set -e; control=$control; status_path=$status_path; groups='$groups'"
  declare -f control prepare_wait prepare_groups
  echo '"$1"'
} >"$work/prepare.sh"

# Median seconds of RUNS runs of a command line (its preparation before each).
median() {  # PREPARE COMMAND
  hyperfine -N --runs "$runs" --warmup 1 --prepare "bash $work/prepare.sh $1" \
    --export-json "$work/h.json" "env HOME=$home $2" >/dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json"
}

declare -A slowest  # median at the delay, by command and plug-in
plugins=("$plugin")
labels=("this build")
if [ -n "${BASELINE:-}" ]; then plugins=("$BASELINE" "$plugin"); labels=("baseline" "this build"); fi

printf '| Command | least round trips | least connections |'
for label in "${labels[@]}"; do printf ' %s: round trips | %s: connections |' "$label" "$label"; done
printf '\n|---|---|---|'
for _ in "${labels[@]}"; do printf -- '---|---|'; done
printf '\n'
for i in "${!names[@]}"; do
  printf '| %s | %s | %s |' "${names[$i]}" "${least_trips[$i]}" "${least_connections[$i]}"
  for p in "${plugins[@]}"; do
    start_relay 0
    eval "${prepares[$i]}"
    # shellcheck disable=SC2086
    run "$p" ${arguments[$i]} || echo "${names[$i]} failed with $p" >&2
    connections=$(stat_of connections)
    # shellcheck disable=SC2086
    base=$(median "${prepares[$i]}" "$p ${arguments[$i]}")
    start_relay "$delay"
    # shellcheck disable=SC2086
    slow=$(median "${prepares[$i]}" "$p ${arguments[$i]}")
    trips=$(python3 -c 'import sys; print(f"{(float(sys.argv[2]) - float(sys.argv[1])) / (2 * float(sys.argv[3]) / 1000):.1f}")' "$base" "$slow" "$delay")
    printf ' %s | %s |' "$trips" "$connections"
    slowest["$i,$p"]=$slow
  done
  printf '\n'
done
# info against one request, both at this delay (info's goal: at most 1.25 at a 100 ms round trip).
for j in "${!plugins[@]}"; do
  p=${plugins[$j]}
  python3 -c 'import sys; print(f"{sys.argv[1]}: info / namespace-get at a {2 * int(sys.argv[4])} ms round trip: {float(sys.argv[3]) / float(sys.argv[2]):.2f}")' \
    "${labels[$j]}" "${slowest["0,$p"]}" "${slowest["2,$p"]}" "$delay"
done
