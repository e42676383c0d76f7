#!/usr/bin/env bash
# What the host stand-in adds to a command: `tools/skyloft zt help` (the link to build/bin/skyloft,
# which checks the word and then becomes the plug-in), the compiled host called by its own path,
# and the plug-in's own `help`, timed with hyperfine in the same run. Prints each median wall time
# and mean CPU time (user + system, less disturbed by other load on the machine) with their ratios
# to the plug-in's help (goal: at most 1.5). The host's metadata cache is warm, as it is for every
# command after the first.
#   bench/host.sh [BUILD_DIR]      (default: build; tools/skyloft always runs build/'s host)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
plugin="$PWD/$build/bin/zanthe-containers"
host="$PWD/$build/bin/skyloft"
[ -x "$plugin" ] && [ -x "$host" ] || { echo "build first: scripts/build $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" SKYLOFT_COLOR=false SKYLOFT_ZT_PLUGIN="$plugin"
mkdir -p "$HOME"
"$host" zt help >/dev/null  # creates the host configuration and fills the cache

hyperfine -N --warmup 30 --runs "${RUNS:-300}" --style basic --export-json "$work/times.json" \
  -n plugin-help "$plugin help" \
  -n host-help "$host zt help" \
  -n tools-skyloft-help "$PWD/tools/skyloft zt help" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cpu = lambda r: r["user"] + r["system"]
base = results["plugin-help"]
print(f"{'command':<20}{'median ms':>10}{'ratio':>7}{'cpu ms':>9}{'ratio':>7}")
for name in ("plugin-help", "host-help", "tools-skyloft-help"):
    r = results[name]
    print(f"{name:<20}{r['median'] * 1000:>10.3f}{r['median'] / base['median']:>7.2f}"
          f"{cpu(r) * 1000:>9.3f}{cpu(r) / cpu(base):>7.2f}")
PY
