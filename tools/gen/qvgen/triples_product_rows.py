"""The product rows of the CCSDT kernels on matrix products, from the tables below.

Each kernel (sci_H3T3_mm, ...) forms its intermediates by products and then
runs its element loop (gen/triples_matrix_products.cpp). A row of its table
is one step, written under its equation:

  Gather("T3k[d<e a i<j<k] = T3[d e a i j k]", when="n(d e) == n(i j k) - n(a)")
      packs an operand: the left side names its slots, first fastest, "d<e"
      a packed pair (pair_at), "i<j<k" a packed triple (triple_at), a digit
      a fixed column of a slot of two; the loops run from the last slot to
      the first, each pair or triple from its last index down, and a
      condition on the beta counts n(...) leaves the other entries unset;
  Product("WvoooP[c l j k] = sum(d e) Rvvvo[d e c l] X2[d e j k]")
      one mulmm_ld: the summed slots lead or trail each operand (its code and
      leading dimension follow), the output holds the rows then the columns;
  Classed("P[a<b ; c i<j<k] = 2 sum(d<e) Rp[d<e a<b] T3k[d<e c i<j<k]",
          rows="n(a b)", k="n(d e)", cols="pair_class(n(i j k) - n(c))")
      one classed_product over the spin classes of its rows, summed index and
      columns (the class each must have for the operands to meet; spin_class
      keeps 0 and 1, pair_class 0 to 2, else -1, never met), the class tables
      written before it;
  Call(code, equation)
      a step of the hand-written machinery (ring and slab products, the
      virtual columns, the element loop) under its equation;
  Temp(scratch, rows), Alloc(classed products)
      rows whose scratch is a block of its own, freed after them, and class
      tables taken before their products, where the hand-written kernels took
      them so (the arena's high-water mark is printed).

Gathers that share their loops are joined by " ; " (the first one's slots,
or over=, give the loops).

Array reads name their slots as the gather packed them (an operand read at
another packing is refused), the arrays of the kernels' arguments and
intermediates at their plain slots. The products of a row are those of the
hand-written kernels they replaced, operand by operand and in the same order,
so every kernel is the same to the last bit (the kernel digest, tools/gen/README.md).

Tests: tests/correlation/amplitude_terms/triples_matrix_products_test.cpp
(against the element-wise terms on random antisymmetric blocks, whole and
spin-split).
"""
import re
from fractions import Fraction

from .common import banner
from .term_table import wrap

FAMILY = "triples_product_rows"
CPP = "src/correlation/amplitude_terms/gen/triples_product_rows.cpp"

SPACE = {**{x: "v" for x in "abcdefgh"}, **{x: "o" for x in "ijklmn"}}
EXTENT = {"v": "nv", "o": "no", "v<v": "npv", "o<o": "npo", "v<v<v": "nA", "o<o<o": "nK", "2": "2"}
DEFINE = [("no", "No"), ("nv", "Nv"), ("npv", "pairs(nv)"), ("npo", "pairs(no)"), ("nA", "triples(nv)"),
          ("nK", "triples(no)")]

# The plain slots of the arguments and intermediates read by name, first fastest.
PLAIN = {
    "Fvo": "v o", "Fvv": "v v", "Foo": "o o", "X2": "v v o o", "Y2": "v v o o", "T2": "v v o o", "V2": "v v o o",
    "V": "v v o o", "Rvvoo": "v v o o", "Rvooo": "v o o o", "Rvvvo": "v v v o", "Rvovo": "v o v o",
    "Rvvvv": "v v v v", "Roooo": "o o o o", "X3": "v v v o o o", "T3": "v v v o o o",
    "WvoooP": "v o o o", "WvoooH": "v o o o", "WvoooF": "v o o o", "WvoooD": "v o o o", "WvvvoP": "v v v o",
    "WvvvoH": "v v v o", "WvvvoD": "v v v o", "WooooD": "o o o o", "WooooH": "o o o o", "Woooo": "o o o o",
    "WvvvvD": "v v v v", "WvvvvP": "v v v v", "WvovoD": "v o v o", "WvovoP": "v o v o", "WvovoH": "v o v o",
    "Wvovo": "v o v o", "RG": "v o v o", "G1": "v o", "L": "v v o o", "A": "v v o o", "B": "v v o o", "TP": "v v o o",
}


class TableError(Exception):
    pass


def kind(token):
    """The slot kind of a token of letters ("d<e" -> "v<v") or of a fixed column ("0" -> "2")."""
    if token.isdigit():
        return "2"
    letters = token.split("<")
    spaces = {SPACE.get(x) for x in letters}
    if None in spaces or len(spaces) != 1 or len(letters) > 3:
        raise TableError("cannot read the slot %r" % token)
    return "<".join(SPACE[x] for x in letters)


def extent(kinds):
    """The C++ extent of a list of slot kinds."""
    return " * ".join(EXTENT[k] for k in kinds) if kinds else "1"


def compound(token):
    """The C++ index of one slot token."""
    if token.isdigit():
        return token
    letters = token.split("<")
    if len(letters) == 1:
        return token
    return "%s_at(%s)" % ("pair" if len(letters) == 2 else "triple", ", ".join(letters))


def position(tokens):
    """c0 + e0 (c1 + e1 (c2 + ...)) of the slot tokens, first fastest."""
    text = compound(tokens[-1])
    for t in reversed(tokens[:-1]):
        text = "%s + %s * %s" % (compound(t), EXTENT[kind(t)], text if " + " not in text else "(%s)" % text)
    return text


