#!/usr/bin/env python3
"""Checks the message catalogues against the code.

Fails (exit 1, one line per problem) when a message ID the code uses is missing from a catalogue,
a catalogue holds an ID the code no longer uses, the catalogues' ID sets differ, a translation's
placeholders differ from its ID's, a catalogue is not a valid JSON array of {"id", "translation"},
an expected locale has no catalogue, or an English translation differs from its ID (except the
entries whose English text is deliberately shorter).

Usage: check.py [--src DIR] [--resources DIR] [--locales L1,L2,...]
"""
import argparse
import collections
import json
import os
import re
import sys

# No compiled copy of messages.py is left beside it in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages  # noqa: E402

ENGLISH_EXCEPTIONS = {
    "Fetch the logs of a container (docker is required)": "Fetch the logs of a container",
    "Delete a space from the Zanthe Containers service": "Delete a space from the Zanthe Containers",
}
PLACEHOLDER = re.compile(r"\{\{\.([A-Za-z0-9_]+)\}\}")


def load(path, problems):
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        problems.append(f"{name}: not valid JSON: {e}")
        return None
    if not isinstance(data, list) or not all(
            isinstance(e, dict) and isinstance(e.get("id"), str) and isinstance(e.get("translation"), str)
            for e in data):
        problems.append(f'{name}: not an array of {{"id", "translation"}} objects')
        return None
    return data


def check(src, resources, locales):
    problems = []
    used = set(messages.ids_in_code(src))
    files = sorted(f for f in os.listdir(resources) if f.endswith(".all.json"))
    present = [f[: -len(".all.json")] for f in files]
    for loc in locales:
        if loc not in present:
            problems.append(f"{loc}.all.json: missing")
    id_sets = {}
    for loc in present:
        name = loc + ".all.json"
        entries = load(os.path.join(resources, name), problems)
        if entries is None:
            continue
        ids = {e["id"] for e in entries}
        id_sets[loc] = ids
        for mid in sorted(used - ids):
            problems.append(f"{name}: missing ID {mid!r}")
        for mid in sorted(ids - used):
            problems.append(f"{name}: ID no longer used by the code {mid!r}")
        for e in entries:
            want = collections.Counter(PLACEHOLDER.findall(e["id"]))
            got = collections.Counter(PLACEHOLDER.findall(e["translation"]))
            if want != got:
                problems.append(f"{name}: placeholders differ for {e['id']!r}: {dict(got)} instead of {dict(want)}")
            if loc == "en_US" and e["translation"] != ENGLISH_EXCEPTIONS.get(e["id"], e["id"]):
                problems.append(f"{name}: English text differs from its ID {e['id']!r}")
    if len({frozenset(s) for s in id_sets.values()}) > 1:
        base = id_sets.get("en_US") or next(iter(id_sets.values()))
        for loc, ids in id_sets.items():
            if ids != base:
                problems.append(f"{loc}.all.json: its IDs differ from en_US's "
                                f"({len(ids - base)} extra, {len(base - ids)} missing)")
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--src", default=os.path.join(messages.ROOT, "src"))
    p.add_argument("--resources", default=messages.RESOURCES)
    p.add_argument("--locales", default="en_US")
    a = p.parse_args()
    problems = check(a.src, a.resources, [l for l in a.locales.split(",") if l])
    for line in problems:
        print(line)
    ids = len(messages.ids_in_code(a.src))
    print(f"{len(problems)} problems; {ids} message IDs in the code")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
