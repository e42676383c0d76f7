#!/usr/bin/env bash
# The plug-in reads its environment through the platform layer alone (platform/environment.h):
# there a variable is read the same way on every system (on Windows from the wide environment
# block, which holds every character), and the variables that set a run's flags are read once,
# when the run starts, into its context. A C library call elsewhere is a second reader.
set -euo pipefail
src="${ZT_SOURCE_DIR:?}/src"
found=$(grep -rnE --include='*.cpp' --include='*.h' '\b(secure_getenv|_wgetenv|getenv)[[:space:]]*\(' "$src" |
  grep -v "^$src/platform/" || true)
if [ -n "$found" ]; then
  echo "the environment is read outside src/platform/ (use platform::GetEnv):"
  echo "$found"
  exit 1
fi
echo "no environment read outside src/platform/"
