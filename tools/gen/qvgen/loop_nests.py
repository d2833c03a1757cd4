"""Loop nests written from a table of lines, one line of C++ a line of the table.

A kernel whose rounding is fixed by its hand-written order (accumulators summed
loop by loop, several outputs scattered from one element) is written as nests:

    Nest("j i", [
        "double d = 0",
        "m : d -= xco[i m] foc[j m] + xco[j m] foc[i m]",
        "m a : d -= xcv[a m] (Avooc[a i j m] + Avooc[a j i m])",
        "dfoo[i j] = d",
    ])

runs j, then i (outermost first) over their spaces, then each line in turn (the
equation names a bound given by a suffix: "over k:ob,a:va"). A
line is an optional loop list before " : " (the summed indices, outermost first)
and one or more statements joined by " ; " (a list of several becomes one braced
loop body). A statement is a target, "=", "+=" or "-=", and an expression: terms
joined by + and -, each the product of its factors in the order written (an
array read "name[i j]", a local "z", an exact number "2", "1/2", or a bracketed
sum). "double d = ..." and "const z = ..." declare a local; "u w = 0" sets
several. An index of a loop takes its bound from the nest's spaces, the
routine's, or a suffix ("k:ob"). The C++ of a line keeps its products and sums
in the order of the table, so the code of a table is the same to the last bit
wherever it is written. A string in a routine's body that is not a Nest is a line
of C++ written in place, with its equation line (Raw).

The equation above each routine lists the same steps with the loops indented.
"""
import re
from decimal import Decimal
from fractions import Fraction

from qvgen.common import banner

class NestError(SystemExit):
    """A table the generator refuses, with the line it cannot write."""


TOKEN = re.compile(r"\s*(\(|\)|\+|-|[A-Za-z_][\w.]*\[[^\]]*\]|[A-Za-z_][\w.]*|\d+(?:/\d+)?)")


class Nest:
    def __init__(self, loops, lines, spaces=None, note=None):
        self.loops, self.lines, self.spaces, self.note = loops, lines, spaces or {}, note


class Raw:
    """Lines of C++ written as they stand, under their equation."""

    def __init__(self, code, equation):
        self.code, self.equation = code, equation


class Routine:
    """A file-local routine: its name, C++ parameter list, opening lines, the
    default space of each index letter, the C++ name of an array of the table
    (a function of its name) and its body of nests and raw lines."""

    def __init__(self, name, params, body, head=(), spaces=None, prefix=None, what=""):
        self.name, self.params, self.body, self.head = name, params, body, list(head)
        self.spaces, self.prefix, self.what = spaces or {}, prefix or (lambda n: n), what


def number(text):
    q = Fraction(text)
    if q.denominator == 1:
        return str(q.numerator)
    d = q.denominator
    if d & (d - 1):
        raise NestError("loop_nests: %s is no binary fraction" % text)
    return str(Decimal(q.numerator) / Decimal(d))


def tokens(text):
    out, pos = [], 0
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise NestError("loop_nests: cannot read %r at %r" % (text, text[pos:]))
        out.append(m.group(1))
        pos = m.end()
    return out


def parse(toks, i=0):
    """Terms [(sign, [factor])] up to a closing bracket; a factor is
    ('a', name, indices), ('l', name), ('n', text) or ('g', terms)."""
    terms, sign, factors = [], "+", []
    while i < len(toks):
        t = toks[i]
        if t == ")":
            break
        if t in "+-":
            if factors:
                terms.append((sign, factors))
                factors = []
            elif terms:
                raise NestError("loop_nests: two signs in a row in %r" % " ".join(toks))
            sign = t
            i += 1
            continue
        if t == "(":
            sub, i = parse(toks, i + 1)
            if i >= len(toks) or toks[i] != ")":
                raise NestError("loop_nests: unclosed bracket in %r" % " ".join(toks))
            factors.append(("g", sub))
        elif "[" in t:
            name, idx = t[:-1].split("[")
            factors.append(("a", name, idx.split()))
        elif t[0].isdigit():
            factors.append(("n", number(t)))
        else:
            factors.append(("l", t))
        i += 1
    if not factors:
        raise NestError("loop_nests: empty term in %r" % " ".join(toks))
    terms.append((sign, factors))
    return terms, i