READ_RE = re.compile(r"\b([A-Z]\w*)\[([a-z0-9< ]+)\]")


class Arrays:
    """The slot kinds of the arrays a kernel reads: plain ones and those its rows pack."""

    def __init__(self, scratch):
        self.kinds = {n: l.split() for n, l in PLAIN.items()}
        for name, layout in scratch:
            layout = layout.split(" = ")[0]
            if not re.search(r"[*?]", layout):
                self.kinds[name] = [k for k in layout.split() if k != ";"]

    def read(self, name, tokens):
        if name not in self.kinds:
            raise TableError("no array %s" % name)
        kinds = [kind(t) for t in tokens]
        if kinds != self.kinds[name]:
            raise TableError("%s read as %s, packed as %s" % (name, " ".join(kinds), " ".join(self.kinds[name])))
        if all(k in "vo" for k in kinds) and len(kinds) in (2, 4, 6):
            dims = [EXTENT[k] for k in kinds[:-1]]
            return "%s[at%d(%s)]" % (name, len(kinds), ", ".join(tokens + dims))
        return "%s[%s]" % (name, position(tokens))

    def code(self, text):
        return READ_RE.sub(lambda m: self.read(m.group(1), m.group(2).split()), text)


def spins(text):
    """n(a b i) -> sp.bv(a) + sp.bv(b) + sp.bo(i): the beta count of the letters (bracketed after a minus)."""
    def one(m):
        letters = m.group(1).split()
        if any(x not in SPACE for x in letters):
            raise TableError("no space for the letters of %r" % m.group(0))
        s = " + ".join("sp.b%s(%s)" % (SPACE[x], x) for x in letters)
        return "(%s)" % s if len(letters) > 1 and m.string[:m.start()].rstrip().endswith("-") else s
    return re.sub(r"\bn\(([a-z ]+)\)", one, text)


def loops(tokens, indent):
    """The loops over the letters of the slot tokens, last slot outermost: (heads, inner indent)."""
    heads, ind = [], indent
    for t in reversed(tokens):
        if t.isdigit():
            continue
        letters = t.split("<")
        for n in range(len(letters) - 1, -1, -1):
            x = letters[n]
            bound = letters[n + 1] if n + 1 < len(letters) else EXTENT[SPACE[x]]
            heads.append("%sfor (Index %s = 0; %s < %s; ++%s)" % (ind, x, x, bound, x))
            ind += "  "
    return heads, ind


def nest(tokens, statement, indent, when=None):
    heads, ind = loops(tokens, indent)
    if when:
        heads.append(ind + "if (%s)" % when)
        ind += "  "
    if not heads:
        return [wrap(indent, statement, indent + "    ")]
    if len(heads[-1]) + 1 + len(statement) <= 120:
        return heads[:-1] + [heads[-1] + " " + statement]
    return heads + [wrap(ind, statement, ind + "    ")]


def factor_text(f):
    x = Fraction(f)
    text = repr(float(x))
    if Fraction(text) != x:
        raise TableError("%s is not exact" % f)
    return text


PRODUCT_RE = re.compile(r"^(\w+)\[([^\]]*)\] (=|\+=) (?:(\d+(?:/\d+)?) )?sum\(([a-z< ]+)\) "
                        r"(\w+)\[([^\]]*)\] (\w+)\[([^\]]*)\]$")


def split_operand(name, tokens, summed, side):
    """(free tokens, summed tokens, code) of an operand whose summed slots lead or trail."""
    is_summed = [all(x in summed for x in t.split("<")) for t in tokens]
    n = sum(is_summed)
    if n == 0 or n == len(tokens):
        raise TableError("%s sums none or all of its slots" % name)
    lead = all(is_summed[:n]) and not any(is_summed[n:])
    trail = all(is_summed[-n:]) and not any(is_summed[:-n])
    if not (lead or trail):
        raise TableError("the summed slots of %s neither lead nor trail" % name)
    k, free = (tokens[:n], tokens[n:]) if lead else (tokens[-n:], tokens[:-n])
    # A(r,k) at A[r + lda k] is code 1; B(k,c) at B[k + ldb c] is code 1.
    code = (1 if trail else -1) if side == "A" else (1 if lead else -1)
    return free, k, code


class Row:
    def equation(self):
        return self.eq


class Gather(Row):
    """One packing, or several in one loop nest ("... ; ..."), over the slots of the first or of over."""

    def __init__(self, line, when=None, over=None, eq=None):
        self.parts = []
        for part in line.split(" ; "):
            m = re.match(r"^(\w+)\[([^\]]*)\] = (.*)$", part)
            if not m:
                raise TableError("cannot read the gather %r" % part)
            self.parts.append((m.group(1), m.group(2).split(), m.group(3)))
        self.over = over.split() if over else self.parts[0][1]
        loop = {x for t in self.over for x in t.split("<")}
        for name, tokens, value in self.parts:
            reads = [tokens] + [m.group(2).split() for m in READ_RE.finditer(value)]
            if not {x for ts in reads for t in ts for x in t.split("<") if not x.isdigit()} <= loop:
                raise TableError("%s reads a slot no loop runs" % name)
        self.when = when
        self.eq = eq or line.replace(" ; ", ";  ") + ("  where %s" % when if when else "")

    def code(self, arrays, indent):
        stmts = ["%s = %s;" % (arrays.read(n, t), arrays.code(v)) for n, t, v in self.parts]
        if len(stmts) == 1:
            return nest(self.over, stmts[0], indent, spins(self.when) if self.when else None)
        heads, ind = loops(self.over, indent)
        return heads[:-1] + [heads[-1] + " {"] + [wrap(ind, x, ind + "    ") for x in stmts] + [ind[:-2] + "}"]


