#!/usr/bin/env python3
"""Independent solver of the spherical-atom Kohn-Sham model (Python standard library only).

The model: one free atom in a contracted Gaussian basis read from data/basis.lib; every angular
momentum l has its own radial problem; every radial orbital carries fixed alpha and beta electron
counts spread evenly over its 2l + 1 components (shells filled in order, alpha before beta); the
spin densities are rho_s(r) = sum_k n_s(k) phi_k(r)^2 (angular factors of mean square 1). The
functional is Becke 88 exchange alone (beta 0.0042, spin-scaled), with or without the small-density
damping of the program (thresholds T0 = 2^-16 and T1 = 2^-13, floor 2^-50).

Nothing here comes from the program: the basis file is parsed here, every integral is a numerical
radial quadrature (overlap, kinetic, nuclear attraction, the Hartree potential by radial Poisson
integration with a sixth-order cumulative rule), the functional and its damping are written out
from their formulas and differentiated by central differences, and the eigenproblems are solved by
a Jacobi routine written here.

Quadrature: x uniform on (0, 1), r = -5 ln(1 - x^3); the integrands vanish with all derivatives at
both ends, so the plain sum converges far faster than the step. --points sets the fine grid.
The exchange-correlation integral can instead be taken on the program's own N-point radial grid
(--xc-grid model), which gives the energy the program must reproduce with its 30 to 60 points;
--xc-grid fine gives the converged value of the same model.

Restricted mode (default): alpha and beta share one set of radial orbitals; the SCF is converged to
a stationary point under every orbital rotation that changes the energy (rotation j, m: gradient
proportional to (na_j - na_m) F_a + (nb_j - nb_m) F_b). Unrestricted mode (--uks): separate alpha and
beta orbitals, each spin filled in order within l; with no damping this is the UKS energy of a
spherical atom that psi4 computes.

Usage: python3 tools/reference/atomic_scf_ref.py --atoms H He Li C N O Ne Na Ar --basis cc-pVTZ
       [--points 1500] [--xc-grid model|fine] [--nodamp] [--uks]
Prints one line per atom: symbol, energy (hartree, 10 decimals), iterations, final gradient.
"""

import argparse
import math
import os
import sys
from fractions import Fraction

from jacobi import jacobi_ascending

SYMBOLS = ["", "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S",
           "Cl", "Ar"]
# Ground-state electrons per l of the neutral atoms used here.
ELECTRONS = {1: [1], 2: [2], 3: [3], 4: [4], 5: [4, 1], 6: [4, 2], 7: [4, 3], 8: [4, 4], 9: [4, 5],
             10: [4, 6], 11: [5, 6], 12: [6, 6], 13: [6, 7], 14: [6, 8], 15: [6, 9], 16: [6, 10],
             17: [6, 11], 18: [6, 12]}

T0 = 2.0 ** -16
T1 = 2.0 ** -13
EPS = 2.0 ** -50
BETA = 0.0042
CX = 1.5 * (3.0 / (4.0 * math.pi)) ** (1.0 / 3.0)


# ---------------------------------------------------------------- basis file

def read_basis(path, group, name, z):
    """Shells [(l, [(exponent, coefficient of normalised primitive)])] of element z in set name."""
    lines = open(path).read().split("\n")
    start = lines.index("$" + group)
    shells = None
    active = False
    i = start + 1
    while lines[i].strip() != "$end":
        w = lines[i].split()
        if len(w) >= 3 and w[0] == "set" and w[1] == "=":
            active = name in w[2].split("|")
            i += 1
            continue
        if len(w) >= 3 and w[1] == "=":
            i += 1
            continue
        if len(w) == 2:
            zz, ns = int(w[0]), int(w[1])
            i += 1
            entry = []
            for _ in range(ns):
                l, npr = (int(v) for v in lines[i].split())
                i += 1
                prims = []
                for _ in range(npr):
                    a, d = (float(v) for v in lines[i].split())
                    prims.append((a, d))
                    i += 1
                entry.append((l, prims))
            if active and zz == z and shells is None:
                shells = entry
            continue
        i += 1
    if shells is None:
        sys.exit("no %s basis for Z = %d" % (name, z))
    return shells


def primitive_overlap(l, a, b):
    """4 pi int r^(2l+2) exp(-(a+b) r^2) dr."""
    return 2.0 * math.pi * math.gamma(l + 1.5) * (a + b) ** -(l + 1.5)


