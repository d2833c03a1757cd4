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
"""
import re
from fractions import Fraction

AT = {2: "at2", 4: "at4", 6: "at6"}

_PRODUCT = re.compile(r"\s*([+-])\s*(\d+(?:/\d+)?)?\s*((?:\w+\[[^\]]*\]\s*)+)")
_FACTOR = re.compile(r"(\w+)\[([^\]]*)\]")


class TermError(SystemExit):
    pass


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
        if len(line) + len(piece.rstrip()) > width and line.strip() and line != head:
            lines.append(line.rstrip())
            line = indent + part.lstrip()
        else:
            line += part
    lines.append(line.rstrip())
    return "\n".join(lines)


class Block:
    """One output block of a routine: its element loops and statements."""

    def __init__(self, output, statements):
        self.out_array, self.out_index = output[0], output[1].split()
        parsed = [parse_statement(s) for s in statements]
        self.statements = [(products, summed) for products, summed, _ in parsed]
        self.permutations = [pairs for _, _, pairs in parsed]


class Routine:
    """One generated kernel. output = (array, indices) with its statements,
    or blocks = [((array, indices), statements), ...] formed one after the
    other; spaces maps every index letter to its space; arrays maps every
    array to the spaces of its slots; sizes maps every space to the int
    parameter giving its length; args is the C parameter list in order;
    optional the arrays that may be null."""

    def __init__(self, name, note, output, spaces, arrays, sizes, args, statements, optional=(), blocks=None):
        self.name, self.note = name, note
        self.spaces = {k: v for k, v in spaces.items()}
        self.arrays = {k: v.split() for k, v in arrays.items()}
        self.sizes, self.args, self.optional = sizes, args, set(optional)
        if blocks is None:
            blocks = [(output, statements)]
        self.blocks = [Block(o, st) for o, st in blocks]
        self.check()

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
        used = set()
        for block in self.blocks:
            if block.out_array not in self.arrays:
                fail("output %s has no shape" % block.out_array)
            self.check_block(block, fail)
            used |= {block.out_array}
            used |= {a for products, _ in block.statements for _, _, reads in products for a, _ in reads}
        for a in self.optional:
            if a not in self.arrays:
                fail("optional %s is no array" % a)
        names = [a.split()[-1].lstrip("*") for a in self.args]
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

    def check_reads(self, reads, fail):
        for array, idx in reads:
            if array not in self.arrays:
                fail("array %s has no shape" % array)
            slots = self.arrays[array]
            if len(slots) != len(idx) or len(idx) not in AT:
                fail("%s[%s] does not match its %d slots" % (array, " ".join(idx), len(slots)))
            for i, s in zip(idx, slots):
                if self.spaces.get(i) is None:
                    fail("index %s has no space" % i)
                if self.spaces[i] != s:
                    fail("index %s of %s runs over %s, the slot over %s" % (i, array, self.spaces[i], s))

    def element(self, array, idx):
        dims = self.arrays[array][:-1]
        return "%s[%s(%s, %s)]" % (array, AT[len(idx)], ", ".join(idx), ", ".join(dims))

    def declaration(self):
        head = "void %s(" % self.name
        return wrap(head, ", ".join(self.args) + ");", " " * len(head), ", ")

    def equation(self):
        """One line per statement, signed as the code adds it: the sign of
        the first product gives += or -=, the others stand relative to it."""
        lines = []
        for block in self.blocks:
            out = "%s[%s]" % (block.out_array, ",".join(block.out_index))
            for (products, summed), pairs in zip(block.statements, block.permutations):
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
                sums = "sum_%s " % "".join(summed) if summed else ""
                lines.append("%s %s %s%s%s" % (out, "+=" if first > 0 else "-=", perm, sums, body))
        return lines

    def block_code(self, block):
        body = []
        depth = 1
        for i in reversed(block.out_index):
            body.append("  " * depth + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
            depth += 1
        body[-1] += " {"
        ind = "  " * depth
        body.append(ind + "double x = 0;")
        for products, summed in block.statements:
            reads_all = [a for _, _, reads in products for a, _ in reads]
            guards = [a for a in dict.fromkeys(reads_all) if a in self.optional]
            if guards:
                body.append(ind + "if (%s)" % " && ".join(guards))
            d = depth + (1 if guards else 0)
            for i in summed:
                body.append("  " * d + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
                d += 1
            op = "+=" if products[0][0] > 0 else "-="
            expr = ""
            for n, (sign, factor, reads) in enumerate(products):
                pre, post = factor_code(factor)
                term = pre + " * ".join(self.element(a, idx) for a, idx in reads) + post
                if n == 0:
                    expr = term
                else:
                    expr += (" + " if sign * products[0][0] > 0 else " - ") + term
            body.append(wrap("  " * d + "x %s " % op, expr + ";", "  " * (d + 2)))
        body.append(ind + "%s += x;" % self.element(block.out_array, block.out_index))
        body.append("  " * (depth - 1) + "}")
        return body

    def code(self):
        sig = self.declaration()[:-1]
        lengths = ", ".join("%s = %s" % (space, param) for space, param in self.sizes.items())
        body = ["  const Index %s;" % lengths]
        for block in self.blocks:
            body += self.block_code(block)
        comment = ["// %s: %s" % (self.name, self.note)] + ["//   " + l for l in self.equation()]
        return "\n".join(comment) + "\n" + sig + " {\n" + "\n".join(body) + "\n}\n"
