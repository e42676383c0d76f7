"""Finds the message IDs the code uses and reads and writes the message catalogues.

An ID is every string literal passed directly to T(...) or marked with N_(...) in the C++ sources
under src/. Adjacent literals are joined as the compiler joins them.
"""
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RESOURCES = os.path.join(ROOT, "src", "containers-plugin", "i18n", "resources")
LOCALES = ["de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"]

_LITERAL = r'"(?:[^"\\\n]|\\.)*"'
_CALL = re.compile(r'(?<![A-Za-z0-9_])(?:T|N_)\(\s*((?:' + _LITERAL + r'\s*)+)[,)]')
_ONE = re.compile(_LITERAL)
_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "r": "\r", "a": "\a", "0": "\0"}


def _strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            m = _ONE.match(text, i)
            if m:
                out.append(m.group(0))
                i = m.end()
                continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "'" and i + 2 < n:  # character literal such as '"'
            j = text.find("'", i + 1 + (text[i + 1] == "\\"))
            if 0 < j - i <= 4:
                out.append(text[i:j + 1])
                i = j + 1
                continue
        out.append(c)
        i += 1
    return "".join(out)


def _decode(literal):
    body, out, i = literal[1:-1], [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            e = body[i + 1]
            if e == "x":
                m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            if e in "1234567":
                m = re.match(r"[0-7]{1,3}", body[i + 1:])
                out.append(chr(int(m.group(0), 8)))
                i += 1 + len(m.group(0))
                continue
            out.append(_ESCAPES.get(e, e))
            i += 2
            continue
        out.append(c)
        i += 1
    raw = "".join(out)
    # Literals hold UTF-8 bytes; \x escapes above produce single bytes, so re-decode as UTF-8.
    try:
        return raw.encode("latin-1").decode("utf-8")
    except (UnicodeEncodeError, UnicodeDecodeError):
        return raw


def ids_in_text(text):
    """Message IDs of one C++ source text, in order of appearance."""
    found = []
    for m in _CALL.finditer(_strip_comments(text)):
        found.append("".join(_decode(lit) for lit in _ONE.findall(m.group(1))))
    return found


def ids_in_code(src_dir=None):
    """Every message ID under src_dir (default: the project's src/), first appearance first."""
    src_dir = src_dir or os.path.join(ROOT, "src")
    seen, ordered = set(), []
    for base, _, files in sorted(os.walk(src_dir)):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")) or name == "i18n.h":
                continue
            with open(os.path.join(base, name), encoding="utf-8") as f:
                for mid in ids_in_text(f.read()):
                    if mid not in seen:
                        seen.add(mid)
                        ordered.append(mid)
    return ordered


def catalogue_path(locale, resources=None):
    return os.path.join(resources or RESOURCES, locale + ".all.json")


def read_catalogue(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_catalogue(path, entries):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(entries, f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(tmp, path)