def expression(text):
    toks = tokens(text)
    terms, i = parse(toks)
    if i != len(toks):
        raise NestError("loop_nests: stray bracket in %r" % text)
    return terms


def cxx(terms, prefix):
    def factor(f):
        if f[0] == "a":
            return "%s(%s)" % (prefix(f[1]), ", ".join(f[2]))
        if f[0] == "g":
            return "(%s)" % cxx(f[1], prefix)
        return f[1]

    out = ""
    for k, (sign, factors) in enumerate(terms):
        body = " * ".join(factor(f) for f in factors)
        if k == 0:
            out = ("-" if sign == "-" else "") + body
        else:
            out += " %s %s" % (sign, body)
    return out


def math(terms):
    def factor(f):
        if f[0] == "a":
            return "%s[%s]" % (f[1], ",".join(f[2]))
        if f[0] == "g":
            return "(%s)" % math(f[1])
        return f[1]

    out = ""
    for k, (sign, factors) in enumerate(terms):
        body = " ".join(factor(f) for f in factors)
        out = (("- " if sign == "-" else "") + body) if k == 0 else out + " %s %s" % (sign, body)
    return out


STATEMENT = re.compile(r"^(.*?)\s*(\+=|-=|=)\s*(.*)$")


def statement(text, prefix):
    """(C++, equation, the target and operator and value of the equation) of one statement."""
    m = STATEMENT.match(text.strip())
    if not m:
        raise NestError("loop_nests: no assignment in %r" % text)
    target, op, rhs = m.groups()
    words = [target] if "[" in target else target.split()
    value = expression(rhs)
    if words[0] in ("double", "const"):
        if len(words) != 2:
            raise NestError("loop_nests: one local per declaration: %r" % text)
        decl = "double" if words[0] == "double" else "const double"
        return "%s %s = %s;" % (decl, words[1], cxx(value, prefix)), (words[1], "=", value, True)
    if len(words) > 1:
        return (", ".join("%s %s %s" % (w, op, cxx(value, prefix)) for w in words) + ";",
                (" ".join(words), op, value, True))
    lhs = expression(target)
    local = lhs[0][1][0][0] == "l"
    return "%s %s %s;" % (cxx(lhs, prefix), op, cxx(value, prefix)), (math(lhs), op, value, local)


def equation(stmts, indices):
    """A line of the equation: a sum into a local, or the loop over its statements."""
    if indices and len(stmts) == 1 and stmts[0][3]:
        target, op, value, _ = stmts[0]
        body = math(value)
        if len(value) > 1:
            body = "(%s)" % body
        return "%s %s sum_%s %s" % (target, op, "".join(indices), body)
    text = "; ".join("%s %s %s" % (t, op, math(v)) for t, op, v, _ in stmts)
    return "for %s: %s" % (" ".join(indices), text) if indices else text


def bound(item, spaces, routine):
    name, _, b = item.partition(":")
    b = b or spaces.get(name) or routine.spaces.get(name)
    if not b:
        raise NestError("loop_nests: %s: no space for index %s" % (routine.name, name))
    return name, b


def indices(terms):
    out = set()
    for _, factors in terms:
        for f in factors:
            if f[0] == "a":
                out |= set(f[2])
            elif f[0] == "g":
                out |= indices(f[1])
    return out


