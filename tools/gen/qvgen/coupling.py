"""Coupling constants of the real solid harmonics (coupling.hpp).

Three-harmonic tables of C0LLL: G(l1 m1, l2 m2, l3 m3), the unit-sphere
average of S_l1m1 S_l2m2 S_l3m3, for 0 <= l1 <= l2 <= l3 <= 9. On the unit
sphere S_lm = N_lm P_lk(z) rho^k f_m(phi), rho^2 = 1 - z^2, f_m = cos(k phi)
(m >= 0) or sin(k phi) (m < 0), so
  G = N1 N2 N3 (1/2 int_-1^1 P1 P2 P3 rho^(k1+k2+k3) dz) (1/2pi int f1 f2 f3 dphi),
both factors exact rationals; G = sign sqrt(G^2) is rounded once to double.
The azimuthal factor vanishes unless k3 = k1 + k2 or |k1 - k2|, so
rho^(k1+k2+k3) is then a polynomial in z.

Two-centre constants of R0MLL for 0 <= a <= b <= 6, k = 0..a:
  R(a, b, k) = (-1)^(a+k) (2a-1)!! (2b-1)!! sqrt((2a+1)(2b+1)) (a+b)!
               / sqrt((a+k)! (a-k)! (b+k)! (b-k)!).
"""
from fractions import Fraction
from math import comb, factorial

from .common import banner, literal, sqrt_fraction

FAMILY = "coupling"
LMAX = 9
RMAX = 6
# Totals of the three-harmonic tables, checked on every run.
TOTAL_MAGNITUDES = 2040
TOTAL_RECORDS = 9584


def harm_m(j):
    return (j + 1) // 2 if j & 1 else -(j // 2)


