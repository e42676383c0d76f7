#!/usr/bin/env bash
# Whole-process time of `zt info` against the local emulator with 200 ms added to every answer,
# next to `zt namespace-get` under the same latency, in one hyperfine run. info sends four
# queries side by side and then the messages query, so it should take about two round trips
# where namespace-get takes one (goal: at most 2.3 times as long).
#   bench/info.sh [BUILD_DIR]        (default: build; needs zanthe-containers and zt-emulator)
# ZT_BENCH_ADDRESS picks the loopback address (default 127.0.0.202); ZT_BENCH_LATENCY_MS the
# added latency (default 200); extra hyperfine options may follow in ZT_BENCH_HYPERFINE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
address=${ZT_BENCH_ADDRESS:-127.0.0.202}
space=5bace0d1-0000-4000-8000-00000000c001
work=$(mktemp -d)
emulator=
cleanup() {
  if [ -n "$emulator" ]; then kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/zt-emulator" --listen "$address" --state "$work/emulator" >"$work/emulator.log" 2>&1 &
emulator=$!
for _ in $(seq 100); do [ -e "$work/emulator/ready" ] && break; sleep 0.1; done
[ -e "$work/emulator/ready" ] || { cat "$work/emulator.log" >&2; exit 1; }

control="http://$address:8080/_emulator"
home="$work/home"
certs="$home/.ztcli/certs/$address/$space"
mkdir -p "$home/.cf" "$certs"
python3 - "$home" "$address" "$space" "$control" "$certs" <<'PY'
import base64, json, sys, urllib.request
home, address, space, control, certs = sys.argv[1:]
b64 = lambda text: base64.urlsafe_b64encode(text.encode()).decode().rstrip("=")
token = ".".join([b64('{"alg":"HS256","typ":"JWT"}'),
                  b64('{"user_id":"u1","user_name":"bench@example.com","email":"bench@example.com","exp":4102444800}'),
                  b64("bench")])
def post(what, body):
    request = urllib.request.Request(f"{control}/{what}", json.dumps(body).encode(), {"Content-Type": "application/json"})
    return urllib.request.urlopen(request).read()
post("seed", {"token": token, "space": space})
answer = json.loads(post("client-certificate", {"user": "bench@example.com", "space": space}))
for name, key in (("ca.pem", "ca_cert"), ("cert.pem", "user_cert"), ("key.pem", "user_key")):
    with open(f"{certs}/{name}", "w") as f:
        f.write(answer[key])
config = {"ConfigVersion": 3, "Target": f"https://{address}", "APIVersion": "2.150.0",
          "AccessToken": "bearer " + token, "RefreshToken": "r",
          "OrganizationFields": {"GUID": "o1", "Name": "acme"},
          "SpaceFields": {"GUID": space, "Name": "dev"}}
with open(f"{home}/.cf/config.json", "w") as f:
    json.dump(config, f, indent=2)
PY
chmod 600 "$certs/key.pem"

curl -sf -X PUT -H "Content-Type: application/json" -d "{\"ms\": ${ZT_BENCH_LATENCY_MS:-200}}" "$control/latency" >/dev/null

# Both commands must work before they are timed.
HOME="$home" SSL_CERT_FILE="$certs/ca.pem" "$build/bin/zanthe-containers" info >/dev/null
HOME="$home" SSL_CERT_FILE="$certs/ca.pem" "$build/bin/zanthe-containers" namespace-get >/dev/null

# shellcheck disable=SC2086
hyperfine -N --warmup 3 --min-runs 20 ${ZT_BENCH_HYPERFINE:-} \
  -n "zt info" "env HOME=$home SSL_CERT_FILE=$certs/ca.pem $build/bin/zanthe-containers info" \
  -n "zt namespace-get" "env HOME=$home SSL_CERT_FILE=$certs/ca.pem $build/bin/zanthe-containers namespace-get"