def line(text, indent, spaces, routine, outer=()):
    loops, sep, rest = text.partition(" : ")
    if not sep:
        loops, rest = "", text
    stmts = [statement(s, routine.prefix) for s in rest.split(" ; ")]
    loop_list = [bound(s, spaces, routine) for s in loops.split()]
    summed = [n for n, _ in loop_list]
    read = set()
    for s in rest.split(" ; "):
        m = STATEMENT.match(s.strip())
        target = m.group(1)
        read |= indices(expression(m.group(3)))
        if "[" in target:
            read |= indices(expression(target))
    for k in sorted(read - set(summed) - set(outer)):
        raise NestError("loop_nests: %s: index %s of %r runs in no loop" % (routine.name, k, text))
    for k in summed:
        if k not in read:
            raise NestError("loop_nests: %s: summed index %s of %r is read by no array" % (routine.name, k, text))
        if k in outer:
            raise NestError("loop_nests: %s: index %s of %r runs twice" % (routine.name, k, text))
    code, pad = [], indent
    for k, (name, b) in enumerate(loop_list):
        head = "for (Index %s = 0; %s < %s; ++%s)" % (name, name, b, name)
        if k < len(loop_list) - 1:
            code.append(pad + head)
            pad += "  "
        elif len(stmts) == 1:
            code.append(pad + head + " " + stmts[0][0])
        else:
            code.append(pad + head + " {")
            code += [pad + "  " + p[0] for p in stmts]
            code.append(pad + "}")
    if not loop_list:
        code += [pad + p[0] for p in stmts]
    return code, equation([p[1] for p in stmts], [n for n, _ in loop_list])


def nest(n, routine):
    loop_list = [bound(s, n.spaces, routine) for s in n.loops.split()]
    code, pad = [], "  "
    for name, b in loop_list:
        code.append(pad + "for (Index %s = 0; %s < %s; ++%s)" % (name, name, b, name))
        pad += "  "
    body, eqs = [], []
    for text in n.lines:
        c, e = line(text, pad, n.spaces, routine, [name for name, _ in loop_list])
        body += c
        eqs.append(e)
    if len(n.lines) == 1 and len(body) == 1:
        code[-1] += " " + body[0].strip()
    else:
        code[-1] += " {"
        code += body
        code.append(pad[:-2] + "}")
    names = ",".join(n.loops.split())
    over = "over %s%s:" % (names, " (" + n.note + ")" if n.note else "")
    return code, ["  " + over] + ["    " + e for e in eqs]


WIDTH = 120


def wrap(text):
    """A line of C++ broken before a + or - outside brackets, continued 4 deeper."""
    indent = len(text) - len(text.lstrip())
    out, rest = [], text
    while len(rest) > WIDTH:
        depth, cut = 0, None
        for k, ch in enumerate(rest[:WIDTH]):
            depth += ch == "("
            depth -= ch == ")"
            if depth == 0 and k > indent + 8 and rest[k - 1:k + 2] in (" + ", " - ") and (out or "=" in rest[:k]):
                cut = k
        if cut is None:
            break
        out.append(rest[:cut - 1])
        rest = " " * (indent + 4) + rest[cut:]
    return out + [rest]


def comment(text, lead):
    """Words of text over comment lines of the width."""
    out, cur = [], lead
    for w in text.split():
        if len(cur) + len(w) + 1 > WIDTH and cur.strip() != "//":
            out.append(cur.rstrip())
            cur = "//   "
        cur += w + " "
    return out + [cur.rstrip()]


def routine(r):
    code, eqs = [], []
    for item in r.body:
        if isinstance(item, Nest):
            c, e = nest(item, r)
        else:
            c, e = ["  " + x if x else "" for x in item.code.split("\n")], ["  " + item.equation]
        code += c
        eqs += e
    head = comment("%s: %s" % (r.name, r.what), "// ")
    for e in eqs:
        lead = len(e) - len(e.lstrip())
        chunks = comment(e.strip(), "//  " + " " * lead)
        head += chunks[:1] + [p.replace("//   ", "//  " + " " * (lead + 4), 1) for p in chunks[1:]]
    code = [chunk for text in code for chunk in wrap(text)]
    return "\n".join(head + ["void %s(%s) {" % (r.name, r.params)] + ["  " + h for h in r.head] + code + ["}"])


def source(family, what, includes, routines, preamble=""):
    text = banner(family, what)
    text += "\n".join('#include "%s"' % i for i in includes) + "\n\n"
    text += "namespace qv::cc02 {\n\n" + preamble
    text += "\n\n".join(routine(r) for r in routines)
    return text + "\n\n}  // namespace qv::cc02\n"
