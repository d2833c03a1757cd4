"""Kernels from a table of amplitude terms.

A routine is described by its output block, the index spaces of its
indices, its arrays with the spaces of their slots, and a list of
statements. A statement is one accumulation into the element being formed:

    "- Fooa[k i] T2ab[a b k j] | k"          x -= Fooa(k,i) T2ab(a,b,k,j)
    "+ T2bb[c b k j] Rvvooab[a c i k] - Rvovobb[c j b k] T2ab[a c i k] | k c"
    "+1/2 Rvvvv[c d a b] T2[c d i j] | d c"
    "P(ab) P(ij) - Rvovo[c i a k] T2[c b k j] | k c"

Each product carries its sign and an optional exact factor (an integer or a
fraction); the summed indices after "|" are the loops of the statement,
outermost first. The products of one statement are added in one
expression, the statements one after the other into one accumulator, in
table order: the table fixes the order of the floating-point operations, so
a transcription of a hand-written kernel reproduces it to the last bit. An
array named in the routine's optional list may be null; a statement reading
one is skipped then. An antisymmetriser P(pq) in front exchanges two free
indices of one space: P(ab) X = X - X(a<->b), expanded in the same
expression.

Checked before any text is written: every index of a product has the space
of the array slot it fills, every summed index is summed once and appears,
every free index of the output appears in every product and no other index
is left over.

The comment above each routine is the equation, written from the same
table: R[ab,ij] += sum_k ... in the notation of the table.

Row options, for the orders the hand-written kernels chose and the output
must keep to the last bit:
  scale   "-1/2", "2 x", "-f": the accumulator is formed unscaled and added
          once with this factor and sign (Doo -= 0.5 * s), exact factors
          and the routine's scalar parameters;
  direct  no accumulator: one statement without sums added straight into
          the element under the scale (P -= 0.5 * (X Y + Y X));
  spaces  the spaces of this block's letters where they differ from the
          routine's (the spin blocks of an unrestricted kernel);
  when    arrays that must all be given for the block to run;
  into    the accumulator starts from the element and is stored back.
A combination Yt[a b i j] = 2 Y[a b i j] - Y[b a i j] (the routine's
combos) reads as one factor, written out in place, parenthesised.

A SumBlock forms its element from several sums, each summed apart from
zero and joined in one expression, the order of a kernel written with
sum helpers (x = A - B - 1/2 C; x += D; then the element set or added):
  "= Fvv[a c] T1[c i] | c"      x = A        (a new expression)
  "&- Foo[i k] T1[a k] | k"     ... - B      (the same expression)
  "+= 1/2 : W[c i] T1[c i] | i c"  x += 0.5 * C
A line without "|" is written in place. The routine's zero arrays are read
as 0.0 where null (the products are formed, signed zeros kept), its
scratch arrays are taken from the arena in one block and released at the
end, and arrays without slots are scalars of the routine.
"""
import re
from fractions import Fraction

AT = {2: "at2", 3: "at3", 4: "at4", 6: "at6", 8: "at8"}

_PRODUCT = re.compile(r"\s*([+-])\s*(\d+(?:/\d+)?)?\s*((?:\w+\[[^\]]*\]\s*)+)(?:/\s*(\d+)\s*)?")
_FACTOR = re.compile(r"(\w+)\[([^\]]*)\]")


class TermError(SystemExit):
    pass


class Quotient(Fraction):
    """The factor 1/n of a product written as a division after it (T R / 2),
    the form of a kernel that divides its product: (T R) / 2 and 0.5 T R
    round apart where the product falls below the normal range."""


_PERMUTATION = re.compile(r"\s*P\((\w)(\w)\)")


def antisymmetrise(products, pairs):
    """The products under P(pq) ... : each P(pq) appends the products with p
    and q exchanged and the sign turned, so P(ab) X = X - X(b<->a)."""
    for p, q in pairs:
        swap = {p: q, q: p}
        products = products + [(-sign, factor, [(a, [swap.get(i, i) for i in idx]) for a, idx in reads])
                               for sign, factor, reads in products]
    return products


def parse_statement(text):
    """(products, summed, pairs) from one statement; a product is
    (sign, Fraction factor, [(array, [indices])]), pairs the index pairs of
    the antisymmetrisers P(pq) in front, already expanded in products."""
    body, _, summed = text.partition("|")
    summed = summed.split()
    pairs, pos = [], 0
    while True:
        m = _PERMUTATION.match(body, pos)
        if not m:
            break
        pairs.append((m.group(1), m.group(2)))
        pos = m.end()
    products = []
    body = body.rstrip()
    while pos < len(body):
        m = _PRODUCT.match(body, pos)
        if not m or m.end() == pos:
            raise TermError("term_table: cannot read %r at %r" % (text, body[pos:]))
        sign = 1 if m.group(1) == "+" else -1
        factor = Fraction(m.group(2)) if m.group(2) else Fraction(1)
        if m.group(4):
            if m.group(2) or int(m.group(4)) < 2:
                raise TermError("term_table: %r divides a product with a factor or by less than 2" % text)
            factor = Quotient(1, int(m.group(4)))
        if factor <= 0:
            raise TermError("term_table: factor of %r must be positive (the sign carries the sign)" % text)
        reads = [(a, idx.split()) for a, idx in _FACTOR.findall(m.group(3))]
        products.append((sign, factor, reads))
        pos = m.end()
    if not products:
        raise TermError("term_table: empty statement %r" % text)
    return antisymmetrise(products, pairs), summed, pairs


def fraction_text(f):
    return str(f.numerator) if f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def dyadic(f):
    d = f.denominator
    return d & (d - 1) == 0


def factor_code(f):
    """Leading factor of a product in C++: none for 1, an integer, an exact
    binary fraction as its decimal literal, else numerator and a division."""
    if f == 1:
        return "", ""
    if isinstance(f, Quotient):
        return "", " / %d" % f.denominator
    if f.denominator == 1:
        return "%d * " % f.numerator, ""
    if dyadic(f):
        text = repr(float(f))
        if Fraction(text) != f:
            raise TermError("term_table: %s is not exact as %s" % (f, text))
        return text + " * ", ""
    return "%d * " % f.numerator, " / %d" % f.denominator


def wrap(head, text, indent, sep=None, width=120):
    """head + text broken at the separators (a comma list, or the + and -
    between products) so that no line passes the column limit."""
    if sep is None:
        parts = re.split(r"(?= [+-] )", text)
    else:
        parts = [p + sep for p in text.split(sep)]
        parts[-1] = parts[-1][:-len(sep)]
    lines, line = [], head
    for part in parts:
        piece = part if line.strip() or line == head else part.lstrip()
        if len(line) + len(piece.rstrip()) > width and line.strip() and (line != head or len(lines) == 0 and
                                                                         head.rstrip().endswith("=")):
            lines.append(line.rstrip())
            line = indent + part.lstrip()
        else:
            line += part
    lines.append(line.rstrip())
    if sep is None:
        # A product still too long (a function of indices among its factors)
        # is broken after a multiplication.
        out = []
        for line in lines:
            while len(line) > width and " * " in line[len(indent):width]:
                cut = line.rindex(" * ", len(indent), width - 1)
                out.append(line[:cut + 2])
                line = indent + line[cut + 3:]
            out.append(line)
        lines = out
    return "\n".join(lines)


def parse_scale(text):
    """(sign, Fraction, [scalar names]) of a row's scale ("-1/2 w", "2", "-f"),
    None for none."""
    if text is None:
        return None
    words = text.replace("-", " - ").replace("+", " + ").split()
    sign = 1
    if words and words[0] in "+-":
        sign = -1 if words.pop(0) == "-" else 1
    factor = Fraction(1)
    if words and re.fullmatch(r"\d+(?:/\d+)?", words[0]):
        factor = Fraction(words.pop(0))
    if factor <= 0 or not all(re.fullmatch(r"[A-Za-z_]\w*", w) for w in words) or not text.strip():
        raise TermError("term_table: cannot read the scale %r" % text)
    return sign, factor, words


def literal(f):
    """A double literal of an exact binary fraction (2.0, 0.5, 0.0625)."""
    if not dyadic(f):
        raise TermError("term_table: %s has no exact double" % f)
    text = repr(float(f))
    if Fraction(text) != f:
        raise TermError("term_table: %s is not exact as %s" % (f, text))
    return text


def scale_text(scale):
    """The scale in the equation: 1/2, 2 x, f."""
    _, factor, names = scale
    parts = ([] if factor == 1 and names else [fraction_text(factor)]) + names
    return " ".join(parts)


def scale_code(scale):
    """Leading multipliers of the scale in C++ ("0.5 * ", "2.0 * x * ")."""
    _, factor, names = scale
    parts = ([] if factor == 1 else [literal(factor)]) + names
    return "".join(p + " * " for p in parts)


class Block:
    """One output block of a routine: its element loops and statements,
    with the row options scale, direct, spaces and when."""

    def __init__(self, output, statements, scale=None, direct=False, spaces=None, when=(), into=False,
                 scatter=False, init=False, fuse=False, order=None, lower=None, minus=None,
                 outline=False):
        self.out_array, self.out_index = output[0], output[1].split()
        # order: the element loops, outermost first (else the last index
        # outermost); lower {p: q}: p runs below q; minus (p, q): the scaled
        # accumulator is also taken from the element with p and q exchanged.
        self.order = order.split() if order else None
        self.lower, self.minus = dict(lower or {}), minus
        # outline: a function of indices never inlined into its caller (a
        # small call in the element loop keeps the loop nest compact);
        # "inline": always inlined (a product formed where it is read, as a
        # lambda of the hand-written kernel was).
        self.outline = outline
        # init: the first statement, without sums, starts the accumulator
        # (double x = F T + ...); fuse: statements over the same indices in
        # turn share one loop nest, added one after the other inside it.
        self.init, self.fuse = init, fuse
        # scatter: a triples block formed on its canonical elements (a <= b <=
        # c, i <= j <= k) from the element and the sum, zero where an index
        # repeats, and written on all 36 signed copies.
        self.scatter = scatter
        parsed = [parse_statement(s) for s in statements]
        self.statements = [(products, summed) for products, summed, _ in parsed]
        self.permutations = [pairs for _, _, pairs in parsed]
        self.scale, self.direct = parse_scale(scale), direct
        self.spaces, self.when = spaces or {}, list(when)
        # into: the accumulator starts from the element and is stored back
        # (x = G; x += ...; G = x) instead of being added to it at the end.
        self.into = into


