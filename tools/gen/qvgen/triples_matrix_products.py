"""The element loops of the CCSDT product kernels, from the tables below.

The kernels (their rows generated into gen/triples_product_rows.cpp by
triples_product_rows.py) form their intermediates by the classed, ring and
slab products of triples_matrix_products.cpp; each
canonical element a < b < c, i < j < k of the spin split (for_spin_triples)
then reads them at the positions of its signed terms. Those reads are
written here from the terms' antisymmetrisers, outermost first:

  A(a/bc)  +abc -bac +cab          A(i/jk)  +ijk -jik +kij
  A(ab/c)  +abc -acb +bca          A(ij/k)  +ijk -ikj +jki
  A(abc)   the six orderings, +abc -acb -bac +bca +cab -cba (A(ijk) alike)
  C(abc)   the cyclic ones, +abc +bca +cab (C(ijk) alike)
  A(ab)    +ab -ba (the doubles; A(ij) alike)

a term under them standing for its images with the letters replaced and
the signs multiplied. A line "t += 1/2 A(i/jk) A(ab/c) zg(a b i c j k)" is
one expression, t += 0.5 * (zg(a,b,i,c,j,k) - zg(a,c,i,b,j,k) + ...), the
images in the table's order; "each" puts every image in its own statement
(x += f(a,i) t(b,c,j,k); x += ...), and "d: ..." runs its statements in a
loop over d. A nest runs its own loops (the doubles' walks over a <= b,
i <= j; the traces and singles dressings): "p = sum(e) X1[e i] Rvvvo[d e a l]"
forms p from zero over e, several accumulators after ";" in one loop. Array
reads name their slots (Y2[b c j k], first fastest), a
reader (zg) is the position of a product's element or a short formula,
written under a "with" line of the routine's equation. The table fixes the
order of every sum, so a routine is the same to the last bit as the loop
it was taken from (compare the kernel digest, tools/gen/README.md).

Tests: tests/correlation/amplitude_terms/triples_matrix_products_test.cpp
(against the element-wise terms on random antisymmetric blocks, whole and
spin-split).
"""
import re
from fractions import Fraction

from .common import banner
from .term_table import wrap

FAMILY = "triples_matrix_products"
CPP = "src/correlation/amplitude_terms/gen/triples_matrix_products.cpp"

PATTERNS = {
    "a/bc": "+abc -bac +cab", "ab/c": "+abc -acb +bca", "abc": "+abc -acb -bac +bca +cab -cba",
    "-abc": "-abc +acb +bac -bca -cab +cba", "(abc)": "+abc +bca +cab",
    "i/jk": "+ijk -jik +kij", "ij/k": "+ijk -ikj +jki", "ijk": "+ijk -ikj -jik +jki +kij -kji",
    "(ijk)": "+ijk +jki +kij", "ab": "+ab -ba", "ij": "+ij -ji",
}

# Slot spaces of the arrays read by name, first index fastest.
ARRAYS = {
    "U1": "vo", "X1": "vo", "T1": "vo", "Fvo": "vo", "IvoF": "vo", "IvoP": "vo", "IvoH": "vo", "IvoD": "vo",
    "Foo": "oo", "IooD": "oo", "IooF": "oo", "IooH": "oo", "Fvv": "vv", "IvvD": "vv", "IvvP": "vv", "IvvF": "vv",
    "X2": "vvoo", "Y2": "vvoo", "T2": "vvoo", "Rvvoo": "vvoo", "TP": "vvoo", "TH": "vvoo", "TF": "vvoo",
    "Rvooo": "vooo", "Rvvvo": "vvvo",
    "X3": "vvvooo", "R3": "vvvooo", "G3": "vvvooo", "T3": "vvvooo",
    "V": "vvoo", "Ivo": "vo", "Ioo": "oo", "Ivv": "vv", "Ivooo": "vooo", "Ivvvo": "vvvo", "WvovoP": "vovo",
    "WvovoH": "vovo", "WvovoD": "vovo", "Wvovo": "vovo", "WvvvvP": "vvvv", "WooooH": "oooo", "WvvvoP": "vvvo",
    "WvvvoH": "vvvo", "WvoooF": "vooo", "WvoooD": "vooo", "G2": "vvoo", "R2": "vvoo", "Svo": "vo", "A": "vvoo",
    "B": "vvoo", "L": "vvoo",
}
EXTENT = {"v": "nv", "o": "no"}
SPACE = {**{x: "v" for x in "abcdefgh"}, **{x: "o" for x in "ijklmn"}}


class TableError(Exception):
    pass


def at(name, idx):
    """The C++ read of array name at the index letters idx."""
    slots = ARRAYS[name]
    if len(idx) != len(slots):
        raise TableError("%s has %d slots, read at %s" % (name, len(slots), " ".join(idx)))
    dims = [EXTENT[s] for s in slots[:-1]]
    return "%s[at%d(%s)]" % (name, len(slots), ", ".join(idx + dims))


def arrays_in(text):
    """text with every read Name[p q ...] of a named array written as C++."""
    def one(m):
        if m.group(1) not in ARRAYS or len(m.group(2).split()) == 1 < len(ARRAYS[m.group(1)]):
            return m.group(0)  # not an array of the table, or read at a flat position
        return at(m.group(1), m.group(2).split())
    return re.sub(r"\b([A-Z]\w*)\[([a-z0-9 ]+)\]", one, text)