def legendre_part(l, k):
    """Coefficients (by power of z) of P_lk(z, 1)."""
    p = [Fraction(0)] * (l + 1)
    for j in range((l - k) // 2 + 1):
        c = Fraction((-1) ** j * comb(l, j) * comb(2 * l - 2 * j, l) * factorial(l - 2 * j),
                     2 ** l * factorial(l - 2 * j - k))
        p[l - 2 * j - k] += c  # r^2j = 1 on the sphere
    return p


def norm2(l, m):
    k = abs(m)
    return Fraction((2 * l + 1) * (1 if m == 0 else 2) * factorial(l - k), factorial(l + k))


def pmul(a, b):
    out = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x:
            for j, y in enumerate(b):
                out[i + j] += x * y
    return out


def rho2_power(n):
    """(1 - z^2)^n by power of z."""
    p = [Fraction(0)] * (2 * n + 1)
    for i in range(n + 1):
        p[2 * i] = Fraction((-1) ** i * comb(n, i))
    return p


def z_average(p):
    """1/2 int_-1^1 p(z) dz."""
    return sum((c / (i + 1) for i, c in enumerate(p) if i % 2 == 0), Fraction(0))


def phi_average(ms):
    """1/2pi int of the product of cos(k phi) (m >= 0) or sin(k phi) (m < 0)."""
    # cos = (e+ + e-)/2, sin = (e+ - e-)/(2i); keep the terms whose
    # frequencies cancel. Complex numbers as (re, im) pairs of Fractions.
    terms = [(0, (Fraction(1), Fraction(0)))]
    for m in ms:
        k = abs(m)
        if m >= 0:
            parts = [(k, (Fraction(1, 2), Fraction(0))), (-k, (Fraction(1, 2), Fraction(0)))]
        else:
            parts = [(k, (Fraction(0), Fraction(-1, 2))), (-k, (Fraction(0), Fraction(1, 2)))]
        new = []
        for f, (a, b) in terms:
            for g, (c, d) in parts:
                new.append((f + g, (a * c - b * d, a * d + b * c)))
        terms = new
    re = sum((c[0] for f, c in terms if f == 0), Fraction(0))
    im = sum((c[1] for f, c in terms if f == 0), Fraction(0))
    assert im == 0
    return re


def gaunt_table(l1, l2, l3):
    """{(p1, p2, p3): (sign, G^2)} of the nonzero values."""
    legs = {}
    for l in (l1, l2, l3):
        for k in range(l + 1):
            legs[(l, k)] = legendre_part(l, k)
    out = {}
    for p3 in range(2 * l3 + 1):
        m3 = harm_m(p3)
        for p2 in range(2 * l2 + 1):
            m2 = harm_m(p2)
            for p1 in range(2 * l1 + 1):
                m1 = harm_m(p1)
                k1, k2, k3 = abs(m1), abs(m2), abs(m3)
                if k3 != k1 + k2 and k3 != abs(k1 - k2):
                    continue
                phi = phi_average((m1, m2, m3))
                if phi == 0:
                    continue
                p = pmul(pmul(legs[(l1, k1)], legs[(l2, k2)]), legs[(l3, k3)])
                p = pmul(p, rho2_power((k1 + k2 + k3) // 2))
                c = z_average(p) * phi
                if c == 0:
                    continue
                out[(p1, p2, p3)] = (1 if c > 0 else -1,
                                     c * c * norm2(l1, m1) * norm2(l2, m2) * norm2(l3, m3))
    return out


def triple_index(s0, s1, s2):
    return s0 + s1 * (s1 + 1) // 2 + s2 * (s2 + 1) * (s2 + 2) // 6


def three_harmonic_tables():
    arrays = []
    slots = {}
    total_mag = total_rec = 0
    for s2 in range(LMAX + 1):
        for s1 in range(s2 + 1):
            for s0 in range(s1 + 1):
                if (s0 + s1 + s2) % 2 or s2 > s0 + s1:
                    continue
                table = gaunt_table(s0, s1, s2)
                n0, n1 = 2 * s0 + 1, 2 * s1 + 1
                keys = sorted(table, key=lambda t: t[0] + n0 * (t[1] + n1 * t[2]))
                mags, where, recs = [], {}, []
                for key in keys:
                    sign, g2 = table[key]
                    if g2 not in where:
                        mags.append(g2)
                        where[g2] = len(mags)
                    recs.append((key[0], key[1], key[2], sign * where[g2]))
                name = "%d%d%d" % (s0, s1, s2)
                arrays.append("constexpr double c%s[%d] = {\n%s};\n" % (
                    name, len(mags), "".join("    %s,\n" % literal(sqrt_fraction(g)) for g in mags)))
                arrays.append("constexpr int32_t n%s[%d] = {\n%s};\n" % (
                    name, 4 * len(recs), "".join("    %d, %d, %d, %d,\n" % r for r in recs)))
                slots[triple_index(s0, s1, s2)] = (name, len(recs))
                total_mag += len(mags)
                total_rec += len(recs)
    if (total_mag, total_rec) != (TOTAL_MAGNITUDES, TOTAL_RECORDS):
        raise SystemExit("coupling: %d magnitudes and %d records, expected %d and %d"
                         % (total_mag, total_rec, TOTAL_MAGNITUDES, TOTAL_RECORDS))
    count = triple_index(0, 0, LMAX + 1)
    nn = "".join("    %d,\n" % (slots[i][1] if i in slots else 0) for i in range(count))
    nc = "".join("    %s,\n" % ("n" + slots[i][0] if i in slots else "nullptr") for i in range(count))
    cn = "".join("    %s,\n" % ("c" + slots[i][0] if i in slots else "nullptr") for i in range(count))
    return "".join(arrays), count, nn, nc, cn


def double_factorial(n):
    out = 1
    while n > 1:
        out *= n
        n -= 2
    return out


def two_centre_tables():
    arrays, entries = [], []
    for b in range(RMAX + 1):
        for a in range(b + 1):
            values = []
            for k in range(a + 1):
                sign = -1 if (a + k) % 2 else 1
                r2 = Fraction((double_factorial(2 * a - 1) * double_factorial(2 * b - 1) * factorial(a + b)) ** 2
                              * (2 * a + 1) * (2 * b + 1),
                              factorial(a + k) * factorial(a - k) * factorial(b + k) * factorial(b - k))
                values.append(literal(sign * sqrt_fraction(r2)))
            arrays.append("constexpr double c%d%d[%d] = {%s};\n" % (a, b, a + 1, ", ".join(values)))
            entries.append("    c%d%d,\n" % (a, b))
    return "".join(arrays), len(entries), "".join(entries)


def files():
    what = "Coupling constants of the real solid harmonics (coupling.hpp)."
    hpp = banner(FAMILY, what) + """#pragma once
#include <cstdint>

namespace qv {
namespace c0lll_tables {

// Sorted degree triples s0 <= s1 <= s2 <= %d at s0 + s1 (s1 + 1)/2 +
// s2 (s2 + 1)(s2 + 2)/6: nn the record count (0 for a triple that breaks the
// parity or triangle rule), nc the records (p0, p1, p2, j: harmonic positions
// in s0, s1, s2 and the signed 1-based index of the magnitude), cn the
// magnitudes; both null for an invalid triple.
constexpr int kTriples = %d;
extern const int32_t nn[kTriples];
extern const int32_t* const nc[kTriples];
extern const double* const cn[kTriples];

}  // namespace c0lll_tables

namespace r0mll_tables {

// R(a, b, k), k = 0..a, for 0 <= a <= b <= %d at a + b (b + 1)/2.
constexpr int kPairs = %d;
extern const double* const cn[kPairs];

}  // namespace r0mll_tables
}  // namespace qv
"""
    arrays3, count3, nn, nc, cn3 = three_harmonic_tables()
    arrays2, count2, cn2 = two_centre_tables()
    hpp = hpp % (LMAX, count3, RMAX, count2)
    cpp = banner(FAMILY, what) + """#include "integrals/auxiliary/gen/coupling_tables.hpp"

namespace qv {
namespace c0lll_tables {
namespace {

%s
}  // namespace

const int32_t nn[kTriples] = {
%s};

const int32_t* const nc[kTriples] = {
%s};

const double* const cn[kTriples] = {
%s};

}  // namespace c0lll_tables

namespace r0mll_tables {
namespace {

%s
}  // namespace

const double* const cn[kPairs] = {
%s};

}  // namespace r0mll_tables
}  // namespace qv
""" % (arrays3, nn, nc, cn3, arrays2, cn2)
    return {"src/integrals/auxiliary/gen/coupling_tables.hpp": hpp, "src/integrals/auxiliary/gen/coupling_tables.cpp": cpp}