_SUM_LINE = re.compile(r"\s*(=|\+=|-=|&\+|&-)\s*(?:\((\d+(?:/\d+)?)\))?\s*(?:(\d+(?:/\d+)?)\s*:)?(.*)$")


class SumBlock:
    """An element formed from sums joined in expressions: each line is
    "op [factor :] statement" with op "=" (start the accumulator), "+=",
    "-=" (add to it) or "&+", "&-" (continue the expression of the line
    before); a statement with "|" is summed apart from zero, one without is
    written in place. set=True stores the accumulator into the element,
    else it is added; spaces as for a Block."""

    def __init__(self, output, lines, set=False, spaces=None, scale=None, fuse=False, after=(), into=False,
                 scatter=False, pair=None):
        self.out_array, self.out_index = output[0], output[1].split()
        # pair (p, q): the scaled accumulator is taken from the element with
        # p and q exchanged, then added to the element, in each pass of the loops.
        self.pair = pair
        self.scale = parse_scale(scale)
        # fuse: sums over the same indices in turn share one loop nest, each
        # with its own accumulator (the additions of each stay as they were);
        # after: sums added to the element one by one after the store;
        # into: the accumulator starts from the element ("&+" first continues
        # its expression: x = G + s1 + ...) and is stored back; scatter: a
        # doubles block on its canonical elements (a <= b, i <= j), zero on
        # repeats, written on its four signed copies.
        self.into, self.scatter = into or scatter, scatter
        self.after = [parse_statement(t) for t in after]
        self.set = set
        self.groups = []
        several = False
        for line in lines:
            m = _SUM_LINE.match(line)
            if not m:
                raise TermError("term_table: cannot read the sum line %r" % line)
            op, group_factor, factor, rest = m.group(1), m.group(2), m.group(3), m.group(4).strip()
            # Statements after ";" accumulate into the same sum, in turn.
            stmts = []
            for text in rest.split(";"):
                text = text.strip()
                if not text.startswith(("+", "-", "P(")):
                    text = "+ " + text
                stmts.append(parse_statement(text))
            products, summed, pairs = stmts[0]
            several |= len(stmts) > 1
            if products[0][0] < 0:
                raise TermError("term_table: the first product of %r must be positive (the line carries the sign)"
                                % line)
            if len(stmts) > 1 and any(not st[1] for st in stmts):
                raise TermError("term_table: %r: a sum of several statements sums each" % line)
            term = (-1 if op == "&-" else 1, Fraction(factor) if factor else Fraction(1), products, summed, pairs,
                    [(p, sm) for p, sm, _ in stmts[1:]])
            gf = Fraction(group_factor) if group_factor else Fraction(1)
            if op.startswith("&") and (self.groups or not self.into):
                if not self.groups:
                    raise TermError("term_table: %r continues no expression" % line)
                if group_factor:
                    raise TermError("term_table: %r: a group factor stands on the group's first line" % line)
                self.groups[-1][1].append(term)
            elif op.startswith("&"):
                self.groups.append(("&", [term], gf))
            else:
                if (op == "=") != (not self.groups and not self.into):
                    raise TermError("term_table: %r: the first line and only it starts the accumulator" % line)
                self.groups.append((op, [term], gf))
                several |= gf != 1
        self.fuse = fuse or bool(after) or self.into or several or bool(pair)
        if self.scale and len(self.groups) != 1:
            raise TermError("term_table: a scaled sum block %s is one expression" % self.out_array)
        if pair and (not self.scale or self.set or len(pair) != 2 or any(p not in self.out_index for p in pair)):
            raise TermError("term_table: paired block %s needs a scale and two of its indices" % self.out_array)
        if self.into and (self.set or self.scale or self.after):
            raise TermError("term_table: %s starts from its element and is stored back, no more" % self.out_array)
        if scatter and len(self.out_index) != 4:
            raise TermError("term_table: scattered sum block %s is no doubles block" % self.out_array)
        self.statements = [(t[2], t[3]) for _, terms, _ in self.groups for t in terms] + \
            [st for _, terms, _ in self.groups for t in terms for st in t[5]] + \
            [(p, sm) for p, sm, _ in self.after]
        self.permutations = [t[4] for _, terms, _ in self.groups for t in terms] + \
            [[] for _, terms, _ in self.groups for t in terms for _ in t[5]] + [pr for _, _, pr in self.after]
        if any(not sm or p[0][0] < 0 for p, sm, _ in self.after):
            raise TermError("term_table: a sum added after %s sums nothing or starts negative" % self.out_array)
        self.spaces, self.when = spaces or {}, []


_NEST_LINE = re.compile(r"\s*(\w+(?:\[[^\]]*\])?)\s*(=|\+=|-=|:)\s*(.*)$")


class NestBlock:
    """An element formed by a small program of sums, the order of a kernel
    that nests them: several accumulators, sums taken inside an outer loop
    over a summed index (a trace), results written to one or more arrays.
    index: the element indices; body: lines and loops, in order:
      "q h = 0"                      double q = 0, h = 0;
      "q: + A[..] B[..] + ... | m e" q += (sums over m, e; -= when the first
                                     product is negative)
      "tr = + A[e m e i] | e"        double tr = 0; then summed into tr
      "s = + 1/4 q[] + 1/2 h[]"      const double s = 0.25 * q + 0.5 * h;
      "G[a i j k] += s[]"            an array written (=, += or -=)
      ("m", [lines])                 for (Index m ...) { lines }
    A local is read as NAME[] (no slots); the indices of the enclosing loops
    are free inside them. order and lower as for a Block. A loop or line
    reading an optional array runs only where it is given. scatter: a
    triples block formed on its canonical elements (a <= b <= c, i <= j <=
    k), its element then written, zero where an index repeats, on all 36
    signed copies. Further lines, for the sums of an energy:
      ("c<=b", [lines])              for (Index c = 0; c <= b; ++c) { lines }
      "q = w[] / d[]"                const double q = w / d;
      "f = [k == j ? 1.0 : 2.0]"     a local written as its C++ text
      "S[b c a] = - w[]"             an array set to a negated value
      ("if i == j", [lines])         if (i == j) { lines }: the lines of the
                                     elements whose indices coincide so
    outer: accumulators the routine declares before the block (a line of
    C++ among its blocks) and reads after it; a local added to later is
    not const."""

    def __init__(self, index, body, order=None, lower=None, spaces=None, scatter=False, outer=()):
        self.out_index = index.split()
        # An element loop "i<=j" of the order runs up to an outer index and
        # takes it (the pairs i <= j of an output written with its partner).
        self.upto = {}
        self.order = None
        if order:
            self.order = []
            for word in order.split():
                i, _, top = word.partition("<=")
                self.order.append(i)
                if top:
                    self.upto[i] = top
        self.lower = dict(lower or {})
        # scatter="strict": only a < b < c, i < j < k (a doubles block: a < b,
        # i < j; a quadruples block: a < b < c < d, i < j < k < l, written on
        # its 576 signed copies) are formed (no element with a repeated index
        # is touched).
        # scatter="zeroed" (a doubles block): the lines on every a <= b, i <= j,
        # the element then zero where an index repeats and written on (a,b,i,j),
        # negated on (b,a,i,j) and (a,b,j,i), then on (b,a,j,i), in that order.
        self.scatter = scatter
        if scatter not in (False, True, "strict", "zeroed"):
            raise TermError("term_table: scatter %r is neither canonical, strict nor zeroed" % (scatter,))
        self.spaces, self.when = spaces or {}, []
        self.outer = list(outer)
        self.locals = list(self.outer)
        self.items = self.read(body)
        writes = [t for t in self.walk(self.items) if t[0] == "write"]
        if not writes and not self.outer:
            raise TermError("term_table: a nested block writes no array")
        self.out_array = writes[0][1] if writes else self.outer[0]
        self.written = list(dict.fromkeys(t[1] for t in writes))
        self.added = {t[1] for t in self.walk(self.items) if t[0] == "add"}
        self.statements = [(t[3], t[4]) for t in self.walk(self.items) if t[0] not in ("zero", "quot", "raw")]
        self.permutations = [[] for _ in self.statements]

    def read(self, body):
        items = []
        for entry in body:
            if isinstance(entry, tuple) and entry[0].startswith("if "):
                items.append(("cond", entry[0][3:].strip(), self.read(entry[1])))
                continue
            if isinstance(entry, tuple):
                idx, upto = [], {}
                for word in entry[0].split():
                    i, _, top = word.partition("<=")
                    idx.append(i)
                    if top:
                        upto[i] = top
                items.append(("loop", idx, self.read(entry[1]), upto))
                continue
            m = re.fullmatch(r"\s*(\w+)\s*=\s*(\w+)\[\]\s*/\s*(\w+)\[\]\s*", entry) or \
                re.fullmatch(r"\s*(\w+)\s*=\s*\[(.+)\]\s*", entry)
            if m:
                if m.group(1) in self.locals:
                    raise TermError("term_table: local %s declared twice" % m.group(1))
                self.locals.append(m.group(1))
                items.append(("quot",) + m.groups() if m.lastindex == 3 else ("raw",) + m.groups())
                continue
            m = re.fullmatch(r"\s*((?:\w+\s+)*\w+)\s*=\s*0\s*", entry)
            if m:
                names = m.group(1).split()
                self.locals += names
                items.append(("zero", names))
                continue
            m = _NEST_LINE.match(entry)
            if not m:
                raise TermError("term_table: cannot read the nested line %r" % entry)
            target, op, text = m.groups()
            text = text.strip()
            products, summed, pairs = parse_statement(text if text.startswith(("+", "-")) else "+ " + text)
            if pairs:
                raise TermError("term_table: %r: no antisymmetriser in a nested line" % entry)
            if "[" in target:
                array, idx = _FACTOR.fullmatch(target).groups()
                if op == ":" or summed or (products[0][0] < 0 and (op != "=" or len(products) > 1)):
                    raise TermError("term_table: %r: an array is written with =, += or -= from a sum-free "
                                    "positive statement" % entry)
                items.append(("write", array, idx.split(), products, summed, op))
            elif op == ":":
                if target not in self.locals:
                    raise TermError("term_table: %r adds into no declared local" % entry)
                items.append(("add", target, [], products, summed, None))
            elif op == "=":
                if target in self.locals:
                    raise TermError("term_table: local %s declared twice" % target)
                self.locals.append(target)
                items.append(("local", target, [], products, summed, None))
            else:
                raise TermError("term_table: %r: a local is added to with ':'" % entry)
        return items

    def walk(self, items, bound=()):
        for item in items:
            if item[0] == "cond":
                yield from self.walk(item[2], bound)
            elif item[0] == "loop":
                yield from self.walk(item[2], bound + tuple(item[1]))
            else:
                yield item + (bound,) if item[0] not in ("zero", "quot", "raw") else item