def images(pats):
    """[(sign, {letter: letter})] of the antisymmetrisers pats, outermost first."""
    out = [(1, {})]
    for p in pats:
        if p not in PATTERNS:
            raise TableError("no antisymmetriser %s" % p)
        terms = []
        for tok in PATTERNS[p].split():
            sign, perm = (1 if tok[0] == "+" else -1), tok[1:]
            base = PATTERNS[p].split()[0][1:]
            terms.append((sign, dict(zip(base, perm))))
        out = [(s * t, {**m, **n}) for s, m in out for t, n in terms]
    return out


FACTOR_RE = re.compile(r"^\d+(/\d+)?$")
TERM_RE = re.compile(r"(\w+)([\[(])([^\])]*)[\])]")


def render_term(term, sub):
    """The C++ of one image of a term: reads of arrays and readers, joined as a product."""
    parts = []
    for m in TERM_RE.finditer(term):
        name, open_, args = m.group(1), m.group(2), m.group(3).split()
        args = [sub.get(a, a) for a in args]
        if open_ == "[":
            parts.append(at(name, args))
        else:
            parts.append("%s(%s)" % (name, ", ".join(args)))
    if not parts or TERM_RE.sub("", term).strip():
        raise TableError("cannot read the term %r" % term)
    return " * ".join(parts)


def factor_text(f):
    x = Fraction(f)
    text = repr(float(x))
    if Fraction(text) != x:
        raise TableError("%s is not exact" % f)
    return text


def statement(line, indent):
    """The C++ of one table line at the given indent."""
    m = re.match(r"^(.*?) (=|\+=|-=) (.*)$", line)
    if not m:
        if re.search(r"[AC]\(", line):
            raise TableError("cannot read %r" % line)
        return [wrap(indent, arrays_in(line) + ";", indent + "    ")]  # a statement as it stands
    lhs, op, rhs = m.groups()
    each = rhs.startswith("each ")
    if each:
        rhs = rhs[5:]
    words = rhs.split(" ")
    scale = None
    if FACTOR_RE.match(words[0]):
        scale, words = words[0], words[1:]
    pats = []
    while words and re.match(r"^[AC]\(.*\)$", words[0]):
        w = words.pop(0)
        pats.append(w[2:-1] if w[0] == "A" else "(" + w[2:-1] + ")")
    term = " ".join(words)
    if not pats:
        if each:
            raise TableError("each without an antisymmetriser: %r" % line)
        return [wrap(indent + "%s %s " % (arrays_in(lhs), op), arrays_in(rhs) + ";", indent + "    ")]
    terms = [(s, render_term(term, sub)) for s, sub in images(pats)]
    if each:
        if op == "=":
            raise TableError("each adds to an accumulator: %r" % line)
        out = []
        for s, t in terms:
            o = op if s > 0 else ("-=" if op == "+=" else "+=")
            out.append(wrap(indent + "%s %s " % (lhs, o), t + ";", indent + "    "))
        return out
    expr = ("-" if terms[0][0] < 0 else "") + terms[0][1]
    for s, t in terms[1:]:
        expr += (" + " if s > 0 else " - ") + t
    if scale is not None:
        expr = "%s * (%s)" % (factor_text(scale), expr)
    return [wrap(indent + "%s %s " % (arrays_in(lhs), op), expr + ";", indent + "    ")]


def body_lines(lines, indent):
    out = []
    for line in lines:
        line = line[0] if isinstance(line, tuple) else line
        m = re.match(r"^([a-z]): (.*)$", line)
        if m:
            d = m.group(1)
            out.append(indent + "for (Index %s = 0; %s < %s; ++%s) {" % (d, d, EXTENT[SPACE[d]], d))
            for part in m.group(2).split(" ; "):
                out += statement(part, indent + "  ")
            out.append(indent + "}")
        else:
            out += statement(line, indent)
    return out


class Readers:
    """Named reads: {name: (parameters, C++ body with array reads by slots)}."""

    def __init__(self, rows):
        self.rows = rows

    def code(self, indent):
        out = []
        for name, params, body, _ in self.rows:
            head = "%sauto %s = [&](%s) {" % (indent, name, ", ".join("Index " + p for p in params.split()))
            body = body if isinstance(body, list) else [body]
            lines = [arrays_in(b) for b in body]
            if len(lines) == 1 and len(head) + len(lines[0]) + 12 <= 120:
                out.append("%s return %s; };" % (head, lines[0]))
                continue
            out.append(head)
            for b in lines[:-1]:
                out.append(wrap(indent + "  ", b, indent + "      "))
            out.append(wrap(indent + "  return ", lines[-1] + ";", indent + "      "))
            out.append(indent + "};")
        return out

    def equation(self):
        return ["with %s(%s) = %s" % (n, ", ".join(p.split()), e) for n, p, _, e in self.rows]


class Elements:
    """The element loop: lines run on each canonical element a < b < c, i < j < k of the split."""

    def __init__(self, lines, pre=(), spins="sp"):
        self.lines, self.pre, self.spins = lines, list(pre), spins

    def code(self, indent):
        out = [indent + "for_spin_triples(%s, nv, no, [&](Index a, Index b, Index c, Index i, Index j, Index k) {"
               % self.spins]
        out += [indent + "  " + arrays_in(p) for p in self.pre]
        out += body_lines(self.lines, indent + "  ")
        out.append(indent + "});")
        return out

    def equation(self):
        return ["on a < b < c, i < j < k:"] + ["  " + (l[1] if isinstance(l, tuple) else l)
                                                for l in self.pre + self.lines]


