#!/usr/bin/env bash
# group-remove of fifty groups against one group, as whole processes against the emulator with
# 200 ms added to every answer (goal: at most 1.5 times the time of one group, since the
# deletions are sent concurrently). Prints both medians and their ratio.
#   bench/group_remove.sh [BUILD_DIR]      (default: build, relative or absolute; RUNS and LATENCY_MS may be set;
#                                          ZT_BENCH_DEV=1 measures developer mode, plain HTTP)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
[ -x "$build/bin/zt_e2e" ] || { echo "build the e2e tests first: cmake --build $build --target zt_e2e" >&2; exit 1; }

status=0
output=$(ZT_SOURCE_DIR="$PWD" ZT_BUILD_DIR="$build" ZT_BENCH_RUNS="${RUNS:-5}" ZT_BENCH_LATENCY_MS="${LATENCY_MS:-200}" \
  "$build/bin/zt_e2e" --gtest_also_run_disabled_tests --gtest_filter='GroupRemoveBench.*' 2>&1) || status=$?
printf '%s\n' "$output" | grep -E '^group-remove|Failure|Expected|Which is|ratio' || printf '%s\n' "$output"
exit "$status"
