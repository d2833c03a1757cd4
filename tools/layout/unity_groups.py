#!/usr/bin/env python3
"""Unity groups of the libraries: which files of a library may be compiled as one
translation unit.

A unity build pastes several files of a library into one translation unit. Names
with internal linkage (anything in an anonymous namespace, `static` functions and
variables, const and constexpr variables, types, aliases and typedefs defined at
namespace scope in a .cpp) are then shared by the files of one group: a second
definition is a compile error, and a file-local overload of a name another file
calls may be chosen in its place without a word. So two files are kept in
different groups when a file-local name of one is an identifier anywhere in the
other. A file that leaves a macro defined would change the files after it: it
is compiled alone, as is a file the caller names in the manifest as apart (one
with its own compile options). A using-directive at namespace scope changes
what the files after it, and the headers they include, see in that namespace.
Inside an anonymous namespace (which headers do not open) and leading it
(nothing declared there before it), a file that has the same leading directives
already sees all of it everywhere in that namespace: files share a group only
with files of the same such directives, and a file with any other
using-directive at namespace scope is compiled alone. Likewise a name brought in by a
using-declaration that leads its namespace is no clash with a file that brings
in the same name from the same place the same way (the amplitude terms' files
each say `using amplitude::at2;`), nor an alias with the same alias of the
same name in the same namespace, compared as written (`using I = int64_t;`),
where neither file names it before.

A file's code includes that of the project headers it includes (quoted
includes found in its folder, src/ or tests/, transitively; each header read
once and cached): a header first read inside the group after another file's
file-local name binds its unqualified names there. Ordinary lookup from a
header's code reaches a file-local name only from the namespace the name is
declared in or one inside it, and there any unqualified use (not a member,
not qualified, not a name the header declares in a scope nearer the use) can
change silently: a call gains an overload, and a constant or a type of an
outer namespace is hidden (qv::kMax named in qv::test, beside a file-local
kMax of qv::test). So a file-local name of a that a header of b uses so keeps
a and b apart, unless a reads that header whole before its first declaration
(included before any code, outside any #if, guarded against a second
reading): then, whatever the order in the group, the header was parsed before
a's names, as it is in b alone; nor does a using-declaration of a, where the
header's use is inside the namespace the declaration names (the same name is
found there first). A header's macro is code of the file that uses it: the
names in its body count wherever and however early the header was read; and a
macro a file's headers leave defined replaces or switches the code of a file
after it that names it (in code or in an #if) without defining it itself.
Argument-dependent lookup where a header's template is used binds later, so a
file-local function outside anonymous namespaces (which it finds) keeps a and
b apart whenever a header of b calls it, unless b brings in the same one the
same way. A file including a header none of those folders holds is alone.

The parse is lexical (comments, strings and preprocessor lines removed, braces
tracked); it errs towards keeping files apart, never towards grouping.

Usage:
  unity_groups.py --manifest M --out G.cmake [--batch N]   write the groups
  unity_groups.py --manifest M --out G.cmake --check       build-time check: exit 1,
      rewriting G.cmake, when the sources no longer match the groups it holds
  unity_groups.py --manifest M --report                    list the clashes
The manifest has one line per source: target, 'apart' or 'unity', absolute path,
separated by tabs. G.cmake is included by cmake/unity.cmake.
"""

import argparse
import functools
import hashlib
import json
import os
import re
import sys

KEYWORDS = set("""alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class
concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline int
long mutable namespace new noexcept nullptr operator private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while final override std size_t""".split())

TYPE_WORDS = set("""auto bool char char8_t char16_t char32_t const double float int long short signed unsigned
void volatile wchar_t size_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t ptrdiff_t intptr_t
uintptr_t typename class""".split())
MACRO = re.compile(r"[A-Z][A-Z0-9_]*$")
IDENT = re.compile(r"(?<![\w.'])[A-Za-z_]\w*")
TOKEN = re.compile(r"[A-Za-z_]\w*|::|\d[\w.']*|\S")
# Words after which a name is an operand, not a declarator (`return x;` against `int x;`).
OPERAND_AFTER = set("""return case throw sizeof alignof new delete co_await co_yield co_return not and or xor
bitand bitor compl and_eq or_eq xor_eq not_eq typename goto else do operator decltype noexcept requires
typeid static_assert""".split())


LEXEME = re.compile(
    r"(?P<pp>^[ \t]*#(?:[^\n]|\\\n)*)"                 # a preprocessor line with its continuations
    r"|(?P<lc>//[^\n]*)"                                   # a line comment
    r"|(?P<bc>/\*.*?\*/)"                                  # a block comment
    r'|(?P<raw>\bR"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")'  # a raw string
    r'|(?P<str>"(?:[^"\\\n]|\\.)*")'                        # a string
    r"|(?P<chr>(?<![\w'])'(?:[^'\\\n]|\\.)+')",              # a character (not a digit separator)
    re.M | re.S)