def radial_functions(shells):
    """Per l: list of radial functions [(exponent, coefficient of r^l exp(-a r^2))], unit norm."""
    lmax = max(l for l, _ in shells)
    out = [[] for _ in range(lmax + 1)]
    for l, prims in shells:
        fn = [(a, d / math.sqrt(primitive_overlap(l, a, a))) for a, d in prims]
        norm = sum(c1 * c2 * primitive_overlap(l, a1, a2) for a1, c1 in fn for a2, c2 in fn)
        out[l].append([(a, c / math.sqrt(norm)) for a, c in fn])
    return out


# ---------------------------------------------------------------- grids

def fine_grid(m):
    """Interior points of x = i/m, r = -5 ln(1 - x^3), weights 4 pi r^2 dr/dx / m."""
    r, w = [], []
    for i in range(1, m):
        x = i / m
        x3 = x ** 3
        rr = -5.0 * math.log1p(-x3)
        r.append(rr)
        w.append(4.0 * math.pi * rr * rr * 15.0 * x * x / (1.0 - x3) / m)
    return r, w


def model_grid(z):
    """The program's N-point radial grid for nuclear charge z."""
    n = 30 if z <= 2 else 40 if z <= 10 else 60 if z <= 18 else 80
    r, w = [], []
    for j in range(n):
        x = (j + 1.0) / (n + 1.0)
        x3 = x ** 3
        rr = -5.0 * math.log(1.0 - x3)
        r.append(rr)
        w.append(4.0 * math.pi * rr * rr * 15.0 * x * x / ((1.0 - x3) * (n + 1.0)))
    return r, w


def values(fns, l, r):
    """Values and radial derivatives of the radial functions of l at the points r."""
    val, der = [], []
    for fn in fns:
        v, d = [], []
        for rr in r:
            s = sd = 0.0
            for a, c in fn:
                e = c * math.exp(-a * rr * rr)
                rl = rr ** l
                s += rl * e
                sd += ((l * rr ** (l - 1) if l > 0 else 0.0) - 2.0 * a * rr * rl) * e
            v.append(s)
            d.append(sd)
        val.append(v)
        der.append(d)
    return val, der


def dot(a, b):
    return math.fsum(map(lambda p, q: p * q, a, b))


def cumulative_weights(order=6):
    """Weights of int over one step of the Lagrange polynomial through `order` equispaced points.

    Returns {offset of the first node relative to the step start: weights}, for the interior
    (nodes -2..3) and the one-sided rules at the ends."""
    rules = {}
    for first in range(-(order - 1), 1):
        nodes = [first + k for k in range(order)]
        ws = []
        for k, xk in enumerate(nodes):
            # int_0^1 prod_{j != k} (t - x_j) / (x_k - x_j) dt, exactly.
            poly = [Fraction(1)]
            den = Fraction(1)
            for j, xj in enumerate(nodes):
                if j == k:
                    continue
                poly = [Fraction(0)] + poly
                for p in range(len(poly) - 1):
                    poly[p] -= xj * poly[p + 1]
                den *= xk - xj
            ws.append(float(sum(c / (p + 1) for p, c in enumerate(poly)) / den))
        rules[first] = ws
    return rules


RULES = cumulative_weights()


def cumulative(g):
    """c[i] = int_{x_0}^{x_i} g dx / h over the full grid g[0..m] (sixth order)."""
    m = len(g) - 1
    c = [0.0] * (m + 1)
    for i in range(m):
        first = min(max(i - 2, 0), m - 5) - i
        ws = RULES[first]
        c[i + 1] = c[i] + math.fsum(w * g[i + first + k] for k, w in enumerate(ws))
    return c


# ---------------------------------------------------------------- functional

def damp(rho, t):
    """Damped density D and gradient weight G of one spin for threshold t."""
    if rho < 0.0:
        return EPS, 0.0
    if rho > 64.0 * t:
        return rho, 1.0
    x = rho / t
    ex = math.exp(-x)
    d = rho * (1.0 - ex) + EPS * (1.0 + x) * ex
    g = 1.0 - (1.0 + x) * ex
    return d, g


def b88(d, grad):
    """Becke 88 exchange energy density of one spin, density d, gradient length grad."""
    if d < 1e-10:
        return 0.0
    grad = max(abs(grad), 1e-20)
    d43 = d ** (4.0 / 3.0)
    x = grad / d43
    return -d43 * (CX + BETA * x * x / (1.0 + 6.0 * BETA * x * math.asinh(x)))


def exc_density(ra, ga, rb, gb, damping):
    """Energy density from the raw spin densities and radial derivatives."""
    if damping:
        z = (ra - rb) ** 2 / (ra * ra + rb * rb + EPS * EPS)
        t = T0 + T1 * z ** 4
        da, wa = damp(ra, t)
        db, wb = damp(rb, t)
        return b88(da, wa * ga) + b88(db, wb * gb)
    return b88(ra, ga) + b88(rb, gb)


