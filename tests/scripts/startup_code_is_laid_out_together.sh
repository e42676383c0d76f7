#!/usr/bin/env bash
# The functions every start runs (cmake/startup_order.txt) must sit side by side in the plug-in's
# code, as the linker was asked to place them: scattered, they cost each start dozens of page
# faults. Fails if the ordering was not applied (a lost link option, another linker).
set -euo pipefail
plugin="${ZT_BUILD_DIR:?}/bin/zanthe-containers"
order="${ZT_SOURCE_DIR:?}/cmake/startup_order.txt"
[ -x "$plugin" ] || { echo "skipped: $ZT_BUILD_DIR builds no plug-in"; exit 77; }
for tool in nm python3; do
  command -v "$tool" >/dev/null || { echo "skipped: needs $tool"; exit 77; }
done
if ! grep -q -- '--symbol-ordering-file' "$ZT_BUILD_DIR/build.ninja" 2>/dev/null; then
  echo "skipped: this build does not order its start-up code (sanitizer build)"
  exit 77
fi
nm --defined-only -S "$plugin" | python3 -c '
import sys
wanted = {line.strip() for line in open(sys.argv[1]) if line.strip() and not line.startswith("#")}
spans = {}
for line in sys.stdin:
    parts = line.split()
    if len(parts) == 4 and parts[3] in wanted and parts[2] in "tTwW":
        start, size = int(parts[0], 16), int(parts[1], 16)
        spans[start] = max(spans.get(start, 0), size)
if len(spans) < len(wanted) // 2:
    sys.exit(f"only {len(spans)} of the {len(wanted)} start-up functions found in the plug-in")
used = sum(spans.values())
first = min(spans)
last = max(start + size for start, size in spans.items())
print(f"{len(spans)} start-up functions, {used} bytes, spread over {last - first} bytes")
# Alignment leaves a few bytes between functions; anything else between them means no ordering.
if last - first > used * 1.25 + 4096:
    sys.exit("the start-up functions are not laid out together")
' "$order"