class Product(Row):
    def __init__(self, line, when=None, eq=None):
        m = PRODUCT_RE.match(line)
        if not m:
            raise TableError("cannot read the product %r" % line)
        (self.out, out, op, f, summed, self.a, a, self.b, b) = m.groups()
        self.out_tokens, self.summed = out.split(), set(summed.replace("<", " ").split())
        self.a_tokens, self.b_tokens = a.split(), b.split()
        self.alpha, self.beta = factor_text(f or 1), "1.0" if op == "+=" else "0.0"
        self.when, self.eq = when, eq or line

    def operands(self, arrays):
        rows, ka, code_a = split_operand(self.a, self.a_tokens, self.summed, "A")
        cols, kb, code_b = split_operand(self.b, self.b_tokens, self.summed, "B")
        if ka != kb:
            raise TableError("%s and %s sum over %s and %s" % (self.a, self.b, ka, kb))
        for name, tokens in ((self.a, self.a_tokens), (self.b, self.b_tokens)):
            arrays.read(name, tokens)
        kinds = lambda ts: [kind(t) for t in ts]
        lda = extent(kinds(rows) if code_a == 1 else kinds(ka))
        ldb = extent(kinds(ka) if code_b == 1 else kinds(cols))
        return rows, ka, cols, code_a, code_b, lda, ldb

    def code(self, arrays, indent):
        rows, k, cols, code_a, code_b, lda, ldb = self.operands(arrays)
        if self.out_tokens != rows + cols:
            raise TableError("%s holds %s, the product %s" % (self.out, self.out_tokens, rows + cols))
        arrays.read(self.out, self.out_tokens)
        n, kk, m = (extent([kind(t) for t in ts]) for ts in (rows, k, cols))
        call = "mulmm_ld(%s, int(%s), %d, %s, int(%s), %d, %s, int(%s), int(%s), int(%s), int(%s), %s, %s);" % (
            self.a, lda, code_a, self.b, ldb, code_b, self.out, n, n, kk, m, self.alpha, self.beta)
        if self.when:
            return [wrap(indent + "if (%s) " % self.when, call, indent + "    ", sep=", ")]
        return [wrap(indent, call, indent + "    ", sep=", ")]


class Classed(Product):
    def __init__(self, line, rows, k, cols, z=None, keep=True, eq=None):
        m = PRODUCT_RE.match(line)
        if not m or " ; " not in " %s " % m.group(2):
            raise TableError("cannot read the classed product %r" % line)
        super().__init__(line.replace(" ; ", " ", 1), eq=eq or line)
        left, right = m.group(2).split(" ; ")
        self.rows_tokens, self.cols_tokens = left.split(), right.split()
        self.classes, self.z, self.keep = (rows, k, cols), z or "c" + self.out, keep
        self.early = False

    def alloc(self):
        n, kk, m = (extent([kind(t) for t in ts]) for ts in (self.rows_tokens, self.k_tokens(), self.cols_tokens))
        return "Classed %s = classed_alloc(%s, %s, %s);" % (self.z, n, kk, m)

    def k_tokens(self):
        return split_operand(self.a, self.a_tokens, self.summed, "A")[1]

    def code(self, arrays, indent):
        rows, k, cols, code_a, code_b, lda, ldb = self.operands(arrays)
        if (rows, cols) != (self.rows_tokens, self.cols_tokens):
            raise TableError("%s holds %s ; %s, the product %s ; %s" % (self.out, self.rows_tokens,
                                                                        self.cols_tokens, rows, cols))
        n, kk, m = (extent([kind(t) for t in ts]) for ts in (rows, k, cols))
        z = self.z
        out = [] if self.early else [indent + "Classed %s = classed_alloc(%s, %s, %s);" % (z, n, kk, m)]
        for member, tokens, cls in zip(("rc", "kc", "cc"), (rows, k, cols), self.classes):
            out += nest(tokens, "%s.%s[%s] = %s;" % (z, member, position(tokens), spins(cls)), indent)
        alpha = "" if self.alpha == "1.0" else ", " + self.alpha
        out.append(wrap(indent, "classed_product(%s, %s, %s, %s, %d, %s, %s, %d, %s%s);" % (
            self.out, z, self.a, lda, code_a, self.b, ldb, code_b, self.beta, alpha), indent + "    ", sep=", "))
        if not self.keep:
            out.append(indent + "classed_free(%s);" % z)
        return out


class Call(Row):
    def __init__(self, code, eq=None, frees=None):
        self.lines = code if isinstance(code, list) else [code]
        self.eq, self.frees = eq, frees

    def code(self, arrays, indent):
        out, ind = [], indent
        for l in self.lines:
            if l.startswith("}"):
                ind = ind[:-2]
            out.append(wrap(ind, arrays.code(l), ind + "    ", sep=", "))
            if l.endswith("{"):
                ind += "  "
        return out


class Alloc(Row):
    """The class tables of the named classed products of later rows, taken here (one arena block each)."""

    def __init__(self, *names):
        self.names, self.eq = names, None


