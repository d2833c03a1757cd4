#!/usr/bin/env python3
"""STO-nG expansion tables: least-squares Gaussian fits of Slater functions.

For a Slater function of exponent 1,  phi(r) = N r^(n-1) exp(-r), and ng
Gaussians g_i(r) = r^l exp(-a_i r^2) (the same angular factor on both, so the
fit is radial), the least-squares criterion of the STO-nG work (Hehre,
Stewart and Pople, J. Chem. Phys. 51, 2657 (1969); Stewart, J. Chem. Phys.
52, 431 (1970)) is

    minimise  || phi - sum_i c_i g_i ||^2    over the a_i and c_i.

For fixed exponents the best c solves S c = b with S_ij = <g_i|g_j> and
b_i = <phi|g_i>; the residual is 1 - F with F = b.S^-1.b, the squared overlap
of phi with its normalised expansion.  So the exponents maximise F and the
table holds the coefficients of the normalised expansion, c / sqrt(F).

Inner products are 4 pi int_0^inf f g r^2 dr (the measure of the library's
normalised primitives, 1 / sqrt(S1r(2l+2, 2a)) with S1r(m, x) =
2 pi Gamma((m+1)/2) x^-((m+1)/2)):
    <g_a|g_b>   = 2 pi Gamma(l+3/2) (a+b)^-(l+3/2)
    <phi|g_a>   = 4 pi N I_(n+l+1)(a),   I_k(a) = int_0^inf r^k exp(-r - a r^2) dr
    N^2         = 2^(2n+1) / ((2n)! 4 pi)
with I_0(a) = sqrt(pi/(4a)) erfcx(1/(2 sqrt a)) and the recurrence
    I_(k+1) = (delta_k0 + k I_(k-1) - I_k) / (2a),
all in decimal arithmetic of 60 (search) and 120 (final) digits, so that the
digits lost in erfcx and the recurrence never reach a double.

The exponents are found by BFGS in ln a from several starts (even-tempered
sequences and the fit with one Gaussian fewer, a new exponent put above,
below or between the others), the best maximum is polished by Newton steps
with an analytic gradient and a difference Hessian, and it is checked to be
a maximum (negative definite Hessian) with distinct exponents.

Usage:
  python3 tools/basis/fit_sto_ng.py --check        # fit the rows given below
  python3 tools/basis/fit_sto_ng.py --output src/molecule/molecule_basis/sto_ng_table.hpp
"""

import argparse
import decimal
import math
import multiprocessing
import sys
from decimal import Decimal as D

SEARCH_DIGITS = 60
FINAL_DIGITS = 120

# Rows to produce: ng -> highest n (rows n(n-1)/2 + l, l = 0 .. n-1).
TABLE_NMAX = {2: 7, 3: 7, 4: 7, 5: 6, 6: 6}

# Rows fixed in advance, (exponent, coefficient) pairs; the fit must
# reproduce them to the digits given.
GIVEN = {
    (2, 1, 0): [(0.8518186635030761, 0.2718120297041123),
                (0.15162329268057764, 0.1175706715989733)],
    (3, 1, 0): [(2.2276605842799406, 0.20055999392061052),
                (0.4057711561990637, 0.19397289450619823),
                (0.10981751038705118, 0.0604528786797137)],
    (3, 2, 0): [(2.581578397707616, -0.08701121427698655),
                (0.15676221043035693, 0.10583162589449782),
                (0.06018332271585387, 0.03967820727251646)],
}

L_LETTERS = "spdfghi"


# ---------------------------------------------------------------- constants

def pi_decimal():
    """pi by Machin's formula at the current precision."""
    def arctan_inv(m):
        x = D(1) / m
        x2 = x * x
        term, total, k = x, x, 1
        eps = D(10) ** (-(decimal.getcontext().prec + 2))
        while abs(term) > eps:
            term *= -x2
            total += term / (2 * k + 1)
            k += 1
        return total
    with decimal.localcontext() as ctx:
        ctx.prec += 10
        p = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    return +p


