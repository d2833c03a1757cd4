"""The dot products wdot_0 .. wdot_22 of packed Hermite arrays and their table.

Member L sums a[i] b[i] over the cartoff(L + 1) elements of a packed array
of degree up to L, written out in eight partial sums (element i into sum
i mod 8, so that eight additions are in flight), which are added pairwise
at the end.
"""
from .common import banner, cartoff

MAX_DEGREE = 22
FAMILY = "hermite_packed"
SPLIT = [(0, 14), (15, 19), (20, 22)]  # members per source file, about equal lengths
SUMS = 8
PER_LINE = 4


def pairwise(terms):
    """Sum of the terms as a balanced tree: ((s0 + s1) + (s2 + s3)) + ..."""
    while len(terms) > 1:
        terms = ["(%s + %s)" % (terms[i], terms[i + 1]) if i + 1 < len(terms) else terms[i]
                 for i in range(0, len(terms), 2)]
    return terms[0][1:-1] if terms[0].startswith("(") else terms[0]


def member(L):
    n = cartoff(L + 1)
    head = "double wdot_%d(const double* a, const double* b) {\n" % L
    if n == 1:
        return head + "  return a[0] * b[0];\n}\n"
    k = min(SUMS, n)
    lines = ["  double s%d = a[%d] * b[%d];" % (i, i, i) for i in range(k)]
    for start in range(k, n, PER_LINE):
        group = ["s%d += a[%d] * b[%d];" % (i % SUMS, i, i) for i in range(start, min(start + PER_LINE, n))]
        lines.append("  " + " ".join(group))
    total = pairwise(["s%d" % i for i in range(k)])
    return head + "\n".join(lines) + "\n  return %s;\n}\n" % total


def files():
    what = "Dot products of packed Hermite arrays by degree (hermite_packed.hpp)."
    out = {}
    decls = "\n".join("double wdot_%d(const double* a, const double* b);" % L for L in range(MAX_DEGREE + 1))
    out["src/integrals/auxiliary/gen/wdot.hpp"] = banner(FAMILY, what) + """#pragma once

namespace qv {

// sum over i < cartoff(L + 1) of a[i] b[i], member L of the table wdot.
%s

}  // namespace qv
""" % decls
    for lo, hi in SPLIT:
        body = "\n".join(member(L) for L in range(lo, hi + 1))
        out["src/integrals/auxiliary/gen/wdot_%d_%d.cpp" % (lo, hi)] = banner(FAMILY, what) + """#include "integrals/auxiliary/gen/wdot.hpp"

namespace qv {

%s
}  // namespace qv
""" % body
    entries = ",\n".join("    wdot_%d" % L for L in range(MAX_DEGREE + 1))
    out["src/integrals/auxiliary/gen/wdot_table.cpp"] = banner(FAMILY, what) + """#include "integrals/auxiliary/gen/wdot.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"

namespace qv {

const WdotTable wdot = {{
%s,
}};

}  // namespace qv
""" % entries
    return out