class Temp(Row):
    """Rows whose scratch is one arena block of its own, freed after them."""

    def __init__(self, scratch, rows):
        self.scratch, self.rows, self.eq = list(scratch), rows, None


def carve(scratch, ind, block):
    """The carving of one arena block into the scratch arrays (name, kinds or C++ size)."""
    sizes = [l.split(" = ")[-1] if re.search(r"[*?]", l) else extent([k for k in l.split() if k != ";"])
             for _, l in scratch]
    n, w = len(scratch), "w" if block == "block" else "v"
    out = [wrap(ind + "const Index %s[%d] = {" % ("sizes" if block == "block" else "more", n),
                ", ".join(sizes) + "};", ind + "    ", sep=", ")]
    out.append(ind + "double* %s[%d];" % (w, n))
    out.append(ind + "double* %s = arena_carve(%s, %d, [&](int k) { return %s[k]; });" % (
        block, w, n, "sizes" if block == "block" else "more"))
    decl = ", ".join("*%s = %s[%d]" % (name, w, i) for i, (name, _) in enumerate(scratch))
    out.append(wrap(ind + "double ", decl + ";", ind + "       ", sep=", "))
    return out


class Kernel:
    """A kernel: its scratch, carved from one arena block in order, and its rows."""

    def __init__(self, signature, doc, rows, scratch=(), head=(), guard=None, tail=(), local=False, given=()):
        self.signature, self.doc, self.rows, self.scratch = signature, doc, rows, list(scratch)
        self.given = list(given)
        self.head, self.guard, self.tail, self.local = list(head), guard, list(tail), local

    def all_rows(self):
        for r in self.rows:
            yield from (r.rows if isinstance(r, Temp) else [r])

    def code(self):
        arrays = Arrays(self.given + self.scratch)
        body, ind = [], "  "
        if self.guard:
            cond, then = self.guard if isinstance(self.guard, tuple) else (self.guard, None)
            if then:
                body += [ind + "if (%s) {" % cond, ind + "  " + then, ind + "  return;", ind + "}"]
            else:
                body.append(ind + "if (%s) return;" % cond)
        if self.scratch:
            body += carve(self.scratch, ind, "block")
        frees = []
        classed = {r.z: r for r in self.all_rows() if isinstance(r, Classed)}

        def run(rows, ind):
            out = []
            for row in rows:
                if isinstance(row, str):
                    out.append(wrap(ind, arrays.code(row), ind + "    "))
                    continue
                if isinstance(row, Temp):
                    for name, layout in row.scratch:
                        arrays.kinds[name] = [k for k in layout.split() if k != ";"]
                    out.append(ind + "{")
                    out += carve(row.scratch, ind + "  ", "extra")
                    out += run(row.rows, ind + "  ")
                    out += [ind + "  arena_free(extra);", ind + "}"]
                    continue
                if isinstance(row, Alloc):
                    for name in row.names:
                        classed[name].early = True
                        out.append(ind + classed[name].alloc())
                        frees.append("classed_free(%s);" % name)
                    continue
                eq = row.equation()
                if eq:
                    out += [ind + "// " + l for l in eq.split("\n")]
                out += row.code(arrays, ind)
                if isinstance(row, Classed) and row.keep and not row.early:
                    frees.append("classed_free(%s);" % row.z)
                if isinstance(row, Call) and row.frees:
                    frees.append(row.frees)
            return out

        body += run(self.rows, ind)
        body += [ind + f for f in reversed(frees)]
        body += [wrap(ind, arrays.code(l), ind + "    ") for l in self.tail]
        if self.scratch:
            body.append(ind + "arena_free(block);")
        code = " ".join(l for l in body + self.head if not l.lstrip().startswith("//"))
        used = [(n, v) for n, v in DEFINE if n in ("no", "nv") or re.search(r"\b%s\b" % n, code)]
        head = []
        if self.local:
            used = [(n, v) for n, v in used if n not in ("no", "nv")]
        if used:
            head.append(wrap("  const Index ", ", ".join("%s = %s" % u for u in used) + ";", "      ", sep=", "))
        head += ["  " + h for h in self.head]
        out = ["// " + l if l else "//" for l in self.doc.strip().split("\n")]
        sig = ("static " if self.local else "") + self.signature
        name_end = sig.index("(")
        out.append(wrap(sig[:name_end + 1], sig[name_end + 1:] + " {", " " * 4, sep=", ")
                   if len(sig) + 2 > 120 else sig + " {")
        return "\n".join(out + head + body + ["}"]) + "\n"


SPLIT = "const Split sp = split_of(spins, no, nv);"
SWEEP = "if (copies == Copies::written) spread_triples(%s, nv, no, sp);"
VC = Call("VoClasses vc = vo_classes(sp, nv, no);",
          "the vo compounds by group bv(x) - bo(p) + 1, the packed pairs by beta count", frees="vo_classes_free(vc);")
X3K = "n(d e) == n(i j k) - n(a)"