_PACKED_LINE = re.compile(r"\s*(=|\+=|-=)\s*(?:\[([^\]]+)\]\s*)?(.*)$")


class PackedBlock:
    """Elements of a packed symmetric matrix over compound indices, each set
    from lines without sums. output = (array, "b j", "a i"): the element
    (q, p) of q = b + n(b) j and p = a + n(a) i, stored at packed_index(q, p)
    with the offsets added. walk "lower": the pairs q <= p of one block (i,
    a outer, then j <= i and b, left at the first q > p); "all": every (q, p)
    of two blocks, the offsets placing them. Each line is "op [guard]
    statement": "=" (the first line) forms the value, "+=" and "-=" add to
    it, a guard in brackets (C++ over the indices and the parameters) runs
    the line only where it holds; the value is then stored."""

    def __init__(self, output, lines, walk="lower", offsets=("", ""), spaces=None):
        self.out_array = output[0]
        self.q_index, self.p_index = output[1].split(), output[2].split()
        self.out_index = self.q_index + self.p_index
        if walk not in ("lower", "all") or len(self.q_index) != 2 or len(self.p_index) != 2:
            raise TermError("term_table: packed %s walks no two compound indices" % self.out_array)
        if walk == "lower" and offsets[0] != offsets[1]:
            raise TermError("term_table: packed %s: a lower triangle has one offset" % self.out_array)
        self.walk, self.offsets = walk, tuple(offsets)
        self.spaces, self.when = spaces or {}, []
        self.lines = []
        for n, text in enumerate(lines):
            m = _PACKED_LINE.match(text)
            if not m or (m.group(1) == "=") != (n == 0) or (n == 0 and m.group(2)):
                raise TermError("term_table: packed line %r: the first line forms the value (=), unguarded, "
                                "the others add to it" % text)
            stmt = m.group(3).strip()
            products, summed, pairs = parse_statement(stmt if stmt.startswith(("+", "-")) else "+ " + stmt)
            if summed or pairs:
                raise TermError("term_table: packed line %r sums or permutes" % text)
            self.lines.append((m.group(1), m.group(2), products))
        self.statements = [(products, []) for _, _, products in self.lines]
        self.permutations = [[] for _ in self.lines]


class Given:
    """Blocks (and lines) formed only where the arrays of cond are given:
    Given("Y1", [...]) is written as if (Y1) { ... } (the half of a kernel
    whose output may be null, with the intermediates it alone reads)."""

    def __init__(self, cond, blocks):
        self.cond, self.blocks = cond, list(blocks)
        for b in self.blocks:
            if isinstance(b, Given):
                raise TermError("term_table: Given(%s) inside another" % cond)
            if not isinstance(b, str):
                b.given = cond