def exc_point(ra, ga, rb, gb, damping):
    """Energy density and its derivatives in (ra, ga, rb, gb) by central differences."""
    e0 = exc_density(ra, ga, rb, gb, damping)
    args = [ra, ga, rb, gb]
    der = [0.0] * 4
    for k in range(4):
        if k in (0, 2) and args[k] <= 0.0:
            continue  # an empty spin: its derivatives do not enter the stationarity condition
        scale = args[k - 1 if k in (1, 3) else k]
        h = 1e-5 * (abs(args[k]) + (scale ** (4.0 / 3.0) if k in (1, 3) else 0.0)) + 1e-300
        if k in (0, 2):
            h = min(h, 0.5 * args[k])
        up = list(args)
        dn = list(args)
        up[k] += h
        dn[k] -= h
        der[k] = (exc_density(*up, damping) - exc_density(*dn, damping)) / (2.0 * h)
    return e0, der


# ---------------------------------------------------------------- linear algebra

def matmul_t(x, f, y):
    """x^T f y with x, y lists of column vectors."""
    fy = [[dot(row, col) for row in f] for col in y]
    return [[dot(xc, fyc) for fyc in fy] for xc in x]


# ---------------------------------------------------------------- the atom

def occupations(z, lmax):
    """Alpha and beta electrons per radial orbital, per l (the shells filled in order)."""
    el = ELECTRONS[z] + [0] * (lmax + 1)
    na, nb = [], []
    for l in range(lmax + 1):
        g = 2 * l + 1
        n = el[l]
        a, b = [], []
        while n > 0:
            a.append(min(n, g))
            b.append(min(n - g, g) if n > g else 0)
            n -= 2 * g
        na.append(a)
        nb.append(b)
    return na, nb