def projections():
    return Kernel(
        "void triples_projections(double* TP, double* TH, double* TF, double* Pt, double* Rq, const double* X3, "
        "const double* Fvo, const double* Rvooo, const double* Rvvvo, Index nv, Index no, const Split& sp)",
        """
TP(a,b,i,j) = sum_del X3(b,d,e,i,j,l) Rvvvo(d,e,a,l), TH(a,b,i,j) =
sum_dlm X3(a,d,b,j,l,m) Rvooo(d,i,l,m), TF(a,b,i,j) = sum_dl X3(a,b,d,i,j,l)
Fvo(d,l): the triples seen through the singles blocks, on one pass over X3;
TH 2 No^2 Nv^2 long, scratch Pt (No^2 Nv^2), Rq (2 No^3 Nv):
""",
        [Gather("Rq[d l m 0 i] = -Rvooo[d i l m] ; Rq[d l m 1 i] = (m == i ? Fvo[d l] : 0.0)"),
         Call(["const SlabTerm lead{Rvvvo, Pt, nv, false, 1}, trail{Rq, TH, no, true, 2};",
               "slab_products(X3, &lead, &trail, nv, no, sp);"],
              "Pt(b,i,j,a) = sum_u sum_de X3(d,e,b,i,j,u) Rvvvo(d,e,a,u) (slab, leading);\n"
              "TH(a,b,(i,w),j) = sum_dlm X3(a,b,d,l,m,j) Rq(d,l,m,(i,w)) (slab, trailing): -TH and TF"),
         Gather("TP[a b i j] = Pt[b i j a]"),
         Call(["for (Index ij = 0; ij < no * no; ++ij) {", "const double* y = TH + nv * nv * (2 * ij);",
               "std::copy(y + nv * nv, y + 2 * nv * nv, TF + nv * nv * ij);",
               "if (ij > 0) std::copy(y, y + nv * nv, TH + nv * nv * ij);", "}"],
              "TF = the columns (i, 1) of TH, the others closed up (never onto one unread)")],
        given=[("Rq", "v o o 2 o"), ("Pt", "v o o v")], local=True)


def h3t3():
    return Kernel(
        "void sci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo, "
        "const double* Rvovo, const double* Rvvvv, int No, int Nv, Copies copies, SpinSplit spins)",
        """
G3 += the Fock, ladder and ring terms of T3 (the elements: h3t3_elements):
""",
        [Gather("T3k[d<e a i<j<k] = T3[d e a i j k]", when=X3K),
         Gather("Rp[d<e a<b] = Rvvvv[d e a b]"),
         Classed("P[a<b ; c i<j<k] = 2 sum(d<e) Rp[d<e a<b] T3k[d<e c i<j<k]", rows="n(a b)", k="n(d e)",
                 cols="pair_class(n(i j k) - n(c))"),
         Gather("M[a i d l] = Rvovo[d i a l]"),
         VC,
         Call("ring_products(Q, vc, M, T3, nv, no);", "Q(x,p; y<z; q<r) = sum_dl M(x,p; d,l) T3(d,y,z,l,q,r) (ring)"),
         Call("virtual_columns(Xt, T3, nv, no, sp);", "Xt(a<b<c, i,j,k) = T3(a,b,c,i,j,k)"),
         Call("gather_virtual_triples(T3o, Xt, nv, no);", "T3o(l,m,k, a<b<c) = Xt(a<b<c, l,m,k)"),
         Classed("H[i j ; k a<b<c] = sum(l m) Roooo[l m i j] T3o[l m k a<b<c]", rows="n(i j)", k="n(l m)",
                 cols="pair_class(n(a b c) - n(k))"),
         Call("h3t3_elements(G3, T3, Xt, Foo, Fvv, {P, &cP}, Q, vc, {H, &cH}, no, nv, sp);")],
        scratch=[("T3k", "v<v v o<o<o"), ("P", "v<v ; v o<o<o"), ("M", "v o v o"), ("Q", "v o v<v o<o"),
                 ("T3o", "o o o v<v<v"), ("H", "o o ; o v<v<v"), ("Rp", "v<v v<v = npv * nv * nv"), ("Xt", "v<v<v o o o")],
        head=[SPLIT], guard=("triples(no) == 0 || triples(nv) == 0", SWEEP % "G3"), tail=[SWEEP % "G3"])


