#!/usr/bin/env python3
"""Layout check: the libraries form a stack, and every folder includes only headers of
folders its library declares.

Each library folder under src/ has a CMakeLists.txt with add_library(NAME ...) and
target_link_libraries(NAME PUBLIC ...). The declared uses must form no cycle: a
library that reaches itself through them is reported as
    cycle among the declared libraries: qv_a -> qv_b -> qv_a
and a declared qv_ name that no folder builds as
    src/a/CMakeLists.txt: qv_a declares qv_c, which no folder builds
A `#include "a/b/c.hpp"` in a folder's file is allowed when the header lies in the
same folder or in a folder whose library the including library names directly.
Anything else is reported as
    path:line: includes "a/b/c.hpp" of a/b (qv_b), which qv_x does not declare
and the check exits with status 1.

The floor table of src/README.md ("| floor | folders |" rows under "## Floors", folders
separated by commas, "a/{b, c}" for a/b and a/c) must be the stack of the declared uses:
every library folder on exactly one floor, a folder that uses nothing on floor 1 and any
other one floor above the highest of its uses:
    src/README.md: a/b is on floor 3, its uses put it on floor 5 (c on floor 4)
and `QV_FOLDERS` of the top CMakeLists.txt lists the folders in the table's order, floor
by floor and left to right:
    CMakeLists.txt: QV_FOLDERS has a/b at position 7, the floor table has c/d there
A tree without src/README.md or CMakeLists.txt skips these two checks. The check guards
the map in src/README.md; it does not look at style.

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
        with open(os.path.join(root, "CMakeLists.txt")) as f:
            text = f.read()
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


def cycles(folders):
    """One cycle (list of names, first repeated last) per strongly connected set of
    libraries that reach themselves through their declared uses (Tarjan)."""
    graph = {name: sorted(d for d in declared if d.startswith("qv_")) for name, declared in folders.values()}
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in graph.get(v, []):
            if w not in graph:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1 or v in graph[v]:
                found.append(shortest_cycle(graph, set(group)))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(found)


def shortest_cycle(graph, group):
    """The shortest way from the first name of group back to itself inside group."""
    start = min(group)
    paths, seen = [[start]], {start}
    while paths:
        path = paths.pop(0)
        for w in graph[path[-1]]:
            if w == start:
                return path + [start]
            if w in group and w not in seen:
                seen.add(w)
                paths.append(path + [w])
    return [start, start]


def owner(path, folders):
    """The deepest library folder holding path (relative to src), or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


TABLE_ROW = re.compile(r"^\|\s*(\d+)\s*\|(.*)\|\s*$")
QV_FOLDERS = re.compile(r"set\(QV_FOLDERS\s([^)]*)\)", re.S)


def split_top(text):
    """Comma-separated items of text, commas inside braces kept."""
    items, depth, word = [], 0, ""
    for ch in text:
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
        if ch == "," and depth == 0:
            items.append(word.strip())
            word = ""
        else:
            word += ch
    if word.strip():
        items.append(word.strip())
    return items


def floor_table(path):
    """The floor table of the map: list of (floor, folder) in the table's order."""
    rows, inside = [], False
    with open(path) as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == "## Floors"
                continue
            m = TABLE_ROW.match(line) if inside else None
            if not m:
                continue
            for item in split_top(m.group(2)):
                brace = re.match(r"^([\w/]*)\{(.*)\}$", item)
                if brace:
                    rows += [(int(m.group(1)), brace.group(1) + part.strip()) for part in brace.group(2).split(",")]
                else:
                    rows.append((int(m.group(1)), item))
    return rows


def floors(folders):
    """Folder -> its floor: 1 without uses, else one above the highest use."""
    by_name = {name: folder for folder, (name, _) in folders.items()}
    height = {}

    def visit(folder, path):
        if folder in height:
            return height[folder]
        if folder in path:  # a cycle, reported on its own
            return 1
        uses = [by_name[d] for d in folders[folder][1] if d in by_name and by_name[d] != folder]
        height[folder] = 1 + max((visit(u, path | {folder}) for u in uses), default=0)
        return height[folder]

    for folder in folders:
        visit(folder, frozenset())
    return height


def check_floors(top, folders):
    """Faults of the floor table of src/README.md and of the order of QV_FOLDERS."""
    readme, cmake = os.path.join(top, "src", "README.md"), os.path.join(top, "CMakeLists.txt")
    if not (os.path.exists(readme) and os.path.exists(cmake)):
        return []
    faults, table = [], floor_table(readme)
    height = floors(folders)
    by_name = {name: folder for folder, (name, _) in folders.items()}
    listed = {}
    for floor, folder in table:
        if folder not in folders:
            faults.append("src/README.md: the floor table names %s, which no folder builds" % folder)
        elif folder in listed:
            faults.append("src/README.md: the floor table names %s twice" % folder)
        else:
            listed[folder] = floor
    for folder in sorted(folders):
        if folder not in listed:
            faults.append("src/README.md: the floor table does not name %s" % folder)
        elif listed[folder] != height[folder]:
            uses = [by_name[d] for d in folders[folder][1] if d in by_name]
            top_use = max(uses, key=lambda u: (height[u], u)) if uses else None
            why = " (%s on floor %d)" % (top_use, height[top_use]) if top_use else " (it uses no folder)"
            faults.append("src/README.md: %s is on floor %d, its uses put it on floor %d%s"
                          % (folder, listed[folder], height[folder], why))
    with open(cmake) as f:
        m = QV_FOLDERS.search(f.read())
    order = re.sub(r"#[^\n]*", "", m.group(1)).split() if m else []
    want = [folder for _, folder in sorted(table, key=lambda r: r[0])]
    for k in range(max(len(order), len(want))):
        have = order[k] if k < len(order) else "nothing"
        there = want[k] if k < len(want) else "nothing"
        if have != there:
            faults.append("CMakeLists.txt: QV_FOLDERS has %s at position %d, the floor table has %s there"
                          % (have, k + 1, there))
            break
    return faults


def check(top):
    src = os.path.join(top, "src")
    folders = libraries(src)
    faults, count = [], 0
    built = {name for name, _ in folders.values()}
    for folder, (name, declared) in sorted(folders.items()):
        for d in sorted(declared):
            if d.startswith("qv_") and d not in built:
                faults.append("src/%s/CMakeLists.txt: %s declares %s, which no folder builds" % (folder, name, d))
    for cycle in cycles(folders):
        faults.append("cycle among the declared libraries: " + " -> ".join(cycle))
    faults += check_floors(top, folders)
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
        print("layout check: %d fault(s)" % len(faults))
        return 1
    print("layout check: %d libraries without a cycle on their floors, %d includes, all declared" % (nlib, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
