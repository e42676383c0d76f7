#!/usr/bin/env bash
# Every command word (a row of the command table, or a docker-only word) is written as a quoted
# literal in the command table alone: routing, help, usage and metadata all come from there, so a
# word found elsewhere is a second list that can drift from it. The exceptions are the same words
# with another meaning: commands the plug-in itself runs in docker, the host's own login command,
# an option name, the name of a system call and a wildcard.
set -euo pipefail
command -v python3 >/dev/null || { echo "skipped: needs python3"; exit 77; }
src="${ZT_SOURCE_DIR:?}/src"
table="containers-plugin/cli/command_table.cpp"
cd "$src"
python3 - "$table" <<'PY'
import os, re, sys
table = sys.argv[1]
text = open(table).read()
words = re.findall(r'\.name = "([^"]+)"', text)
start = text.index("kDockerOnlyWords")
words += re.findall(r'"([^"]+)"', text[start:text.index("});", start)])
other_meanings = {
    ("build", "containers-plugin/commands/cpi.cpp"),                  # cpi builds the copy with docker
    ("info", "containers-plugin/commands/docker/local_docker.cpp"),   # docker info: is docker there?
    ("login", "containers-plugin/commands/docker/local_docker.cpp"),  # docker login to the registry
    ("login", "containers-plugin/cli/dispatch.cpp"),                  # the host's login command
    ("help", "containers-plugin/args/flags.cpp"),                     # the -help option
    ("rename", "platform/filesystem_posix.cpp"),                      # the system call in a failure text
    ("rename", "platform/filesystem_win32.cpp"),                      # the same step's failure on Windows
    ("*", "sdk/common/jsonpath.cpp"),                                 # the wildcard of a JSON path
}
sources = {}
for folder, _, files in os.walk("."):
    for name in files:
        if name.endswith((".cpp", ".h")):
            path = os.path.normpath(os.path.join(folder, name))
            sources[path] = open(path, encoding="utf-8", errors="replace").read()
problems = []
if len(words) != len(set(words)):
    problems.append("a command word is listed twice in the table")
for word in words:
    literal = '"' + word + '"'
    found = sorted(p for p, t in sources.items() if literal in t)
    stray = [p for p in found if p != table and (word, p) not in other_meanings]
    if table not in found:
        problems.append(f"{literal} is not in {table}")
    for path in stray:
        problems.append(f"{literal} is also written in {path}")
for problem in problems:
    print(problem)
print(f"{len(words)} command words checked")
sys.exit(1 if problems else 0)
PY