SUM_RE = re.compile(r"^([A-Za-z]\w*(?: [A-Za-z]\w*)*) = sum\(([a-z ]+)\) (.*)$")


class Nest:
    """Element loops (outermost first) over lines: "p = sum(e) A[..] B[..]" forms
    p from zero over e (several names and terms after ";" share one loop,
    "sum(l e)" nests l outside e), any other line is a statement."""

    def __init__(self, loops, lines):
        self.loops, self.lines = loops.split(), lines

    def code(self, indent):
        out, ind = [], indent
        for n, x in enumerate(self.loops):
            last = n + 1 == len(self.loops)
            m = re.match(r"^([a-z])(<=?)([a-z])$", x)
            name, bound = (m.group(1), "%s %s" % (m.group(2), m.group(3))) if m else (x, "< " + EXTENT[SPACE[x]])
            out.append(ind + "for (Index %s = 0; %s %s; ++%s)%s" % (name, name, bound, name, " {" if last else ""))
            ind += "  "
        if not self.loops:
            ind = indent
        for line in self.lines:
            m = SUM_RE.match(line)
            if line.startswith("}"):
                ind = ind[:-2]
            if line.endswith("{") or line.startswith("}"):
                out.append(ind + arrays_in(line))
                if line.endswith("{"):
                    ind += "  "
                continue
            if not m:
                out += body_lines([line], ind)
                continue
            names, over, terms = m.group(1).split(), m.group(2).split(), m.group(3).split(" ; ")
            if len(names) != len(terms):
                raise TableError("%d names for %d sums: %r" % (len(names), len(terms), line))
            out.append(ind + "double %s;" % ", ".join(n + " = 0" for n in names))
            loop = ind
            heads = []
            for x in over:
                heads.append(loop + "for (Index %s = 0; %s < %s; ++%s)" % (x, x, EXTENT[SPACE[x]], x))
                loop += "  "
            adds = []
            for name, term in zip(names, terms):
                sign = "-" if term.startswith("- ") else "+"
                adds.append("%s %s= %s;" % (name, sign, render_term(term.lstrip("- "), {})))
            if len(adds) == 1:
                out += heads[:-1]
                out.append(wrap(heads[-1] + " ", adds[0], loop + "    "))
            else:
                out += heads[:-1]
                out.append(heads[-1] + " {")
                out += [wrap(loop, a, loop + "    ") for a in adds]
                out.append(loop[:-2] + "}")
        if self.loops:
            out.append(indent + "  " * (len(self.loops) - 1) + "}")
        return out

    def equation(self):
        return ["over %s:" % " ".join(self.loops) if self.loops else "once:"] + ["  " + l for l in self.lines]


class Raw:
    """C++ written as it stands (the set-up of a routine, a branch, the closing sweep)."""

    def __init__(self, *lines, eq=None):
        self.lines, self.eq = list(lines), eq

    def code(self, indent):
        out, depth = [], 0
        for l in self.lines:
            if l.startswith("}"):
                depth -= 1
            out.append(indent + "  " * depth + arrays_in(l))
            if l.endswith("{"):
                depth += 1
        return out

    def equation(self):
        return [self.eq] if self.eq else []


class Routine:
    def __init__(self, signature, doc, items, local=False):
        self.signature, self.doc, self.items, self.local = signature, doc, items, local

    def code(self):
        eq = []
        for item in self.items:
            eq += item.equation()
        out = ["// " + l if l else "//" for l in self.doc.strip().split("\n")]
        out += ["//   " + l for e in eq for l in e.split("\n")]
        head = self.signature
        name_end = head.index("(")
        out.append(wrap(head[:name_end + 1], head[name_end + 1:] + " {", " " * 4, sep=", ")
                   if len(head) + 2 > 120 else head + " {")
        depth = "  "
        for item in self.items:
            if isinstance(item, Raw):
                for l in item.lines:
                    if l.startswith("}"):
                        depth = depth[:-2]
                    out.append(wrap(depth, arrays_in(l), depth + "    "))
                    if l.endswith("{"):
                        depth += "  "
            else:
                out += item.code(depth)
        out.append("}")
        return "\n".join(out) + "\n"


SPLIT = "const Split sp = split_of(spins, no, nv);"
SIZES = "const Index no = No, nv = Nv;"
SWEEP = "if (copies == Copies::written) spread_triples(%s, nv, no, sp);"


