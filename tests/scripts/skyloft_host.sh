#!/usr/bin/env bash
# tools/skyloft behaves like the host: it checks the word against the plug-in's metadata, runs the
# plug-in with the arguments unchanged and passes its output and exit status through.
set -uo pipefail
host="${ZT_SOURCE_DIR:?}/tools/skyloft"
export SKYLOFT_ZT_PLUGIN="${ZT_BUILD_DIR:?}/bin/zanthe-containers"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" SKYLOFT_COLOR=false LANG=C
unset LC_ALL LC_MESSAGES SKYLOFT_HOME CF_HOME
failures=0

expect() {  # expect NAME STATUS PATTERN -- ARGS...
  local name=$1 want=$2 pattern=$3; shift 4
  local out status
  out=$("$host" "$@" 2>&1); status=$?
  if [ "$status" != "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $status (want $want), output:"; echo "$out"
    failures=$((failures + 1))
  fi
}

expect "no word runs help" 0 '^    skyloft zt COMMAND' -- zt
expect "help overview" 0 'Zanthe Containers commands:' -- zt help
expect "help of one command" 0 '^   group-create - Create a new container group$' -- zt help group-create
expect "status passes through" 1 "'Groups' is not a registered command" -- zt help Groups
expect "arguments arrive unchanged" 1 "'a b' is not a registered command" -- zt help "a b"
expect "other namespaces are refused" 1 'usage: skyloft zt' -- docker ps

SKYLOFT_ZT_PLUGIN=/nonexistent expect "missing plug-in" 1 'no plug-in at /nonexistent' -- zt help
exit $((failures > 0))