class Atom:
    def __init__(self, z, fns, points, xc_grid):
        self.z = z
        self.lmax = len(fns) - 1
        self.n = [len(f) for f in fns]
        self.r, self.w = fine_grid(points)
        self.m = points
        self.val, self.der = [], []
        for l in range(self.lmax + 1):
            v, d = values(fns[l], l, self.r)
            self.val.append(v)
            self.der.append(d)
        if xc_grid == "model":
            self.xr, self.xw = model_grid(z)
            self.xval, self.xder = [], []
            for l in range(self.lmax + 1):
                v, d = values(fns[l], l, self.xr)
                self.xval.append(v)
                self.xder.append(d)
        else:
            self.xr, self.xw, self.xval, self.xder = self.r, self.w, self.val, self.der
        self.S, self.H = [], []
        for l in range(self.lmax + 1):
            n = self.n[l]
            S = [[0.0] * n for _ in range(n)]
            H = [[0.0] * n for _ in range(n)]
            for i in range(n):
                for j in range(i + 1):
                    vi, vj, di, dj = self.val[l][i], self.val[l][j], self.der[l][i], self.der[l][j]
                    s = math.fsum(w * p * q for w, p, q in zip(self.w, vi, vj))
                    t = 0.5 * math.fsum(w * (dp * dq + l * (l + 1) * p * q / (rr * rr))
                                        for w, rr, p, q, dp, dq in zip(self.w, self.r, vi, vj, di, dj))
                    v = -z * math.fsum(w * p * q / rr for w, rr, p, q in zip(self.w, self.r, vi, vj))
                    S[i][j] = S[j][i] = s
                    H[i][j] = H[j][i] = t + v
            self.S.append(S)
            self.H.append(H)
        # Orthonormalising transformation X = U s^-1/2 per l.
        self.X = []
        for l in range(self.lmax + 1):
            e, u = jacobi_ascending(self.S[l])
            self.X.append([[c / math.sqrt(ev) for c in col] for ev, col in zip(e, u)])

    def coefficients(self, l, vecs):
        """Basis coefficients of orthonormal-basis vectors."""
        X = self.X[l]
        n = self.n[l]
        return [[math.fsum(X[k][i] * v[k] for k in range(n)) for i in range(n)] for v in vecs]

    def density_matrix(self, l, C, occ):
        n = self.n[l]
        D = [[0.0] * n for _ in range(n)]
        for k, o in enumerate(occ):
            if o:
                c = C[k]
                for i in range(n):
                    for j in range(n):
                        D[i][j] += o * c[i] * c[j]
        return D

    def on_grid(self, D, val, der, npts):
        """Density and radial derivative of the per-l density matrices D on a grid."""
        rho = [0.0] * npts
        drho = [0.0] * npts
        for l in range(self.lmax + 1):
            n = self.n[l]
            for i in range(n):
                for j in range(n):
                    d = D[l][i][j]
                    if d == 0.0:
                        continue
                    vi, vj, dj = val[l][i], val[l][j], der[l][j]
                    for g in range(npts):
                        rho[g] += d * vi[g] * vj[g]
                        drho[g] += 2.0 * d * vi[g] * dj[g]
        return rho, drho

    def hartree(self, rho):
        """Hartree potential on the fine grid and E_J."""
        m = self.m
        g_in = [0.0] * (m + 1)   # dQ/dx: rho 4 pi r^2 dr/dx
        g_out = [0.0] * (m + 1)  # rho 4 pi r dr/dx
        for k in range(m - 1):
            g_in[k + 1] = rho[k] * self.w[k] * m
            g_out[k + 1] = rho[k] * self.w[k] * m / self.r[k]
        h = 1.0 / m
        q = cumulative(g_in)
        p = cumulative(g_out)
        total = p[m]
        vh = [h * q[k + 1] / self.r[k] + h * (total - p[k + 1]) for k in range(m - 1)]
        ej = 0.5 * math.fsum(w * a * b for w, a, b in zip(self.w, rho, vh))
        return vh, ej

    def energy_and_fock(self, Da, Db, damping):
        lmax = self.lmax
        Dt = [[[Da[l][i][j] + Db[l][i][j] for j in range(self.n[l])] for i in range(self.n[l])]
              for l in range(lmax + 1)]
        e1 = math.fsum(Dt[l][i][j] * self.H[l][i][j] for l in range(lmax + 1)
                       for i in range(self.n[l]) for j in range(self.n[l]))
        rho, _ = self.on_grid(Dt, self.val, self.der, len(self.r))
        vh, ej = self.hartree(rho)
        npts = len(self.xr)
        ra, ga = self.on_grid(Da, self.xval, self.xder, npts)
        rb, gb = self.on_grid(Db, self.xval, self.xder, npts)
        exc = 0.0
        va, vga, vb, vgb = [], [], [], []
        for k in range(npts):
            e, d = exc_point(ra[k], ga[k], rb[k], gb[k], damping)
            w = self.xw[k]
            exc += w * e
            va.append(w * d[0])
            vga.append(w * d[1])
            vb.append(w * d[2])
            vgb.append(w * d[3])
        Fa, Fb = [], []
        for l in range(lmax + 1):
            n = self.n[l]
            fa = [[0.0] * n for _ in range(n)]
            fb = [[0.0] * n for _ in range(n)]
            for i in range(n):
                for j in range(i + 1):
                    vi, vj = self.val[l][i], self.val[l][j]
                    jij = math.fsum(w * v * p * q for w, v, p, q in zip(self.w, vh, vi, vj))
                    xi, xj, di, dj = self.xval[l][i], self.xval[l][j], self.xder[l][i], self.xder[l][j]
                    cc = [p * q for p, q in zip(xi, xj)]
                    cd = [dp * q + p * dq for p, q, dp, dq in zip(xi, xj, di, dj)]
                    xa = dot(va, cc) + dot(vga, cd)
                    xb = dot(vb, cc) + dot(vgb, cd)
                    fa[i][j] = fa[j][i] = self.H[l][i][j] + jij + xa
                    fb[i][j] = fb[j][i] = self.H[l][i][j] + jij + xb
            Fa.append(fa)
            Fb.append(fb)
        return e1 + ej + exc, Fa, Fb