def h3t3():
    return Routine(
        "void h3t3_elements(double* G3, const double* T3, const double* Xt, const double* Foo, const double* Fvv, "
        "Product P, const double* Q, const VoClasses& vc, Product H, Index no, Index nv, const Split& sp)",
        """
The elements of sci_H3T3_mm: the Fock part of the loops, the particle
ladder P(a<b; c,K) = 2 sum_d<e Rvvvv(d,e,a,b) T3(d,e,c,K), the rings
Q(x,p; y<z; q<r) = sum_dl Rvovo(d,p,x,l) T3(d,y,z,l,q,r) and the hole
ladder H(i,j; k,A) = sum_lm Roooo(l,m,i,j) T3(A,l,m,k), K = (i<j<k),
A = (a<b<c), Xt the virtual columns of T3:
""",
        [Readers([
            ("pk", "x y z K", "classed_at(P.C, *P.z, pair_at(x, y), z + nv * K)", "P(x<y; z, K)"),
            ("q", "x p y z q r", "ring_at(Q, vc, x + nv * p, pair_at(y, z), pair_at(q, r))", "Q(x,p; y<z; q<r)"),
            ("hk", "x y z A", "classed_at(H.C, *H.z, x + no * y, z + no * A)", "H(x,y; z, A)"),
        ]),
         Elements([
             ("g += fock_terms(T3, Xt + A, Foo, Fvv, a, b, c, i, j, k, nv, no, sp)",
              "g += sum_d Fvv(d,a') T3(a..c, d in the place of a') - sum_l Foo(l,i') T3(i..k, l in the place of i')"),
             "g += 1/2 A(ab/c) pk(a b c K)",
             "g -= A(a/bc) A(i/jk) q(a i b c j k)",
             "g += 1/2 A(ij/k) hk(i j k A)",
         ], pre=["const Index K = triple_at(i, j, k), A = triple_at(a, b, c);",
                 "double& g = G3[a b c i j k];"])])


def h3t22():
    return Routine(
        "void h3t22_elements(double* R3, const double* Y2, const double* IvoF, const double* IvoP, "
        "const double* IvoH, Product ZG, Product ZO, Product ZP, double x, Index no, Index nv, const Split& sp)",
        """
The elements of sci_H3T22_mm over the products ZG(x<y,p; z,q<r) = sum_l
Y2(x,y,p,l) (2 WvoooF + WvoooP)(z,l,q,r) + sum_d WvvvoH(x,y,d,p) Y2(z,d,q,r),
ZO(x<y,p; z,q,r) = sum_l Y2(x,y,p,l) WvoooH(z,q,r,l) and ZP(x,q<r; y,z,p) =
sum_d Y2(x,d,q,r) WvvvoP(d,y,z,p):
""",
        [Raw("const Index npv = pairs(nv), vo = nv * no, vv = nv * nv;"),
         Readers([
            ("u", "p q y z r s", "(2.0 * IvoF[p q] + IvoP[p q] - IvoH[p q]) * Y2[y z r s]",
             "(2 IvoF + IvoP - IvoH)(p,q) Y2(y,z,r,s)"),
            ("zg", "p1 p2 p3 q1 q2 q3", "classed_at(ZG.C, *ZG.z, pair_at(p1, p2) + npv * p3, q1 + nv * pair_at(q2, q3))",
             "ZG(p1<p2,p3; q1,q2<q3)"),
            ("zo", "p1 p2 p3 q1 q2 q3", "classed_at(ZO.C, *ZO.z, pair_at(p1, p2) + npv * p3, q1 + nv * q2 + vo * q3)",
             "ZO(p1<p2,p3; q1,q2,q3)"),
            ("zp", "p1 p2 p3 q1 q2 q3", "classed_at(ZP.C, *ZP.z, p1 + nv * pair_at(p2, p3), q1 + nv * q2 + vv * q3)",
             "ZP(p1,p2<p3; q1,q2,q3)"),
        ]),
         Elements([
             "double t = A(i/jk) A(a/bc) u(a i b c j k)",
             "t += A(i/jk) A(ab/c) zg(a b i c j k)",
             "double r = A(ijk) A(ab/c) zo(a b i c j k)",
             "r += A(i/jk) A(abc) zp(a j k b c i)",
             "R3[a b c i j k] += x * (t + 2 * r)",
         ])],)


def h3t13():
    return Routine(
        "void h3t13_elements(double* R3, const double* X1, const double* X3, const double* Xt, const double* TP, "
        "const double* TH, const double* TF, const double* IooF, const double* IooH, const double* IvvP, "
        "const double* IvvF, double EF, const double* Q, const VoClasses& vc, Product z10, Product z16, double x, "
        "Index no, Index nv, const Split& sp)",
        """
The elements of sci_H3T13_mm over the traces and the projections TP, TH, TF
of X3, the ring Q(x,p; y<z; q<r) = sum_dl (WvovoP - WvovoH)(d,p,x,l)
X3(d,y,z,l,q,r), Z10(x,y; z,K) = 2 sum_d<e WvvvvP(d,e,x,y) X3(d,e,z,K) and
Z16(x,y; z,A) = sum_lm WooooH(x,y,l,m) X3(A,l,m,z), Xt the virtual columns
of X3 (the one-index sums of the element written as they stand):
""",
        [Raw("const Index nA = triples(nv);"),
         Readers([
            ("ring", "x p y z q r",
             ["const double h = TP[z y q r] - TP[y z q r] + TH[y z q r] - TH[y z r q];",
              "const double g = TF[y z q r] + 0.5 * h;",
              "X1[x p] * g - ring_at(Q, vc, x + nv * p, pair_at(y, z), pair_at(q, r))"],
             "X1(x,p) g(y,z,q,r) - Q(x,p; y<z; q<r),\n"
             "       g = TF + 1/2 (TP(z,y,q,r) - TP(y,z,q,r) + TH(y,z,q,r) - TH(y,z,r,q))"),
            ("w10", "p q r K", "classed_at(z10.C, *z10.z, p + nv * q, r + nv * K)", "Z10(p,q; r,K)"),
            ("w16", "p q r A", "classed_at(z16.C, *z16.z, p + no * q, r + no * A)", "Z16(p,q; r,A)"),
        ]),
         Elements([
             "double t = EF * X3[a b c i j k]",
             ("t -= occupied_sums(sp, i, j, k, no, [&](Index l, int u) { return (IooF[at2(l, ijk[u], no)] + "
              "IooH[at2(ijk[u], l, no)]) * with_occupied(xa, l, u, i, j, k, nA, no); })",
              "t -= sum_l (IooF(l,i') + IooH(i',l)) X3(i..k, l in the place of i'), i' = i, j, k in turn"),
             ("t += virtual_sums(sp, a, b, c, nv, [&](Index d, int u) { return (IvvP[at2(d, abc[u], nv)] - "
              "IvvF[at2(d, abc[u], nv)]) * with_virtual(X3, d, u, a, b, c, i, j, k, nv, no); })",
              "t += sum_d (IvvP - IvvF)(d,a') X3(a..c, d in the place of a'), a' = a, b, c in turn"),
             "t += A(i/jk) A(a/bc) ring(a i b c j k)",
             "t += 1/2 A(-abc) w10(a b c K)",
             "t += 1/2 A(ijk) w16(i j k A)",
             "R3[a b c i j k] += x * t",
         ], pre=["const Index K = triple_at(i, j, k), A = triple_at(a, b, c);", "const double* xa = Xt + A;",
                 "const Index abc[3] = {a, b, c}, ijk[3] = {i, j, k};"])])