class Routine:
    """One generated kernel. output = (array, indices) with its statements,
    or blocks = [((array, indices), statements), ...] formed one after the
    other; spaces maps every index letter to its space; arrays maps every
    array to the spaces of its slots; sizes maps every space to the int
    parameter giving its length; args is the C parameter list in order;
    optional the arrays that may be null."""

    def __init__(self, name, note, output, spaces, arrays, sizes, args, statements, optional=(), blocks=None,
                 combos=None, scalars=(), calls=(), zero=(), scratch=(), parts=None, guard=None,
                 functions=(), inline_parts=False, alias=None, positions=None, outline_parts=False):
        self.name, self.note = name, note
        # positions: arrays whose element is a C++ expression of its indices
        # (name -> (formal indices, text)), the elements of an output laid out
        # otherwise than by at2/at4, such as a packed matrix's diagonal.
        self.positions = {k: (f.split(), t) for k, (f, t) in (positions or {}).items()}
        # alias: scratch arrays that take the block of an earlier one of the
        # same length once it is no longer read (the intermediates of later
        # steps in the arrays of earlier ones, as a hand-written kernel reused
        # its scratch).
        self.alias = dict(alias or {})
        # inline_parts: the parts compiled into the routine (written apart,
        # they are one loop body to the compiler, as the hand-written kernel
        # was: uci_H2T3).
        self.inline_parts = inline_parts
        # outline_parts: each part kept out of line (a part called once is
        # otherwise merged into the routine, and the loop nests of all the
        # parts then share its registers: sci_H_CIS2).
        self.outline_parts = outline_parts
        if inline_parts and outline_parts:
            raise TermError("term_table: %s: parts inlined and kept out of line" % name)
        # functions: blocks read as factors of their indices, each formed by
        # a file-local routine name_array that returns its sum (the rotation
        # sums called out of line, a triple formed where it is read).
        self.functions = {b.out_array: b for b in functions}
        if self.functions and parts:
            raise TermError("term_table: %s: functions of indices are formed in one routine" % name)
        self.base_spaces = {k: v for k, v in spaces.items()}
        self.spaces = self.base_spaces
        self.arrays = {k: v.split() for k, v in arrays.items()}
        self.sizes, self.args, self.optional = sizes, args, set(optional)
        self.scalars = list(scalars)
        # zero: arrays read as 0.0 where null; scratch: arrays of the arena
        # (or local scalars, without slots) formed inside the routine.
        self.zero, self.scratch = set(zero), list(scratch)
        # calls: lines of C++ run before the blocks (the shared spin blocks).
        self.calls = list(calls)
        self.acc = "s" if "x" in self.scalars else "x"
        # combos: name -> (formal indices, definition), e.g.
        # "Y2t": ("a b i j", "2 Y2[a b i j] - Y2[b a i j]").
        self.combos = {}
        for cname, (formal, text) in (combos or {}).items():
            products, summed, pairs = parse_statement(text)
            if summed or pairs:
                raise TermError("term_table: %s: combination %s sums or permutes" % (name, cname))
            self.combos[cname] = (formal.split(), products)
        # parts: [(label, blocks), ...], each formed by a file-local routine
        # name_label over the arrays it reads and writes, called in turn.
        self.combo_defs, self.parts = dict(combos or {}), list(parts or [])
        # guard: a condition on the lengths under which the routine returns at once.
        self.guard = guard
        if self.parts:
            blocks = [b for _, part in self.parts for b in part]
        if blocks is None:
            blocks = [(output, statements)]
        # A string among the blocks is a line of C++ run in its place (a call of
        # a shared helper between two blocks).
        self.steps = [b if isinstance(b, (Block, SumBlock, NestBlock, PackedBlock, str, Given)) else Block(*b)
                      for b in blocks]
        flat = [x for b in self.steps for x in (b.blocks if isinstance(b, Given) else [b])]
        self.blocks = [b for b in flat if isinstance(b, (Block, SumBlock, NestBlock, PackedBlock))]
        self.check()

    def block_spaces(self, block):
        merged = dict(self.base_spaces)
        merged.update(block.spaces)
        return merged

    def check(self):
        def fail(msg):
            raise TermError("term_table: %s: %s" % (self.name, msg))

        for name, slots in self.arrays.items():
            for s in slots:
                if s not in self.sizes:
                    fail("space %s of %s has no size" % (s, name))
        for s in self.sizes:
            if s in self.spaces or s in self.arrays:
                fail("space %s would shadow an index or array" % s)
        for cname, (formal, products) in self.combos.items():
            if cname not in self.arrays:
                fail("combination %s has no shape" % cname)
            for _, _, reads in products:
                if len(reads) != 1 or sorted(reads[0][1]) != sorted(formal):
                    fail("combination %s is not a sum of single elements over its indices" % cname)
                if self.arrays.get(reads[0][0]) is None or \
                        sorted(self.arrays[reads[0][0]]) != sorted(self.arrays[cname]):
                    fail("combination %s reads %s over other slots" % (cname, reads[0][0]))
        used = set()
        for block in self.blocks:
            if isinstance(block, PackedBlock):
                self.spaces = self.block_spaces(block)
                self.check_packed(block, fail)
                self.spaces = self.base_spaces
                used |= {block.out_array}
                used |= {a for products, _ in block.statements for _, _, reads in products for a, _ in reads}
                continue
            if isinstance(block, NestBlock):
                self.spaces = self.block_spaces(block)
                self.check_nest(block, fail)
                half = len(block.out_index) // 2
                if block.scatter and (len(block.out_index) not in (4, 6, 8) or len(block.written) != 1 or
                                      block.order or block.lower or block.upto or
                                      (block.scatter == "strict" and half not in (2, 3, 4)) or
                                      (block.scatter == "zeroed" and half != 2) or
                                      len({self.spaces[i] for i in block.out_index[:half]}) != 1 or
                                      len({self.spaces[i] for i in block.out_index[half:]}) != 1):
                    fail("scattered nested block %s is no plain doubles, triples or quadruples block"
                         % block.out_array)
                self.spaces = self.base_spaces
                used |= set(block.written)
                used |= {a for products, _ in block.statements for _, _, reads in products for a, _ in reads
                         if a not in block.locals}
                continue
            if block.out_array not in self.arrays:
                fail("output %s has no shape" % block.out_array)
            self.spaces = self.block_spaces(block)
            self.check_block(block, fail)
            self.spaces = self.base_spaces
            used |= {block.out_array}
            used |= {a for products, _ in block.statements for _, _, reads in products for a, _ in reads}
            if isinstance(block, SumBlock):
                continue
            if block.direct and (len(block.statements) != 1 or block.statements[0][1]):
                fail("direct block %s has sums or several statements" % block.out_array)
            if block.direct and block.scale is None:
                fail("direct block %s has no scale" % block.out_array)
            if block.scatter and (len(block.out_index) != 6 or block.direct or block.scale or block.into or
                                  len({self.block_spaces(block)[i] for i in block.out_index[:3]}) != 1 or
                                  len({self.block_spaces(block)[i] for i in block.out_index[3:]}) != 1):
                fail("scattered block %s is no plain triples block" % block.out_array)
            if block.init and (block.into or block.direct or block.statements[0][1] or
                               block.statements[0][0][0][0] < 0):
                fail("block %s starts from a positive statement without sums" % block.out_array)
            if block.into and (block.direct or block.scale):
                fail("block %s starts from its element and cannot be scaled" % block.out_array)
            for a in block.when:
                if a not in self.arrays:
                    fail("guard %s is no array" % a)
            if block.scale:
                for n in block.scale[2]:
                    if n not in self.scalars:
                        fail("scale %s of %s is no scalar parameter" % (n, block.out_array))
            used |= {block.out_array}
            used |= {a for products, _ in block.statements for _, _, reads in products for a, _ in reads}
        for fname, fblock in self.functions.items():
            if fname not in self.arrays:
                fail("function %s has no shape" % fname)
            if fblock.direct or fblock.scatter or fblock.into or fblock.init or fblock.order or fblock.minus or \
                    fblock.lower or fblock.when or (fblock.scale and fblock.scale[1:] != (1, [])):
                fail("function %s is a plain sum, at most negated" % fname)
            self.spaces = self.block_spaces(fblock)
            self.check_block(fblock, fail)
            self.spaces = self.base_spaces
            used |= {a for products, _ in fblock.statements for _, _, reads in products for a, _ in reads}
        for block in self.blocks:
            if isinstance(block, Block) and block.outline:
                fail("block %s is no function of indices to call out of line" % block.out_array)
            if isinstance(block, PackedBlock):
                continue
            if isinstance(block, NestBlock):
                for p, q in list(block.lower.items()) + list(block.upto.items()):
                    order = block.order or list(reversed(block.out_index))
                    if p not in order or q not in order or order.index(q) > order.index(p) or \
                            (p in block.lower and p in block.upto):
                        fail("%s runs below %s, no outer loop of the nested block" % (p, q))
                continue
            if isinstance(block, SumBlock) or not (block.order or block.lower or block.minus):
                continue
            if block.order and sorted(block.order) != sorted(block.out_index):
                fail("loops %s of %s are not its indices" % (block.order, block.out_array))
            order = block.order or list(reversed(block.out_index))
            for p, q in block.lower.items():
                if p not in order or q not in order or order.index(q) > order.index(p):
                    fail("%s runs below %s, no outer loop of %s" % (p, q, block.out_array))
            if block.minus and (len(block.minus) != 2 or any(p not in block.out_index for p in block.minus) or
                                block.scatter or block.direct or block.into):
                fail("block %s takes its sum from no two of its indices" % block.out_array)
        used -= set(self.functions) | {"delta"}
        for pname, (_, text) in self.positions.items():
            if pname not in self.arrays:
                fail("position %s has no shape" % pname)
            if pname in used:
                used.discard(pname)
                used.add(text.split("[")[0].strip())
        for cname, (_, products) in self.combos.items():
            if cname in used:
                used.discard(cname)
                used |= {reads[0][0] for _, _, reads in products}
        for a in list(self.optional) + list(self.zero) + self.scratch:
            if a not in self.arrays:
                fail("optional, zero or scratch %s is no array" % a)
        for a, b in self.alias.items():
            if a not in self.scratch or b not in self.scratch or b in self.alias or not self.arrays[a] or \
                    sorted(self.arrays[a]) != sorted(self.arrays[b]):
                fail("alias %s of %s is no scratch array of the same length" % (a, b))
        names = [a.split()[-1].lstrip("*") for a in self.args] + self.scratch
        for a in self.scratch:
            if a in names[:len(self.args)]:
                fail("scratch %s is a parameter" % a)
        for a in sorted(used):
            if a not in names:
                fail("array %s is not a parameter" % a)

    def check_block(self, block, fail):
        self.check_reads([(block.out_array, block.out_index)], fail)
        free = set(block.out_index)
        if len(free) != len(block.out_index):
            fail("output %s repeats an index" % block.out_array)
        for products, summed in block.statements:
            if len(set(summed)) != len(summed) or set(summed) & free:
                fail("summed indices %s repeat or are free" % summed)
            for sign, factor, reads in products:
                self.check_reads(reads, fail)
                seen = [i for _, idx in reads for i in idx]
                for i in free:
                    if seen.count(i) != 1:
                        fail("free index %s appears %d times in %s" % (i, seen.count(i), reads))
                for i in summed:
                    if seen.count(i) != 2:
                        fail("summed index %s appears %d times in %s" % (i, seen.count(i), reads))
                for i in seen:
                    if i not in free and i not in summed:
                        fail("index %s of %s is neither free nor summed" % (i, reads))
        for pairs in block.permutations:
            for p, q in pairs:
                if p == q or p not in free or q not in free or self.spaces[p] != self.spaces[q]:
                    fail("P(%s%s) exchanges no two free indices of one space" % (p, q))

    def check_packed(self, block, fail):
        """The output a parameter without slots, each pair of one space pair
        (p's two letters over a virtual and an occupied space, likewise q's,
        one pair of spaces for a lower triangle), every product naming all
        four indices once, a guard over indices, parameters and numbers."""
        if block.out_array in self.arrays and self.arrays[block.out_array]:
            fail("packed output %s has slots" % block.out_array)
        for i in block.out_index:
            if i not in self.spaces:
                fail("index %s has no space" % i)
        if len(set(block.out_index)) != 4:
            fail("packed %s repeats an index" % block.out_array)
        sq = [self.spaces[i] for i in block.q_index]
        sp = [self.spaces[i] for i in block.p_index]
        if block.walk == "lower" and sq != sp:
            fail("packed %s: (%s) and (%s) run over other spaces" % (block.out_array, " ".join(block.q_index),
                                                                   " ".join(block.p_index)))
        names = {a.split()[-1].lstrip("*") for a in self.args}
        for op, guard, products in block.lines:
            for sign, factor, reads in products:
                self.check_reads(reads, fail)
                seen = [i for _, idx in reads for i in idx]
                for i in block.out_index:
                    if seen.count(i) != 1:
                        fail("index %s appears %d times in %s" % (i, seen.count(i), reads))
                for i in seen:
                    if i not in block.out_index:
                        fail("index %s of %s is no index of the element" % (i, reads))
            for word in re.findall(r"[A-Za-z_]\w*", guard or ""):
                if word not in block.out_index and word not in names:
                    fail("guard %r reads %s, no index or parameter" % (guard, word))

    def check_nest(self, block, fail):
        """Every read over its slots' spaces, every summed index summed once
        and appearing twice in each product, every other index an element or
        loop index, every local declared before it is read."""
        if block.order and sorted(block.order) != sorted(block.out_index):
            fail("loops %s of the nested block are not its indices" % block.order)
        declared = set(block.outer)

        def visit(items, bound):
            for item in items:
                if item[0] == "cond":
                    visit(item[2], bound)
                    continue
                if item[0] == "loop":
                    if set(item[1]) & bound:
                        fail("loop %s of the nested block runs twice" % item[1])
                    for i, top in item[3].items():
                        if top not in bound and top not in item[1][:item[1].index(i)]:
                            fail("loop %s runs up to %s, no outer loop" % (i, top))
                    visit(item[2], bound | set(item[1]))
                    continue
                if item[0] == "zero":
                    declared.update(item[1])
                    continue
                if item[0] == "quot":
                    if item[2] not in declared or item[3] not in declared:
                        fail("quotient %s of locals not yet formed" % item[1])
                    declared.add(item[1])
                    continue
                if item[0] == "raw":
                    declared.add(item[1])
                    continue
                kind, target, idx, products, summed, _ = item
                if kind == "write":
                    self.check_reads([(target, idx)], fail)
                    if any(i not in bound for i in idx):
                        fail("%s[%s] written outside its loops" % (target, " ".join(idx)))
                if len(set(summed)) != len(summed) or set(summed) & bound:
                    fail("summed indices %s repeat or are bound" % summed)
                for _, _, reads in products:
                    arrays = [(a, i) for a, i in reads if a not in block.locals]
                    for a, i in reads:
                        if a in block.locals and (i or a not in declared):
                            fail("local %s read with slots or before it is formed" % a)
                    self.check_reads(arrays, fail)
                    seen = [i for _, ix in reads for i in ix]
                    for i in summed:
                        if seen.count(i) != 2:
                            fail("summed index %s appears %d times in %s" % (i, seen.count(i), reads))
                    for i in seen:
                        if i not in bound and i not in summed:
                            fail("index %s of %s is neither bound nor summed" % (i, reads))
                declared.add(target)

        visit(block.items, set(block.out_index))

    def nest_guards(self, item, given):
        """The optional arrays an item of a nested block reads that no
        enclosing guard has tested: a line's own, a loop's those every line
        inside it reads (the other lines are guarded one by one)."""
        lines = list(self.walk_items(item[2] if item[0] in ("loop", "cond") else [item]))
        if not lines:
            return []
        common = None
        for it in lines:
            reads = [a for _, _, rs in it[3] for a, _ in rs if a in self.optional and a not in given]
            common = list(dict.fromkeys(reads)) if common is None else [a for a in common if a in reads]
        if common and item[0] == "local":
            raise TermError("term_table: %s: local %s is formed from an optional array" % (self.name, item[1]))
        return common

    def walk_items(self, items):
        for item in items:
            if item[0] in ("loop", "cond"):
                yield from self.walk_items(item[2])
            elif item[0] not in ("zero", "quot", "raw"):
                yield item

    def nest_lines(self, block):
        """The loops and lines of a nested block, in their order."""
        body, depth = [], 1
        idx = block.out_index
        for i in block.order or list(reversed(idx)):
            n = idx.index(i)
            width = len(idx) // 2
            if block.scatter and n % width != width - 1:
                bound = "%s %s" % ("<" if block.scatter == "strict" else "<=", idx[n + 1])
            elif i in block.upto:
                bound = "<= %s" % block.upto[i]
            else:
                bound = "< %s" % block.lower.get(i, self.spaces[i])
            body.append("  " * depth + "for (Index %s = 0; %s %s; ++%s)" % (i, i, bound, i))
            depth += 1
        body[-1] += " {"

        def emit(items, depth, given=()):
            for item in items:
                ind = "  " * depth
                guards = self.nest_guards(item, given) if item[0] not in ("zero", "quot", "raw") else []
                if guards:
                    body.append(ind + "if (%s)" % " && ".join(guards))
                    self.emit_item(body, item, depth + 1, tuple(given) + tuple(guards), emit)
                else:
                    self.emit_item(body, item, depth, given, emit)

        self.nest_added = block.added
        if block.scatter == "strict" and len(idx) == 4:
            # A strictly canonical doubles block: a < b, i < j only, the
            # element after the block's writes then written on its three
            # signed copies; no element with a repeated index is touched.
            a, b, i, j = idx
            ind = "  " * depth
            y = self.nest_value(block)
            emit(block.items, depth)
            el = lambda *q: self.element(block.out_array, list(q))  # noqa: E731
            body.append(ind + "const double %s = %s;" % (y, el(a, b, i, j)))
            body.append(ind + "%s = %s;" % (el(b, a, j, i), y))
            body.append(ind + "%s = %s = -%s;" % (el(b, a, i, j), el(a, b, j, i), y))
            body.append("  " * (depth - 1) + "}")
            return body
        if block.scatter == "zeroed":
            a, b, i, j = idx
            ind = "  " * depth
            y = self.nest_value(block)
            emit(block.items, depth)
            el = lambda *q: self.element(block.out_array, list(q))  # noqa: E731
            body.append(ind + "double %s = %s;" % (y, el(a, b, i, j)))
            body.append(ind + "if (%s == %s || %s == %s) %s = 0;" % (a, b, i, j, y))
            body.append(ind + "%s = %s;" % (el(a, b, i, j), y))
            body.append(ind + "%s = -%s;" % (el(b, a, i, j), y))
            body.append(ind + "%s = -%s;" % (el(a, b, j, i), y))
            body.append(ind + "%s = %s;" % (el(b, a, j, i), y))
            body.append("  " * (depth - 1) + "}")
            return body
        if block.scatter and len(idx) == 4:
            # A doubles block: the sums only off the repeated indices; the
            # element, or a zero, then written on its copies in the order
            # (a,b,i,j), (b,a,j,i) and then negated (b,a,i,j), (a,b,j,i), so a
            # repeated index leaves -0.0 at its positions.
            a, b, i, j = idx
            ind = "  " * depth
            y = self.nest_value(block)
            body.append(ind + "double %s = 0.0;" % y)
            body.append(ind + "if (%s != %s && %s != %s) {" % (a, b, i, j))
            emit(block.items, depth + 1)
            body.append(ind + "  %s = %s;" % (y, self.element(block.out_array, idx)))
            body.append(ind + "}")
            el = lambda *q: self.element(block.out_array, list(q))  # noqa: E731
            body.append(ind + "%s = %s = %s;" % (el(a, b, i, j), el(b, a, j, i), y))
            body.append(ind + "%s = %s = -%s;" % (el(b, a, i, j), el(a, b, j, i), y))
            body.append("  " * (depth - 1) + "}")
            return body
        if block.scatter is True and len(idx) == 8:
            # A quadruples block on its canonical elements: the lines only
            # where no index repeats, the element (or a zero) then written on
            # all 576 signed copies.
            ind = "  " * depth
            y = self.nest_value(block)
            body.append(ind + "double %s = 0.0;" % y)
            body.append(ind + "if (%s) {" % " && ".join("%s != %s" % (idx[n], idx[n + 1])
                                                          for n in (0, 1, 2, 4, 5, 6)))
            emit(block.items, depth + 1)
            body.append(ind + "  %s = %s;" % (y, self.element(block.out_array, idx)))
            body.append(ind + "}")
            body.append(ind + "amplitude::scatter_quadruples(%s, {%s}, {%s}, %s, %s, %s);"
                        % (block.out_array, ", ".join(idx[:4]), ", ".join(idx[4:]), y, self.spaces[idx[0]],
                           self.spaces[idx[4]]))
            body.append("  " * (depth - 1) + "}")
            return body
        emit(block.items, depth)
        if block.scatter and len(idx) == 8:
            # A strictly canonical quadruples block: its element after the
            # block's writes written on all 576 signed copies.
            ind = "  " * depth
            y = self.nest_value(block)
            body.append(ind + "const double %s = %s;" % (y, self.element(block.out_array, idx)))
            body.append(ind + "amplitude::scatter_quadruples(%s, {%s}, {%s}, %s, %s, %s);"
                        % (block.out_array, ", ".join(idx[:4]), ", ".join(idx[4:]), y, self.spaces[idx[0]],
                           self.spaces[idx[4]]))
        elif block.scatter:
            a, b, c, i, j, k = idx
            ind = "  " * depth
            y = self.nest_value(block)
            body.append(ind + "double %s = %s;" % (y, self.element(block.out_array, idx)))
            if block.scatter != "strict":
                body.append(ind + "if (%s == %s || %s == %s || %s == %s || %s == %s) %s = 0;"
                            % (a, b, b, c, i, j, j, k, y))
            body.append(ind + "amplitude::scatter_triples(%s, {%s, %s, %s}, {%s, %s, %s}, %s, %s, %s);"
                        % (block.out_array, a, b, c, i, j, k, y, self.spaces[a], self.spaces[i]))
        body.append("  " * (depth - 1) + "}")
        return body

    @staticmethod
    def nest_value(block):
        """A name for the scattered element that no local of the block takes."""
        name = "y"
        while name in block.locals:
            name += "y"
        return name

    def emit_item(self, body, item, depth, given, emit):
        """One item of a nested block: a declaration, a loop with its body,
        a sum into a local or a write."""
        ind = "  " * depth
        if item[0] == "zero":
            body.append(ind + "double %s;" % ", ".join("%s = 0" % n for n in item[1]))
            return
        if item[0] == "quot":
            body.append(ind + "const double %s = %s / %s;" % item[1:])
            return
        if item[0] == "raw":
            body.append(ind + "const double %s = %s;" % item[1:])
            return
        if item[0] == "cond":
            body.append(ind + "if (%s) {" % item[1])
            emit(item[2], depth + 1, given)
            body.append(ind + "}")
            return
        if item[0] == "loop":
            d = depth
            for i in item[1]:
                bound = "<= %s" % item[3][i] if i in item[3] else "< %s" % self.spaces[i]
                body.append("  " * d + "for (Index %s = 0; %s %s; ++%s)" % (i, i, bound, i))
                d += 1
            body[-1] += " {"
            emit(item[2], d, given)
            body.append("  " * (d - 1) + "}")
            return
        kind, target, idx, products, summed, op = item
        expr = self.expression(products)
        if kind == "write":
            if products[0][0] < 0:
                expr = "-" + expr
            body.append(wrap(ind + "%s %s " % (self.element(target, idx), op), expr + ";", ind + "    "))
            return
        if kind == "local" and not summed:
            if products[0][0] < 0:
                expr = "-" + expr
            const = "" if target in self.nest_added else "const "
            body.append(wrap(ind + "%sdouble %s = " % (const, target), expr + ";", ind + "    "))
            return
        if kind == "local":
            body.append(ind + "double %s = 0;" % target)
        d = depth
        for i in summed:
            body.append("  " * d + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
            d += 1
        body.append(wrap("  " * d + "%s %s " % (target, "+=" if products[0][0] > 0 else "-="), expr + ";",
                         "  " * (d + 2)))


    def nest_equation(self, block):
        """The program of a nested block, one line per step, loops indented."""
        lower = ", ".join(["%s < %s" % pq for pq in block.lower.items()] +
                          ["%s <= %s" % pq for pq in block.upto.items()])
        if block.scatter:
            lower = "%scanonical, each element then written on its signed copies%s" % (
                "strictly " if block.scatter == "strict" else "",
                ", zero where an index repeats" if block.scatter == "zeroed" else "")
        lines = ["over %s%s%s:" % (",".join(block.out_index), " (%s)" % lower if lower else "",
                                   " (where %s is given)" % block.given if getattr(block, "given", None) else "")]

        def text(item):
            if item[0] == "quot":
                return "%s = %s / %s" % item[1:]
            if item[0] == "raw":
                return "%s = %s" % item[1:]
            kind, target, idx, products, summed, op = item
            body = self.equation_body(products).lstrip("-")
            if not summed and body.startswith("("):
                body = body[1:-1]
            if summed:
                body = "sum_%s %s" % ("".join(summed), body)
            if kind == "write":
                return "%s[%s] %s %s%s" % (target, ",".join(idx), op, "-" if products[0][0] < 0 else "", body)
            if kind == "local":
                return "%s = %s%s" % (target, "-" if products[0][0] < 0 else "", body)
            return "%s %s %s" % (target, "+=" if products[0][0] > 0 else "-=", body)

        def visit(items, depth):
            for item in items:
                if item[0] == "zero":
                    lines.append("  " * depth + "%s = 0" % " ".join(item[1]))
                elif item[0] == "cond":
                    lines.append("  " * depth + "where %s:" % item[1])
                    visit(item[2], depth + 1)
                elif item[0] == "loop":
                    lines.append("  " * depth + "over %s:" % ",".join(
                        "%s<=%s" % (i, item[3][i]) if i in item[3] else i for i in item[1]))
                    visit(item[2], depth + 1)
                else:
                    lines.append("  " * depth + text(item))

        visit(block.items, 1)
        return lines

    def check_reads(self, reads, fail):
        for array, idx in reads:
            if array == "delta":
                # The Kronecker factor of two indices of one space.
                if len(idx) != 2 or any(i not in self.spaces for i in idx) or \
                        self.spaces[idx[0]] != self.spaces[idx[1]] or idx[0] == idx[1]:
                    fail("delta[%s] takes no two indices of one space" % " ".join(idx))
                continue
            if array not in self.arrays:
                fail("array %s has no shape" % array)
            slots = self.arrays[array]
            if len(slots) != len(idx) or (idx and len(idx) not in AT):
                fail("%s[%s] does not match its %d slots" % (array, " ".join(idx), len(slots)))
            for i, s in zip(idx, slots):
                if self.spaces.get(i) is None:
                    fail("index %s has no space" % i)
                if self.spaces[i] != s:
                    fail("index %s of %s runs over %s, the slot over %s" % (i, array, self.spaces[i], s))

    def element(self, array, idx):
        if array == "delta":
            return "(%s == %s ? 1.0 : 0.0)" % tuple(idx)
        if array in self.positions:
            formal, text = self.positions[array]
            rename = dict(zip(formal, idx))
            return re.sub(r"\b\w+\b", lambda m: rename.get(m.group(0), m.group(0)), text)
        if array in self.combos:
            formal, products = self.combos[array]
            rename = dict(zip(formal, idx))
            expr = ""
            for n, (sign, factor, reads) in enumerate(products):
                a, fidx = reads[0]
                term = ("" if factor == 1 else literal(factor) + " * ") + self.element(a, [rename[i] for i in fidx])
                expr += ("-" if sign < 0 else "") + term if n == 0 else (" + " if sign > 0 else " - ") + term
            return "(%s)" % expr
        if array in self.functions:
            names, spaces = self.function_params(array)
            return "%s_%s(%s)" % (self.name, array, ", ".join(names + list(idx) + spaces))
        if not idx:
            return array
        dims = self.arrays[array][:-1]
        read = "%s[%s(%s, %s)]" % (array, AT[len(idx)], ", ".join(idx), ", ".join(dims))
        return "(%s ? %s : 0.0)" % (array, read) if array in self.zero else read

    def declaration(self, end=";"):
        head = "void %s(" % self.name
        return wrap(head, ", ".join(self.args) + ")" + end, " " * len(head), ", ")

    def equation(self):
        """One line per statement, signed as the code adds it: the sign of
        the first product gives += or -=, the others stand relative to it."""
        lines = []
        for block in self.blocks + list(self.functions.values()):
            out = "%s[%s]" % (block.out_array, ",".join(block.out_index)) if block.out_index else block.out_array
            if isinstance(block, NestBlock):
                lines += self.nest_equation(block)
                continue
            if isinstance(block, PackedBlock):
                lines += self.packed_equation(block)
                continue
            if block.out_array in self.functions:
                lines += self.function_equation(block, out)
                continue
            if isinstance(block, SumBlock):
                lines += self.sum_equation(block, out)
                continue
            for n, ((products, summed), pairs) in enumerate(zip(block.statements, block.permutations)):
                init = block.init not in (False, True) and n == 0
                perm = "".join("P(%s%s) " % pq for pq in pairs)
                products = products[:len(products) >> len(pairs)]
                first = products[0][0]
                body = ""
                for n, (sign, factor, reads) in enumerate(products):
                    term = " ".join("%s[%s]" % (a, ",".join(idx)) for a, idx in reads)
                    lead = "" if factor == 1 else fraction_text(factor) + " "
                    body += (lead + term) if n == 0 else (" + " if sign * first > 0 else " - ") + lead + term
                if len(products) > 1:
                    body = "(%s)" % body
                if init:
                    body = "%s %s" % (block.init, body)
                sums = "sum_%s " % "".join(summed) if summed else ""
                lead = ""
                if block.scale:
                    first *= block.scale[0]
                    lead = scale_text(block.scale) + " "
                    if lead == "1 ":
                        lead = ""
                lines.append("%s %s %s%s%s%s" % (out, "+=" if first > 0 else "-=", lead, perm, sums, body))
            if block.minus:
                p, q = block.minus
                swapped = [{p: q, q: p}.get(i, i) for i in block.out_index]
                lines.append("%s[%s] -= what %s gains" % (block.out_array, ",".join(swapped), out))
        for cname, (formal, products) in self.combos.items():
            body = ""
            for n, (sign, factor, reads) in enumerate(products):
                term = ("" if factor == 1 else fraction_text(factor) + " ") + \
                    "%s[%s]" % (reads[0][0], ",".join(reads[0][1]))
                body += ("-" if sign < 0 else "") + term if n == 0 else (" + " if sign > 0 else " - ") + term
            lines.append("with %s[%s] = %s" % (cname, ",".join(formal), body))
        return lines

    def packed_equation(self, block):
        """The element and its walk, then one line per line of the block."""
        (b, j), (a, i) = block.q_index, block.p_index
        off = ["%s + " % o if o else "" for o in block.offsets]
        walk = "(%s,%s) <= (%s,%s)" % (b, j, a, i) if block.walk == "lower" else "every (%s,%s), (%s,%s)" % (
            b, j, a, i)
        lines = ["%s[%s%s%s,%s%s%s] over %s, packed:" % (block.out_array, off[0], b, j, off[1], a, i, walk)]
        for op, guard, products in block.lines:
            body = self.equation_body(products)
            if len(products) > 1:
                body = body[1:-1]
            if products[0][0] < 0:
                body = "-" + body
            lines.append("  %s %s%s" % (op, body, " where %s" % guard if guard else ""))
        return lines

    def function_equation(self, block, out):
        """with F[...] = (-)(sum ... + sum ...) for a function of indices."""
        terms = []
        for products, summed in block.statements:
            body = self.equation_body(products)
            sums = "sum_%s " % "".join(summed) if summed else ""
            sign = products[0][0]
            terms.append((sign, sums + body.lstrip("-")))
        text = "".join(("" if sg > 0 else "-") + t if n == 0 else (" + " if sg > 0 else " - ") + t
                       for n, (sg, t) in enumerate(terms))
        if block.scale and block.scale[0] < 0:
            text = "-(%s)" % text
        return ["with %s = %s" % (out, text)]

    def sum_equation(self, block, out):
        """out = sum_c ... - 1/2 sum_kc ... ; out += ... for a SumBlock."""
        lines = []
        for n, (op, terms, gfactor) in enumerate(block.groups):
            text = ""
            for m, (sign, factor, products, summed, pairs, more) in enumerate(terms):
                perm = "".join("P(%s%s) " % pq for pq in pairs)
                products = products[:len(products) >> len(pairs)]
                body = ""
                for k, (psign, pfactor, reads) in enumerate(products):
                    term = " ".join("%s[%s]" % (a, ",".join(idx)) if idx else a for a, idx in reads)
                    lead = "" if pfactor == 1 else fraction_text(pfactor) + " "
                    body += (lead + term) if k == 0 else (" + " if psign > 0 else " - ") + lead + term
                if len(products) > 1 and (summed or len(terms) > 1 or factor != 1):
                    body = "(%s)" % body
                body = ("" if factor == 1 else fraction_text(factor) + " ") + perm + \
                    ("sum_%s " % "".join(summed) if summed else "") + body
                for mp, ms in more:
                    body = "(%s %s sum_%s %s)" % (body, "+" if mp[0][0] > 0 else "-", "".join(ms),
                                                  self.equation_body(mp))
                text += body if m == 0 else (" + " if sign > 0 else " - ") + body
            if gfactor != 1:
                text = "%s (%s)" % (fraction_text(gfactor), text)
            if n == 0 or op == "&":
                op = "=" if block.set else "+="
            if block.scale:
                op = ("=" if block.set else "+=") if block.scale[0] > 0 else ("= -" if block.set else "-=")
                text = "%s (%s)" % (scale_text(block.scale), text)
            lines.append("%s %s %s" % (out, op, text))
        for products, summed, _ in block.after:
            body = self.equation_body(products)
            lines.append("%s %s sum_%s %s" % (out, "+=" if products[0][0] > 0 else "-=", "".join(summed), body))
        return lines

    def equation_body(self, products):
        """Products of one statement in the equation, signed against the first."""
        first, body = products[0][0], ""
        for n, (sign, factor, reads) in enumerate(products):
            term = " ".join("%s[%s]" % (a, ",".join(idx)) if idx else a for a, idx in reads)
            lead = "" if factor == 1 else fraction_text(factor) + " "
            if isinstance(factor, Quotient):
                lead, term = "", "%s / %d" % (term, factor.denominator)
            body += (lead + term) if n == 0 else (" + " if sign * first > 0 else " - ") + lead + term
        return "(%s)" % body if len(products) > 1 else body

    def sum_lines(self, block):
        """The loops of a SumBlock: each sum apart from zero into s1, s2, ...
        joined in its line's expression into the accumulator."""
        body = []
        depth = 1
        for i in reversed(block.out_index):
            body.append("  " * depth + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
            depth += 1
        if body:
            body[-1] += " {"
        else:
            body.append("  {")
            depth += 1
        ind = "  " * depth
        acc, count = self.acc, 0
        if block.fuse:
            return self.fused_lines(block, body, depth)
        for n, (op, terms, _) in enumerate(block.groups):
            parts = []
            for sign, factor, products, summed, _, _ in terms:
                if not summed:
                    expr = self.expression(products)
                    if len(products) > 1 and (parts or factor != 1):
                        expr = "(%s)" % expr
                    parts.append((sign, scale_code((1, factor, [])) + expr))
                    continue
                direct = n == 0 and len(terms) == 1 and factor == 1
                name = acc if direct else "s%d" % (count + 1)
                count += 0 if direct else 1
                body.append(ind + "double %s = 0;" % name)
                d = depth
                for i in summed:
                    body.append("  " * d + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
                    d += 1
                body.append(wrap("  " * d + "%s += " % name, self.expression(products) + ";", "  " * (d + 2)))
                if not direct:
                    parts.append((sign, scale_code((1, factor, [])) + name))
            if not parts:
                continue
            expr = parts[0][1] + "".join((" + " if sg > 0 else " - ") + v for sg, v in parts[1:])
            head = "double %s = " % acc if op == "=" else "%s %s " % (acc, op)
            body.append(wrap(ind + head, expr + ";", ind + "    "))
        target = self.element(block.out_array, block.out_index)
        if block.scale:
            op = ("=" if block.set else "+=") if block.scale[0] > 0 else ("= -" if block.set else "-=")
            body.append(ind + "%s %s %s%s;" % (target, op, scale_code(block.scale), acc))
        else:
            body.append(ind + "%s %s %s;" % (target, "=" if block.set else "+=", acc))
        body.append("  " * (depth - 1) + "}")
        return body

    def fused_lines(self, block, loops, depth):
        """The sums of a fused SumBlock: runs of sums over the same indices
        in one loop nest, then the expressions, the store and the sums
        added after it."""
        ind, acc, count = "  " * depth, self.acc, 0
        target = self.element(block.out_array, block.out_index)
        if block.scatter:
            a, b, i, j = block.out_index
            loops = [l.replace("%s < %s;" % (a, self.spaces[a]), "%s <= %s;" % (a, b))
                     .replace("%s < %s;" % (i, self.spaces[i]), "%s <= %s;" % (i, j)) for l in loops]
        sums, plan = [], []
        for n, (op, terms, gfactor) in enumerate(block.groups):
            parts = []
            for sign, factor, products, summed, _, more in terms:
                if not summed:
                    expr = self.expression(products)
                    if len(products) > 1 and (parts or factor != 1 or op == "&"):
                        expr = "(%s)" % expr
                    parts.append((sign, scale_code((1, factor, [])) + expr))
                    continue
                direct = n == 0 and op == "=" and len(terms) == 1 and factor == 1
                name = acc if direct else "s%d" % (count + 1)
                count += 0 if direct else 1
                sums.append((name, [(products, summed)] + more))
                if not direct:
                    parts.append((sign, scale_code((1, factor, [])) + name))
            plan.append((op, parts, gfactor))
        after = []
        for products, summed, _ in block.after:
            count += 1
            after.append("s%d" % count)
            sums.append((after[-1], [(products, summed)]))
        body, n = [], 0
        while n < len(sums):
            run = [sums[n]]
            while n + len(run) < len(sums) and len(sums[n + len(run)][1]) == 1 and len(run[0][1]) == 1 and \
                    sums[n + len(run)][1][0][1] == run[0][1][0][1]:
                run.append(sums[n + len(run)])
            n += len(run)
            body.append(ind + "double %s;" % ", ".join("%s = 0" % name for name, _ in run))
            for k in range(len(run[0][1])):
                d = depth
                for i in run[0][1][k][1]:
                    body.append("  " * d + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
                    d += 1
                if len(run) > 1:
                    body[-1] += " {"
                for name, stmts in run:
                    products = stmts[k][0]
                    op = "+=" if products[0][0] > 0 else "-="
                    body.append(wrap("  " * d + "%s %s " % (name, op), self.expression(products) + ";",
                                     "  " * (d + 2)))
                if len(run) > 1:
                    body.append("  " * (d - 1) + "}")
        for n, (op, parts, gfactor) in enumerate(plan):
            if not parts:
                if block.into and n == 0:
                    raise TermError("term_table: %s starts from its element with a direct sum" % block.out_array)
                continue
            expr = parts[0][1] + "".join((" + " if sg > 0 else " - ") + v for sg, v in parts[1:])
            if gfactor != 1:
                expr = "%s(%s)" % (scale_code((1, gfactor, [])), expr)
            if block.into and n == 0:
                body.append(ind + "double %s = %s;" % (acc, target) if op != "&" else
                            wrap(ind + "double %s = %s %s " % (acc, target, "+" if parts[0][0] > 0 else "-"),
                                 expr + ";", ind + "    "))
                if op == "&":
                    continue
            head = "double %s = " % acc if op == "=" else "%s %s " % (acc, op)
            body.append(wrap(ind + head, expr + ";", ind + "    "))
        body = loops + body
        if block.scatter:
            a, b, i, j = block.out_index
            body.append(ind + "if (%s == %s || %s == %s) %s = 0;" % (a, b, i, j, acc))
            for sign, idx in ((1, (a, b, i, j)), (-1, (b, a, i, j)), (-1, (a, b, j, i)), (1, (b, a, j, i))):
                body.append(ind + "%s = %s%s;" % (self.element(block.out_array, idx), "" if sign > 0 else "-", acc))
        elif block.into:
            body.append(ind + "%s = %s;" % (target, acc))
        elif block.pair:
            p, q = block.pair
            swapped = self.element(block.out_array, [{p: q, q: p}.get(i, i) for i in block.out_index])
            ops = ("-=", "+=") if block.scale[0] > 0 else ("+=", "-=")
            body.append(ind + "%s %s %s%s;" % (swapped, ops[0], scale_code(block.scale), acc))
            body.append(ind + "%s %s %s%s;" % (target, ops[1], scale_code(block.scale), acc))
        elif block.scale:
            op = ("=" if block.set else "+=") if block.scale[0] > 0 else ("= -" if block.set else "-=")
            body.append(ind + "%s %s %s%s;" % (target, op, scale_code(block.scale), acc))
        else:
            body.append(ind + "%s %s %s;" % (target, "=" if block.set else "+=", acc))
        body += [ind + "%s += %s;" % (target, name) for name in after]
        body.append("  " * (depth - 1) + "}")
        return body

    def scratch_lines(self):
        """The routine's scratch arrays carved from one arena block, its
        scalars declared."""
        arrays = [a for a in self.scratch if self.arrays[a] and a not in self.alias]
        scalars = [a for a in self.scratch if not self.arrays[a]]
        lines = []
        if scalars:
            lines.append("  double %s;" % ", ".join(scalars))
        if arrays:
            sizes = ", ".join(" * ".join(self.arrays[a]) for a in arrays)
            lines.append("  double* scratch[%d];" % len(arrays))
            lines.append(wrap("  const Index scratch_size[%d] = {" % len(arrays), sizes + "};", "      ", ", "))
            lines.append("  double* block = arena_carve(scratch, %d, [&](int k) { return scratch_size[k]; });"
                         % len(arrays))
            lines.append(wrap("  double ", ", ".join("*const %s = scratch[%d]" % (a, k)
                                                            for k, a in enumerate(arrays)) + ";", "      ", ", "))
        if self.alias:
            lines.append(wrap("  double ", ", ".join("*const %s = %s" % ab for ab in self.alias.items()) + ";",
                              "      ", ", "))
        return lines

    def expression(self, products):
        expr = ""
        for n, (sign, factor, reads) in enumerate(products):
            pre, post = factor_code(factor)
            term = pre + " * ".join(self.element(a, idx) for a, idx in reads) + post
            if n == 0:
                expr = term
            else:
                expr += (" + " if sign * products[0][0] > 0 else " - ") + term
        return expr

    def block_code(self, block):
        self.spaces = self.block_spaces(block)
        try:
            return self.block_lines(block)
        finally:
            self.spaces = self.base_spaces

    def block_lines(self, block):
        if isinstance(block, NestBlock):
            return self.nest_lines(block)
        if isinstance(block, PackedBlock):
            return self.packed_lines(block)
        if isinstance(block, SumBlock):
            return self.sum_lines(block)
        body = []
        depth = 1
        if block.when:
            body.append("  " * depth + "if (%s)" % " && ".join(block.when))
            depth += 1
        idx = block.out_index
        if block.order or block.lower:
            for i in block.order or reversed(idx):
                bound = "< %s" % block.lower.get(i, self.spaces[i])
                body.append("  " * depth + "for (Index %s = 0; %s %s; ++%s)" % (i, i, bound, i))
                depth += 1
        for n, i in reversed(list(enumerate(idx)) if not (block.order or block.lower) else []):
            bound = "<= %s" % idx[n + 1] if block.scatter and n % 3 != 2 else "< %s" % self.spaces[i]
            body.append("  " * depth + "for (Index %s = 0; %s %s; ++%s)" % (i, i, bound, i))
            depth += 1
        target = self.element(block.out_array, block.out_index)
        if block.direct:
            products = block.statements[0][0]
            sign = block.scale[0] * products[0][0]
            expr = self.expression(products)
            if len(products) > 1 and scale_code(block.scale):
                expr = "(%s)" % expr
            body.append(wrap("  " * depth + "%s %s " % (target, "+=" if sign > 0 else "-="),
                             scale_code(block.scale) + expr + ";", "  " * (depth + 2)))
            return body
        body[-1] += " {"
        ind = "  " * depth
        acc = self.acc
        statements = block.statements
        if block.init:
            expr = self.expression(statements[0][0])
            if block.init is not True:
                expr = "%s(%s)" % (scale_code((1, Fraction(block.init), [])), expr)
            body.append(wrap(ind + "double %s = " % acc, expr + ";", ind + "    "))
            statements = statements[1:]
        else:
            body.append(ind + "double %s = %s;" % (acc, target if block.into else "0"))
        body += self.statement_lines(block, statements, depth, acc)
        return self.block_tail(block, body, depth, target, idx)

    def packed_lines(self, block):
        """The walk over the compound pairs, each element's value formed in
        its lines' order and stored."""
        (b, j), (a, i) = block.q_index, block.p_index
        sp = self.spaces
        for_ = lambda d, x, bound: "  " * d + "for (Index %s = 0; %s %s; ++%s)" % (x, x, bound, x)  # noqa: E731
        body = [for_(1, i, "< %s" % sp[i]), for_(2, a, "< %s" % sp[a]) + " {"]
        if block.walk == "lower" and ({i, a, j, b} & {"p", "q"}):
            raise TermError("term_table: packed %s: p and q name the compounds" % block.out_array)
        oq, op_ = ["%s + " % o if o else "" for o in block.offsets]
        if block.walk == "lower":
            # The walk of the hand-written matrices (amplitude_layout.hpp).
            body = ["  amplitude::for_vo_pairs(%s, %s, [&](Index %s, Index %s, Index %s, Index %s, Index p, Index q) {"
                    % (sp[i], sp[a], i, a, j, b)]
            target = "%s[packed_index(%sq, %sp)]" % (block.out_array, oq, op_)
            depth = 2
        else:
            body.append("      const Index p = %sat2(%s, %s, %s);" % (op_, a, i, sp[a]))
            body += [for_(3, j, "< %s" % sp[j]), for_(4, b, "< %s" % sp[b])]
            target = "%s[packed_index(%sat2(%s, %s, %s), p)]" % (block.out_array, oq, b, j, sp[b])
            depth = 5
        ind = "  " * depth
        inner = []
        lines = block.lines
        if len(lines) == 1:
            expr = self.expression(lines[0][2])
            inner.append(wrap(ind + "%s = " % target, ("-" if lines[0][2][0][0] < 0 else "") + expr + ";",
                              ind + "    "))
        else:
            acc = self.acc
            for op, guard, products in lines:
                expr = self.expression(products)
                if op == "=":
                    inner.append(wrap(ind + "double %s = " % acc, ("-" if products[0][0] < 0 else "") + expr + ";",
                                      ind + "    "))
                    continue
                if products[0][0] < 0:
                    op = "-=" if op == "+=" else "+="
                head = ind + ("if (%s) " % guard if guard else "") + "%s %s " % (acc, op)
                inner.append(wrap(head, expr + ";", ind + "    "))
            inner.append(ind + "%s = %s;" % (target, acc))
        body += inner
        body.append("  });" if block.walk == "lower" else "    }")
        return body

    def statement_lines(self, block, statements, depth, acc):
        """The statements summed into acc in table order, runs over the same
        indices in one loop nest where the block fuses them."""
        body, ind, n = [], "  " * depth, 0
        while n < len(statements):
            products, summed = statements[n]
            reads_all = [a for _, _, reads in products for a, _ in reads]
            guards = [a for a in dict.fromkeys(reads_all) if a in self.optional]
            run = [products]
            while block.fuse and summed and not guards and n + len(run) < len(statements) and \
                    statements[n + len(run)][1] == summed:
                run.append(statements[n + len(run)][0])
            n += len(run)
            if guards:
                body.append(ind + "if (%s)" % " && ".join(guards))
            d = depth + (1 if guards else 0)
            for i in summed:
                body.append("  " * d + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
                d += 1
            if len(run) > 1:
                body[-1] += " {"
            for products in run:
                op = "+=" if products[0][0] > 0 else "-="
                body.append(wrap("  " * d + "%s %s " % (acc, op), self.expression(products) + ";", "  " * (d + 2)))
            if len(run) > 1:
                body.append("  " * (d - 1) + "}")
        return body

    def block_tail(self, block, body, depth, target, idx):
        ind, acc = "  " * depth, self.acc
        if block.scatter:
            a, b, c, i, j, k = idx
            body.append(ind + "%s = %s + %s;" % (acc, target, acc))
            body.append(ind + "if (%s == %s || %s == %s || %s == %s || %s == %s) %s = 0;"
                        % (a, b, b, c, i, j, j, k, acc))
            body.append(ind + "amplitude::scatter_triples(%s, {%s, %s, %s}, {%s, %s, %s}, %s, %s, %s);"
                        % (block.out_array, a, b, c, i, j, k, acc, self.spaces[a], self.spaces[i]))
        elif block.into:
            body.append(ind + "%s = %s;" % (target, acc))
        else:
            sign = block.scale[0] if block.scale else 1
            scaled = (scale_code(block.scale) if block.scale else "") + acc
            body.append(ind + "%s %s %s;" % (target, "+=" if sign > 0 else "-=", scaled))
            if block.minus:
                p, q = block.minus
                swapped = self.element(block.out_array, [{p: q, q: p}.get(i, i) for i in idx])
                body.append(ind + "%s %s %s;" % (swapped, "-=" if sign > 0 else "+=", scaled))
        body.append("  " * (depth - 1) + "}")
        return body

    def function_params(self, fname, seen=None):
        """The arrays a function of indices reads (its nested functions' and
        combinations' among them), in the routine's parameter order, and the
        lengths of the spaces it runs over."""
        seen = set() if seen is None else seen
        block = self.functions[fname]
        merged = self.block_spaces(block)
        # Only the lengths it reads: loop bounds, strides of the arrays it
        # reads and those its nested functions take.
        reads, spaces = set(), set()
        for products, summed in block.statements:
            spaces |= {merged[i] for i in summed}
            for _, _, rs in products:
                for a, idx in rs:
                    if a in self.functions and a not in seen:
                        seen.add(a)
                        names, more = self.function_params(a, seen)
                        reads |= set(names)
                        spaces |= set(more)
                    elif a in self.combos:
                        reads |= {r[0][0] for _, _, r in self.combos[a][1]}
                        spaces |= {sp for _, _, r in self.combos[a][1] for sp in self.arrays[r[0][0]][:-1]}
                    elif a not in self.functions:
                        reads.add(a)
                        spaces |= set(self.arrays[a][:-1])
        names = [d.split()[-1].lstrip("*") for d in self.args]
        return [n for n in names if n in reads], [sp for sp in self.sizes if sp in spaces]

    def function_code(self, fname):
        """A function of indices: its sum from zero, returned (negated under
        a negative scale)."""
        block = self.functions[fname]
        self.spaces = self.block_spaces(block)
        try:
            names, spaces = self.function_params(fname)
            decls = {d.split()[-1].lstrip("*"): d for d in self.args}
            args = [decls[n] for n in names] + ["Index %s" % i for i in block.out_index] + \
                ["Index %s" % sp for sp in spaces]
            head = "double %s_%s(" % (self.name, fname)
            body = (["[[gnu::always_inline]] inline"] if block.outline == "inline" else
                    ["[[gnu::noinline]]"] if block.outline else []) + \
                [wrap(head, ", ".join(args) + ") {", " " * len(head), ", "), "  double %s = 0;" % self.acc]
            body += self.statement_lines(block, block.statements, 1, self.acc)
            neg = block.scale and block.scale[0] < 0
            body.append("  return %s%s;" % ("-" if neg else "", self.acc))
            return "\n".join(body) + "\n}\n"
        finally:
            self.spaces = self.base_spaces

    def part_routine(self, label, blocks):
        """The routine forming one part: the arrays it reads as given, those
        it writes as outputs, scalars by value or by reference, and the
        lengths of the spaces it runs over. A line of C++ among its blocks
        (a local accumulator declared) runs in its place inside the part."""
        formed = [x for b in blocks for x in (b.blocks if isinstance(b, Given) else [b]) if not isinstance(x, str)]
        written = {a for b in formed for a in (b.written if isinstance(b, NestBlock) else [b.out_array])}
        read, cread = set(), set()
        spaces = set()
        for b in formed:
            merged = self.block_spaces(b)
            for products, summed in b.statements:
                for _, _, reads in products:
                    for a, idx in reads:
                        if a in self.combos:
                            read |= {r[0][0] for _, _, r in self.combos[a][1]}
                            cread.add(a)
                        elif not (isinstance(b, NestBlock) and a in b.locals):
                            read.add(a)
                        spaces |= {merged[i] for i in idx}
            spaces |= {merged[i] for i in b.out_index}
        for pname, (_, text) in self.positions.items():
            base = text.split("[")[0].strip()
            if pname in written:
                written.add(base)
            if pname in read:
                read.add(base)
        args, names = [], []
        for decl in self.args:
            name = decl.split()[-1].lstrip("*")
            if name in written or name in read:
                args.append(decl)
                names.append(name)
        for a in self.scratch:
            if a in written:
                args.append(("double* " if self.arrays[a] else "double& ") + a)
            elif a in read:
                args.append(("const double* " if self.arrays[a] else "double ") + a)
            else:
                continue
            names.append(a)
        sizes = {sp: sp for sp in self.sizes if sp in spaces}
        args += ["Index %s" % sp for sp in sizes]
        names += list(sizes)
        # A part carries the combinations it reads (and states only those).
        used = written | read | cread
        arrays = {a: " ".join(self.arrays[a]) for a in self.arrays if a in used}
        combos = {c: d for c, d in self.combo_defs.items() if c in arrays}
        sub = Routine("%s_%s" % (self.name, label), "the %s of %s" % (label.replace("_", " "), self.name), None,
                      self.base_spaces, arrays, sizes, args, None, optional=self.optional & set(arrays),
                      blocks=blocks, combos=combos, scalars=self.scalars, zero=self.zero & set(arrays),
                      positions={k: (" ".join(f), t) for k, (f, t) in self.positions.items() if k in arrays})
        head = "  %s(" % sub.name
        return sub, wrap(head, ", ".join(names) + ");", " " * len(head), ", ")

    def code(self):
        if self.parts:
            subs = [self.part_routine(label, blocks) for label, blocks in self.parts]
            words = set(re.findall(r"\w+", " ".join(call for _, call in subs)))
            lengths = ", ".join("%s = %s" % (space, param) for space, param in self.sizes.items()
                                if space != param and space in words)
            body = ["  const Index %s;" % lengths] if lengths else []
            body += self.scratch_lines()
            body += [call for _, call in subs]
            if any(self.arrays[a] for a in self.scratch):
                body.append("  arena_free(block);")
            codes = [sub.code() for sub, _ in subs]
            if self.inline_parts or self.outline_parts:
                attribute = "[[gnu::always_inline]] inline" if self.inline_parts else "[[gnu::noinline]]"
                codes = [c.replace("\nvoid %s(" % sub.name, "\n%s\nvoid %s(" % (attribute, sub.name), 1)
                         for c, (sub, _) in zip(codes, subs)]
            helpers = "namespace {\n\n" + "\n".join(codes) + "\n}  // namespace\n\n"
            comment = wrap("// %s: %s, in parts: " % (self.name, self.note),
                           ", ".join(label.replace("_", " ") for label, _ in self.parts), "//   ", ", ") + "\n"
            return helpers + comment + self.declaration(" {")[:-2] + " {\n" + "\n".join(body) + "\n}\n"
        sig = self.declaration(" {")[:-2]
        calls = self.calls + [b for b in self.steps if isinstance(b, str)]
        words = set(re.findall(r"\w+", " ".join(calls)))
        lengths = ", ".join("%s = %s" % (space, param) for space, param in self.sizes.items()
                            if space != param and (self.blocks or space in words))
        body = ["  const Index %s;" % lengths] if lengths else []
        if self.guard:
            body.append("  if (%s) return;" % self.guard)
        body += self.scratch_lines()
        body += ["  %s" % c for c in self.calls]
        for step in self.steps:
            if isinstance(step, Given):
                body.append("  if (%s) {" % step.cond)
                for inner in step.blocks:
                    lines = ["  " + inner] if isinstance(inner, str) else self.block_code(inner)
                    body += ["  " + line for line in "\n".join(lines).split("\n")]
                body.append("  }")
                continue
            body += ["  " + step] if isinstance(step, str) else self.block_code(step)
        if any(self.arrays[a] for a in self.scratch):
            body.append("  arena_free(block);")
        comment = ["// %s: %s" % (self.name, self.note)] + [wrap("//   ", l, "//       ") for l in self.equation()]
        helpers = ""
        if self.functions:
            helpers = "namespace {\n\n" + "\n".join(self.function_code(f) for f in self.functions) + \
                "\n}  // namespace\n\n"
        return helpers + "\n".join(comment) + "\n" + sig + " {\n" + "\n".join(body) + "\n}\n"
