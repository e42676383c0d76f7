#!/usr/bin/env bash
# Start-up cost of the plug-in as whole processes: the metadata request and help, timed with
# hyperfine in the same run as /bin/true, and two C++ programs beside them as floors: an empty one,
# and one that prints a line through the standard streams (whose set-up of the C++ locale is what
# the plug-in's own text output avoids). Prints each median as a ratio to /bin/true (goal: at most
# 1.3), then the instructions (callgrind) and page faults of each start beside /bin/true's, and
# the instructions of each start-up phase.
#   bench/startup.sh [BUILD_DIR]      (default: build; relative to the repository or absolute)
#   BASELINE=/path/to/other/zanthe-containers bench/startup.sh   adds another build to every table
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
plugin="$build/bin/zanthe-containers"
[ -x "$plugin" ] || { echo "build the plug-in first: scripts/build $build" >&2; exit 1; }
baseline=${BASELINE:-}
[ -z "$baseline" ] || baseline=$(realpath "$baseline")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main() { return 0; }\n' >"$work/empty.cpp"
g++ -O2 -o "$work/empty-cpp" "$work/empty.cpp"
printf '#include <iostream>\nint main() { std::cout << "hello\\n"; }\n' >"$work/streams.cpp"
g++ -O2 -static-libstdc++ -static-libgcc -o "$work/streams-cpp" "$work/streams.cpp"

# A fresh home: the first start creates the host configuration, later ones read it.
export HOME="$work/home" SKYLOFT_COLOR=false
mkdir -p "$HOME"
"$plugin" SendMetadata >/dev/null

names=(true empty-cpp streams-cpp SendMetadata help)
commands=(/bin/true "$work/empty-cpp" "$work/streams-cpp" "$plugin SendMetadata" "$plugin help")
if [ -n "$baseline" ]; then
  names+=(baseline-SendMetadata baseline-help)
  commands+=("$baseline SendMetadata" "$baseline help")
fi
hyperfine_args=()
for i in "${!names[@]}"; do hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}"); done
hyperfine -N --warmup 30 --runs "${RUNS:-300}" --style basic --export-json "$work/times.json" \
  "${hyperfine_args[@]}" >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }

python3 - "$work/times.json" "${names[@]}" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["true"]["median"]
print(f"{'command':<22}{'median ms':>10}{'ratio to /bin/true':>20}")
for name in sys.argv[2:]:
    median = results[name]["median"]
    print(f"{name:<22}{median * 1000:>10.3f}{median / base:>20.2f}")
PY

command -v valgrind >/dev/null || { echo "(no valgrind: instruction counts skipped)"; exit 0; }
echo
printf '%-22s%14s%14s\n' command instructions page-faults
for i in "${!names[@]}"; do
  [ "${names[$i]}" = streams-cpp ] || [ "${names[$i]}" = empty-cpp ] && continue
  read -r -a argv <<<"${commands[$i]}"
  valgrind --tool=callgrind --callgrind-out-file="$work/${names[$i]}.cg" "${argv[@]}" >/dev/null 2>"$work/${names[$i]}.log"
  instructions=$(sed -n 's/.*I *refs: *//p' "$work/${names[$i]}.log" | tr -d ,)
  faults=$( { /usr/bin/time -f '%R' "${argv[@]}" >/dev/null; } 2>&1 | tail -1)
  printf '%-22s%14s%14s\n' "${names[$i]}" "$instructions" "$faults"
done

# The phases of a start: what the dynamic loader and the runtime do before main (the rest of the
# total), each start-up step of main, and the answer itself.
echo
python3 - "$work" <<'PY'
import re, subprocess, sys
work = sys.argv[1]
phases = [("zt::InitTrace()", "InitTrace"), ("zt::InitTerminal()", "InitTerminal"),
          ("zt::InitSkyloftTmpDir()", "InitSkyloftTmpDir"), ("zt::InitTranslation()", "InitTranslation"),
          ("zt::Start(", "Start (the answer)")]
print(f"{'phase':<28}{'SendMetadata':>14}{'help':>14}")
rows = {}
for command in ("SendMetadata", "help"):
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100",
                           f"{work}/{command}.cg"],
                          capture_output=True, text=True).stdout
    total = int(re.search(r"^([\d,]+) .*PROGRAM TOTALS", text, re.M).group(1).replace(",", ""))
    found = {}
    for line in text.splitlines():
        m = re.match(r"^\s*([\d,]+) \([^)]*\)\s+(\S.*)$", line)
        if not m:
            continue
        cost, where = int(m.group(1).replace(",", "")), m.group(2)
        for key, label in phases + [("main [", "main")]:
            if key in where and label not in found:
                found[label] = cost
    found["before main and exit"] = total - found.get("main", 0)
    found["total"] = total
    rows[command] = found
for label in ["before main and exit"] + [label for _, label in phases] + ["total"]:
    print(f"{label:<28}" + "".join(f"{rows[c].get(label, 0):>14,}" for c in ("SendMetadata", "help")))
PY