def h3t23():
    return Routine(
        "void h3t23_elements(double* R3, const double* X2, const double* X3, const double* Xt, const double* IvvD, "
        "const double* IooD, const double* IvoD, double ED, Product z1, Product z2, const double* Z3, "
        "const VoClasses& vc, Product z4, Product z5, Index no, Index nv, const Split& sp)",
        """
The elements of sci_H3T23_mm over the traces of the Rvvoo dressings of X2
and X3, Z1(p<q,r; s,t<u) = sum_l X2(p,q,r,l) WvoooD(s,t,u,l),
Z2(a,i<j; b<c,k) = sum_d X2(a,d,i,j) WvvvoD(b,c,d,k), Z3(a<b,i<j; c,k) =
sum_dl X3(a,b,d,i,j,l) WvovoD(d,l,c,k), Z4(a<b<c,i; j,k) = sum_lm
X3(a,b,c,i,l,m) WooooD(l,m,j,k) and Z5(b<c; a,K) = 2 sum_d<e
WvvvvD(d,e,b,c) X3(d,e,a,K), Xt the virtual columns of X3:
""",
        [Raw("const Index npv = pairs(nv), nA = triples(nv);"),
         Readers([
            ("y1", "p q r s t u", "classed_at(z1.C, *z1.z, pair_at(p, q) + npv * r, s + nv * pair_at(t, u))",
             "Z1(p<q,r; s,t<u)"),
            ("y2", "x p q y z r", "classed_at(z2.C, *z2.z, x + nv * pair_at(p, q), pair_at(y, z) + npv * r)",
             "Z2(x,p<q; y<z,r)"),
            ("y3", "x y p q z r", "0.25 * X2[x y p q] * IvoD[z r] + pair_ring_at(Z3, vc, pair_at(x, y), pair_at(p, q), "
             "z + nv * r)", "1/4 X2(x,y,p,q) IvoD(z,r) + Z3(x<y,p<q; z,r)"),
            ("y4", "A p q r", "classed_at(z4.C, *z4.z, A + nA * p, q + no * r)", "Z4(A,p; q,r)"),
            ("y5", "x y z K", "classed_at(z5.C, *z5.z, pair_at(y, z), x + nv * K)", "Z5(y<z; x,K)"),
        ]),
         Elements([
             "double t = 0.25 * ED * X3[a b c i j k]",
             "double h = 0",
             ("h += virtual_sums(sp, a, b, c, nv, [&](Index d, int u) { return IvvD[at2(d, abc[u], nv)] * "
              "with_virtual(X3, d, u, a, b, c, i, j, k, nv, no); })",
              "h += sum_d IvvD(d,a') X3(a..c, d in the place of a'), a' = a, b, c in turn"),
             ("h += occupied_sums(sp, i, j, k, no, [&](Index l, int u) { return IooD[at2(l, ijk[u], no)] * "
              "with_occupied(xa, l, u, i, j, k, nA, no); })",
              "h += sum_l IooD(l,i') X3(i..k, l in the place of i'), i' = i, j, k in turn"),
             "t -= 0.5 * h",
             "t += 1/2 A(i/jk) A(ab/c) y1(a b i c j k)",
             "t += 1/2 A(ij/k) A(a/bc) y2(a i j b c k)",
             "t += A(ij/k) A(ab/c) y3(a b i j c k)",
             "t += 1/4 A(i/jk) y4(A i j k)",
             "t += 1/4 A(a/bc) y5(a b c K)",
             "R3[a b c i j k] += t",
         ], pre=["const Index A = triple_at(a, b, c), K = triple_at(i, j, k);", "const double* xa = Xt + A;",
                 "const Index abc[3] = {a, b, c}, ijk[3] = {i, j, k};"])])