DEFINE = re.compile(r"#\s*(define|undef)\s+(\w+)")
INCLUDE = re.compile(r'#\s*include\s*"([^"\n]+)"')
OPEN_IF = re.compile(r"#\s*if(n?def)?\b")
ENDIF = re.compile(r"#\s*endif\b")
CONDITION = re.compile(r"^[ \t]*#[ \t]*(?:if|ifdef|ifndef|elif|elifdef|elifndef)\b((?:\\\n|[^\n])*)", re.M)
GUARD = re.compile(r"#\s*ifndef\s+(\w+)\s*\n[ \t]*#\s*define\s+(\w+)")


def strip(text):
    """(source without comments, literals and preprocessor lines, the macros it
    leaves defined, {quoted include: (before any code, outside any #if)},
    whether it is guarded against a second inclusion)."""
    macros = {}
    includes = {}
    out = []
    depth = 0
    guard = 0  # the #if depth of an include guard
    guarded = False
    code = False  # a token seen outside the lexemes
    last = 0
    for m in LEXEME.finditer(text):
        gap = text[last:m.start()]
        code = code or not gap.isspace() and gap != ""
        out.append(gap)
        last = m.end()
        pp = m.group("pp")
        if pp:
            line = pp.lstrip()
            d = DEFINE.match(line)
            if d:
                if d.group(1) == "define":
                    macros[d.group(2)] = True
                else:
                    macros.pop(d.group(2), None)
            elif line.startswith("#") and re.match(r"#\s*pragma\s+once\b", line):
                guarded = True
            elif OPEN_IF.match(line):
                g = GUARD.match(text, m.start() + len(pp) - len(line))
                if not code and depth == 0 and not includes and g and g.group(1) == g.group(2):
                    guarded = True
                    guard = 1
                depth += 1
            elif ENDIF.match(line):
                depth -= 1
            else:
                i = INCLUDE.match(line)
                if i:
                    was = includes.get(i.group(1), (False, False))
                    plain = depth <= guard
                    includes[i.group(1)] = (was[0] or (plain and not code), was[1] or plain)
            out.append("\n" * pp.count("\n"))
        elif m.group("lc"):
            pass
        elif m.group("bc"):
            out.append(" ")
        else:
            out.append(' "" ')
    out.append(text[last:])
    return "".join(out), set(macros), includes, guarded


def skip_angles(tokens, k):
    """Index after a template argument list that opens at tokens[k] == '<'."""
    depth = 0
    while k < len(tokens):
        t = tokens[k]
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
            if depth == 0:
                return k + 1
        elif t in "{};":
            return k
        k += 1
    return k


