#!/usr/bin/env python3
"""Include check: every folder includes only headers of folders its library declares.

Each library folder under src/ has a CMakeLists.txt with add_library(NAME ...) and
target_link_libraries(NAME PUBLIC ...). A `#include "a/b/c.hpp"` in a folder's file is
allowed when the header lies in the same folder or in a folder whose library the
including library names directly. Anything else is reported as
    path:line: includes "a/b/c.hpp" of a/b (qv_b), which qv_x does not declare
and the check exits with status 1. It guards the map in src/README.md; it does not
look at style.

Usage: python3 tools/layout/check_includes.py [--root TOP]   (TOP: the clone, default ../..)
"""

import argparse
import os
import re
import sys

ADD = re.compile(r"add_library\(\s*(\w+)")
LINK = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def libraries(src):
    """Folder (relative to src) -> (library, set of declared libraries)."""
    folders = {}
    for root, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        text = open(os.path.join(root, "CMakeLists.txt")).read()
        m = ADD.search(text)
        if not m:
            continue
        name = m.group(1)
        declared = set()
        for link in LINK.finditer(text):
            if link.group(1) == name:
                declared.update(w for w in link.group(2).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE"))
        folders[os.path.relpath(root, src).replace(os.sep, "/")] = (name, declared)
    return folders


def owner(path, folders):
    """The deepest library folder holding path (relative to src), or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(top):
    src = os.path.join(top, "src")
    folders = libraries(src)
    faults, count = [], 0
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp", ".h", ".inc")):
                continue
            path = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            here = owner(path, folders)
            if here is None:
                continue  # the program's main, outside every library
            lib, declared = folders[here]
            with open(os.path.join(root, name), errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    count += 1
                    header = m.group(1)
                    there = owner(header, folders)
                    where = "src/%s:%d" % (path, number)
                    if there is None:
                        if not os.path.exists(os.path.join(root, header)):
                            faults.append('%s: includes "%s", which no library folder holds' % (where, header))
                    elif there != here and folders[there][0] not in declared:
                        faults.append('%s: includes "%s" of %s (%s), which %s does not declare'
                                      % (where, header, there, folders[there][0], lib))
    return faults, count, len(folders)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = ap.parse_args(argv)
    faults, count, nlib = check(os.path.abspath(args.root))
    for fault in faults:
        print(fault)
    if faults:
        print("include check: %d undeclared include(s)" % len(faults))
        return 1
    print("include check: %d includes in %d libraries, all declared" % (count, nlib))
    return 0


if __name__ == "__main__":
    sys.exit(main())