def h3t13_dressings():
    return Routine(
        "double h3t13_dressings(double* WvovoP, double* WvovoH, double* IvvP, double* IvvF, double* WvvvvP, "
        "double* WooooH, double* IooH, double* IooF, const double* X1, const double* Fvo, const double* Rvooo, "
        "const double* Rvvvo, Index no, Index nv)",
        """
The blocks of sci_H3T13_mm dressed by X1, their traces and the Fock
dressings of X1; returns EF = sum_i IooF(i,i):
""",
        [Nest("l a i d", ["p = sum(e) X1[e i] Rvvvo[d e a l]", "h = sum(m) X1[a m] Rvooo[d i m l]",
                          "WvovoP[d i a l] = p", "WvovoH[d i a l] = h"]),
         Nest("a d", ["s t = sum(l) WvovoP[d l a l] ; Fvo[d l] X1[a l]", "IvvP[d a] = s", "IvvF[d a] = t"]),
         Nest("b c e d", ["s = sum(l) X1[b l] Rvvvo[d e c l]", "WvvvvP[d e c b] = s"]),
         Nest("m l j i", ["s = sum(d) X1[d i] Rvooo[d j l m]", "WooooH[i j l m] = s"]),
         Nest("l i", ["s = sum(m) WooooH[m i m l]", "t = sum(d) Fvo[d l] X1[d i]", "IooH[i l] = s", "IooF[l i] = t"]),
         Nest("", ["EF = sum(i) IooF[i i]", "return EF"])])


def h3t22_traces():
    return Routine(
        "void h3t22_traces(double* IvoP, double* IvoH, double* IvoF, double* WvoooF, const double* WvvvoP, "
        "const double* WvvvoH, const double* X2, const double* Fvo, Index no, Index nv)",
        """
The traces of sci_H3T22_mm's intermediates and the Fock dressings of X2:
""",
        [Nest("i c", ["s = sum(d) WvvvoP[d c d i]", "IvoP[c i] = s"]),
         Nest("k j l c", ["q = sum(e) X2[c e j k] Fvo[e l]", "WvoooF[c l j k] = q"]),
         Nest("i b", ["s = sum(d) WvvvoH[d b d i]", "t = sum(l e) X2[b e i l] Fvo[e l]", "IvoH[b i] = s",
                      "IvoF[b i] = t"])])


def h3t23_traces():
    return Routine(
        "double h3t23_traces(double* IvoD, double* IvvD, double* IooD, const double* WvoooD, const double* WvovoD, "
        "Index no, Index nv)",
        """
The traces of sci_H3T23_mm's Rvvoo dressings; returns ED = sum_i IooD(i,i):
""",
        [Nest("i a", ["s = sum(l) WvoooD[a i l l]", "IvoD[a i] = s"]),
         Nest("b a", ["s = sum(l) WvovoD[a l b l]", "IvvD[a b] = s"]),
         Nest("j i", ["s = sum(d) WvovoD[d i d j]", "IooD[i j] = s"]),
         Nest("", ["ED = sum(i) IooD[i i]", "return ED"])])


def h2t13_dressings():
    return Routine(
        "void h2t13_dressings(double* Ivooo, double* Ivvvo, double* Ivo, const double* X1, const double* V, Index no, "
        "Index nv)",
        """
The blocks of sci_H2T13_mm dressed by X1 and the trace of Ivvvo:
""",
        [Nest("m n k e", ["s = sum(c) X1[c k] V[e c n m]", "Ivooo[e k n m] = s"]),
         Nest("m a f e", ["s = sum(n) X1[a n] V[e f n m]", "Ivvvo[e f a m] = s"]),
         Nest("m e", ["s = sum(c) Ivvvo[c e c m]", "Ivo[e m] = s"])])


def h2t22_traces():
    return Routine(
        "double h2t22_traces(double* Ioo, double* Ivv, const double* Wvovo, Index no, Index nv)",
        """
The traces of sci_H2T22_mm's ring intermediate; returns half the trace of Ioo:
""",
        [Nest("i m", ["s = sum(c) Wvovo[c m c i]", "Ioo[m i] = s"]),
         Nest("a e", ["s = sum(k) Wvovo[e k a k]", "Ivv[e a] = s"]),
         Nest("", ["E = sum(i) Ioo[i i]", "E /= 2", "return E"])])


DOUBLES_COPIES = ["G2[a b i j] = G2[b a j i] = y", "G2[b a i j] = G2[a b j i] = -y"]


def h2t3_elements():
    return Routine(
        "void h2t3_elements(double* G2, const double* TP, const double* TH, const double* TF, Index no, Index nv)",
        """
The elements of sci_H2T3_mm from the projections of T3, TP(a,b,i,j) =
sum_del T3(b,d,e,i,j,l) Rvvvo(d,e,a,l), TH(a,b,i,j) = sum_dlm T3(a,d,b,j,l,m)
Rvooo(d,i,l,m), TF(a,b,i,j) = sum_dl T3(a,b,d,i,j,l) Fvo(d,l), on a <= b,
i <= j (zero where an index repeats) and their four signed copies:
""",
        [Nest("j i<=j b a<=b", [
            "const double s1 = TF[a b i j]",
            "const double s2 = TP[b a i j] - TP[a b i j] + TH[a b i j] - TH[a b j i]",
            "double x = G2[a b i j] + s1 + 0.5 * s2",
            "if (a == b || i == j) x = 0",
            "G2[a b i j] = x", "G2[b a i j] = -x", "G2[a b j i] = -x", "G2[b a j i] = x"])])