def declared_name(stmt, body):
    """(name, internal) a namespace-scope statement declares; body: it ends in '{'."""
    toks = list(stmt)
    while toks and toks[0] == "template":
        toks = toks[skip_angles(toks, 1):] if len(toks) > 1 and toks[1] == "<" else toks[1:]
    # attributes
    clean = []
    k = 0
    while k < len(toks):
        if toks[k] == "[" and k + 1 < len(toks) and toks[k + 1] == "[":
            depth = 0
            while k < len(toks):
                depth += toks[k] == "["
                depth -= toks[k] == "]"
                k += 1
                if depth == 0:
                    break
            continue
        clean.append(toks[k])
        k += 1
    toks = clean
    if not toks:
        return None, False
    if toks[0] == "using":
        if len(toks) > 2 and toks[2] == "=":
            return toks[1], True
        # a using-declaration brings the last name into the scope
        names = [t for t in toks[1:] if re.match(r"[A-Za-z_]\w*$", t)]
        return (names[-1] if names else None), True
    if toks[0] == "typedef":
        names = [t for t in toks if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
        return (names[-1] if names else None), True
    paren = toks.index("(") if "(" in toks else len(toks)
    for kw in ("struct", "class", "union", "enum"):
        if kw in toks[:paren]:
            k = toks.index(kw) + 1
            while k < len(toks) and toks[k] in ("class", "struct"):
                k += 1
            if k < len(toks) and re.match(r"[A-Za-z_]\w*$", toks[k]):
                # `struct X` with a body or alone is the type; `struct X f(` is a function
                if body or paren == len(toks) or k + 1 == paren:
                    return toks[k], True
    static = "static" in toks
    constant = ("constexpr" in toks or "const" in toks[:paren]) and "extern" not in toks
    stop = {"=", "{", "[", "("}
    k = 0
    while k < len(toks) and toks[k] not in stop:
        k += 1
    if k == 0:
        return None, False
    name = toks[k - 1]
    if name == ">" or not re.match(r"[A-Za-z_]\w*$", name) or name in KEYWORDS:
        return None, False
    if k >= 2 and toks[k - 2] == "::":
        return None, False  # a qualified definition of a declared name
    if k >= 2 and toks[k - 2] == "operator":
        return None, False
    function = k < len(toks) and toks[k] == "("
    if function and MACRO.match(name):
        return None, False  # a macro's use, such as a test's TEST(Suite, Name)
    if function:
        return name, static
    return name, static or constant or "inline" in toks


def later_declarators(stmt):
    """The names after the first of a list of declarators (`int a = 1, b, *c;`):
    the identifier after each comma outside brackets, angles of the type and
    initialisers; none for a function declaration."""
    toks = [t for t in stmt if t != "{}"]
    head = toks[:toks.index("=")] if "=" in toks else toks
    if "(" in head:
        return []
    names = []
    depth = 0
    angles = 0
    initialiser = False
    k = 0
    while k < len(toks):
        t = toks[k]
        if t in ("[", "("):
            depth += 1
        elif t in ("]", ")"):
            depth -= 1
        elif t == "<" and not initialiser:
            angles += 1
        elif t == ">" and not initialiser and angles:
            angles -= 1
        elif t == "=":
            initialiser = True
        elif t == "," and depth == 0 and angles == 0:
            initialiser = False
            j = k + 1
            while j < len(toks) and toks[j] in ("*", "&", "const"):
                j += 1
            if j < len(toks) and re.match(r"[A-Za-z_]\w*$", toks[j]) and toks[j] not in KEYWORDS:
                names.append(toks[j])
        k += 1
    return names


@functools.lru_cache(maxsize=None)
def stem(path):
    """The name of a file's own namespace: its base name without the extension."""
    return re.sub(r"\W", "_", os.path.splitext(os.path.basename(path))[0])


def scan(path):
    """(file-local names, names of functions defined with external linkage,
    leading using-directives, identifiers, reason to keep the file alone or None,
    {name: where} of the leading using-declarations, file-local names declared
    otherwise, then the file-local names, defined functions and leading
    using-directives inside the file's own namespace, the quoted includes as
    strip gives them, and the file-local functions and using-declarations
    outside anonymous namespaces, which argument-dependent lookup finds)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    text, macros, includes, _ = strip(raw)
    tokens = TOKEN.findall(text)
    idents = set(IDENT.findall(text))
    # the macros its conditions test: another file's header defining one changes what is compiled
    for condition in CONDITION.findall(raw):
        idents.update(IDENT.findall(condition))
    mine = stem(path)
    public = (set(), set(), set())  # file-local names, defined functions, directives
    private = (set(), set(), set())  # the same inside the file's own namespace
    own = set()
    adl = set()

    def where_to(kind):
        inside = any(mine in n.split("::") for n in names)
        return (private if inside else public)[kind]

    homes = {}  # file-local name -> the namespaces lookup finds it in (anonymous and inline ones left out)

    def local(*found):
        where_to(0).update(found)
        kinds = [x for x in stack if x != "extern"]
        home = "::".join(x.split("::inline")[0] for x, kind in zip(names, kinds) if kind == "ns")
        for x in found:
            homes.setdefault(x, set()).add(home)

    usings = {}
    reason = None
    if macros:
        reason = "leaves defined the macro(s) " + ", ".join(sorted(macros))
    stack = []  # 'ns', 'anon', 'inline' or 'extern'
    names = []  # the namespaces around, by name ("{anon}" for anonymous); extern blocks are none
    declared = set()  # namespaces that have had a declaration other than a using one
    stmt = []
    k = 0
    n = len(tokens)
    while k < n:
        t = tokens[k]
        if t == "{":
            if stmt and stmt[0] == "namespace":
                stack.append("anon" if len(stmt) == 1 or stmt[1:] == ["inline"] else "ns")
                declared.add(tuple(names))
                names.append("".join(stmt[1:]) if stack[-1] == "ns" else "{anon}")
                stmt = []
                k += 1
                continue
            if stmt and stmt[0] == "inline" and len(stmt) > 1 and stmt[1] == "namespace":
                stack.append("inline")
                declared.add(tuple(names))
                names.append("".join(stmt[2:]))
                stmt = []
                k += 1
                continue
            if stmt and stmt[0] == "extern" and len(stmt) <= 2:
                stack.append("extern")
                stmt = []
                k += 1
                continue
            name, internal = declared_name(stmt, True)
            declared.add(tuple(names))
            if name and (internal or "anon" in stack):
                local(name)
                own.add(name)
                if "anon" not in stack and "(" in stmt:
                    adl.add(name)
            elif name:
                # a second definition of a function of external linkage is
                # an error only the unity build sees
                where_to(1).add(name)
            # skip the body
            depth = 0
            body = k
            while k < n:
                depth += tokens[k] == "{"
                depth -= tokens[k] == "}"
                k += 1
                if depth == 0:
                    break
            if "enum" in stmt and "(" not in stmt:
                e = stmt.index("enum")
                if e + 1 == len(stmt) or stmt[e + 1] not in ("class", "struct"):
                    # the enumerators of a plain enum are names of the scope around it
                    for j in range(body + 1, k - 1):
                        if tokens[j - 1] in ("{", ",") and re.match(r"[A-Za-z_]\w*$", tokens[j]):
                            local(tokens[j])
                            own.add(tokens[j])
            # a type or an initialiser ends with ';', a function body does not
            if "(" in stmt and not ("=" in stmt or any(w in stmt for w in ("struct", "class", "union", "enum"))):
                stmt = []
            else:
                stmt = stmt + ["{}"]
            continue
        if t == "}":
            if stack:
                if stack.pop() != "extern":
                    names.pop()
            stmt = []
            k += 1
            continue
        if t == ";":
            where = "::".join(names)
            if stmt and stmt[:2] == ["using", "namespace"]:
                if "{anon}" not in names:
                    # it would reach the code of that namespace in the headers of the files after it
                    reason = reason or "has a using-directive outside an anonymous namespace"
                elif tuple(names) in declared:
                    reason = reason or "has a using-directive at namespace scope after other declarations"
                where_to(2).add(where + " " + "".join(stmt[2:]))
            elif stmt:
                name, internal = declared_name([x for x in stmt if x != "{}"], False)
                # a leading using-declaration, or an alias (`using I = int64_t;`:
                # the same alias twice in one scope is allowed and means the
                # same) the file names nowhere before it
                alias = len(stmt) > 3 and stmt[0] == "using" and stmt[2] == "="
                plain = (stmt[0] == "using" and ("=" not in stmt or alias) and "enum" not in stmt and name
                         and "{}" not in stmt
                         and (tuple(names) not in declared or alias and tokens[:k].count(name) == stmt.count(name)))
                if name and plain:
                    local(name)
                    # the statement as written: its parentheses are kept whole in stmt
                    # (using F = void (*)(int); and void (*)(double); differ there)
                    j, depth = k - 1, 0
                    while j > 0 and (depth or tokens[j] != "using"):
                        depth += {")": 1, "(": -1}.get(tokens[j], 0)
                        j -= 1
                    usings[name] = where + " " + "".join(tokens[j + 1:k])
                elif name and (internal or "anon" in stack):
                    local(name, *later_declarators(stmt))
                    own.add(name)
                    own.update(later_declarators(stmt))
                if name and "anon" not in stack and (plain or (internal and "(" in stmt)
                                                     or (stmt[0] == "using" and "=" not in stmt)):
                    adl.add(name)
                if not plain:
                    declared.add(tuple(names))
            stmt = []
            k += 1
            continue
        if t == "(":
            # keep the statement's parentheses whole: default arguments and
            # initialisers may hold braces
            depth = 0
            start = k
            while k < n:
                depth += tokens[k] == "("
                depth -= tokens[k] == ")"
                k += 1
                if depth == 0:
                    break
            stmt.extend(tokens[start:start + 1])
            stmt.append(")")
            continue
        stmt.append(t)
        k += 1
    return public + (idents, reason, usings, own) + private + ({k: list(v) for k, v in includes.items()}, adl,
                                                              {k: sorted(v) for k, v in homes.items()})


SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "extern", "virtual", "friend", "explicit",
              "mutable", "thread_local", "const", "volatile", "typename"}


def type_leads(tokens, j):
    """Whether the type whose last name is tokens[j] starts a declaration: it
    and the specifiers before it follow a statement's start."""
    while j >= 2 and tokens[j - 1].group() == "::" and IDENT.fullmatch(tokens[j - 2].group()):
        j -= 2
    j -= 1
    while j >= 0 and (tokens[j].group() in SPECIFIERS or tokens[j].group() in TYPE_WORDS):
        j -= 1
    if j < 0:
        return True
    t = tokens[j].group()
    return t in (";", "{", "}") or t == ":" and (j == 0 or tokens[j - 1].group() in ("public", "private", "protected"))


def parameters(tokens, k):
    """Whether the parentheses opening at tokens[k], at namespace or class
    scope, hold a function's parameters: after the function's name and its
    return type at a declaration's start, and followed by its body or
    qualifiers, or by ';' where a parameter is plainly one (a variable's
    initialiser `Vec v(a * b);` reads the same)."""
    if k < 2 or not IDENT.fullmatch(tokens[k - 1].group()) or tokens[k - 1].group() in KEYWORDS:
        return False
    j = k - 2
    while j >= 0 and tokens[j].group() in ("*", "&"):
        j -= 1
    if j < 0 or not (tokens[j].group() in TYPE_WORDS or IDENT.fullmatch(tokens[j].group())
                     and tokens[j].group() not in KEYWORDS and tokens[j].group() not in OPERAND_AFTER):
        return False
    if not type_leads(tokens, j):
        return False
    void = tokens[j].group() == "void" and j == k - 2
    depth = 0
    plain = False  # a parameter that no expression reads as: int n, const T& x, Cell c
    m = k
    while m < len(tokens):
        t = tokens[m].group()
        depth += {"(": 1, ")": -1}.get(t, 0)
        if depth == 0:
            break
        if depth == 1 and tokens[m - 1].group() in ("(", ",") and t in TYPE_WORDS \
                and tokens[m + 1].group() not in ("(", "{"):  # not a cast: double(x)
            plain = True
        if depth == 1 and IDENT.fullmatch(t) and IDENT.fullmatch(tokens[m - 1].group()) \
                and tokens[m - 1].group() not in KEYWORDS and tokens[m - 1].group() not in OPERAND_AFTER:
            plain = True
        m += 1
    after = tokens[m + 1].group() if m + 1 < len(tokens) else ""
    if after in ("{", "const", "noexcept", "override", "final", "->"):
        return True
    return after == ";" and (plain or void or m == k + 1)


def declarator(tokens, k, context=None):
    """Whether the name tokens[k] is declared there (`int row;`, `double* M,`,
    `const Cell& c)`, `Cell c{`), not named: after a type, which no operand
    follows. context: "params" in a function's parameters, "decl" at the
    depth of statements in a namespace or class, "code" in a block."""
    after = tokens[k + 1].group() if k + 1 < len(tokens) else ""
    if after not in (";", "=", ",", "[", ")", ":", "{", ">"):
        return False
    j = k - 1
    while j >= 0 and tokens[j].group() in ("*", "&"):
        j -= 1
    if j < 0:
        return False
    t = tokens[j].group()
    if t in TYPE_WORDS:
        return True
    if t == ">":
        # std::vector<double*> at: a standard template's arguments, not a comparison
        angles = 0
        while j >= 0:
            angles += {">": 1, "<": -1}.get(tokens[j].group(), 0)
            if angles == 0 or tokens[j].group() in (";", "{", "}"):
                break
            j -= 1
        return (angles == 0 and j >= 3 and IDENT.fullmatch(tokens[j - 1].group()) is not None
                and tokens[j - 2].group() == "::" and tokens[j - 3].group() == "std")
    if not IDENT.fullmatch(t) or t in KEYWORDS or t in OPERAND_AFTER:
        return False
    if j == k - 1:
        return True  # two names in a row: a type and its declarator
    # Type* x is a product where Type is a variable, unless const leads it, it
    # is a parameter, or it starts a declaration where no expression can
    # (namespace and class scope), or one with an initialiser in a block
    s = j
    while s >= 2 and tokens[s - 1].group() == "::" and IDENT.fullmatch(tokens[s - 2].group()):
        s -= 2
    before = tokens[s - 1].group() if s >= 1 else ";"
    if before == "const" or context == "params" and before in ("(", ","):
        return True
    if context == "decl":
        return type_leads(tokens, j)
    return context == "code" and before in (";", "{", "}") and after == "="


def calls(text):
    """({name a header names unqualified: the namespaces it does so in},
    {name it calls, constructs or qualifies with unqualified: the same}):
    "qv::amplitude", "" for the global one, "*" where the namespace was not
    read (an attribute on it).

    A name named so (not a member after . or ->, not after ::, not a name
    declared there or in a scope around) reaches, by ordinary lookup, a
    file-local name of the namespace it is in or of one around it, which
    hides a name further out or joins the overloads of a call, silently.
    Qualified lookup finds the names the namespace declares itself first. A
    name called (f(, f<, T{, ns::) reaches, by argument-dependent lookup, a
    file-local function outside anonymous namespaces from any namespace."""
    named = {}
    called = {}
    scopes = [("", set(), "decl")]  # (namespace, names declared in it, "decl" or "code") of each brace around
    parens = []  # whether each parenthesis around holds a function's parameters
    kind = None  # "class" where the statement declares a class
    pending = set()  # parameters declared in parentheses, for the body that follows
    depth = 0  # parentheses
    template = 0  # angles of a template's parameter list
    enum = False  # the statement declares an enumeration
    listing = False  # the statement (at depth 0) has declared a name: the names after its commas are declared
    tokens = list(TOKEN.finditer(text))
    k = 0
    while k < len(tokens):
        t = tokens[k].group()
        if t == "namespace":
            j = k + 1
            name = []
            while j < len(tokens) and (tokens[j].group() == "::" or IDENT.fullmatch(tokens[j].group())):
                if tokens[j].group() != "inline":  # namespace a::inline b
                    name.append(tokens[j].group())
                j += 1
            if j < len(tokens) and tokens[j].group() == "{":
                # unnamed: the enclosing one
                outer = scopes[-1][0]
                scopes.append((outer if outer == "*" else "::".join(x for x in (outer, "".join(name)) if x), set(),
                               "decl"))
                k = j + 1
                continue
            while j < len(tokens) and tokens[j].group() not in ("{", ";", "="):
                j += 1
            if j < len(tokens) and tokens[j].group() == "{":
                scopes.append(("*", set(), "decl"))
                k = j + 1
                continue
        elif t == "{":
            body = set(pending)
            if enum:
                # the enumerators are declared there; a plain enumeration's in the scope around too
                j = k + 1
                while j < len(tokens) and tokens[j].group() != "}":
                    if IDENT.fullmatch(tokens[j].group()) and tokens[j - 1].group() in ("{", ","):
                        body.add(tokens[j].group())
                    j += 1
                if enum == "plain":
                    scopes[-1][1].update(body)
            # a class's or enumeration's body, not an initialiser's braces (struct X x = {...})
            opens = tokens[k - 1].group() if k else ""
            head = (kind or enum) and (IDENT.fullmatch(opens) and opens not in KEYWORDS or opens == ">"
                                       or opens in ("struct", "class", "union", "final"))
            scopes.append((scopes[-1][0], body, "decl" if head else "code"))
            pending = set()
            enum = listing = kind = False
        elif t == "}":
            if len(scopes) > 1:
                scopes.pop()
            pending = set()
            enum = listing = kind = False
        elif t == "(":
            parens.append(not depth and not template and scopes[-1][2] == "decl" and parameters(tokens, k))
            depth += 1
        elif t == ")":
            depth -= 1
            if parens:
                parens.pop()
        elif t == ";" and depth == 0:
            pending = set()
            enum = listing = kind = False
        elif t in ("struct", "class", "union") and not depth and not template:
            kind = "class"
        elif t == "enum":
            enum = "scoped" if k + 1 < len(tokens) and tokens[k + 1].group() in ("class", "struct") else "plain"
        elif t == "template" and k + 1 < len(tokens) and tokens[k + 1].group() == "<":
            template = 1
            k += 2
            continue
        elif template and t == "<":
            template += 1
        elif template and t == ">":
            template -= 1
        elif IDENT.fullmatch(t) and not t.startswith("__") and t not in KEYWORDS:
            before = tokens[k - 1].group() if k else ""
            arrow = before == ">" and k > 1 and tokens[k - 2].group() == "-" \
                and tokens[k - 2].end() == tokens[k - 1].start()
            j = k - 1
            while j > 0 and tokens[j].group() in ("*", "&"):
                j -= 1
            after = tokens[k + 1].group() if k + 1 < len(tokens) else ""
            if template:
                context = None
            elif depth:
                context = "params" if parens and parens[-1] else None
            else:
                context = scopes[-1][2]
            member = before == "," and k >= 4 and tokens[k - 3].group() == "(" and tokens[k - 4].group() == "offsetof"
            if before in (".", "::") or arrow or member:
                pass
            elif declarator(tokens, k, context) and (template or depth or after != ">"):
                (pending if template or depth else scopes[-1][1]).add(t)
                listing = listing or not (template or depth)
            elif (listing and not depth and not template and j >= 0 and tokens[j].group() == ","
                  and after in (";", "=", ",", "[", "{", ":")):
                scopes[-1][1].add(t)  # QmN2Pattern G, M;
            elif (before in ("struct", "union", "enum") and after in ("{", ":", ";", "final")
                  or before == "using" and after == "="):
                scopes[-1][1].add(t)  # a type or an alias declared here
            elif not any(t in names for _, names, _ in scopes) and t not in pending:
                where = scopes[-1][0]
                named.setdefault(t, set()).add(where)
                if k + 1 < len(tokens) and tokens[k + 1].group() in ("(", "{", "<", "::"):
                    called.setdefault(t, set()).add(where)
        k += 1
    return named, called


MACRO_BODY = re.compile(r"^[ \t]*#[ \t]*define[ \t]+\w+(?:\([^)\n]*\))?((?:\\\n|[^\n])*)", re.M)


def scan_header(path):
    """({name: (namespaces it is named in, those it is called in)}, {quoted
    include: (before any code, outside any #if)}, guarded, the macros it
    leaves defined) of a header."""
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    text, macros, includes, guarded = strip(raw)
    named, called = calls(text)
    # a macro's body is code of the file that uses it, in whatever namespace
    # and wherever it is used ("#": no header read early exempts it)
    for body in MACRO_BODY.findall(raw):
        more_named, more_called = calls(strip(body.replace("\\\n", "\n"))[0])
        for x in more_named:
            named.setdefault(x, set()).add("#")
        for x in more_called:
            called.setdefault(x, set()).add("#")
    return ({x: (v, called.get(x, set())) for x, v in named.items()}, {k: list(v) for k, v in includes.items()},
            guarded, sorted(macros))


def read_manifest(path):
    targets = {}
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            target, mode, source = line.split("\t")
            targets.setdefault(target, []).append((mode, source))
    return targets


MISSES = []  # files scanned afresh: the cache is written again only after one


def cached(name, path, cache, compute, store, load):
    """compute(path), kept in the cache under name while the file's size and
    time are the same (store and load turn it to and from JSON)."""
    st = os.stat(path)
    key = [st.st_size, st.st_mtime_ns]
    hit = cache.get(name)
    if hit and hit[0] == key:
        return load(hit[1:])
    found = compute(path)
    MISSES.append(path)
    cache[name] = [key] + store(found)
    return found


def scan_cached(path, cache):
    return cached(path, path, cache, scan,
                  lambda found: [x if isinstance(x, (str, dict)) or x is None else sorted(x) for x in found],
                  lambda hit: tuple(x if isinstance(x, (str, dict)) or x is None else set(x) for x in hit))


def scan_header_cached(path, cache):
    return cached("header " + path, path, cache, scan_header,
                  lambda found: [{x: [sorted(v[0]), sorted(v[1])] for x, v in found[0].items()}] + list(found[1:]),
                  lambda hit: ({x: (set(v[0]), set(v[1])) for x, v in hit[0].items()},) + tuple(hit[1:]))


ROOTS = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", top) for top in ("src", "tests")]


class Headers:
    """The project headers the sources include, each read once."""

    def __init__(self, cache, roots):
        self.cache = cache
        self.roots = roots
        # path -> (uses, [(path or None, before code, outside #if)], guarded, macros left defined)
        self.info = {}
        self.where = {}

    def resolve(self, name, folder):
        """The file a quoted include names: the includer's folder first, then the roots."""
        key = (name, folder)
        if key not in self.where:
            self.where[key] = None
            for top in [folder] + self.roots:
                path = os.path.normpath(os.path.join(top, name))
                if os.path.isfile(path):
                    self.where[key] = path
                    break
        return self.where[key]

    def get(self, path):
        if path not in self.info:
            idents, includes, guarded, macros = scan_header_cached(path, self.cache)
            folder = os.path.dirname(path)
            self.info[path] = (idents, [(self.resolve(n, folder), e, p) for n, (e, p) in sorted(includes.items())],
                               guarded, set(macros))
        return self.info[path]

    def reach(self, path, includes):
        """(the headers a source includes, directly or not; those of them surely
        read before its first declaration; the include names not found)."""
        folder = os.path.dirname(path)
        every = set()
        early = set()
        missing = []
        todo = []
        for name, (first, plain) in sorted(includes.items()):
            h = self.resolve(name, folder)
            if h is None:
                missing.append(name)
            else:
                todo.append((h, first and plain))
        # all of them, then those read whole from an include before any code
        # and outside any #if; a header read twice (unguarded) is read again
        # after the declarations of the files before it, so it is never early
        seen = set()
        while todo:
            h, first = todo.pop()
            if (h, first) in seen:
                continue
            seen.add((h, first))
            every.add(h)
            _, inner, guarded, _ = self.get(h)
            if first and guarded:
                early.add(h)
            for g, _, plain in inner:
                if g is None:
                    missing.append(os.path.basename(h) + " includes an unknown header")
                else:
                    todo.append((g, first and plain))
        return every, early, missing


def plan(targets, batch, cache, roots=None, read=None):
    """target -> (list of groups of paths, {path: reason alone}, clashes); the
    headers it read are added to the list read. roots: the folders quoted
    includes are found in after the includer's own (src/ and tests/)."""
    headers = Headers(cache, ROOTS if roots is None else roots)
    scanned = {}
    for sources in targets.values():
        for mode, path in sources:
            if path.endswith(".cpp") and mode != "apart" and os.path.isfile(path) and path not in scanned:
                scanned[path] = scan_cached(path, cache)
    # the names a header's code may bind to a file-local name of some source
    wanted = set()
    for path, found in scanned.items():
        wanted |= found[0] | found[7] | {stem(path)}
    # path -> {wanted name: {header of the file that uses it: (namespaces it names it in, calls it in)}}
    heard = {}
    early_of = {}
    missing_of = {}
    macros_of = {}  # path -> the macros its headers leave defined
    uses = {}
    for path, found in scanned.items():
        every, early, missing = headers.reach(path, found[10])
        early_of[path] = early
        missing_of[path] = missing
        macros_of[path] = set().union(*(headers.get(h)[3] for h in every))
        names = {}
        for h in every:
            if h not in uses:
                uses[h] = {x: v for x, v in headers.get(h)[0].items() if x in wanted}
            for x, v in uses[h].items():
                names.setdefault(x, {})[h] = v
        heard[path] = names
    result = {}
    for target, sources in targets.items():
        info = {}
        alone = {}
        for mode, path in sources:
            if not path.endswith(".cpp"):
                continue
            if mode == "apart":
                alone[path] = "has its own compile options"
                continue
            if not os.path.isfile(path):
                alone[path] = "is generated during the build"
                continue
            local, defined, directives, idents, reason, usings, own, plocal, pdefined, pdirectives, _, adl, homes = \
                scanned[path]
            if reason is None and missing_of[path]:
                reason = "includes a header not found in its folder, src/ or tests/: " + missing_of[path][0]
            if reason:
                alone[path] = reason
                continue
            info[path] = (local, idents, defined, directives, usings, own, (plocal, pdefined, pdirectives), adl,
                          homes)
        paths = sorted(info)

        def seen_by(a, b):
            """a's file-local names, defined functions and directives as b sees
            them: those in a's own namespace only where b names that namespace."""
            la, _, da, sa, _, _, pa, _, _ = info[a]
            if stem(a) in info[b][1] or stem(a) in heard[b]:
                return la | pa[0], da | pa[1], frozenset(sa | pa[2])
            return la, da, frozenset(sa)

        def by_headers(local, adl, a, b):
            """a's file-local names that code of b's headers may bind to:
            ordinary lookup from a namespace at or inside one a declares the
            name in, unless the header was read before a's first declaration
            (it bound its names then); argument-dependent lookup where a
            template is used later, from any namespace, to a's functions
            outside anonymous namespaces (unless b brings in the same one the
            same way: b alone then finds it too). A using-declaration of a
            brings in nothing new for code inside the namespace it names:
            there the same name is found first."""
            hb = heard[b]
            ua, ub, homes = info[a][4], info[b][4], info[a][8]

            def binds(x, hs, kind, macros=False):
                """kind 0: ordinary lookup, 1: argument-dependent lookup;
                macros: only in the bodies of macros."""
                where, target = ua[x].split(" ", 1) if x in ua else ("", "=")
                home = None  # the namespace a using-declaration names
                if "=" not in target:  # an alias names no namespace
                    home = "::".join(n for n in (where.split("::") + target.split("::")[:-1]) if n and n != "{anon}")
                    if target.startswith("::"):
                        home = target[2:].rpartition("::")[0]
                for h in hs:
                    for n in hb[x][h][kind]:
                        if macros and n != "#":
                            continue
                        if n in ("*", "#"):  # a namespace not read, or a macro's body
                            return True
                        if kind == 0 and not any(m == "" or n == m or n.startswith(m + "::")
                                                 for m in homes.get(x, [""])):
                            continue  # lookup from there does not reach a's namespace
                        if home is not None and (n == home or n.startswith(home + "::")):
                            continue
                        return True
                return False

            return {x for x in local
                    if x in hb and (binds(x, hb[x].keys() - early_of[a], 0) or binds(x, hb[x].keys(), 0, True)
                                    or x in adl and not (x in ua and ua[x] == ub.get(x)) and binds(x, hb[x].keys(), 1))}

        clashes = {}
        views = {}
        for a in paths:
            for b in paths:
                if a < b:
                    la, da, sa = seen_by(a, b)
                    lb, db, sb = seen_by(b, a)
                    views[(a, b)] = sa != sb
                    _, ia, _, _, ua, oa, _, adla, _ = info[a]
                    _, ib, _, _, ub, ob, _, adlb, _ = info[b]
                    shared = (la & ib) | (lb & ia) | (da & db)
                    # the same leading using-declaration in both
                    shared = {n for n in shared
                              if not (n in ua and ua[n] == ub.get(n) and n not in oa | ob | da | db)}
                    shared |= by_headers(la, adla, a, b) | by_headers(lb, adlb, b, a)
                    # a macro of one file's headers that the other names but does not define: after the
                    # first in the group, its name in the second is replaced
                    shared |= (macros_of[a] - macros_of[b]) & ib | (macros_of[b] - macros_of[a]) & ia
                    if shared:
                        clashes[(a, b)] = shared
        conflicts = {p: set() for p in paths}
        for a, b in clashes:
            conflicts[a].add(b)
            conflicts[b].add(a)
        # files of other leading using-directives are never grouped
        for a in paths:
            for b in paths:
                if a < b and views[(a, b)]:
                    conflicts[a].add(b)
                    conflicts[b].add(a)
        groups = []
        for p in paths:
            for g in groups:
                if len(g) < batch and not (conflicts[p] & set(g)):
                    g.append(p)
                    break
            else:
                groups.append([p])
        result[target] = (groups, alone, clashes)
    if read is not None:
        read.extend(sorted(headers.info))
    return result


def cmake_text(result):
    lines = ["# Written by tools/layout/unity_groups.py at configure time; do not edit."]
    for target in sorted(result):
        groups, alone, _ = result[target]
        lines.append(f"set_target_properties({target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)")
        for i, g in enumerate(groups):
            if len(g) < 2:
                continue
            files = " ".join(f'"{p}"' for p in g)
            lines.append(f"set_source_files_properties({files} TARGET_DIRECTORY {target} "
                         f"PROPERTIES UNITY_GROUP {target}_{i})")
    return "\n".join(lines) + "\n"


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--out")
    ap.add_argument("--batch", type=int, default=8)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--report", action="store_true")
    ap.add_argument("--depfile", help="with --check: where to write the headers it read, for the build tool")
    ap.add_argument("--stamp", help="the output the depfile names")
    args = ap.parse_args(argv)
    cache_path = os.path.join(os.path.dirname(os.path.abspath(args.manifest)), "scan_cache.json")
    cache = {}
    if os.path.exists(cache_path):
        try:
            with open(cache_path) as f:
                cache = json.load(f)
        except (OSError, ValueError):
            cache = {}
    # a new version of this script scans afresh
    with open(__file__, "rb") as f:
        version = hashlib.sha1(f.read()).hexdigest()
    if cache.get("version") != version:
        cache = {"version": version}
    read = []
    result = plan(read_manifest(args.manifest), args.batch, cache, read=read)
    if MISSES or not os.path.exists(cache_path):
        with open(cache_path + ".tmp", "w") as f:
            json.dump(cache, f)
        os.replace(cache_path + ".tmp", cache_path)
    if args.report:
        for target in sorted(result):
            groups, alone, clashes = result[target]
            for (a, b), names in sorted(clashes.items()):
                print(f"{target}: {os.path.basename(a)} / {os.path.basename(b)}: {', '.join(sorted(names))}")
            for p, why in sorted(alone.items()):
                print(f"{target}: {os.path.basename(p)} alone: {why}")
        return 0
    if args.depfile:
        deps = " ".join(p.replace(" ", "\\ ") for p in read)
        with open(args.depfile + ".tmp", "w") as f:
            f.write(f"{args.stamp}: {deps}\n")
        os.replace(args.depfile + ".tmp", args.depfile)
    text = cmake_text(result)
    old = None
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
    if old != text:
        with open(args.out + ".tmp", "w") as f:
            f.write(text)
        os.replace(args.out + ".tmp", args.out)
        if args.check:
            print("unity_groups: the file-local names of the sources changed since the unity groups "
                  "were made; they are rewritten and CMake configures again: run the build again.",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