def h3t22():
    same = "spin_class(n(a b) - n(i))"
    return Kernel(
        "void sci_H3T22_mm(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo, "
        "const double* Rvvvo, double x, int No, int Nv, Copies copies, SpinSplit spins)",
        """
R3 += x K(X2, Y2) through Fvo, Rvooo, Rvvvo (the elements: h3t22_elements):
""",
        [Temp([("Ap", "v v v o"), ("Bp", "v o v o"), ("Cp", "v o v o"), ("Dp", "v o o o")], [
            Gather("Ap[d b e l] = Rvvvo[d e b l]"),
            Gather("Bp[e l c i] = X2[c e i l]"),
            Product("WvvvoP[d b c i] = sum(e l) Ap[d b e l] Bp[e l c i]"),
            Product("WvoooP[c l j k] = sum(d e) Rvvvo[d e c l] X2[d e j k]"),
            Gather("Cp[c j d m] = X2[d c m j]"),
            Gather("Dp[d m k l] = Rvooo[d k m l]"),
            Product("WvoooH[c j k l] = sum(d m) Cp[c j d m] Dp[d m k l]"),
            Product("WvvvoH[a b d i] = sum(l m) X2[a b l m] Rvooo[d i l m]")]),
         Call("h3t22_traces(IvoP, IvoH, IvoF, WvoooF, WvvvoP, WvvvoH, X2, Fvo, no, nv);",
              "the traces IvoP, IvoH, IvoF and WvoooF(c,l,j,k) = sum_e X2(c,e,j,k) Fvo(e,l)"),
         Gather("Y2r[a<b i l] = Y2[a b i l]"),
         Gather("Gp[l c j<k] = 2.0 * WvoooF[c l j k] + WvoooP[c l j k]"),
         Alloc("cZG", "cZO", "cZP"),
         Classed("ZG[a<b i ; c j<k] = sum(l) Y2r[a<b i l] Gp[l c j<k]", rows=same, k="n(l)",
                 cols="spin_class(n(j k) - n(c))"),
         Gather("WHp[a<b i d] = WvvvoH[a b d i]"),
         Gather("Y2p[d c j<k] = Y2[c d j k] ; Y2q[c j<k d] = Y2[c d j k]", over="c d j<k"),
         Classed("ZG[a<b i ; c j<k] += sum(d) WHp[a<b i d] Y2p[d c j<k]", rows=same, k="n(d)",
                 cols="spin_class(n(j k) - n(c))", z="cd", keep=False),
         Classed("ZO[a<b i ; c j k] = sum(l) Y2r[a<b i l] WvoooH[c j k l]", rows=same, k="n(l)",
                 cols="spin_class(n(j k) - n(c))"),
         Classed("ZP[c j<k ; a b i] = sum(d) Y2q[c j<k d] WvvvoP[d a b i]", rows="spin_class(n(j k) - n(c))",
                 k="n(d)", cols=same),
         Call("h3t22_elements(R3, Y2, IvoF, IvoP, IvoH, {ZG, &cZG}, {ZO, &cZO}, {ZP, &cZP}, x, no, nv, sp);")],
        scratch=[("WvoooP", "v o o o"), ("WvoooH", "v o o o"), ("WvoooF", "v o o o"), ("WvvvoP", "v v v o"),
                 ("WvvvoH", "v v v o"), ("IvoP", "v o"), ("IvoH", "v o"), ("IvoF", "v o"), ("Gp", "o v o<o"),
                 ("WHp", "v<v o v"), ("Y2p", "v v o<o"), ("Y2q", "v o<o v"), ("ZG", "v<v o ; v o<o"),
                 ("ZO", "v<v o ; v o o"), ("ZP", "v o<o ; v v o"), ("Y2r", "v<v o o")],
        head=[SPLIT], guard="triples(no) == 0 || triples(nv) == 0", tail=[SWEEP % "R3"])


def h3t23():
    return Kernel(
        "void sci_H3T23_mm(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv, "
        "Copies copies, SpinSplit spins)",
        """
R3 += 1/4 sum Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m) (the elements:
h3t23_elements):
""",
        [Gather("Rp[d l m c] = Rvvoo[c d l m]"),
         Call(["const SlabTerm lead{Rvvoo, WvoooD, no, true, 1}, trail{Rp, WvvvoD, nv, false, 1};",
               "slab_products(X3, &lead, &trail, nv, no, sp);"],
              "WvoooD(a,i,j,k) = sum_del X3(d,e,a,i,j,l) Rvvoo(d,e,k,l) (slab, leading);\n"
              "WvvvoD(a,b,c,i) = sum_dlm X3(a,b,d,l,m,i) Rp(d,l,m,c) (slab, trailing)"),
         Product("WooooD[k l i j] = sum(d e) Rvvoo[d e k l] X2[d e i j]"),
         Product("WvvvvD[a b c d] = sum(l m) Rvvoo[a b l m] X2[c d l m]"),
         Temp([("Ra", "v o v o"), ("Xb", "v o v o")], [
             Gather("Ra[a i d l] = Rvvoo[a d i l] ; Xb[d l a i] = X2[a d i l]"),
             Product("WvovoD[a i b j] = sum(d l) Ra[a i d l] Xb[d l b j]")]),
         Call("const double ED = h3t23_traces(IvoD, IvvD, IooD, WvoooD, WvovoD, no, nv);",
              "the traces IvoD, IvvD, IooD and ED = sum_i IooD(i,i)"),
         Gather("X2r[a<b i l] = X2[a b i l]"),
         Gather("Wr[c j<k l] = WvoooD[c j k l]"),
         Alloc("cZ1", "cZ2"),
         Classed("Z1[a<b i ; c j<k] = sum(l) X2r[a<b i l] Wr[c j<k l]", rows="spin_class(n(a b) - n(i))", k="n(l)",
                 cols="spin_class(n(j k) - n(c))"),
         Gather("X2p[a i<j d] = X2[a d i j]"),
         Gather("Wp[d b<c k] = WvvvoD[b c d k]"),
         Classed("Z2[a i<j ; b<c k] = sum(d) X2p[a i<j d] Wp[d b<c k]", rows="spin_class(n(i j) - n(a))", k="n(d)",
                 cols="spin_class(n(b c) - n(k))"),
         VC,
         Call("pair_ring_products(Z3, vc, X3, WvovoD, nv, no);",
              "Z3(a<b, i<j; c,k) = sum_dl X3(a,b,d,i,j,l) WvovoD(d,l,c,k) (ring)"),
         Call("virtual_columns(Xt, X3, nv, no, sp);", "Xt(a<b<c, i,j,k) = X3(a,b,c,i,j,k)"),
         Classed("Z4[a<b<c i ; j k] = sum(l m) Xt[a<b<c i l m] WooooD[l m j k]", rows="pair_class(n(a b c) - n(i))",
                 k="n(l m)", cols="n(j k)"),
         Gather("X3k[d<e a i<j<k] = X3[d e a i j k]", when=X3K),
         Gather("Wvp[d<e b<c] = WvvvvD[d e b c]"),
         Classed("Z5[b<c ; a i<j<k] = 2 sum(d<e) Wvp[d<e b<c] X3k[d<e a i<j<k]", rows="n(b c)", k="n(d e)",
                 cols="pair_class(n(i j k) - n(a))"),
         Call("h3t23_elements(R3, X2, X3, Xt, IvvD, IooD, IvoD, ED, {Z1, &cZ1}, {Z2, &cZ2}, Z3, vc, {Z4, &cZ4}, "
              "{Z5, &cZ5}, no, nv, sp);")],
        scratch=[("WooooD", "o o o o"), ("WvoooD", "v o o o"), ("WvvvoD", "v v v o"), ("WvvvvD", "v v v v"),
                 ("WvovoD", "v o v o"), ("IooD", "o o"), ("IvoD", "v o"), ("IvvD", "v v"), ("Rp", "v o o v"),
                 ("X2r", "v<v o o"), ("Z1", "v<v o ; v o<o"), ("Z2", "v o<o ; v<v o"), ("Z3", "v<v o<o v o"),
                 ("Xt", "v<v<v o o o"), ("Z4", "v<v<v o ; o o"), ("X3k", "v<v v o<o<o"), ("Z5", "v<v ; v o<o<o"),
                 ("X2p", "v o<o v"), ("Wr", "v o<o o"), ("Wp", "v v<v o"), ("Wvp", "v<v v<v")],
        head=[SPLIT], guard="triples(no) == 0 || triples(nv) == 0", tail=[SWEEP % "R3"])


