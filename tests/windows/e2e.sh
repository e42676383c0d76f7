#!/usr/bin/env bash
# The Windows plug-in end to end, under Wine, against the Linux emulator on a loopback address:
#   tests/windows/e2e.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Wine must already run a kept server for WINEPREFIX (scripts/test's windows pass starts one).
# Where the Linux build is the reference (the self-description, help, usage failures, listings),
# the Windows plug-in must print the same bytes; the Windows forms (paths, the .bat wrapper, the
# cmd.exe and PowerShell lines) are checked against their exact texts.
set -uo pipefail
win=${1:?Windows build folder}
linux=${2:?Linux build folder}
wine=/usr/lib/wine/wine64
exe="$win/bin/zanthe-containers.exe"
: "${WINEPREFIX:?}"
for f in "$exe" "$win/bin/zt-fake-docker.exe" "$linux/bin/zanthe-containers" "$linux/bin/zt-emulator"; do
  [ -x "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
done

# An address of our own, claimed the way the end-to-end tests claim theirs.
. "$(dirname "$0")/../support/claim_address.sh"
claim_loopback_address 199
addr=$address

work=$(mktemp -d)
emulator_pid=
cleanup() {
  [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$linux/bin/zt-emulator" --listen "$addr" --state "$work/service" >"$work/emulator.log" 2>&1 &
emulator_pid=$!
for _ in $(seq 100); do [ -e "$work/service/ready" ] || [ -e "$work/service/failed" ] && break; sleep 0.1; done
[ -e "$work/service/ready" ] || { echo "FAIL: the emulator did not start"; cat "$work/emulator.log"; exit 1; }

# Wine gives a program the prefix's user folder as its home (HOMEDRIVE + HOMEPATH), whatever our
# environment says; the Linux reference gets a home of its own.
whome="$WINEPREFIX/drive_c/users/$(id -un)"
winhome="C:\\users\\$(id -un)"
lhome="$work/linux-home"
space=5f0c1d2e-e2e-space
b64url() { printf '%s' "$1" | base64 -w0 | tr '+/' '-_' | tr -d '='; }
token="bearer $(b64url '{"alg": "HS256"}').$(b64url \
  '{"user_id": "e2e-user", "user_name": "e2e@example.com", "email": "e2e@example.com"}').c2ln"
login() {  # login HOME TARGET
  mkdir -p "$1/.cf"
  cat >"$1/.cf/config.json" <<JSON
{"ConfigVersion": 3, "Target": "$2", "APIVersion": "2.150.0", "AccessToken": "$token",
 "RefreshToken": "e2e-refresh", "OrganizationFields": {"GUID": "e2e-org", "Name": "e2e-org"},
 "SpaceFields": {"GUID": "$space", "Name": "dev"}}
JSON
}
login "$whome" "https://$addr"
login "$lhome" "https://$addr"

# The stand-in docker: an executable first on Wine's PATH (WINEPATH is appended to it, and no real
# docker is installed in a fresh prefix).
mkdir -p "$work/bin"
cp "$win/bin/zt-fake-docker.exe" "$work/bin/docker.exe"
export WINEPATH="Z:${work//\//\\}\\bin"
export SSL_CERT_FILE="Z:${work//\//\\}\\service\\ca.pem"
unset SKYLOFT_COLOR NO_COLOR SKYLOFT_HOME CF_HOME ZT_DEV
failures=0 passes=0
pass() { passes=$((passes + 1)); echo "PASS: $1"; }
fail() { failures=$((failures + 1)); echo "FAIL: $1"; }

# runw/runl ARGS...: the Windows and the Linux plug-in; output in $work/w.out, $work/l.out (both
# streams), status in $ws, $ls.
runw() { "$wine" "$exe" "$@" >"$work/w.out" 2>"$work/w.err" </dev/null; ws=$?; }
runl() { HOME="$lhome" SSL_CERT_FILE="$work/service/ca.pem" "$linux/bin/zanthe-containers" "$@" \
  >"$work/l.out" 2>"$work/l.err" </dev/null; ls=$?; }
same() {  # same NAME ARGS...: both plug-ins print the same bytes on both streams and end alike
  local name=$1; shift
  runw "$@"; runl "$@"
  if [ "$ws" = "$ls" ] && cmp -s "$work/w.out" "$work/l.out" && cmp -s "$work/w.err" "$work/l.err"; then
    pass "$name (status $ws, $(wc -c <"$work/w.out") bytes)"
  else
    fail "$name: Windows status $ws, Linux $ls"
    diff <(cat "$work/w.out" "$work/w.err") <(cat "$work/l.out" "$work/l.err") | head -20
  fi
}

same "SendMetadata" SendMetadata
if grep -q $'\r' "$work/w.out"; then fail "SendMetadata holds a carriage return"; fi
same "help" help
same "help of a command" help group-create
same "usage failure" group-create
same "unknown flag" groups --bogus

# init: certificates stored in the Windows folders, the wrapper's one line, the shell blocks.
runw init
certs="$whome/.ztcli/certs/$addr/$space"
wcerts="$winhome\\.ztcli\\certs\\$addr\\$space"
if [ "$ws" = 0 ] && [ -s "$certs/ca.pem" ] && [ -s "$certs/cert.pem" ] && [ -s "$certs/key.pem" ] &&
   [ -s "$whome/.ztcli/certs/key.pem" ]; then
  pass "init stores the certificates below $winhome\\.ztcli\\certs"
else
  fail "init: status $ws"; cat "$work/w.out" "$work/w.err" | head -30
fi
host=$(grep -o 'set DOCKER_HOST=tcp://[^[:space:]]*' "$work/w.out" | head -1 | sed 's|.*tcp://||')
expected_bat="docker --tlsverify --tlscacert=$wcerts/ca.pem --tlscert=$wcerts/cert.pem --tlskey=$wcerts/key.pem -H=$host %*"
if [ -n "$host" ] && [ "$(cat "$whome/.ztcli/zanthe-containers.bat")" = "$expected_bat" ] &&
   [ "$(wc -l <"$whome/.ztcli/zanthe-containers.bat")" = 1 ]; then
  pass "the wrapper zanthe-containers.bat holds its one line"
else
  fail "the wrapper: $(cat "$whome/.ztcli/zanthe-containers.bat" 2>&1)"; echo "expected: $expected_bat"
fi
printf -v blocks '%s' \
  $'\nIf you are using a Windows command prompt (cmd.exe), copy and paste the following commands:\n\n' \
  " "$'\t'"set DOCKER_HOST=tcp://$host"$'\n' " "$'\t'"set DOCKER_CERT_PATH=$wcerts"$'\n' " "$'\t'"set DOCKER_TLS_VERIFY=1"$'\n' \
  $'\nIf you are using Windows PowerShell, copy and paste the following commands:\n\n' \
  " "$'\t'"\$Env:DOCKER_HOST=\"tcp://$host\""$'\n' " "$'\t'"\$Env:DOCKER_CERT_PATH=\"$wcerts\""$'\n' \
  " "$'\t'"\$Env:DOCKER_TLS_VERIFY=\"1\""$'\n'
if grep -qF -- "$blocks" <(cat "$work/w.out") 2>/dev/null || python3 -c '
import sys; sys.exit(0 if open(sys.argv[1]).read().find(sys.argv[2]) >= 0 else 1)' "$work/w.out" "$blocks"; then
  pass "init prints the cmd.exe and PowerShell blocks"
else
  fail "init's shell blocks"; cat "$work/w.out"
fi
runl init  # the Linux reference logs in too, for the listings below

# Listings and changes, each compared with the Linux plug-in's view of the same service.
runw group-create --name "web" -m 64 zanthe-node
[ "$ws" = 0 ] && pass "group-create" || { fail "group-create: status $ws"; cat "$work/w.out"; }
name=$'gr\u00fc\u00dfe-\u65e5\u672c'
runw group-create --name "$name" -m 64 zanthe-node
[ "$ws" = 0 ] && pass "group-create with a non-ASCII name" || { fail "non-ASCII group-create: status $ws"; cat "$work/w.out"; }
same "groups" groups
same "groups --format json" groups --format json
if grep -qF "\"$name\"" "$work/w.out"; then pass "the non-ASCII name came back unchanged"; else fail "the non-ASCII name"; fi
# info shows the time of the request: the rest must be the same.
runw info; runl info
if [ "$ws" = "$ls" ] && [ "$(grep -v '^Date/Time' "$work/w.out")" = "$(grep -v '^Date/Time' "$work/l.out")" ]; then
  pass "info (status $ws)"
else
  fail "info: Windows status $ws, Linux $ls"; diff "$work/w.out" "$work/l.out"
fi
same "group-inspect of a non-ASCII name" group-inspect "$name"
runw group-remove web "$name"
runl groups --format json
[ "$ws" = 0 ] && [ ! -s "$work/l.out" ] && pass "a batch group-remove" || { fail "group-remove: status $ws"; cat "$work/w.out" "$work/l.out"; }

# docker runs as a child: its arguments arrive unchanged, its status comes back.
ZT_FAKE_DOCKER_STATUS=3 runw ps -a "a b" 'q"uote' 'back\slash\' '%PATH%'
expected=$(printf '[%s]\n' --tlsverify "--tlscacert=$wcerts/ca.pem" "--tlscert=$wcerts/cert.pem" \
  "--tlskey=$wcerts/key.pem" "-H=$addr:8443" ps -a "a b" 'q"uote' 'back\slash\' '%PATH%')
if [ "$ws" = 3 ] && [ "$(cat "$work/w.out")" = "$expected" ]; then
  pass "docker pass-through: arguments unchanged, status 3 passed back"
else
  fail "docker pass-through: status $ws"; diff <(cat "$work/w.out") <(echo "$expected")
fi

# A home folder with a non-ASCII name: set through cmd.exe, which passes it to the plug-in. The
# home folder is the user's and is never created by the plug-in, so it exists first.
uhome="C:\\users\\J$(printf '\u00fc')rgen"
mkdir -p "$WINEPREFIX/drive_c/users/J$(printf '\u00fc')rgen"
"$wine" cmd /c "set HOMEDRIVE=&& set HOMEPATH=&& set USERPROFILE=$uhome&& Z:${exe//\//\\} groups" \
  >"$work/w.out" 2>&1 </dev/null
if grep -q "No API endpoint set" "$work/w.out" && [ -d "$WINEPREFIX/drive_c/users/J$(printf '\u00fc')rgen/.skyloft" ]; then
  pass "a non-ASCII home folder (USERPROFILE alone)"
else
  fail "non-ASCII home: $(cat "$work/w.out")"
fi

# A broken configuration file, and a service that cannot be reached: the same texts as on Linux.
cp "$whome/.cf/config.json" "$work/config.saved"
printf '{"ConfigVersion": 3, "Target": ' >"$whome/.cf/config.json"
printf '{"ConfigVersion": 3, "Target": ' >"$lhome/.cf/config.json"
runw groups; runl groups
if [ "$ws" = "$ls" ] && [ "$(cat "$work/w.out" "$work/w.err" | sed 's|C:.users.[^\\]*.\.cf.config\.json|CONFIG|')" = \
     "$(cat "$work/l.out" "$work/l.err" | sed "s|$lhome/.cf/config.json|CONFIG|")" ]; then
  pass "a broken configuration file (status $ws, the Linux text but for the file's path)"
else
  fail "a broken configuration file: Windows status $ws, Linux $ls"; cat "$work/w.out" "$work/w.err" "$work/l.out" "$work/l.err"
fi
login "$whome" "https://127.0.0.1:9"
login "$lhome" "https://127.0.0.1:9"
same "a network failure with its cause" groups

echo "windows e2e: $passes passed, $failures failed"
[ "$failures" = 0 ]
