# Shared by the service benchmarks: starts zt-emulator on $address and writes a logged-in HOME
# ($home) with client certificates ($certs). Source it after setting root, build and address.
space=5bace0d1-0000-4000-8000-00000000c001
work=$(mktemp -d)
emulator=
cleanup() {
  if [ -n "$emulator" ]; then kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# ZT_BENCH_HTTPS_PORT moves the service off 8443 (the port the plug-in always uses), for a relay
# to stand there in front of it.
"$build/bin/zt-emulator" --listen "$address" --state "$work/emulator" ${ZT_BENCH_HTTPS_PORT:+--https-port "$ZT_BENCH_HTTPS_PORT"} \
  >"$work/emulator.log" 2>&1 &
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