def erfcx(x, pi):
    """exp(x^2) erfc(x) for x >= 0."""
    prec = decimal.getcontext().prec
    if x <= 5:
        # erf(x) = 2/sqrt(pi) exp(-x^2) sum 2^k x^(2k+1) / (2k+1)!!  (positive
        # terms); e^(x^2) erfc = e^(x^2) - that sum: extra digits for the cancellation.
        with decimal.localcontext() as ctx:
            ctx.prec = prec + int(float(x) ** 2 / 2.3) + 10
            x2 = x * x
            term, total, k = x, x, 0
            eps = D(10) ** (-ctx.prec)
            while term > eps * total:
                k += 1
                term = term * 2 * x2 / (2 * k + 1)
                total += term
            r = x2.exp() - 2 / pi.sqrt() * total
        return +r
    # Continued fraction sqrt(pi) erfcx = 1/(x + (1/2)/(x + 1/(x + (3/2)/(x + ...)))),
    # evaluated by the modified Lentz method.
    with decimal.localcontext() as ctx:
        ctx.prec = prec + 10
        tiny = D(10) ** (-2 * ctx.prec)
        eps = D(10) ** (-(prec + 5))
        f, c, d, k = x, x, D(0), 1
        while True:
            a = D(k) / 2
            d = x + a * d
            d = tiny if d == 0 else d
            c = x + a / c
            c = tiny if c == 0 else c
            d = 1 / d
            delta = c * d
            f *= delta
            if abs(delta - 1) < eps:
                break
            k += 1
        r = 1 / (pi.sqrt() * f)
    return +r


def radial_integrals(kmax, a, pi):
    """I_k(a) = int_0^inf r^k exp(-r - a r^2) dr for k = 0 .. kmax."""
    with decimal.localcontext() as ctx:
        # The upward recurrence loses digits where 2a(k+1) is small or a large.
        ctx.prec += 40
        x = 1 / (2 * a.sqrt())
        out = [(pi / (4 * a)).sqrt() * erfcx(x, pi)]
        for k in range(kmax):
            prev = out[k - 1] if k > 0 else D(0)
            out.append(((1 if k == 0 else 0) + k * prev - out[k]) / (2 * a))
    return [+v for v in out]


def double_factorial(m):
    r = 1
    while m > 1:
        r *= m
        m -= 2
    return r


