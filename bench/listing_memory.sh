#!/usr/bin/env bash
# Peak memory and time of a listing against the size of its answer: `groups` as a table and as
# JSON lines, over answers of empty records ("{}", the most records an answer's bytes can hold)
# that the emulator's hostile port streams. Goal: every run peaks within 4 times its answer plus
# 32 MB, in time linear in the answer (wall and CPU seconds are shown: on a busy machine the CPU
# time is the steadier figure).
#   bench/listing_memory.sh [BUILD_DIR]     (default: build; needs zanthe-containers and zt-emulator)
# BASELINE=<other plug-in binary> measures it as well; SIZES_MB (default "6 30 60") the answers;
# ZT_BENCH_ADDRESS the loopback address (default 127.0.0.203).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
address=${ZT_BENCH_ADDRESS:-127.0.0.203}
. "$root/bench/emulator_session.sh"

# Developer mode, aimed at the hostile port: it answers the listing from the override below.
python3 - "$home/.cf/config.json" "http://$address:8081" <<'PY'
import json, sys
path, target = sys.argv[1:]
config = json.load(open(path))
config["Target"] = target
json.dump(config, open(path, "w"), indent=2)
PY

plugins=("$build/bin/zanthe-containers")
[ -n "${BASELINE:-}" ] && plugins+=("$BASELINE")
printf "%-40s %-6s %10s %12s %9s %9s %s\n" plug-in format answer_MB peak_RSS_MB seconds cpu_s within_goal
for plugin in "${plugins[@]}"; do
  for mb in ${SIZES_MB:-6 30 60}; do
    records=$((mb * 1000000 / 3))
    curl -sf -X DELETE "$control/overrides" >/dev/null
    curl -sf -X POST -H "Content-Type: application/json" "$control/overrides" \
      -d "{\"method\":\"GET\",\"path\":\"/v3/containers/groups\",\"status\":200,\"body\":\"{}\",\"records\":$records}" >/dev/null
    for format in text json; do
      args=(groups)
      [ "$format" = json ] && args+=(--format json)
      status=0
      /usr/bin/time -f "%M %e %U %S" -o "$work/time" env HOME="$home" ZT_DEV=true "$plugin" "${args[@]}" >/dev/null 2>"$work/err" ||
        status=$?
      read -r peak_kb seconds user system <"$work/time"
      cpu=$(python3 -c "print(f'{$user + $system:.2f}')")
      peak_mb=$((peak_kb / 1024))
      goal=$((4 * mb + 32))
      verdict=$([ "$peak_mb" -le "$goal" ] && echo yes || echo "no (> $goal MB)")
      [ "$status" -eq 0 ] || verdict="$verdict, status $status: $(head -c 200 "$work/err" | tr '\n' ' ')"
      printf "%-40s %-6s %10s %12s %9s %9s %s\n" "$(basename "$(dirname "$(dirname "$plugin")")")/$(basename "$plugin")" \
        "$format" "$mb" "$peak_mb" "$seconds" "$cpu" "$verdict"
    done
  done
done
