"""Real solid harmonics of degrees 0..9: the Cartesian-harmonic transforms
(spharm), the straight-line evaluators with derivatives (shval0..shval3) and
a high-precision table of C_l and D_l for the tests.

S_lm = N_lm P_lk(z, r^2) A_m(x, y) as in angular_index.hpp. Every coefficient
is c sqrt(n) with c rational and n = N_lm^2 rational, so it is rounded once to
double as sign(c) sqrt(c^2 n). D_l = (C_l C_l^T)^-1 C_l = N^-1 (R R^T)^-1 R with
C_l = N R (N diagonal, R rational): its entries are d / N_lm, d rational, and
are rounded the same way. The inverse of R R^T is taken in exact rationals.
"""
from decimal import Decimal, localcontext
from fractions import Fraction
from math import comb, factorial

from .common import banner, cartlist, cartoff, literal, sqrt_fraction

FAMILY = "solid_harmonics"
LMAX = 9
DERIV_NAMES = ["value", "first derivatives", "first and second derivatives",
               "derivatives up to third order"]


def harm_m(j):
    return (j + 1) // 2 if j & 1 else -(j // 2)


def cartpos(a, b, c):
    return cartlist(a + b + c).index((a, b, c))


def stackpos(t):
    return cartoff(sum(t)) + cartpos(*t)


def poly_mul(p, q):
    out = {}
    for ta, ca in p.items():
        for tb, cb in q.items():
            t = (ta[0] + tb[0], ta[1] + tb[1], ta[2] + tb[2])
            out[t] = out.get(t, 0) + ca * cb
    return {t: c for t, c in out.items() if c != 0}


def r2_power(j):
    p = {(0, 0, 0): Fraction(1)}
    r2 = {(2, 0, 0): Fraction(1), (0, 2, 0): Fraction(1), (0, 0, 2): Fraction(1)}
    for _ in range(j):
        p = poly_mul(p, r2)
    return p