def cholesky_solve(s, b):
    """Solve S x = b for symmetric positive definite S; None if not definite."""
    n = len(b)
    low = [[D(0)] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            t = s[i][j] - sum(low[i][k] * low[j][k] for k in range(j))
            if i == j:
                if t <= 0:
                    return None
                low[i][i] = t.sqrt()
            else:
                low[i][j] = t / low[j][j]
    y = [D(0)] * n
    for i in range(n):
        y[i] = (b[i] - sum(low[i][k] * y[k] for k in range(i))) / low[i][i]
    x = [D(0)] * n
    for i in reversed(range(n)):
        x[i] = (y[i] - sum(low[k][i] * x[k] for k in range(i + 1, n))) / low[i][i]
    return x


class Problem:
    """One (n, l) Slater function; quantities at the current precision."""

    def __init__(self, n, l):
        self.n, self.l = n, l
        pi = pi_decimal()
        self.pi = pi
        four_pi = 4 * pi
        self.norm = (D(2) ** (2 * n + 1) / (math.factorial(2 * n) * four_pi)).sqrt()
        # Gamma(l + 3/2) = (2l+1)!! sqrt(pi) / 2^(l+1); Gamma(l + 5/2) likewise.
        g3 = D(double_factorial(2 * l + 1)) * pi.sqrt() / D(2) ** (l + 1)
        g5 = g3 * (2 * l + 3) / 2
        self.s_const = 2 * pi * g3
        self.t_const = 2 * pi * g5

    def evaluate(self, a, gradient=True):
        """F and, when asked, dF/d(ln a_k); None where S is not definite."""
        n, l = self.n, self.l
        m = len(a)
        k_low = n + l + 1
        ints = [radial_integrals(k_low + 2, ak, self.pi) for ak in a]
        factor = 4 * self.pi * self.norm
        b = [factor * v[k_low] for v in ints]
        s = [[D(0)] * m for _ in range(m)]
        for i in range(m):
            for j in range(i + 1):
                p = a[i] + a[j]
                s[i][j] = s[j][i] = self.s_const / (p ** (l + 1) * p.sqrt())
        c = cholesky_solve(s, b)
        if c is None:
            return None
        f = sum(bi * ci for bi, ci in zip(b, c))
        if not gradient:
            return f, c, None
        grad = []
        for k in range(m):
            u = factor * ints[k][k_low + 2]
            t = sum(self.t_const / ((a[k] + a[j]) ** (l + 2) * (a[k] + a[j]).sqrt()) * c[j]
                    for j in range(m))
            grad.append(-2 * a[k] * c[k] * (u - t))
        return f, c, grad


# ---------------------------------------------------------------- optimisation

def bfgs(problem, x0, max_iter=400):
    """Maximise F over x = ln a from x0; returns (F, x) or None."""
    x = [D(v) for v in x0]
    val = problem.evaluate([v.exp() for v in x])
    if val is None:
        return None
    f, _, g = val
    m = len(x)
    h = [[D(1) if i == j else D(0) for j in range(m)] for i in range(m)]  # inverse Hessian of -F
    tol = D(10) ** (-(decimal.getcontext().prec // 2 - 4))
    for _ in range(max_iter):
        gn = max(abs(v) for v in g)
        if gn < tol:
            break
        # Ascent direction p = H g (H approximates the inverse of -Hessian).
        p = [sum(h[i][j] * g[j] for j in range(m)) for i in range(m)]
        slope = sum(pi_ * gi for pi_, gi in zip(p, g))
        if slope <= 0:
            h = [[D(1) if i == j else D(0) for j in range(m)] for i in range(m)]
            p, slope = list(g), sum(gi * gi for gi in g)
        step_max = max(abs(v) for v in p)
        t = D(1) if step_max < 2 else D(2) / step_max
        while True:
            xn = [xi + t * pi_ for xi, pi_ in zip(x, p)]
            valn = problem.evaluate([v.exp() for v in xn])
            if valn is not None and valn[0] >= f + D("1e-4") * t * slope:
                break
            t /= 2
            if t < D("1e-30"):
                return f, x
        fn, _, gn_vec = valn
        sv = [xn[i] - x[i] for i in range(m)]
        yv = [g[i] - gn_vec[i] for i in range(m)]     # gradient change of -F
        sy = sum(a * b for a, b in zip(sv, yv))
        if sy > 0:
            hy = [sum(h[i][j] * yv[j] for j in range(m)) for i in range(m)]
            yhy = sum(yv[i] * hy[i] for i in range(m))
            for i in range(m):
                for j in range(m):
                    h[i][j] += ((sy + yhy) * sv[i] * sv[j] / (sy * sy)
                                - (hy[i] * sv[j] + sv[i] * hy[j]) / sy)
        x, f, g = xn, fn, gn_vec
    return f, x


def newton_polish(problem, x, iters=30):
    """Newton steps on grad F = 0 with a central-difference Hessian."""
    m = len(x)
    eps = D(10) ** (-(decimal.getcontext().prec // 3))
    for _ in range(iters):
        f, _, g = problem.evaluate([v.exp() for v in x])
        hess = []
        for j in range(m):
            xp = list(x)
            xm = list(x)
            xp[j] += eps
            xm[j] -= eps
            gp = problem.evaluate([v.exp() for v in xp])[2]
            gm = problem.evaluate([v.exp() for v in xm])[2]
            hess.append([(gp[i] - gm[i]) / (2 * eps) for i in range(m)])
        neg = [[-(hess[i][j] + hess[j][i]) / 2 for j in range(m)] for i in range(m)]
        step = cholesky_solve(neg, g)
        if step is None:
            raise RuntimeError("not a maximum: Hessian not negative definite")
        x = [xi + si for xi, si in zip(x, step)]
        if max(abs(s) for s in step) < D(10) ** (-(decimal.getcontext().prec // 2)):
            break
    return x


def starts(ng, lower):
    """Start points (ln a, descending): from the fit with one Gaussian fewer
    with a new exponent added at each place, and even-tempered sequences."""
    out = []
    if lower:
        xs = sorted(lower, reverse=True)
        out.append([xs[0] + 1.2] + xs)
        out.append(xs + [xs[-1] - 1.2])
        for i in range(len(xs) - 1):
            out.append(xs[:i + 1] + [(xs[i] + xs[i + 1]) / 2] + xs[i + 1:])
    for centre in (0.01, 0.05, 0.2, 1.0):
        for ratio in (2.5, 5.0):
            lr = math.log(ratio)
            out.append([math.log(centre) + lr * ((ng - 1) / 2 - i) for i in range(ng)])
    return out


def fit_row(n, l, ng, lower=None):
    """Best fit of (n, l) by ng Gaussians: (exponents, coefficients, 1 - F),
    exponents descending, as Decimal at FINAL_DIGITS."""
    with decimal.localcontext() as ctx:
        ctx.prec = SEARCH_DIGITS
        problem = Problem(n, l)
        best = None
        for x0 in starts(ng, lower):
            r = bfgs(problem, x0)
            if r is None:
                continue
            f, x = r
            xs = sorted(x, reverse=True)
            if min((xs[i] - xs[i + 1] for i in range(ng - 1)), default=D(1)) < D("1e-3"):
                continue   # exponents run together: a limit, not a maximum
            if best is None or f > best[0]:
                best = (f, xs)
    if best is None:
        raise RuntimeError("no fit for n=%d l=%d ng=%d" % (n, l, ng))
    with decimal.localcontext() as ctx:
        ctx.prec = FINAL_DIGITS
        problem = Problem(n, l)
        x = newton_polish(problem, [D(v) for v in best[1]])
        x = sorted(x, reverse=True)
        a = [v.exp() for v in x]
        f, c, g = problem.evaluate(a)
        scale = 1 / f.sqrt()
        coef = [ci * scale for ci in c]
        gmax = max(abs(v) for v in g)
    return a, coef, 1 - f, gmax


def fit_all_for(args):
    """Fits of one (n, l) for every ng of the tables, each ng started from the last."""
    n, l, ngs = args
    out = {}
    lower = None
    for ng in range(1, max(ngs) + 1):
        if ng == 1:
            # One Gaussian: a 1-D maximum; start the continuation from it.
            with decimal.localcontext() as ctx:
                ctx.prec = SEARCH_DIGITS
                problem = Problem(n, l)
                best = None
                for centre in (0.003, 0.01, 0.03, 0.1, 0.3, 1.0, 3.0):
                    r = bfgs(problem, [math.log(centre)])
                    if r and (best is None or r[0] > best[0]):
                        best = r
                lower = [float(best[1][0])]
            continue
        a, c, resid, gmax = fit_row(n, l, ng, lower)
        lower = [math.log(float(v)) for v in a]
        if ng in ngs:
            out[ng] = (a, c, resid, gmax)
    return (n, l), out


def row_index(n, l):
    return n * (n - 1) // 2 + l


def all_rows():
    """{(n, l): [ng, ...]} over the tables."""
    rows = {}
    for ng, nmax in TABLE_NMAX.items():
        for n in range(1, nmax + 1):
            for l in range(n):
                rows.setdefault((n, l), []).append(ng)
    return rows


def compare_given(results):
    """Lines comparing the fitted rows with the given ones; worst relative gap."""
    lines, worst = [], 0.0
    for (ng, n, l), pairs in sorted(GIVEN.items()):
        a, c = results[(n, l)][ng][:2]
        for (ga, gc), fa, fc in zip(pairs, a, c):
            da = abs(float(fa) - ga) / ga
            dc = abs(float(fc) - gc) / abs(gc)
            worst = max(worst, da, dc)
            lines.append("ng %d %d%s  a %.17g vs %.17g (%.1e)  c %.17g vs %.17g (%.1e)" % (
                ng, n, L_LETTERS[l], float(fa), ga, da, float(fc), gc, dc))
    return lines, worst


def cxx_double(v):
    return repr(float(v))


def header_text(results, command):
    out = [
        "// Generated by tools/basis/fit_sto_ng.py; do not edit. Regenerate with:",
        "//   " + command,
        "//",
        "// STO-nG expansion tables: least-squares Gaussian expansions of Slater-type",
        "// functions r^(n-1) exp(-r) (exponent 1), fitted separately for each n and",
        "// l, one table per number of Gaussians ng = 2 .. 6. Row n(n-1)/2 + l holds ng",
        "// pairs (exponent a_i, coefficient c_i), coefficients of unnormalised radial",
        "// Gaussians r^l exp(-a r^2). Rows cover n = 1 .. 7 for ng 2, 3, 4 (28 rows)",
        "// and n = 1 .. 6 for ng 5, 6 (21 rows).",
        "//",
        "// Criterion (Hehre, Stewart and Pople, J. Chem. Phys. 51, 2657 (1969);",
        "// Stewart, J. Chem. Phys. 52, 431 (1970)): the exponents minimise",
        "// || phi - sum c_i g_i ||^2 for the normalised Slater function phi, i.e.",
        "// maximise the overlap of phi with its best expansion; the coefficients",
        "// are those of the expansion normalised to 1 in the measure",
        "// 4 pi int f^2 r^2 dr (that of S1r). Exponents descend within a row. The",
        "// comment before a row gives its residual 1 - <phi|expansion>^2.",
        "// A row whose first exponent is 0 is not filled; sto_ng refuses it.",
        "#pragma once",
        "",
        "namespace qv::sto {",
        "",
        "inline constexpr int kRows[7] = {0, 0, 28, 28, 28, 21, 21};  // rows of the table for ng",
    ]
    for ng in sorted(TABLE_NMAX):
        nrows = row_index(TABLE_NMAX[ng] + 1, 0)
        out.append("")
        out.append("inline constexpr double kNg%d[%d][%d] = {" % (ng, nrows, 2 * ng))
        for n in range(1, TABLE_NMAX[ng] + 1):
            for l in range(n):
                a, c, resid = results[(n, l)][ng][:3]
                pairs = ["%s, %s" % (cxx_double(ai), cxx_double(ci)) for ai, ci in zip(a, c)]
                out.append("    // %d%s, residual %.3e" % (n, L_LETTERS[l], float(resid)))
                lines = [", ".join(pairs[i:i + 2]) for i in range(0, len(pairs), 2)]
                out.append("    {" + (",\n     ".join(lines)) + "},")
        out.append("};")
    out += ["", "}  // namespace qv::sto", ""]
    return "\n".join(out)


COMMAND = "python3 tools/basis/fit_sto_ng.py --output src/molecule/molecule_basis/sto_ng_table.hpp"


def main(argv=None):
    ap = argparse.ArgumentParser(description="Fit the STO-nG expansion tables.")
    ap.add_argument("--output", help="header to write (src/molecule/molecule_basis/sto_ng_table.hpp)")
    ap.add_argument("--check", action="store_true", help="fit only the given rows and compare")
    ap.add_argument("--jobs", type=int, default=0, help="worker processes (default: all cores)")
    args = ap.parse_args(argv)

    rows = all_rows()
    if args.check:
        rows = {(n, l): [ng for (ng, nn, ll) in GIVEN if (nn, ll) == (n, l)]
                for (_, n, l) in GIVEN}
    tasks = [(n, l, ngs) for (n, l), ngs in sorted(rows.items(), key=lambda kv: -sum(kv[1]) * kv[0][0])]
    jobs = args.jobs or multiprocessing.cpu_count()
    results = {}
    with multiprocessing.Pool(jobs) as pool:
        for key, out in pool.imap_unordered(fit_all_for, tasks):
            results[key] = out
            for ng, (a, c, resid, gmax) in sorted(out.items()):
                print("n=%d l=%d ng=%d residual %.6e |grad| %.1e" % (key[0], key[1], ng, resid, gmax),
                      file=sys.stderr)
    lines, worst = compare_given(results)
    print("\n".join(lines))
    print("largest relative difference from the given rows: %.2e" % worst)
    if args.output:
        with open(args.output, "w", encoding="ascii", newline="\n") as f:
            f.write(header_text(results, COMMAND))
        print("wrote " + args.output)
    return 0 if worst < 1e-14 else 1


if __name__ == "__main__":
    sys.exit(main())