def h2t13_elements():
    return Routine(
        "void h2t13_elements(double* R2, const double* X1, const double* Svo, const double* TP, const double* TH, "
        "const double* TF, double x, Index no, Index nv)",
        """
The elements of sci_H2T13_mm from the projections TP, TH, TF of T3 through
the singles-dressed blocks and Svo(a,i) = sum_klcd T3(d,c,a,l,k,i)
V(d,c,l,k), on a < b, i < j, written with their four signed copies (zero
where an index repeats):
""",
        [Nest("j i<=j b a<=b", [
            "double y = 0.0",
            "if (a != b && i != j) {",
            "double s = X1[b j] * Svo[a i] + X1[a i] * Svo[b j] - X1[b i] * Svo[a j] - X1[a j] * Svo[b i]",
            "s += 2.0 * (TH[a b i j] - TH[a b j i])",
            "s += 2.0 * (TP[a b i j] - TP[b a i j])",
            "s += 4.0 * TF[a b i j]",
            "R2[a b i j] += 0.25 * x * s",
            "y = R2[a b i j]",
            "}",
            "R2[a b i j] = R2[b a j i] = y", "R2[b a i j] = R2[a b j i] = -y"])])


def h2t2_elements():
    return Routine(
        "void h2t2_elements(double* G2, const double* A, const double* B, const double* L, const Index lat[3], "
        "const double* Z, const Index zat[3], const VoClasses& vc, bool fvv, bool foo, Index no, Index nv, "
        "const Split& sp)",
        """
The elements of sci_H2T2_mm: A(a,b,i,j) = sum_c Fvv(a,c) Y(c,b,i,j),
B(a,b,i,j) = sum_k Y(a,b,i,k) Foo(j,k) (where their blocks are given), the
ladders L(a<b,i<j) by pair class from lat[class] and the ring Z(a,i;b,j) =
sum_ck Rvovo(c,i,a,k) Y(c,b,k,j) by vo group from zat[group], on a < b,
i < j of balanced spins, written with their four signed copies:
""",
        [Readers([
            ("z", "a i b j", ["const Index g = vc.group[a + nv * i];",
                              "if (zat[g] < 0 || vc.group[b + nv * j] != 2 - g) return 0.0;",
                              "Z[zat[g] + vc.local[a + nv * i] + vc.size[g] * vc.local[b + nv * j]]"],
             "Z(a,i; b,j), zero where the groups do not meet"),
            ("ladder", "a b i j", ["const Index n = vc.vcls[pair_at(a, b)];",
                                   "L[lat[n] + vc.vloc[pair_at(a, b)] + vc.vcount[n] * vc.oloc[pair_at(i, j)]]"],
             "L(a<b, i<j)"),
         ]),
         Nest("j i<=j b a<=b", [
             "double y = 0",
             "if (a != b && i != j) {",
             "if (sp.bv(a) + sp.bv(b) == sp.bo(i) + sp.bo(j)) {",
             "if (fvv) y += A(ab) A[a b i j]",
             "if (foo) y += A(ij) B[a b j i]",
             "y += ladder(a, b, i, j)",
             "y -= A(ij) A(ab) z(a i b j)",
             "}",
             "G2[a b i j] += y",
             "y = G2[a b i j]",
             "}"] + DOUBLES_COPIES)])


def h2t22_elements():
    return Routine(
        "void h2t22_elements(double* R2, const double* Y2, double Exv, const double* Ivv, const double* Ioo, "
        "const double* RG, const double* L, double x, Index no, Index nv, const Split& sp)",
        """
The elements of sci_H2T22_mm from the traces Ivv, Ioo and Exv of Wvovo, the
ring RG(a,i;b,j) = sum_em Y2(a,e,i,m) Wvovo(e,m,b,j) and the ladder
L = Y2 Woooo, on every element of balanced spins:
""",
        [Raw("const Index vo = nv * no;"),
         Readers([("rg", "a i b j", "RG[(a + nv * i) + vo * (b + nv * j)]", "RG(a,i; b,j)")]),
         Nest("j i b a", [
             "if (sp.bv(a) + sp.bv(b) != sp.bo(i) + sp.bo(j)) continue",
             "double s = Exv * Y2[a b i j]",
             "e: s -= Ivv[e a] * Y2[e b i j] + Ivv[e b] * Y2[a e i j]",
             "m: s -= Ioo[m i] * Y2[a b m j] + Ioo[m j] * Y2[a b i m]",
             "s += A(ij) A(ab) rg(a i b j)",
             "s += 0.5 * L[a b i j]",
             "R2[a b i j] += x * s"])])


def t12_spread():
    return Routine(
        "void sci_T12_spread(double* R3, const double* U1, const double* X2, double x, int No, int Nv, Copies copies, "
        "SpinSplit spins)",
        "R3 += x C(abc) C(ijk) U1(a,i) X2(b,c,j,k), as sci_T12, on the canonical elements:",
        [Raw(SIZES, SPLIT),
         Elements(["double y = 0", "y += each C(abc) C(ijk) U1[a i] X2[b c j k]", "R3[a b c i j k] += x * y"]),
         Raw(SWEEP % "R3")])


def h3t1_spread():
    return Routine(
        "void sci_H3T1_spread(double* G3, const double* T1, const double* Rvvoo, int No, int Nv, Copies copies, "
        "SpinSplit spins)",
        "G3 += C(ijk) C(abc) T1(a,i) Rvvoo(b,c,j,k), as sci_H3T1, on the canonical elements:",
        [Raw(SIZES, SPLIT),
         Elements(["double x = 0", "x += each C(ijk) C(abc) T1[a i] Rvvoo[b c j k]", "g = g + x"],
                  pre=["double& g = G3[a b c i j k];"]),
         Raw(SWEEP % "G3")])


