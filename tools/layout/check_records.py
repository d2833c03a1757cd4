#!/usr/bin/env python3
"""Record-name check: no record-store call names its record with a string literal.

Every record name is declared once, in the records.hpp of the folder that owns it
(a constant, or a small builder for a family of names), and a call of the record
store names it through that declaration. The record-store calls are the store's
own entry points (disk_alloc, disk_write, disk_read, disk_view, disk_seek,
disk_inquire, disk_free, disk_copy, disk_write_int32, disk_read_int32, DiskIO)
and every routine that hands one of its name parameters (const char*, std::string,
std::string_view) on to a record-store call: those are found in the sources
themselves, so a new wrapper is checked without being listed here. A wrapper
defined in a .cpp file and named in no header counts in that file only; a lambda
counts in its file. A string literal anywhere in a record-name argument is
reported as
    path:line: record name "X" written as a literal in a call of disk_read
and the check exits with status 1. Folders still to be converted are listed in
tools/layout/records_pending.txt (one folder under src/ a line, '#' comments; a
folder stands for the folders below it too).

Usage: python3 tools/layout/check_records.py [--root TOP]   (TOP: the clone, default ../..)
"""

import argparse
import os
import re
import sys

STORE = {name: (0,) for name in ("disk_alloc", "disk_write", "disk_read", "disk_view", "disk_seek", "disk_inquire",
                                 "disk_free", "disk_write_int32", "disk_read_int32", "DiskIO")}
STORE["disk_copy"] = (0, 1)

KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_assert", "alignof"}
CALL = re.compile(r"(?<![\w.])(\w+)\s*\(")
LAMBDA = re.compile(r"\bauto\s+(\w+)\s*=\s*\[[^\]]*\]\s*\(")
AFTER_DEF = re.compile(r"\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>*& ]+?\s*)?\{")
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
NAME_TYPE = re.compile(r"\bchar\b|\bstring\b|\bstring_view\b")


TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)


def blank_comments(text):
    """The text with comments and character literals blanked (newlines kept), strings intact."""
    return TOKENS.sub(lambda m: m.group(0) if m.group(0)[0] == '"' else re.sub(r"[^\n]", " ", m.group(0)), text)


PUNCT = re.compile(r'"(?:[^"\\\n]|\\.)*"|[()\[\]{},]')


def arguments(text, open_paren):
    """(list of (start, end) spans of the top-level arguments, index after ')')."""
    depth, start, spans = 0, open_paren + 1, []
    for m in PUNCT.finditer(text, open_paren):
        c = m.group(0)
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, m.start()))
                return spans, m.end()
        elif c == "," and depth == 1:
            spans.append((start, m.start()))
            start = m.end()
    return spans, len(text)


def parameter_name(text):
    text = text.split("=", 1)[0]
    words = re.findall(r"\w+", text)
    return words[-1] if len(words) >= 2 and NAME_TYPE.search(text) else None


def read_sources(src):
    files = {}
    for root, _, names in os.walk(src):
        for f in sorted(names):
            if f.endswith((".cpp", ".hpp", ".h", ".cc")):
                path = os.path.join(root, f)
                with open(path, errors="replace") as h:
                    files[os.path.relpath(path, src).replace(os.sep, "/")] = blank_comments(h.read())
    return files


def definitions(text):
    """(name, parameter names, body span) of each function or lambda defined in text."""
    for m in CALL.finditer(text):
        name = m.group(1)
        if name in KEYWORDS:
            continue
        spans, end = arguments(text, m.end() - 1)
        body = AFTER_DEF.match(text, end)
        if not body:
            continue
        yield name, [parameter_name(text[a:b]) for a, b in spans], body.end() - 1
    for m in LAMBDA.finditer(text):
        spans, end = arguments(text, m.end() - 1)
        body = AFTER_DEF.match(text, end)
        if body:
            yield m.group(1), [parameter_name(text[a:b]) for a, b in spans], body.end() - 1


def body_end(text, brace):
    depth = 0
    for m in PUNCT.finditer(text, brace):
        c = m.group(0)
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return m.start()
    return len(text)