def h3t13():
    return Kernel(
        "void sci_H3T13_mm(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo, "
        "const double* Rvvvo, double x, int No, int Nv, Copies copies, SpinSplit spins)",
        """
R3 += x Proj3(X1 ^ X3) through Fvo, Rvooo, Rvvvo (the elements: h3t13_elements):
""",
        [Call("const double EF = h3t13_dressings(WvovoP, WvovoH, IvvP, IvvF, WvvvvP, WooooH, IooH, IooF, X1, Fvo, "
              "Rvooo, Rvvvo, no, nv);", "the blocks dressed by X1, their traces and EF = sum_i IooF(i,i)"),
         Call("triples_projections(TP, TH, TF, Pt, Rq, X3, Fvo, Rvooo, Rvvvo, nv, no, sp);",
              "the projections TP, TH, TF of X3 through Rvvvo, Rvooo, Fvo"),
         Gather("M[a i d l] = WvovoP[d i a l] - WvovoH[d i a l]"),
         VC,
         Call("ring_products(Q, vc, M, X3, nv, no);", "Q(x,p; y<z; q<r) = sum_dl M(x,p; d,l) X3(d,y,z,l,q,r) (ring)"),
         Gather("X3k[d<e a i<j<k] = X3[d e a i j k]", when=X3K),
         Gather("Wq[d<e a b] = WvvvvP[d e a b]"),
         Classed("Z10[a b ; c i<j<k] = 2 sum(d<e) Wq[d<e a b] X3k[d<e c i<j<k]", rows="n(a b)", k="n(d e)",
                 cols="pair_class(n(i j k) - n(c))"),
         Call("virtual_columns(Xt, X3, nv, no, sp);", "Xt(a<b<c, i,j,k) = X3(a,b,c,i,j,k)"),
         Call("gather_virtual_triples(X3o, Xt, nv, no);", "X3o(l,m,k, a<b<c) = Xt(a<b<c, l,m,k)"),
         Classed("Z16[i j ; k a<b<c] = sum(l m) WooooH[i j l m] X3o[l m k a<b<c]", rows="n(i j)", k="n(l m)",
                 cols="pair_class(n(a b c) - n(k))"),
         Call("h3t13_elements(R3, X1, X3, Xt, TP, TH, TF, IooF, IooH, IvvP, IvvF, EF, Q, vc, {Z10, &cZ10}, "
              "{Z16, &cZ16}, x, no, nv, sp);")],
        scratch=[("WooooH", "o o o o"), ("WvovoP", "v o v o"), ("WvovoH", "v o v o"), ("TP", "v v o o"),
                 ("TH", "v v 2 o o"), ("TF", "v v o o"), ("WvvvvP", "v v v v"), ("IooH", "o o"), ("IooF", "o o"),
                 ("IvvP", "v v"), ("IvvF", "v v"), ("Pt", "v o o v"), ("Rq", "v o o 2 o"), ("M", "v o v o"),
                 ("Q", "v o v<v o<o"), ("X3k", "v<v v o<o<o"), ("Z10", "v v ; v o<o<o"), ("X3o", "o o o v<v<v"),
                 ("Z16", "o o ; o v<v<v"), ("Wq", "v<v v v"), ("Xt", "v<v<v o o o")],
        head=[SPLIT], guard="triples(no) == 0 || triples(nv) == 0", tail=[SWEEP % "R3"])