def solve(atom, na, nb, damping, uks, maxiter=400, log=False):
    lmax = atom.lmax
    # Start: core Hamiltonian in the orthonormal basis.
    Ua, Ub = [], []  # orbitals as vectors in the orthonormal basis, per l
    for l in range(lmax + 1):
        h = matmul_t(atom.X[l], atom.H[l], atom.X[l])
        _, u = jacobi_ascending(h)
        Ua.append(u)
        Ub.append([c[:] for c in u])

    def occ(l, lst):
        return lst[l] + [0] * (atom.n[l] - len(lst[l]))

    def densities():
        Da, Db = [], []
        for l in range(lmax + 1):
            Ca = atom.coefficients(l, Ua[l])
            Cb = atom.coefficients(l, Ub[l])
            # Spread evenly over the 2l + 1 components: density n phi^2.
            Da.append(atom.density_matrix(l, Ca, occ(l, na)))
            Db.append(atom.density_matrix(l, Cb, occ(l, nb)))
        return Da, Db

    Da, Db = densities()
    mix = 0.5
    shift = 0.5
    previous = 0.0
    energy = 0.0
    grad = 1.0
    for it in range(maxiter):
        energy, Fa, Fb = atom.energy_and_fock(Da, Db, damping)
        grad = 0.0
        for l in range(lmax + 1):
            n = atom.n[l]
            oa, ob = occ(l, na), occ(l, nb)
            Xa = [[math.fsum(atom.X[l][k][i] * u[k] for k in range(n)) for i in range(n)] for u in Ua[l]]
            fa = matmul_t(Xa, Fa[l], Xa)
            if uks:
                Xb = [[math.fsum(atom.X[l][k][i] * u[k] for k in range(n)) for i in range(n)] for u in Ub[l]]
                fb = matmul_t(Xb, Fb[l], Xb)
                for f, o in ((fa, oa), (fb, ob)):
                    for m_ in range(n):
                        for j in range(m_):
                            if o[j] != o[m_]:
                                grad = max(grad, abs(f[m_][j]))
                    for j in range(n):
                        if o[j] == 0:
                            f[j][j] += shift
                _, va = jacobi_ascending(fa)
                _, vb = jacobi_ascending(fb)
                Ua[l] = [[math.fsum(Ua[l][k][i] * v[k] for k in range(n)) for i in range(n)] for v in va]
                Ub[l] = [[math.fsum(Ub[l][k][i] * v[k] for k in range(n)) for i in range(n)] for v in vb]
            else:
                fb = matmul_t(Xa, Fb[l], Xa)
                W = [[0.0] * n for _ in range(n)]
                for m_ in range(n):
                    for j in range(n):
                        # Weights: the occupation differences where they change the energy
                        # (the gradient of the pair), else the orbital's own occupations.
                        a, b = oa[j] - oa[m_], ob[j] - ob[m_]
                        if j != m_ and (a or b):
                            grad = max(grad, abs(a * fa[m_][j] + b * fb[m_][j]))
                        else:
                            a, b = oa[j], ob[j]
                        W[m_][j] = (a * fa[m_][j] + b * fb[m_][j]) / (a + b) if a + b else \
                            0.5 * (fa[m_][j] + fb[m_][j])
                for j in range(n):
                    if oa[j] + ob[j] == 0:
                        W[j][j] += shift
                _, vw = jacobi_ascending(W)
                Ua[l] = [[math.fsum(Ua[l][k][i] * v[k] for k in range(n)) for i in range(n)] for v in vw]
                Ub[l] = [u[:] for u in Ua[l]]
        if log:
            print("  iter %3d E = %.12f dE = %.3e grad = %.3e" % (it, energy, energy - previous, grad),
                  file=sys.stderr)
        if grad < 1e-8 and abs(energy - previous) < 1e-11:
            break
        previous = energy
        Na, Nb = densities()
        Da = [[[mix * Na[l][i][j] + (1 - mix) * Da[l][i][j] for j in range(atom.n[l])]
               for i in range(atom.n[l])] for l in range(lmax + 1)]
        Db = [[[mix * Nb[l][i][j] + (1 - mix) * Db[l][i][j] for j in range(atom.n[l])]
               for i in range(atom.n[l])] for l in range(lmax + 1)]
        if grad < 1e-4:
            mix = min(1.0, mix + 0.1)
    # The energy of the final orbitals themselves (no mixed density).
    Da, Db = densities()
    energy, _, _ = atom.energy_and_fock(Da, Db, damping)
    return energy, it + 1, grad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--atoms", nargs="+", default=["H", "He", "Li", "C", "N", "O", "Ne", "Na", "Ar"])
    ap.add_argument("--basis", default="cc-pVTZ")
    ap.add_argument("--library", default=os.path.join(here, "..", "..", "data", "basis.lib"))
    ap.add_argument("--points", type=int, default=1500)
    ap.add_argument("--xc-grid", choices=["model", "fine"], default="fine")
    ap.add_argument("--nodamp", action="store_true")
    ap.add_argument("--uks", action="store_true")
    ap.add_argument("--log", action="store_true")
    args = ap.parse_args()
    for sym in args.atoms:
        z = SYMBOLS.index(sym)
        fns = radial_functions(read_basis(args.library, "basis", args.basis, z))
        atom = Atom(z, fns, args.points, args.xc_grid)
        na, nb = occupations(z, atom.lmax)
        e, iters, grad = solve(atom, na, nb, not args.nodamp, args.uks, log=args.log)
        print("%-2s %.10f  iterations %d  gradient %.1e" % (sym, e, iters, grad))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