def h3t2_spread():
    return Routine(
        "void sci_H3T2_spread(double* G3, const double* T2, const double* Fvo, const double* Rvooo, "
        "const double* Rvvvo, int No, int Nv, Copies copies, SpinSplit spins)",
        """
G3 += C(abc) C(ijk) [Fvo(a,i) T2(b,c,j,k) + sum_d T2(d,a,j,k) Rvvvo(c,b,d,i)
- sum_l Rvooo(a,l,j,k) T2(b,c,l,i)], as sci_H3T2, on the canonical elements;
with a split each sum runs over the spin its doubles amplitude (or Rvooo)
allows:
""",
        [Raw(SIZES, SPLIT, "if (sp.oa < no || sp.va < nv) {"),
         Readers([
             ("dsum", "p q r s u w",
              ["const int sd = sp.bo(q) + sp.bo(r) - sp.bv(p);", "if (sd < 0 || sd > 1) return 0.0;",
               "const Range D = vrange(sp, sd, nv);", "double y = 0;",
               "for (Index d = D.lo; d < D.lo + D.n; ++d)", "  y += T2[d p q r] * Rvvvo[s u d w];", "y"],
              "sum_d T2(d,p,q,r) Rvvvo(s,u,d,w), d of the spin of the pair (q,r) less p"),
             ("lsum", "p q r s u w",
              ["const int sl = sp.bo(q) + sp.bo(r) - sp.bv(p);", "if (sl < 0 || sl > 1) return 0.0;",
               "const Range L = orange(sp, sl, no);", "double y = 0;",
               "for (Index l = L.lo; l < L.lo + L.n; ++l)", "  y += Rvooo[p l q r] * T2[s u l w];", "y"],
              "sum_l Rvooo(p,l,q,r) T2(s,u,l,w), l likewise"),
         ]),
         Elements(["double x = C(abc) C(ijk) Fvo[a i] T2[b c j k]",
                   "x += C(abc) C(ijk) dsum(a j k c b i)",
                   "x -= C(abc) C(ijk) lsum(a j k b c i)",
                   "g = g + x"], pre=["double& g = G3[a b c i j k];"]),
         Raw(SWEEP % "G3", "return;", "}"),
         Elements(["double x = 0",
                   "x += each C(abc) C(ijk) Fvo[a i] T2[b c j k]",
                   "d: x += each C(abc) C(ijk) T2[d a j k] Rvvvo[c b d i]",
                   "l: x -= each C(abc) C(ijk) Rvooo[a l j k] T2[b c l i]",
                   "g = g + x"], pre=["double& g = G3[a b c i j k];"]),
         Raw(SWEEP % "G3")])


def t3_spread():
    return Routine(
        "void sci_T3_spread(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, "
        "int Nv, SpinSplit spins)",
        "T3 += G3 / (Foo(i,i) + Foo(j,j) + Foo(k,k) - Fvv(a,a) - Fvv(b,b) - Fvv(c,c) + shift), as sci_T3, then the "
        "copies:",
        [Raw(SIZES, SPLIT),
         Elements(["const double d = Foo[i i] + Foo[j j] + Foo[k k] - Fvv[a a] - Fvv[b b] - Fvv[c c] + shift",
                   "T3[p] = T3[p] + G3[p] / d"], pre=["const Index p = at6(a, b, c, i, j, k, nv, nv, nv, no, no);"]),
         Raw("spread_triples(T3, nv, no, sp);")])


def canonical():
    pre = ["const Index p = at6(a, b, c, i, j, k, nv, nv, nv, no, no);"]
    return [
        Routine("void sci_T3_canonical(double* X3, const double* T3, double x, int No, int Nv, SpinSplit spins)",
                "X3 = x T3 on the canonical elements:",
                [Raw(SIZES, SPLIT), Elements(["X3[p] = x * T3[p]"], pre=pre)]),
        Routine("void sci_T3_canonical_add(double* R3, const double* X3, double x, int No, int Nv, SpinSplit spins)",
                "R3 += x X3 on the canonical elements:",
                [Raw(SIZES, SPLIT), Elements(["R3[p] += x * X3[p]"], pre=pre)]),
        Routine("double sci_T3_canonical_dot(const double* X3, const double* Y3, int No, int Nv, SpinSplit spins)",
                "The sum of X3 Y3 over the canonical elements:",
                [Raw(SIZES, SPLIT, "double s = 0;"), Elements(["s += X3[p] * Y3[p]"], pre=pre), Raw("return s;")]),
    ]


def files():
    cpp = banner(FAMILY, "Element loops of the CCSDT product kernels; each routine under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include "correlation/amplitude_terms/triples_matrix_products.hpp"\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/triples_product_steps.hpp"\n\n'
    cpp += "namespace qv {\n\nnamespace triples_mm {\n\n"
    local = [h3t3(), h3t22(), h3t22_traces(), h3t13(), h3t13_dressings(), h3t23(), h3t23_traces(),
             h2t3_elements(), h2t13_dressings(), h2t13_elements(), h2t2_elements(), h2t22_traces(),
             h2t22_elements()]
    cpp += "\n".join(r.code() for r in local)
    cpp += "\n}  // namespace triples_mm\n\nnamespace {\n\nusing namespace triples_mm;\n\n}  // namespace\n\n"
    cpp += "\n".join(r.code() for r in [t12_spread(), h3t1_spread(), h3t2_spread(), t3_spread()] + canonical())
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