def a_m(m):
    """Re (m >= 0) or Im (m < 0) of (x + iy)^|m|: sum_t binom(k, t) x^(k-t) (iy)^t."""
    k = abs(m)
    p = {}
    for t in range(k + 1):
        if (m >= 0) != (t % 2 == 0):
            continue
        sign = -1 if (t // 2) % 2 else 1
        p[(k - t, t, 0)] = Fraction(sign * comb(k, t))
    return p


def harmonic(l, m):
    """(rational polynomial R, N^2) with S_lm = sqrt(N^2) R."""
    k = abs(m)
    plk = {}
    for j in range((l - k) // 2 + 1):
        c = Fraction((-1) ** j * comb(l, j) * comb(2 * l - 2 * j, l) * factorial(l - 2 * j),
                     2 ** l * factorial(l - 2 * j - k))
        for t, v in poly_mul(r2_power(j), {(0, 0, l - 2 * j - k): Fraction(1)}).items():
            plk[t] = plk.get(t, 0) + c * v
    n2 = Fraction((2 * l + 1) * (1 if m == 0 else 2) * factorial(l - k), factorial(l + k))
    return poly_mul(plk, a_m(m)), n2


def rounded(c, n2):
    """c sqrt(n2) rounded once to double."""
    if c == 0:
        return 0.0
    v = sqrt_fraction(c * c * n2)
    return v if c > 0 else -v


def exact_rows(l):
    """Rational rows R (2l+1 x ncart) and N^2 per row."""
    cl = cartlist(l)
    rows, n2s = [], []
    for j in range(2 * l + 1):
        p, n2 = harmonic(l, harm_m(j))
        rows.append([p.get(t, Fraction(0)) for t in cl])
        n2s.append(n2)
    return rows, n2s


def inverse(a):
    n = len(a)
    m = [list(r) + [Fraction(int(i == j)) for j in range(n)] for i, r in enumerate(a)]
    for col in range(n):
        piv = next(r for r in range(col, n) if m[r][col] != 0)
        m[col], m[piv] = m[piv], m[col]
        inv = 1 / m[col][col]
        m[col] = [v * inv for v in m[col]]
        for r in range(n):
            if r != col and m[r][col] != 0:
                f = m[r][col]
                m[r] = [a_ - f * b_ for a_, b_ in zip(m[r], m[col])]
    return [r[n:] for r in m]


def pseudo_rows(l):
    """Rational rows Q with D_l = N^-1 Q, Q = (R R^T)^-1 R; and N^2 per row."""
    rows, n2s = exact_rows(l)
    g = [[sum(a * b for a, b in zip(ri, rj)) for rj in rows] for ri in rows]
    gi = inverse(g)
    q = [[sum(gi[i][k] * rows[k][c] for k in range(len(rows))) for c in range(len(rows[0]))]
         for i in range(len(rows))]
    return q, n2s


# ---------------------------------------------------------------- spharm

def signed_sum(terms):
    """'a * x + b * y - c * z' from (double, operand) pairs, in the given order."""
    text = ""
    for v, operand in terms:
        lit = literal(abs(v))
        if not text:
            text = ("-" if v < 0 else "") + lit + " * " + operand
        else:
            text += (" - " if v < 0 else " + ") + lit + " * " + operand
    return text or "0.0"


def spharm_member(kind, l, matrix):
    """kind 'c' (sph = C cart), 't' (cart = C^T sph), 'd' (sph = D cart)."""
    nh, nc = len(matrix), len(matrix[0])
    if kind == "t":
        head = "void spharm_t%d(double* cart, const double* sph) {\n" % l
        lines = ["  cart[%d] = %s;" % (c, signed_sum([(matrix[r][c], "sph[%d]" % r) for r in range(nh)
                                                       if matrix[r][c] != 0])) for c in range(nc)]
    else:
        head = "void spharm_%s%d(const double* cart, double* sph) {\n" % (kind, l)
        lines = ["  sph[%d] = %s;" % (r, signed_sum([(matrix[r][c], "cart[%d]" % c) for c in range(nc)
                                                     if matrix[r][c] != 0])) for r in range(nh)]
    return head + "\n".join(lines) + "\n}\n"


def c_matrix(l):
    rows, n2s = exact_rows(l)
    return [[rounded(c, n2) for c in row] for row, n2 in zip(rows, n2s)]


def d_matrix(l):
    q, n2s = pseudo_rows(l)
    return [[rounded(c, 1 / n2) for c in row] for row, n2 in zip(q, n2s)]


def spharm_files():
    what = "Cartesian-to-solid-harmonic transforms by degree (solid_harmonics.hpp)."
    decls = []
    bodies = []
    for l in range(LMAX + 1):
        c, d = c_matrix(l), d_matrix(l)
        bodies += [spharm_member("c", l, c), spharm_member("t", l, c), spharm_member("d", l, d)]
        decls += ["void spharm_c%d(const double* cart, double* sph);" % l,
                  "void spharm_t%d(double* cart, const double* sph);" % l,
                  "void spharm_d%d(const double* cart, double* sph);" % l]
    hpp = banner(FAMILY, what) + """#pragma once

namespace qv {

// Degree l members: spharm_c sph = C_l cart, spharm_t cart = C_l^T sph,
// spharm_d sph = D_l cart; only the nonzero entries enter the sums.
%s

}  // namespace qv
""" % "\n".join(decls)
    cpp = banner(FAMILY, what) + """#include "integrals/auxiliary/gen/spharm.hpp"

namespace qv {

%s
}  // namespace qv
""" % "\n".join(bodies)
    return {"src/integrals/auxiliary/gen/spharm.hpp": hpp, "src/integrals/auxiliary/gen/spharm_degrees.cpp": cpp}


# ---------------------------------------------------------------- shval

def falling(n, k):
    out = 1
    for i in range(k):
        out *= n - i
    return out


def operand(t):
    """The work-array element holding monomial t (1 for the constant)."""
    return None if sum(t) == 0 else "w[%d]" % stackpos(t)


def component(poly, n2, d):
    """Expression of the derivative d = (a, b, c) of sqrt(n2) poly, terms in
    the Cartesian order of the lowered degree."""
    lowered = {}
    for (i, j, k), c in poly.items():
        f = falling(i, d[0]) * falling(j, d[1]) * falling(k, d[2])
        if f:
            t = (i - d[0], j - d[1], k - d[2])
            lowered[t] = lowered.get(t, 0) + c * f
    if not lowered:
        return "0.0"
    deg = sum(next(iter(lowered)))
    terms = [(rounded(lowered[t], n2), t) for t in cartlist(deg) if lowered.get(t, 0) != 0]
    if deg == 0:
        return literal(terms[0][0]) if terms[0][0] > 0 else "-" + literal(-terms[0][0])
    return signed_sum([(v, operand(t)) for v, t in terms])


def monomial_block(l):
    lines = []
    for t in cartlist(l):
        if t[0]:
            lower, axis = (t[0] - 1, t[1], t[2]), 1
        elif t[1]:
            lower, axis = (t[0], t[1] - 1, t[2]), 2
        else:
            lower, axis = (t[0], t[1], t[2] - 1), 3
        lines.append("  w[%d] = w[%d] * w[%d];" % (stackpos(t), stackpos(lower), axis))
    return ("[[gnu::always_inline]] inline void shval_monomials_%d(double* w) {\n" % l
            + "\n".join(lines) + "\n}\n")


def shval_block(order, l):
    nc = cartoff(order + 1)
    derivs = [t for n in range(order + 1) for t in cartlist(n)]
    lines = []
    for j in range(2 * l + 1):
        poly, n2 = harmonic(l, harm_m(j))
        base = nc * (l * l + j)
        for s, d in enumerate(derivs):
            lines.append("  out[%d] = %s;" % (base + s, component(poly, n2, d)))
    args = "double* out" if l == 0 else "double* out, const double* w"
    return ("[[gnu::always_inline]] inline void shval%d_%d(%s) {\n" % (order, l, args)
            + "\n".join(lines) + "\n}\n")


def shval_files():
    what = "Degree blocks of the solid-harmonic evaluators shval0..shval3 (harmonic_values.hpp)."
    parts = ["""// shval_monomials_l: the monomials of degree l, each the product of one of
// degree l - 1 and one of x, y, z (w[1..3]), at w[cartoff(l) + cartpos].
// shvalD_l: the records l^2 .. l^2 + 2l of the evaluator of derivative order
// D, nc = cartoff(D + 1) doubles each; every component is a sum of literal
// constants times monomials of degree l - (derivative order), the values in
// the same order of terms for every D."""]
    for l in range(2, LMAX + 1):
        parts.append(monomial_block(l))
    for order in range(4):
        for l in range(LMAX + 1):
            parts.append(shval_block(order, l))
    hpp = banner(FAMILY, what) + """#pragma once

namespace qv::shval_gen {

%s
}  // namespace qv::shval_gen
""" % "\n".join(parts)
    return {"src/integrals/harmonics/gen/shval_blocks.hpp": hpp}


# ---------------------------------------------------------------- reference

def decimal_entry(c, n2, ctx):
    if c == 0:
        return "0"
    v = (Decimal(c.numerator) / Decimal(c.denominator)) * (
        Decimal(n2.numerator) / Decimal(n2.denominator)).sqrt(ctx)
    return format(ctx.plus(v), ".25e")


def reference_files():
    what = "C_l and D_l of degrees 0..9 to 25 digits, from exact rationals and decimal roots."
    rows_out = []
    with localcontext() as ctx:
        ctx.prec = 40
        for l in range(LMAX + 1):
            rows, n2s = exact_rows(l)
            q, _ = pseudo_rows(l)
            for r in range(2 * l + 1):
                for col in range(len(rows[0])):
                    cv, dv = rows[r][col], q[r][col]
                    if cv == 0 and dv == 0:
                        continue
                    rows_out.append("    {%d, %d, %d, %sL, %sL}," % (
                        l, r, col, decimal_entry(cv, n2s[r], ctx), decimal_entry(dv, 1 / n2s[r], ctx)))
    inc = banner(FAMILY, what) + """#pragma once

namespace solid_harmonic_reference {

struct Entry {
  int l, row, col;
  long double c, d;  // C_l and D_l at (row, col)
};

// Every (row, col) where C_l or D_l is nonzero; all other entries are 0.
constexpr Entry kEntries[] = {
%s
};

}  // namespace solid_harmonic_reference
""" % "\n".join(rows_out)
    return {"tests/integrals/auxiliary/gen/solid_harmonic_reference.inc": inc}


def files():
    out = {}
    out.update(spharm_files())
    out.update(shval_files())
    out.update(reference_files())
    return out
