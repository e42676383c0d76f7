#!/usr/bin/env bash
# Start-up cost of the plug-in as whole processes: the metadata request and help, timed with
# hyperfine in the same run as /bin/true, and two C++ programs beside them as floors: an empty one,
# and one that prints a line through the standard streams (the plug-in's terminal output is built
# on them; their start-up, which sets up the C++ locale, costs any such program). Prints each median
# as a ratio to /bin/true (goal: at most 1.3).
#   bench/startup.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
plugin="$PWD/$build/bin/zanthe-containers"
[ -x "$plugin" ] || { echo "build the plug-in first: scripts/build $build" >&2; exit 1; }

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

hyperfine -N --warmup 30 --runs "${RUNS:-300}" --style basic --export-json "$work/times.json" \
  -n true /bin/true \
  -n empty-cpp "$work/empty-cpp" \
  -n streams-cpp "$work/streams-cpp" \
  -n SendMetadata "$plugin SendMetadata" \
  -n help "$plugin help" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["true"]["median"]
print(f"{'command':<14}{'median ms':>10}{'ratio to /bin/true':>20}")
for name in ("true", "empty-cpp", "streams-cpp", "SendMetadata", "help"):
    median = results[name]["median"]
    print(f"{name:<14}{median * 1000:>10.3f}{median / base:>20.2f}")
PY
