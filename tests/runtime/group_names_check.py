#!/usr/bin/env python3
"""Every group a reader of the tree asks for by a literal name stands in the one table of group
names (kGroupNames in src/runtime/input_text.cpp), since the deck check refuses a group outside
it: the literal first group argument of namelist, keyword and read_group, and the constants named
k...Group or k...Section. Names handed on through variables are not seen here; their readers'
decks are.

  group_names_check.py SOURCE_DIR
"""
import os
import re
import sys

CALL = re.compile(r'\b(?:namelist|keyword)\(\s*[^,()"]+,\s*"([a-z][a-z0-9_]*)"|\bread_group\(\s*"([a-z][a-z0-9_]*)"')
CONSTANT = re.compile(r'constexpr (?:const )?char(?:\s*\*\s*|\s+)k[A-Za-z]*(?:Group|Section)[A-Za-z]*(?:\[\])?\s*='
                      r'\s*"([a-z][a-z0-9_]*)"')


def table(source):
    text = open(os.path.join(source, "src", "runtime", "input_text.cpp")).read()
    body = text[text.index("kGroupNames[] = {"):]
    body = body[:body.index("};")]
    return set(re.findall(r'"([a-z0-9_]+)"', body))


def main():
    source = sys.argv[1]
    names = table(source)
    missing = []
    for top, _, files in os.walk(os.path.join(source, "src")):
        for f in files:
            if not f.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(top, f)
            text = open(path, errors="replace").read()
            found = [a or b for a, b in CALL.findall(text)] + CONSTANT.findall(text)
            for name in found:
                if name != "end" and name not in names:
                    missing.append("%s: %s" % (os.path.relpath(path, source), name))
    print("%d group names in the table" % len(names))
    if missing:
        sys.exit("groups read by name but not in kGroupNames:\n  " + "\n  ".join(sorted(set(missing))))


if __name__ == "__main__":
    main()
