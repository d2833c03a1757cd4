#!/usr/bin/env python3
"""Record-name check: no record name is written as a string literal outside a records.hpp
(or the stage headers a records.hpp includes).

Every record name is declared once, in the records.hpp of the folder that owns it
(a constant, or a small builder for a family of names), and a call of the record
store names it through that declaration. The record-store calls are the store's
own entry points (disk_alloc, disk_write, disk_read, disk_view, disk_seek,
disk_inquire, disk_free, disk_copy, disk_write_int32, disk_read_int32, DiskIO),
the name builders (a routine defined in a records.hpp, or in a stage header
X_records.hpp a records.hpp includes, whose name parameters make a name: each of
its const char*, std::string and std::string_view parameters),
and every routine that hands one of its name parameters on to one of those, as
it stands or inside an expression or through a local variable, or in a struct
(a struct parameter whose members it reads, `r.itHa`; a local braced from names,
`const PotentialRecords r{Da, ...}`, handed to such a routine): those are found in
the sources themselves, so a new wrapper is checked without being listed here.
A choice's condition (`is(word, "MP3") ? kG : kY`) and the arguments of a call that
makes no name (`record_list(word, ...)`: only string forming and the name builders
pass their arguments on) are not a name's sources. A
wrapper defined in a .cpp file and named in no header counts in that file only; a
lambda counts in its file. A string literal is reported
    path:line: record name "X" written as a literal in a call of disk_read
when it stands in a record-name argument of such a call, and
    path:line: record name "X" written as a literal in TABLE, which reaches a call of disk_read
when it reaches one on the way of a table: a struct member that names a record
(a member of a struct S that is a record-name argument, `x.m` with x declared an S,
or a range-for variable over a table of S, or that stands in such a member's place of a
brace initialiser of another struct; members declared several to a line each count),
as its default, as an assignment (`x.m = "X"`), or in the member's place of a
brace initialiser of S (`S{"X", ...}`, a row of an array or vector of S); a table
of literals (an array, a range-for list, a local initialised with a literal)
named in a record-name argument or in such a member's place.
A name is declared once: a string declared in the records headers of two folders,
or twice in one folder's, is reported as
    path:line: record name "X" declared again (first in FOLDER): name the first constant
(an upper folder's constant may be the lower one's: `kBasis = basis_rec::kBasis`);
the names two folders declare for two unrelated records, neither folder using
the other, are listed in tools/layout/records_twice.txt (a name a line, '#' comments).
The check exits with status 1 on any of them. Folders still to be converted are
listed in tools/layout/records_pending.txt (one folder under src/ a line, '#'
comments; a folder stands for the folders below it too).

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
PUNCT_SEMI = re.compile(r'"(?:[^"\\\n]|\\.)*"|[()\[\]{},;]')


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


def parameter_struct(text, carriers):
    """(struct, name) of a parameter whose type is a struct with members that hold record names
    (`const PotentialRecords& r`), else None."""
    words = re.findall(r"\w+", text.split("=", 1)[0])
    kind = next((w for w in words[:-1] if w in carriers), None)
    return (kind, words[-1]) if kind and len(words) >= 2 and not NAME_TYPE.search(text) else None


def read_sources(src):
    files = {}
    for root, _, names in os.walk(src):
        for f in sorted(names):
            if f.endswith((".cpp", ".hpp", ".h", ".cc")):
                path = os.path.join(root, f)
                with open(path, errors="replace") as h:
                    files[os.path.relpath(path, src).replace(os.sep, "/")] = blank_comments(h.read())
    return files


def definitions(text, carriers=None):
    """(name, parameter names, {position: (struct, name)} of the struct parameters that carry
    names, body span) of each function or lambda defined in text."""
    carriers = carriers or {}

    def structs_of(spans):
        return {k: s for k, s in enumerate(parameter_struct(text[a:b], carriers) for a, b in spans) if s}

    for m in CALL.finditer(text):
        name = m.group(1)
        if name in KEYWORDS:
            continue
        spans, end = arguments(text, m.end() - 1)
        body = AFTER_DEF.match(text, end)
        if not body:
            continue
        yield name, [parameter_name(text[a:b]) for a, b in spans], structs_of(spans), body.end() - 1
    for m in LAMBDA.finditer(text):
        spans, end = arguments(text, m.end() - 1)
        body = AFTER_DEF.match(text, end)
        if body:
            yield m.group(1), [parameter_name(text[a:b]) for a, b in spans], structs_of(spans), body.end() - 1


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


def file_definitions(path, text, declared, carriers=None, makers=frozenset()):
    """(name, parameter names, calls in the body, scope, path) of each routine defined in one
    file that takes a name parameter or a struct of names; scope None is every file, the path
    is that file only. A call's arguments are (sources, {member: sources}): the positions an
    argument is made from, and for a struct handed on whole (a struct parameter, or a local
    braced from names) those of each of its members; a position (k, m) is member m of the
    struct parameter k."""
    carriers = carriers_seen(path, text, carriers or {})
    defs = []
    hidden = [(m.end() - 1, body_end(text, m.end() - 1)) for m in re.finditer(r"\bnamespace\s*\{", text)]
    for name, params, carried, brace in definitions(text, carriers):
        if name in STORE or not (any(params) or carried):
            continue
        line = text[text.rfind("\n", 0, brace) + 1:brace]
        local = path.endswith((".cpp", ".cc")) and (
            name not in declared or any(a < brace < b for a, b in hidden) or re.search(r"\bstatic\b", line))
        end = body_end(text, brace)
        fields = {(p, m): (k, m) for k, (s, p) in carried.items() for m in carriers[s][1]}
        locals_ = local_sources(text, brace, end, params, fields, makers)
        whole = {p: {m: {(k, m)} for m in carriers[s][1]} for k, (s, p) in carried.items()}
        whole.update(braced_locals(text, brace, end, params, locals_, fields, carriers, makers))
        inner = [(callee, [(argument_sources(text[a:b], params, locals_, fields, makers), whole.get(text[a:b].strip(), {}))
                           for a, b in spans])
                 for callee, _, spans in calls(text, brace, end) if callee != name]
        defs.append((name, params, inner, path if local else None, path))
    return defs


def braced_locals(text, lo, hi, params, locals_, fields, carriers, makers):
    """Local struct -> {member: sources} of the locals of text[lo:hi] braced in place from names
    (`const PotentialRecords r{Da, Db, ...}`): each member from its argument."""
    found = {}
    words = set(WORD.findall(text, lo, hi))
    present = [s for s in carriers if s in words]
    if not present:
        return found
    braced = re.compile(r"\b(%s)\s+(?:const\s+)?(\w+)\s*=?\s*\{" % "|".join(map(re.escape, present)))
    for m in braced.finditer(text, lo, hi):
        spans, _ = arguments(text, m.end() - 1)
        if spans and text[spans[0][0]:spans[0][1]].lstrip().startswith("."):
            continue  # designated members: not by position
        order = carriers[m.group(1)][0]
        found[m.group(2)] = {order[k]: argument_sources(text[a:b], params, locals_, fields, makers)
                             for k, (a, b) in enumerate(spans) if k < len(order) and order[k] in carriers[m.group(1)][1]}
    return found


WORD = re.compile(r"[A-Za-z_]\w*")
LOCAL = re.compile(r"(?<![\w.>])(\w+)\s*(?:=(?!=)|\((?=[^;]*\)\s*;)|\{)")


STRINGS = {"string", "string_view", "c_str", "data", "str", "append", "substr"}


def made_of(expr, makers):
    """expr without the arguments of the calls that make no name (`record_list(word, p)` holds
    rows chosen by the word, not the word): only string forming and the name builders (makers)
    pass their arguments on."""
    if "(" not in expr:
        return expr
    out, k = [], 0
    for m in CALL.finditer(expr):
        if m.start() < k or m.group(1) in STRINGS or m.group(1) in makers or m.group(1) in KEYWORDS:
            continue
        _, end = arguments(expr, m.end() - 1)
        out.append(expr[k:m.end()])
        k = max(end - 1, m.end())
    out.append(expr[k:])
    return "".join(out)


def chosen(expr):
    """The branches of a choice `c ? a : b` at the top level of expr (its condition names no
    record: `is(word, "MP3") ? kG : kY` is made of kG and kY), else expr."""
    if "?" not in expr:
        return expr
    depth = 0
    for k, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "?" and depth == 0:
            return expr[k + 1:]
    return expr


FIELD = re.compile(r"\b(\w+)\s*(?:\.|->)\s*(\w+)")


def argument_sources(arg, params, locals_, fields=None, makers=frozenset()):
    """Positions of the parameters an argument is made from: the parameter itself, an
    expression with it (`std::string(p) + "x"`), a member of a struct parameter (`r.Da`),
    or a local made from it."""
    expr = made_of(chosen(LITERAL.sub(" ", arg)), makers)
    words = set(WORD.findall(expr))
    got = {fields[f] for f in FIELD.findall(expr) if f in fields} if fields else set()
    for w in words:
        if w in params:
            got.add(params.index(w))
        got |= locals_.get(w, set())
    return got


def local_sources(text, lo, hi, params, fields=None, makers=frozenset()):
    """Local name -> positions of the parameters its initialiser is made from (in order)."""
    found = {}
    for m in LOCAL.finditer(text, lo, hi):
        if m.group(1) in KEYWORDS:
            continue
        stop = text.find(";", m.end(), hi)
        init = made_of(chosen(LITERAL.sub(" ", text[m.end():stop if stop >= 0 else hi])), makers)
        words = set(WORD.findall(init))
        got = {fields[f] for f in FIELD.findall(init) if f in fields} if fields else set()
        for w in words:
            if w in params:
                got.add(params.index(w))
            got |= found.get(w, set())
        if got:
            found[m.group(1)] = found.get(m.group(1), set()) | got
    return found


def routine_definitions(files):
    """Path -> file_definitions of each file (the costly part of the check, one pass)."""
    declared = declared_routines(files)
    carriers, makers = name_context(files)
    return {path: file_definitions(path, text, declared, carriers, makers) for path, text in files.items()}


def name_context(files):
    """(name_carriers, the name builders: the routines the records headers define)."""
    makers = {d[0] for p in name_headers(files) for d in definitions(files[p])}
    return name_carriers(files), frozenset(makers)


def name_carriers(files):
    """Struct name -> [(its file, its members in order, those that can hold a record name)] of
    the structs outside the records headers with such a member (a records header's structs are
    labels)."""
    lists = name_headers(files)
    found = {}
    for (name, path), (_, members) in sorted(structs(files).items(), key=lambda x: (x[0][1], x[0][0])):
        if path not in lists and any(t for _, t, _ in members):
            found.setdefault(name, []).append((path, [m for m, _, _ in members], {m for m, t, _ in members if t}))
    return found


def carriers_seen(path, text, carriers):
    """name_carriers as seen from one file: of the structs of one name, the file's own, else
    the one of a header it includes, else the first."""
    seen = {}
    for name, variants in carriers.items():
        if len(variants) == 1:
            seen[name] = variants[0][1:]
            continue
        own = [v for v in variants if v[0] == path] or [v for v in variants if '"%s"' % v[0] in text] or variants
        seen[name] = own[0][1:]
    return seen


def name_headers(files):
    """The files that declare record names: each records.hpp and the stage headers it
    includes whose names end in records.hpp (correlation/sd/records/transform_records.hpp)."""
    found = {p for p in files if os.path.basename(p) == "records.hpp"}
    for p in list(found):
        found |= {inc for inc in STAGE_INCLUDE.findall(files[p]) if inc in files}
    return found


STAGE_INCLUDE = re.compile(r'#include "([\w/]*records\.hpp)"')


def known_routines(definitions_by_path, headers=None):
    """Routine name -> {scope: argument positions that are record names}; scope None is
    every file, a path is that file only (file-local wrappers and lambdas)."""
    known = {name: {None: set(pos)} for name, pos in STORE.items()}
    defs = [d for path in sorted(definitions_by_path) for d in definitions_by_path[path]]
    for name, params, _, _, path in defs:
        if (path in headers if headers is not None else os.path.basename(path) == "records.hpp"):  # a builder
            known.setdefault(name, {}).setdefault(None, set()).update(k for k, p in enumerate(params) if p)

    def positions(name, path):
        scopes = known.get(name, {})
        return scopes.get(None, set()) | scopes.get(path, set())

    changed = True
    while changed:
        changed = False
        for name, params, inner, scope, path in defs:
            for callee, args in inner:
                for k in positions(callee, path):
                    if isinstance(k, tuple):  # a member of a struct the callee takes
                        got = args[k[0]][1].get(k[1], ()) if k[0] < len(args) else ()
                    else:
                        got = args[k][0] if k < len(args) else ()
                    for i in got:
                        if isinstance(i, int) and not params[i]:
                            continue
                        have = known.setdefault(name, {}).setdefault(scope, set())
                        if i not in have:
                            have.add(i)
                            changed = True
    return known


def record_routines(files):
    """known_routines of the files."""
    return known_routines(routine_definitions(files), name_headers(files))


def pending(root):
    path = os.path.join(root, "tools", "layout", "records_pending.txt")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [w for w in (l.split("#", 1)[0].strip().strip("/") for l in f) if w]


def name_arguments(path, text, known):
    """([(span, callee)] of the record-name arguments of the calls in text, [span] of the
    other arguments of those calls)."""
    slots, others = [], []
    for callee, _, spans in calls(text):
        scopes = known.get(callee)
        if not scopes:
            continue
        names = scopes.get(None, set()) | scopes.get(path, set())
        slots += [(spans[k], callee) for k in sorted(n for n in names if isinstance(n, int)) if k < len(spans)]
        others += [span for k, span in enumerate(spans) if k not in names]
    return slots, others


STRUCT = re.compile(r"\b(?:struct|class)\s+(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{")
MEMBER = re.compile(r"^\s*(?:(?:static|inline|constexpr|mutable)\s+)*([\w:<>,\s*&]+?)\s*\b(\w+)\s*(\[[^\]]*\])?\s*(=|\{|$)", re.S)


def structs(files):
    """(struct name, path) -> (path, [(member, is a name type, default span or None)]) in member
    order; structs of one name in several files are kept apart (a file's own hides none of the others)."""
    found = {}
    for path, text in files.items():
        for m in STRUCT.finditer(text):
            brace = m.end() - 1
            end = body_end(text, brace)
            members, depth, start = [], 0, brace + 1
            for t in PUNCT_SEMI.finditer(text, brace + 1, end):
                c = t.group(0)
                if c in "([{":
                    depth += 1
                elif c in ")]}":
                    depth -= 1
                    if depth == 0 and c == "}":
                        # a member function's body or a nested type ends a statement
                        if "(" in text[start:t.start()] or re.match(r"\s*(?:struct|class|enum|union)\b", text[start:]):
                            start = t.end()
                elif c == ";" and depth == 0:
                    members += statement_members(text, start, t.start())
                    start = t.end()
            found.setdefault((m.group(1), path), (path, members))
    return found



DECLARATOR = re.compile(r"\s*[*&\s]*(\w+)\s*(\[[^\]]*\])?\s*(=|\{|$)", re.S)


def statement_members(text, lo, hi):
    """[(member, is a name type, default span or None)] of the member declaration text[lo:hi],
    one for each of its declarators (`const char *C, *e = "x";` declares two of one type)."""
    stmt = text[lo:hi]
    member = MEMBER.match(stmt)
    head = stmt.split("=", 1)[0].split("{", 1)[0]
    if not member or "(" in head or re.match(r"\s*(?:using|typedef|friend|public|private|protected|static_assert)\b", stmt):
        return []
    # the declarators: split at the commas outside brackets (a template's arguments included)
    cuts, depth = [], 0
    for k, c in enumerate(stmt):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            cuts.append(k)
    first = MEMBER.match(stmt[:cuts[0]]) if cuts else member
    if not first:
        return []
    kind = first.group(1)
    named = bool(NAME_TYPE.search(kind))
    pieces = [(0, cuts[0] if cuts else len(stmt), first)]
    for a, b in zip(cuts, cuts[1:] + [len(stmt)]):
        d = DECLARATOR.match(stmt, a + 1, b)
        if not d:
            return [(member.group(2), named, None)]
        pieces.append((a + 1, b, d))
    out = []
    for a, b, m in pieces:
        name_group = 2 if m is first else 1
        bracket = m.group(name_group + 1)
        after = lo + m.end(name_group + 1 if bracket else name_group)
        default = (after, lo + b) if text[after:lo + b].strip() else None
        out.append((m.group(name_group), named, default))
    return out


def visible(path, owner):
    """A struct or table of a header is seen from every file, one of a .cpp file from that file."""
    return not owner.endswith((".cpp", ".cc")) or owner == path


def name_members(files, types, slots):
    """(struct, its file, member) that name records: `x.m` or `x->m` in a record-name argument
    with x declared of that struct in the same file, or a range-for variable over such a table
    (`for (const auto& x : rows)`, rows declared of the struct)."""
    by_member = {}
    for (name, _), (owner, members) in types.items():
        for x, t, _ in members:
            if t:
                by_member.setdefault(x, []).append((name, owner))
    pairs, seen = {}, {}
    for path, text in files.items():
        for (a, b), callee in slots.get(path, []):
            for m in MEMBER_USE.finditer(text, a, b):
                base, member = m.group(1), m.group(2)
                for name, owner in by_member.get(member, ()):
                    if (name, owner, member) in pairs or not visible(path, owner):
                        continue
                    key = (path, name, owner, base)
                    if key not in seen:  # whether base is declared of that struct, asked once
                        bases = [base] + re.findall(r"\bfor\s*\([^;:()]*\b%s\s*:\s*(\w+)" % re.escape(base), text)
                        seen[key] = any(re.search(r"\b%s\b[^;(){}=]*\b%s\b" % (re.escape(name), re.escape(b)), text)
                                        for b in bases)
                    if seen[key]:
                        pairs[(name, owner, member)] = callee
    # A member that stands in such a member's place of another struct's brace initialiser
    # (`Back{..., R.Rnnno, ...}`) names records too: the struct handed on in parts.
    places = {}  # struct -> [(path, text, argument spans)] of its positional initialisers
    holders = {}  # word -> the files that hold it
    todo = list(pairs.items())
    while todo:
        (outer, outer_owner, outer_member), callee = todo.pop()
        if outer not in places:
            if not holders:
                for path, text in files.items():
                    for w in set(WORD.findall(text)):
                        holders.setdefault(w, []).append(path)
            places[outer] = []
            for path in holders.get(outer, ()):
                text = files[path]
                for brace in initialisers(text, outer):
                    spans, _ = arguments(text, brace)
                    if spans and not text[brace + 1:spans[-1][1]].lstrip().startswith("."):
                        places[outer].append((path, text, spans))
        k = [x for x, _, _ in types[(outer, outer_owner)][1]].index(outer_member)
        for path, text, spans in places[outer]:
            if k >= len(spans) or not visible(path, outer_owner):
                continue
            for m in MEMBER_USE.finditer(text, *spans[k]):
                base, member = m.group(1), m.group(2)
                for name, owner in by_member.get(member, ()):
                    if (name, owner, member) in pairs or not visible(path, owner):
                        continue
                    if re.search(r"\b%s\b[^;(){}=]*\b%s\b" % (re.escape(name), re.escape(base)), text):
                        pairs[(name, owner, member)] = callee
                        todo.append(((name, owner, member), callee))
    return pairs


MEMBER_USE = re.compile(r"([A-Za-z_]\w*)(?:\[[^\]]*\])*\s*(?:\.|->)\s*(\w+)\b(?!\s*\()")


def initialisers(text, name):
    """Spans of the brace initialisers of struct name in text: S{...}, S x{...}, S x = {...},
    and each row of S x[] = {{...}, ...}, std::vector<S> x = {{...}}, for (... S& y : {...})."""
    out = []
    if not re.search(r"\b%s\b" % re.escape(name), text):
        return out
    for m in re.finditer(r"(?<!struct )(?<!class )\b%s\s*\{" % re.escape(name), text):
        out.append(m.end() - 1)
    for m in re.finditer(r"\b%s\s*(?:>\s*)?(?:const\s*)?[&*]?\s*\w+\s*(\[[^\]]*\]\s*)?=?\s*\{" % re.escape(name), text):
        brace = m.end() - 1
        if m.group(1) or text[m.start():brace].find(">") >= 0:
            spans, _ = arguments(text, brace)
            out += [a + re.match(r"\s*", text[a:b]).end() for a, b in spans if text[a:b].strip().startswith("{")]
        else:
            out.append(brace)
    for m in re.finditer(r"\bfor\s*\([^;:()]*\b%s\b[^;:()]*:\s*\{" % re.escape(name), text):
        spans, _ = arguments(text, m.end() - 1)
        out += [a + re.match(r"\s*", text[a:b]).end() for a, b in spans if text[a:b].strip().startswith("{")]
    return sorted(set(out))


TABLE = re.compile(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)*=\s*(?=[{\"(\w!])|\bfor\s*\([^;:()]*?\b(\w+)\s*:\s*(?=\{)")


def tables(text, rows=()):
    """(variable, spans of its literals' places, scope) of each variable or range-for list
    initialised with literals; rows: the struct names (a table of them is not a table of names)."""
    out = []
    blocks = brace_blocks(text)
    for m in TABLE.finditer(text):
        var = m.group(1) or m.group(2)
        if var in KEYWORDS or var == "operator":
            continue
        start = m.end()
        if m.group(2):  # a range-for list: seen in the loop
            _, end = arguments(text, start)
            close = text.find(")", end)
            scope = (end, statement_end(text, close + 1, blocks))
            out.append((var, [(start, end)], scope))
            continue
        head = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
        if re.search(r"\bconstexpr\b", head) and re.fullmatch(r"\s*(?:\[\s*\])?\s*=\s*", text[m.start(1) + len(var):start]):
            continue  # a named constant (its place is a records.hpp, but it is a name, not a table)
        lead = max(text.rfind(c, 0, m.start()) for c in ";{}(")
        if any(w in rows for w in WORD.findall(text[lead + 1:m.start()])):
            continue  # a table of structs: its members' places are checked as initialisers
        scope = (start, enclosing_end(text, m.start(), blocks))
        # only literals outside the arguments of other calls (a builder's other parts)
        spans, depth, a, braces = [], 0, start, 0
        for t in PUNCT_SEMI.finditer(text, start):
            c = t.group(0)
            if c == "{" and depth == 0:
                braces += 1
            elif c == "}" and depth == 0:
                braces -= 1
                if braces < 0:
                    break
            elif c in "([":
                if depth == 0:
                    spans.append((a, t.start()))
                depth += 1
            elif c in ")]":
                if depth == 0:
                    break
                depth -= 1
                if depth == 0:
                    a = t.end()
            elif c in ";," and depth == 0 and braces == 0:
                break
        spans.append((a, t.start()))
        if any(LITERAL.search(text, x, y) for x, y in spans):
            out.append((var, spans, scope))
    return out


def brace_blocks(text):
    """(open, close) of every brace pair of text, by opening position."""
    stack, pairs = [], []
    for t in PUNCT.finditer(text):
        c = t.group(0)
        if c == "{":
            stack.append(t.start())
        elif c == "}" and stack:
            pairs.append((stack.pop(), t.start()))
    return sorted(pairs)


def enclosing_end(text, at, blocks):
    """End of the innermost brace block around at (the end of the text at namespace level...)."""
    end = len(text)
    for a, b in blocks:
        if a > at:
            break
        if b > at:
            end = b  # later openings are inner
    return end


def statement_end(text, at, blocks):
    """End of the statement starting at at: its block, or its first ';' at the top level."""
    depth = 0
    for t in PUNCT_SEMI.finditer(text, at):
        c = t.group(0)
        if c == "{" and depth == 0:
            return body_end(text, t.start())
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == ";" and depth == 0:
            return t.start()
    return len(text)


def literal_names(files, known, skip=()):
    """(path, line, literal, what) of each literal that names a record: what is the callee,
    or "TABLE, which reaches a call of CALLEE"."""
    found = []
    lists = name_headers(files)
    scanned = {p: t for p, t in files.items() if p not in lists}
    both = {p: name_arguments(p, t, known) for p, t in scanned.items()}
    slots = {p: x for p, (x, _) in both.items()}
    types = structs(files)
    members = name_members(scanned, types, slots)
    index = {}
    for (name, owner, member), callee in members.items():
        _, fields = types[(name, owner)]
        index.setdefault((name, owner), []).append(([x for x, _, _ in fields].index(member), member, callee))

    def line(text, at):
        return text.count("\n", 0, at) + 1

    for path, text in sorted(scanned.items()):
        folder = os.path.dirname(path)
        if any(folder == s or folder.startswith(s + "/") for s in skip):
            continue
        hits = []
        free = both[path][1]  # a nested builder's spin label, say
        for (a, b), callee in slots[path]:
            for lit in LITERAL.finditer(text, a, b):
                if not any(x <= lit.start() < y for x, y in free):
                    hits.append((lit.start(), lit.group(0), callee))
        # struct members that name records: defaults, assignments, places in initialisers
        places = []
        words = set(WORD.findall(text))
        for (name, owner), fields in index.items():
            _, decl = types[(name, owner)]
            if not visible(path, owner) or name not in words:
                continue
            braces = initialisers(text, name)
            for k, member, callee in fields:
                what = "%s::%s, which reaches a call of %s" % (name, member, callee)
                default = decl[k][2]
                if owner == path and default:
                    for lit in LITERAL.finditer(text, *default):
                        hits.append((lit.start(), lit.group(0), what))
                for m in re.finditer(r"(?:\.|->)\s*%s\s*=(?!=)\s*([^;]*)" % re.escape(member), text) if member in words else ():
                    for lit in LITERAL.finditer(text, m.start(1), m.end(1)):
                        hits.append((lit.start(), lit.group(0), what))
                for brace in braces:
                    spans, _ = arguments(text, brace)
                    if k < len(spans) and not text[brace + 1:spans[-1][1]].lstrip().startswith("."):
                        places.append((spans[k], what))
                        for lit in LITERAL.finditer(text, *spans[k]):
                            hits.append((lit.start(), lit.group(0), what))
        # tables of literals named in a record-name argument or a member's place
        reached = [((a, b), "a call of " + callee) for (a, b), callee in slots[path]] + places
        for var, spans, (lo, hi) in tables(text, {n for n, _ in types}) if reached else ():
            word = re.compile(r"\b%s\b" % re.escape(var))
            via = next((what for (a, b), what in reached if lo <= a < hi and word.search(text, a, b)), None)
            if via:
                for x, y in spans:
                    for lit in LITERAL.finditer(text, x, y):
                        hits.append((lit.start(), lit.group(0), "%s, which reaches %s" % (var, via)))
        seen = set()
        for at, lit, what in sorted(hits):
            if at not in seen:
                seen.add(at)
                found.append((path, line(text, at), lit, what))
    return found


DECLARED = re.compile(r'^\s*(?:inline\s+)?constexpr\s+(?:const\s+)?char\s*(?:\*\s*|\s+)(?:const\s+)?\w+(?:\[\])?\s*=\s*("(?:[^"\\\n]|\\.)*")', re.M)


def twice(root):
    path = os.path.join(root, "tools", "layout", "records_twice.txt")
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        return {w for w in (l.split("#", 1)[0].strip() for l in f) if w}


def declared_again(files, allowed=(), skip=()):
    """(path, line, name, first folder) of each record name declared as a literal again:
    in a second folder's records headers, or a second time in one folder's (the folders
    of skip left out)."""
    first, found = {}, []
    lists = [p for p in name_headers(files)
             if not any(os.path.dirname(p) == s or os.path.dirname(p).startswith(s + "/") for s in skip)]
    for path in sorted(lists, key=lambda p: (p.count("/"), p)):
        text = files[path]
        for m in DECLARED.finditer(text):
            name = m.group(1)
            if name[1:-1] in allowed:
                continue
            if name in first:
                found.append((path, text.count("\n", 0, m.start(1)) + 1, name, first[name]))
            else:
                first[name] = os.path.dirname(path)
    return sorted(found)


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = ap.parse_args(argv)
    root = os.path.abspath(args.root)
    files = read_sources(os.path.join(root, "src"))
    found = literal_names(files, record_routines(files), pending(root))
    for path, line, lit, callee in found:
        print("src/%s:%d: record name %s written as a literal in %s" % (path, line, lit, callee if "," in callee else "a call of " + callee))
    again = declared_again(files, twice(root), pending(root))
    for path, line, name, folder in again:
        print("src/%s:%d: record name %s declared again (first in %s): name the first constant" % (path, line, name, folder))
    return 1 if found or again else 0


if __name__ == "__main__":
    sys.exit(main())