def calls(text, lo=0, hi=None):
    """(callee, span of the name, argument spans) of each call in text[lo:hi]."""
    hi = len(text) if hi is None else hi
    for m in CALL.finditer(text, lo, hi):
        if m.group(1) in KEYWORDS or text[max(0, m.start() - 2):m.start()] == "->":
            continue
        spans, _ = arguments(text, m.end() - 1)
        yield m.group(1), m.start(1), spans


def declared_routines(files):
    """Names of the routines the headers declare (a wrapper named in no header is file-local)."""
    headers = "\n".join(t for p, t in files.items() if not p.endswith((".cpp", ".cc")))
    return set(re.findall(r"(\w+)\s*\(", headers))


def file_definitions(path, text, declared):
    """(name, parameter names, calls in the body, scope, path) of each routine defined in one
    file that takes a name parameter; scope None is every file, the path is that file only."""
    defs = []
    hidden = [(m.end() - 1, body_end(text, m.end() - 1)) for m in re.finditer(r"\bnamespace\s*\{", text)]
    for name, params, brace in definitions(text):
        if name in STORE or not any(params):
            continue
        line = text[text.rfind("\n", 0, brace) + 1:brace]
        local = path.endswith((".cpp", ".cc")) and (
            name not in declared or any(a < brace < b for a, b in hidden) or re.search(r"\bstatic\b", line))
        inner = [(callee, [re.sub(r"\.(c_str|data)\(\)$", "", text[a:b].strip()) for a, b in spans])
                 for callee, _, spans in calls(text, brace, body_end(text, brace)) if callee != name]
        defs.append((name, params, inner, path if local else None, path))
    return defs


def routine_definitions(files):
    """Path -> file_definitions of each file (the costly part of the check, one pass)."""
    declared = declared_routines(files)
    return {path: file_definitions(path, text, declared) for path, text in files.items()}


def known_routines(definitions_by_path):
    """Routine name -> {scope: argument positions that are record names}; scope None is
    every file, a path is that file only (file-local wrappers and lambdas)."""
    known = {name: {None: set(pos)} for name, pos in STORE.items()}
    defs = [d for path in sorted(definitions_by_path) for d in definitions_by_path[path]]

    def positions(name, path):
        scopes = known.get(name, {})
        return scopes.get(None, set()) | scopes.get(path, set())

    changed = True
    while changed:
        changed = False
        for name, params, inner, scope, path in defs:
            for callee, args in inner:
                for k in positions(callee, path):
                    arg = args[k] if k < len(args) else None
                    if arg is not None and arg in params:
                        i = params.index(arg)
                        have = known.setdefault(name, {}).setdefault(scope, set())
                        if i not in have:
                            have.add(i)
                            changed = True
    return known


def record_routines(files):
    """known_routines of the files."""
    return known_routines(routine_definitions(files))


def pending(root):
    path = os.path.join(root, "tools", "layout", "records_pending.txt")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [w for w in (l.split("#", 1)[0].strip().strip("/") for l in f) if w]


def literal_names(files, known, skip=()):
    """(path, line, literal, callee) of each literal in a record-name argument."""
    found = []
    for path, text in sorted(files.items()):
        folder = os.path.dirname(path)
        if any(folder == s or folder.startswith(s + "/") for s in skip):
            continue
        for callee, at, spans in calls(text):
            scopes = known.get(callee)
            if not scopes:
                continue
            for k in sorted(scopes.get(None, set()) | scopes.get(path, set())):
                if k >= len(spans):
                    continue
                a, b = spans[k]
                for lit in LITERAL.finditer(text, a, b):
                    found.append((path, text.count("\n", 0, lit.start()) + 1, lit.group(0), callee))
    return found


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = ap.parse_args(argv)
    root = os.path.abspath(args.root)
    files = read_sources(os.path.join(root, "src"))
    found = literal_names(files, record_routines(files), pending(root))
    for path, line, lit, callee in found:
        print("src/%s:%d: record name %s written as a literal in a call of %s" % (path, line, lit, callee))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
