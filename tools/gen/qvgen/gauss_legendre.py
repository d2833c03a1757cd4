"""Gauss-Legendre rules of 2n points on [-1, 1], n = 1 .. 30: the n positive
nodes (roots of P_2n) in ascending order and their weights
2 / ((1 - x^2) P_2n'(x)^2), which sum to 1 over the positive half.

Each root is found by Newton's method in 80-digit decimal arithmetic from
the estimate cos(pi (i - 1/4) / (2n + 1/2)), P and P' from the three-term
recurrence; every value is then rounded once to the nearest double. The rule
is checked in the same arithmetic: the weights sum to 1, the even powers
t^2k, 2k <= 4n - 2, integrate to 1/(2k + 1) over [0, 1] to 60 digits, each
weight agrees with the second form 2 (1 - x^2) / (2n P_2n-1(x))^2 to 70
digits, and no value lies within 1e-30 units in the last place of a midpoint
between two doubles (so its rounding is the correctly rounded double).

The test reference (tests/dft/grids/gen/gauss_legendre_reference.inc) holds
the same nodes and weights to 40 significant digits.
"""
import math
from decimal import Decimal, localcontext

from .common import banner, literal

FAMILY = "gauss_legendre"
MAX_ORDER = 30
PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899863")


def legendre(m, x):
    """P_m(x) and P_m'(x)."""
    p0, p1 = Decimal(1), x
    for k in range(2, m + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    return p1, m * (x * p1 - p0) / (x * x - 1)


def cos(x):
    """cos by its series (|x| <= pi)."""
    term, total, k = Decimal(1), Decimal(1), 0
    while abs(term) > Decimal("1e-90"):
        k += 2
        term = -term * x * x / (k * (k - 1))
        total += term
    return total


def rule(n):
    m = 2 * n
    nodes, weights = [], []
    for i in range(1, n + 1):
        x = cos(PI * (Decimal(i) - Decimal("0.25")) / (Decimal(m) + Decimal("0.5")))
        for _ in range(100):
            p, dp = legendre(m, x)
            step = p / dp
            x -= step
            if abs(step) < Decimal("1e-75"):
                break
        p, dp = legendre(m, x)
        w = 2 / ((1 - x * x) * dp * dp)
        q = legendre(m - 1, x)[0]
        if abs(w - 2 * (1 - x * x) / (m * q) ** 2) > Decimal("1e-70"):
            raise SystemExit("gauss_legendre: the two weight forms of order %d differ" % n)
        nodes.append(x)
        weights.append(w)
    nodes.reverse()
    weights.reverse()
    if abs(sum(weights) - 1) > Decimal("1e-60"):
        raise SystemExit("gauss_legendre: the weights of order %d do not sum to 1" % n)
    for k in range(2 * n):
        moment = sum(w * x ** (2 * k) for x, w in zip(nodes, weights))
        if abs(moment - Decimal(1) / (2 * k + 1)) > Decimal("1e-60"):
            raise SystemExit("gauss_legendre: order %d misses t^%d" % (n, 2 * k))
    for v in nodes + weights:
        rounded(v)
    return nodes, weights


def rounded(v):
    """The double nearest v, refusing a v too near a midpoint to tell."""
    f = float(v)
    ulp = Decimal(math.ulp(f))
    if ulp / 2 - abs(Decimal(f) - v) < ulp * Decimal("1e-30"):
        raise SystemExit("gauss_legendre: %s is too near a midpoint between doubles" % v)
    return f


def digits40(v):
    return format(v, ".39E")


def files():
    with localcontext() as ctx:
        ctx.prec = 80
        rows, refs = [], []
        for n in range(1, MAX_ORDER + 1):
            nodes, weights = rule(n)
            pairs = ["%s, %s" % (literal(rounded(x)), literal(rounded(w))) for x, w in zip(nodes, weights)]
            rows.append("    // order %d\n    %s," % (n, ",\n    ".join(pairs)))
            refs.append("    // order %d\n    %s," % (n, ",\n    ".join(
                '"%s", "%s"' % (digits40(x), digits40(w)) for x, w in zip(nodes, weights))))
    header = banner(FAMILY, "Gauss-Legendre nodes and weights, positive half, orders 1 to 30.") + """#pragma once

namespace qv::gauss_gen {

constexpr int kMaxOrder = %d;
// (node, weight) pairs of the orders 1, 2, ... one after the other: order n
// at index n (n - 1), node i at n (n - 1) + 2i, its weight next.
extern const double kNodesWeights[kMaxOrder * (kMaxOrder + 1)];

}  // namespace qv::gauss_gen
""" % MAX_ORDER
    source = banner(FAMILY, "Roots of P_2n by Newton's method in 80-digit decimal arithmetic.") + """#include "dft/grids/gen/gauss_legendre.hpp"

namespace qv::gauss_gen {

const double kNodesWeights[kMaxOrder * (kMaxOrder + 1)] = {
%s
};

}  // namespace qv::gauss_gen
""" % "\n".join(rows)
    reference = banner(FAMILY, "Gauss-Legendre nodes and weights to 40 significant digits (80-digit roots).") + """#pragma once

namespace gauss_legendre_reference {

constexpr int kMaxOrder = %d;
// (node, weight) pairs of the orders 1, 2, ... as decimal strings: order n at
// index n (n - 1), node i at n (n - 1) + 2i, its weight next.
constexpr const char* kNodesWeights[kMaxOrder * (kMaxOrder + 1)] = {
%s
};

}  // namespace gauss_legendre_reference
""" % (MAX_ORDER, "\n".join(refs))
    return {"src/dft/grids/gen/gauss_legendre.hpp": header, "src/dft/grids/gen/gauss_legendre.cpp": source,
            "tests/dft/grids/gen/gauss_legendre_reference.inc": reference}