def h2t3():
    return Kernel(
        "void sci_H2T3_mm(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, "
        "int No, int Nv, SpinSplit spins)",
        """
G2 += the Fvo, Rvooo and Rvvvo terms of T3 (the elements: h2t3_elements):
""",
        [Call("triples_projections(TP, TH, TF, Pt, Rq, T3, Fvo, Rvooo, Rvvvo, nv, no, sp);",
              "the projections TP, TH, TF of T3 through Rvvvo, Rvooo, Fvo"),
         Call("h2t3_elements(G2, TP, TH, TF, no, nv);")],
        scratch=[("TP", "v v o o"), ("TH", "v v 2 o o"), ("TF", "v v o o"), ("Pt", "v o o v"), ("Rq", "v o o 2 o")],
        head=[SPLIT])


def h2t13():
    return Kernel(
        "void sci_H2T13_mm(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv, "
        "SpinSplit spins)",
        """
R2 += x Proj2(X1 ^ T3) through V = Rvvoo (the elements: h2t13_elements):
""",
        [Call("h2t13_dressings(Ivooo, Ivvvo, Ivo, X1, V, no, nv);", "the blocks dressed by X1 and the trace Ivo"),
         Call("for (Index i = 0; i < no; ++i) pair_dots(Svo + nv * i, T3, V, i, nv, no, sp);",
              "Svo(a,i) = sum_klcd T3(d,c,a,l,k,i) V(d,c,l,k)"),
         Call("triples_projections(TP, TH, TF, Pt, Rq, T3, Ivo, Ivooo, Ivvvo, nv, no, sp);",
              "the projections of T3 through Ivo, Ivooo, Ivvvo (the symmetrised triples of the loops are twice,\n"
              "four times for the Ivo term, the antisymmetric ones)"),
         Call("h2t13_elements(R2, X1, Svo, TP, TH, TF, x, no, nv);")],
        scratch=[("Ivooo", "v o o o"), ("Ivvvo", "v v v o"), ("Ivo", "v o"), ("Svo", "v o"), ("TP", "v v o o"),
                 ("TH", "v v 2 o o"), ("TF", "v v o o"), ("Pt", "v o o v"), ("Rq", "v o o 2 o")],
        head=[SPLIT])


def h2t22():
    return Kernel(
        "void sci_H2T22_mm(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, "
        "int Nv, SpinSplit spins)",
        """
R2 += x K(X2, Y2; V2), the quadratic doubles term (the elements: h2t22_elements):
""",
        [Product("Woooo[k l i j] = 1/2 sum(c d) V2[c d k l] X2[c d i j]"),
         Gather("Vp[e m f n] = V2[e f m n] ; Xp[f n e m] = X2[e f m n]"),
         Product("Wvovo[e m b j] = 1/2 sum(f n) Vp[e m f n] Xp[f n b j]"),
         Call("const double Exv = h2t22_traces(Ioo, Ivv, Wvovo, no, nv);", "the traces Ioo, Ivv and Exv of Wvovo"),
         Gather("Vp[a i e m] = Y2[a e i m]"),
         Product("RG[a i b j] = sum(e m) Vp[a i e m] Wvovo[e m b j]"),
         Product("L[a b i j] = sum(k l) Y2[a b k l] Woooo[k l i j]"),
         Call("h2t22_elements(R2, Y2, Exv, Ivv, Ioo, RG, L, x, no, nv, sp);")],
        scratch=[("Woooo", "o o o o"), ("Wvovo", "v o v o"), ("Ioo", "o o"), ("Ivv", "v v"), ("Vp", "v o v o"),
                 ("Xp", "v o v o"), ("RG", "v o v o"), ("L", "v v o o")],
        head=[SPLIT], guard="No <= 0 || Nv <= 0")


def h1t3():
    return Kernel(
        "void sci_H1T3_mm(double* G1, const double* T3, const double* Rvvoo, int No, int Nv, SpinSplit spins)",
        """
G1 += 1/4 T3(a,b,c,i,j,k) Rvvoo(b,c,j,k), as sci_H1T3, with T3(a,b,c,i,j,k) =
T3(b,c,a,j,k,i) over the contiguous pairs of each slab:
""",
        [Call(["double* y = arena_alloc<double>(nv);", "for (Index i = 0; i < no; ++i) {",
               "pair_dots(y, T3, Rvvoo, i, nv, no, sp);", "for (Index a = 0; a < nv; ++a) G1[a i] += 0.25 * y[a];", "}",
               "arena_free(y);"], "y(a) = sum_jk sum_bc T3(b,c,a,j,k,i) Rvvoo(b,c,j,k) for each i, G1(a,i) += 1/4 y(a)")],
        head=[SPLIT])


def files():
    cpp = banner(FAMILY, "Product rows of the CCSDT kernels on matrix products; each row under its equation.")
    cpp += "//\n" + "".join("// %s\n" % l if l else "//\n" for l in __doc__.strip().splitlines())
    cpp += '#include <algorithm>\n\n'
    cpp += '#include "correlation/amplitude_terms/amplitude_layout.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/triples_matrix_products.hpp"\n'
    cpp += '#include "correlation/amplitude_terms/triples_product_steps.hpp"\n'
    cpp += '#include "numlib/numerics/mulmm.hpp"\n'
    cpp += '#include "runtime/arena.hpp"\n\n'
    cpp += "namespace qv {\n\nusing namespace triples_mm;\n\n"
    cpp += "\n".join(k.code() for k in [projections(), h3t3(), h3t23(), h3t13(), h2t3(), h3t22(), h2t13(),
                                         h2t22(), h1t3()])
    cpp += "\n}  // namespace qv\n"
    return {CPP: cpp}
