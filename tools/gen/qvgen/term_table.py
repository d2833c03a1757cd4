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

    def __init__(self, output, statements, scale=None, direct=False, spaces=None, when=(), into=False):
        self.out_array, self.out_index = output[0], output[1].split()
        parsed = [parse_statement(s) for s in statements]
        self.statements = [(products, summed) for products, summed, _ in parsed]
        self.permutations = [pairs for _, _, pairs in parsed]
        self.scale, self.direct = parse_scale(scale), direct
        self.spaces, self.when = spaces or {}, list(when)
        # into: the accumulator starts from the element and is stored back
        # (x = G; x += ...; G = x) instead of being added to it at the end.
        self.into = into


class Routine:
    """One generated kernel. output = (array, indices) with its statements,
    or blocks = [((array, indices), statements), ...] formed one after the
    other; spaces maps every index letter to its space; arrays maps every
    array to the spaces of its slots; sizes maps every space to the int
    parameter giving its length; args is the C parameter list in order;
    optional the arrays that may be null."""

    def __init__(self, name, note, output, spaces, arrays, sizes, args, statements, optional=(), blocks=None,
                 combos=None, scalars=(), calls=()):
        self.name, self.note = name, note
        self.base_spaces = {k: v for k, v in spaces.items()}
        self.spaces = self.base_spaces
        self.arrays = {k: v.split() for k, v in arrays.items()}
        self.sizes, self.args, self.optional = sizes, args, set(optional)
        self.scalars = list(scalars)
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
        if blocks is None:
            blocks = [(output, statements)]
        # A string among the blocks is a line of C++ run in its place (a call of
        # a shared helper between two blocks).
        self.steps = [b if isinstance(b, (Block, str)) else Block(*b) for b in blocks]
        self.blocks = [b for b in self.steps if isinstance(b, Block)]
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
            if block.out_array not in self.arrays:
                fail("output %s has no shape" % block.out_array)
            self.spaces = self.block_spaces(block)
            self.check_block(block, fail)
            self.spaces = self.base_spaces
            if block.direct and (len(block.statements) != 1 or block.statements[0][1]):
                fail("direct block %s has sums or several statements" % block.out_array)
            if block.direct and block.scale is None:
                fail("direct block %s has no scale" % block.out_array)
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
        for cname, (_, products) in self.combos.items():
            if cname in used:
                used.discard(cname)
                used |= {reads[0][0] for _, _, reads in products}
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
        if array in self.combos:
            formal, products = self.combos[array]
            rename = dict(zip(formal, idx))
            expr = ""
            for n, (sign, factor, reads) in enumerate(products):
                a, fidx = reads[0]
                term = ("" if factor == 1 else literal(factor) + " * ") + self.element(a, [rename[i] for i in fidx])
                expr += ("-" if sign < 0 else "") + term if n == 0 else (" + " if sign > 0 else " - ") + term
            return "(%s)" % expr
        dims = self.arrays[array][:-1]
        return "%s[%s(%s, %s)]" % (array, AT[len(idx)], ", ".join(idx), ", ".join(dims))

    def declaration(self, end=";"):
        head = "void %s(" % self.name
        return wrap(head, ", ".join(self.args) + ")" + end, " " * len(head), ", ")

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
                lead = ""
                if block.scale:
                    first *= block.scale[0]
                    lead = scale_text(block.scale) + " "
                    if lead == "1 ":
                        lead = ""
                lines.append("%s %s %s%s%s%s" % (out, "+=" if first > 0 else "-=", lead, perm, sums, body))
        for cname, (formal, products) in self.combos.items():
            body = ""
            for n, (sign, factor, reads) in enumerate(products):
                term = ("" if factor == 1 else fraction_text(factor) + " ") + \
                    "%s[%s]" % (reads[0][0], ",".join(reads[0][1]))
                body += ("-" if sign < 0 else "") + term if n == 0 else (" + " if sign > 0 else " - ") + term
            lines.append("with %s[%s] = %s" % (cname, ",".join(formal), body))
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
        body = []
        depth = 1
        if block.when:
            body.append("  " * depth + "if (%s)" % " && ".join(block.when))
            depth += 1
        for i in reversed(block.out_index):
            body.append("  " * depth + "for (Index %s = 0; %s < %s; ++%s)" % (i, i, self.spaces[i], i))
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
        body.append(ind + "double %s = %s;" % (acc, target if block.into else "0"))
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
            body.append(wrap("  " * d + "%s %s " % (acc, op), self.expression(products) + ";", "  " * (d + 2)))
        if block.into:
            body.append(ind + "%s = %s;" % (target, acc))
        elif block.scale:
            op = "+=" if block.scale[0] > 0 else "-="
            body.append(ind + "%s %s %s%s;" % (target, op, scale_code(block.scale), acc))
        else:
            body.append(ind + "%s += %s;" % (target, acc))
        body.append("  " * (depth - 1) + "}")
        return body

    def code(self):
        sig = self.declaration(" {")[:-2]
        calls = self.calls + [b for b in self.steps if isinstance(b, str)]
        words = set(re.findall(r"\w+", " ".join(calls)))
        lengths = ", ".join("%s = %s" % (space, param) for space, param in self.sizes.items()
                            if space != param and (self.blocks or space in words))
        body = ["  const Index %s;" % lengths] if lengths else []
        body += ["  %s" % c for c in self.calls]
        for step in self.steps:
            body += ["  " + step] if isinstance(step, str) else self.block_code(step)
        comment = ["// %s: %s" % (self.name, self.note)] + [wrap("//   ", l, "//       ") for l in self.equation()]
        return "\n".join(comment) + "\n" + sig + " {\n" + "\n".join(body) + "\n}\n"
