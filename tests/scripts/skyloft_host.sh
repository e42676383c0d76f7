#!/usr/bin/env bash
# The host stand-in behaves like the host: it checks the word against the plug-in's metadata, runs
# the plug-in with the arguments unchanged and passes its output and exit status through. It reads
# a plug-in's metadata once and keeps it until the plug-in's file changes.
set -uo pipefail
host="${ZT_BUILD_DIR:?}/bin/skyloft"
plugin="$ZT_BUILD_DIR/bin/zanthe-containers"
if [ ! -x "$host" ]; then
  echo "skipped: $ZT_BUILD_DIR builds no host stand-in"
  exit 77
fi
[ -x "$plugin" ] || { echo "skipped: $ZT_BUILD_DIR builds no plug-in"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" SKYLOFT_COLOR=false LANG=C
unset LC_ALL LC_MESSAGES SKYLOFT_HOME CF_HOME SKYLOFT_ZT_PLUGIN
mkdir -p "$HOME"
failures=0

expect() {  # expect NAME STATUS PATTERN -- PROGRAM ARGS...
  local name=$1 want=$2 pattern=$3; shift 4
  local out status
  out=$("$@" 2>&1); status=$?
  if [ "$status" != "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $status (want $want), output:"; echo "$out"
    failures=$((failures + 1))
  fi
}

# The real plug-in, found beside the host.
expect "no word runs help" 0 '^    skyloft zt COMMAND' -- "$host" zt
expect "help overview" 0 'Zanthe Containers commands:' -- "$host" zt help
expect "help of one command" 0 '^   group-create - Create a new container group$' -- "$host" zt help group-create
expect "status passes through" 1 "'Groups' is not a registered command" -- "$host" zt help Groups
expect "arguments arrive unchanged" 1 "'a b' is not a registered command" -- "$host" zt help "a b"
expect "other namespaces are refused" 1 'usage: skyloft zt' -- "$host" docker ps

# The host's own api and login leave the login state the plug-in reads, as the plug-in's hints say.
expect "login needs an endpoint" 1 "^No API endpoint set. Use 'skyloft api URL'" -- "$host" login
expect "api sets the endpoint" 0 '^API endpoint: https://127.0.0.9$' -- "$host" api 127.0.0.9
expect "the plug-in asks for a login" 1 "^Not logged in. Use 'skyloft login' to log in.$" -- "$host" zt group-inspect
expect "login writes a demo login" 0 '^Logged in to https://127.0.0.9 as ann@example.com ' -- \
  "$host" login -u ann@example.com -s web
expect "the login is the user's alone" 0 '^600$' -- stat -c %a "$HOME/.cf/config.json"
expect "the plug-in finds the login" 1 '^Incorrect Usage.$' -- "$host" zt group-inspect
expect "api shows the endpoint" 0 '^API endpoint: https://127.0.0.9$' -- "$host" api
expect "another endpoint ends the login" 0 "^Not logged in. Use 'skyloft login'" -- "$host" api https://127.0.0.8
printf '[' >"$HOME/.cf/config.json"
expect "a damaged state is named, not replaced" 1 'config.json is not a login state' -- "$host" login
expect "and kept" 0 '^\[$' -- cat "$HOME/.cf/config.json"
rm -rf "$HOME/.cf"

SKYLOFT_ZT_PLUGIN=/nonexistent expect "missing plug-in" 1 'no plug-in at /nonexistent' -- "$host" zt help
# tools/skyloft, the documented entry, runs the host of the source tree's build folder.
if [ "$(realpath "$ZT_BUILD_DIR")" = "$(realpath "$ZT_SOURCE_DIR/build")" ]; then
  expect "tools/skyloft runs the host" 0 'Zanthe Containers commands:' -- "$ZT_SOURCE_DIR/tools/skyloft" zt help
fi

# Fake plug-ins that log each run and offer the commands given in their metadata.
calls="$work/calls"
fake_plugin() {  # fake_plugin PATH METADATA
  printf '#!/bin/sh\necho "$*" >>"%s"\nif [ "$1" = SendMetadata ]; then printf "%%s" '\''%s'\''; exit 0; fi\necho "ran $*"\n' \
    "$calls" "$2" >"$1"
  chmod +x "$1"
}
metadata_calls() { grep -c '^SendMetadata$' "$calls" 2>/dev/null || true; }
offering() { printf '{"Namespaces":[{"Name":"zt"}],"Commands":[{"Namespace":"zt","Name":"%s"}]}' "$1"; }
export SKYLOFT_ZT_PLUGIN="$work/plugin"

fake_plugin "$SKYLOFT_ZT_PLUGIN" "$(offering aa)"
expect "first run reads the metadata" 0 '^ran aa x$' -- "$host" zt aa x
expect "later runs use the kept list" 0 '^ran aa y$' -- "$host" zt aa y
expect "a word the kept list lacks" 1 "^skyloft: 'zt bb' is not a registered command$" -- "$host" zt bb
[ "$(metadata_calls)" = 1 ] || { echo "FAIL cache: $(metadata_calls) metadata requests for one plug-in file"; failures=$((failures + 1)); }

# A changed plug-in is read again, even with its old size and modification time.
stamp=$(stat -c %y "$SKYLOFT_ZT_PLUGIN")
fake_plugin "$SKYLOFT_ZT_PLUGIN" "$(offering bb)"
touch -d "$stamp" "$SKYLOFT_ZT_PLUGIN"
expect "a changed plug-in is read again" 0 '^ran bb$' -- "$host" zt bb
expect "its old commands are gone" 1 "'zt aa' is not a registered command" -- "$host" zt aa
[ "$(metadata_calls)" = 2 ] || { echo "FAIL stale cache: $(metadata_calls) metadata requests, want 2"; failures=$((failures + 1)); }

# A damaged cache file is read past, and written anew.
mapfile -t records < <(grep -lx "$(realpath "$SKYLOFT_ZT_PLUGIN")" "$XDG_CACHE_HOME"/skyloft-standin/*)
[ ${#records[@]} = 1 ] || { echo "FAIL cache: ${#records[@]} records for one plug-in path"; failures=$((failures + 1)); }
head -c 20 "${records[0]}" >"$work/cut" && mv "$work/cut" "${records[0]}"
expect "a damaged cache is ignored" 0 '^ran bb$' -- "$host" zt bb
[ "$(metadata_calls)" = 3 ] || { echo "FAIL damaged cache: $(metadata_calls) metadata requests, want 3"; failures=$((failures + 1)); }
expect "and written anew" 0 '^bb$' -- cat "${records[0]}"

# Plug-ins the host cannot use.
fake_plugin "$SKYLOFT_ZT_PLUGIN" '{"Namespaces":[{"Name":"other"}],"Commands":[{"Namespace":"zt","Name":"aa"}]}'
expect "no namespace zt" 1 '^skyloft: the plug-in does not offer the namespace zt$' -- "$host" zt aa
fake_plugin "$SKYLOFT_ZT_PLUGIN" '{"Namespaces":['
expect "metadata that is not JSON" 1 '^skyloft: the plug-in metadata is not valid JSON: ' -- "$host" zt aa
printf '#!/bin/sh\nexit 3\n' >"$SKYLOFT_ZT_PLUGIN"
expect "no answer" 1 '^skyloft: the plug-in did not answer the metadata request$' -- "$host" zt aa
fake_plugin "$SKYLOFT_ZT_PLUGIN" '{"Namespaces":[{"Name":"zt"}],"Commands":[{"Namespace":"zt","Name":"*"}]}'
expect "a catch-all takes any word" 0 '^ran any word$' -- "$host" zt any word
exit $((failures > 0))
