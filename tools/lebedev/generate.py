#!/usr/bin/env python3
"""Octahedral (Lebedev-Laikov) quadratures on the unit sphere: the table of
the program's 32 rules and the check of their exactness.

  python3 tools/lebedev/generate.py            write the table from the
                                               published orbits
  python3 tools/lebedev/generate.py --check    check the committed table (< 1 min):
                                               it is what the published orbits
                                               give, and every rule meets its
                                               exactness conditions; exit 1
                                               otherwise
  python3 tools/lebedev/generate.py --derive [--only 302]
                                               solve the rules (or one) again from
                                               the tool's own starts and print how
                                               far each lies from the published
                                               one; several minutes

The rules are the published ones (V. I. Lebedev and D. N. Laikov, Doklady
Mathematics 59 (1999) 477-481) to their 16 significant digits, kept in
data/lebedev-orbits.txt in the published order; the table
src/dft/grids/gen/lebedev_rules.cpp holds those digits, orbit by orbit in
that order.

A rule of degree p is a union of orbits of the octahedral group with inversion
(codes 1 to 6: 6, 12, 8, 24, 24 and 48 points); its orbit counts per kind are
fixed by the table RULES below (Lebedev's structures). The unknowns are the
free coordinates of one point of each orbit of kinds 4, 5 and 6 (kept as
angles, so every point stays on the sphere) and one weight per orbit. Every
polynomial of odd degree and every polynomial whose harmonic part is not
octahedrally invariant integrates to 0 by symmetry; what remains are the
conditions

    sum over points of w P_l(u . x) = 0      for l = 2, 4, ..., p - 1
    sum over points of w              = 1

for a fixed set of generic directions u (by the addition theorem P_l(u . x)
spans the harmonics of degree l as u varies).

The check evaluates these conditions in 80-bit extended precision at the
table's doubles (residual below 1e-15), and every monomial x^i y^j z^k of
degree up to p must integrate to its exact mean over the sphere within 1e-14;
the 29 rules the size table marks usable must have positive weights.

The solver (--derive) finds the rules from its own starts: quasi-uniform
orbit representatives (a repulsion minimum of the whole point set with the
orbit structure imposed), or the previous rule of the same lattice
interpolated, equal weights per point, then Levenberg-Marquardt; failed
starts are retried with jittered representatives from a fixed seed. For the
four largest rules (4334, 4802, 5294 and 5810 points) the conditions are
nearly singular (scaled singular values down to 1e-13: the orbits round the
4-fold axes are seen by few moments) and descent from the tool's own starts
ends in local minima; these start from the published orbits. Every solution
is polished with Newton steps in 80-bit extended precision. From about 1454
points on the conditions fix the orbits near the axes only weakly, and the
solutions found lie up to 1e-7 from the published rules while meeting the
same conditions: the table therefore holds the published rules, not the
solver's.

Debian's python3-numpy is needed (python3-scipy too for --derive); the script
restarts itself under /usr/bin/python3 when the python3 found first lacks
numpy.
"""
import argparse
import itertools
import os
import sys

# One BLAS thread: the same sums in the same order on every machine, and no
# contention on a shared one. Set before numpy loads.
for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"

try:
    import numpy as np
except ImportError:  # a python3 ahead of Debian's on the PATH
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.dont_write_bytecode = True

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = "src/dft/grids/gen/lebedev_rules.cpp"
HEADER = "src/dft/grids/gen/lebedev_rules.hpp"
DATA = "data/lebedev-orbits.txt"
REGENERATE = "python3 tools/lebedev/generate.py"

# points, degree, orbits of kinds 1 .. 6 (Lebedev's structures).
RULES = [
    (6, 3, (1, 0, 0, 0, 0, 0)),
    (14, 5, (1, 0, 1, 0, 0, 0)),
    (26, 7, (1, 1, 1, 0, 0, 0)),
    (38, 9, (1, 0, 1, 0, 1, 0)),
    (50, 11, (1, 1, 1, 1, 0, 0)),
    (74, 13, (1, 1, 1, 1, 1, 0)),
    (86, 15, (1, 0, 1, 2, 1, 0)),
    (110, 17, (1, 0, 1, 3, 1, 0)),
    (146, 19, (1, 1, 1, 3, 0, 1)),
    (170, 21, (1, 1, 1, 3, 1, 1)),
    (194, 23, (1, 1, 1, 4, 1, 1)),
    (230, 25, (1, 0, 1, 5, 2, 1)),
    (266, 27, (1, 1, 1, 5, 1, 2)),
    (302, 29, (1, 0, 1, 6, 2, 2)),
    (350, 31, (1, 0, 1, 6, 2, 3)),
    (434, 35, (1, 1, 1, 7, 2, 4)),
    (590, 41, (1, 0, 1, 9, 3, 6)),
    (770, 47, (1, 1, 1, 10, 3, 9)),
    (974, 53, (1, 0, 1, 12, 4, 12)),
    (1202, 59, (1, 1, 1, 13, 4, 16)),
    (1454, 65, (1, 0, 1, 15, 5, 20)),
    (1730, 71, (1, 1, 1, 16, 5, 25)),
    (2030, 77, (1, 0, 1, 18, 6, 30)),
    (2354, 83, (1, 1, 1, 19, 6, 36)),
    (2702, 89, (1, 0, 1, 21, 7, 42)),
    (3074, 95, (1, 1, 1, 22, 7, 49)),
    (3470, 101, (1, 0, 1, 24, 8, 56)),
    (3890, 107, (1, 1, 1, 25, 8, 64)),
    (4334, 113, (1, 0, 1, 27, 9, 72)),
    (4802, 119, (1, 1, 1, 28, 9, 81)),
    (5294, 125, (1, 0, 1, 30, 10, 90)),
    (5810, 131, (1, 1, 1, 31, 10, 100)),
]
# Rules whose solution has orbits of negative weight (not selectable by degree).
NEGATIVE = {74, 230, 266}
ORBIT_SIZE = {1: 6, 2: 12, 3: 8, 4: 24, 5: 24, 6: 48}
ACCEPT = 1e-14
# Largest residual of the conditions allowed at the table's doubles (the
# published 16 digits leave up to 4e-16 over the 32 rules).
TABLE_RESIDUAL = 1e-15
# Rules solved from the published orbits by --derive.
GIVEN_START = {4334, 4802, 5294, 5810}


# ---- orbits ----------------------------------------------------------------

def _images(labels):
    """Distinct signed permutations of a symbolic representative: a list of
    (perm, signs) with point = signs * rep[perm]. '0' entries take no sign."""
    seen, out = set(), []
    for perm in itertools.permutations(range(3)):
        for signs in itertools.product((1, -1), repeat=3):
            key = tuple(("0" if labels[p] == "0" else ("-" if s < 0 else "+") + labels[p])
                        for p, s in zip(perm, signs))
            if key in seen:
                continue
            seen.add(key)
            out.append((perm, tuple(0 if labels[p] == "0" else s for p, s in zip(perm, signs))))
    return out


_LABELS = {1: "001", 2: "0SS", 3: "SSS", 4: "AAB", 5: "AB0", 6: "ABC"}
IMAGES = {k: _images(v) for k, v in _LABELS.items()}
assert all(len(IMAGES[k]) == ORBIT_SIZE[k] for k in IMAGES)
NPARAM = {1: 0, 2: 0, 3: 0, 4: 1, 5: 1, 6: 2}


def representative(code, t, lib=np):
    """Representative (3 values) and its derivatives (list of 3-vectors) in the
    angle parameters t. Kind 4: (s/sqrt2, s/sqrt2, c) with s, c = sin, cos of
    t0 on the great circle x = y; kind 5: (sin t0, cos t0, 0); kind 6:
    (sin t0 cos t1, sin t0 sin t1, cos t0)."""
    one = lib.ones_like(t[0]) if NPARAM[code] else 1.0
    if code == 1:
        return [0.0, 0.0, 1.0], []
    if code == 2:
        h = lib.sqrt(lib.asarray(0.5, dtype=T_DTYPE[0]))
        return [0.0, h, h], []
    if code == 3:
        h = lib.sqrt(lib.asarray(1.0, dtype=T_DTYPE[0]) / 3)
        return [h, h, h], []
    if code == 4:
        r2 = lib.sqrt(lib.asarray(0.5, dtype=T_DTYPE[0]))
        s, c = lib.sin(t[0]), lib.cos(t[0])
        return [s * r2, s * r2, c], [[c * r2, c * r2, -s]]
    if code == 5:
        s, c = lib.sin(t[0]), lib.cos(t[0])
        return [s, c, 0.0 * one], [[c, -s, 0.0 * one]]
    s0, c0, s1, c1 = lib.sin(t[0]), lib.cos(t[0]), lib.sin(t[1]), lib.cos(t[1])
    return [s0 * c1, s0 * s1, c0], [[c0 * c1, c0 * s1, -s0], [-s0 * s1, s0 * c1, 0.0 * one]]


T_DTYPE = [np.float64]


class Structure:
    """Orbit list of a rule and the map from unknowns to points."""

    def __init__(self, counts):
        self.orbits = []  # (code, first parameter index)
        npar = 0
        for code, cnt in enumerate(counts, start=1):
            for _ in range(cnt):
                self.orbits.append((code, npar))
                npar += NPARAM[code]
        self.npar = npar
        self.norb = len(self.orbits)
        self.npoint = sum(ORBIT_SIZE[c] for c, _ in self.orbits)
        rows = np.concatenate([np.full(ORBIT_SIZE[c], o) for o, (c, _) in enumerate(self.orbits)])
        self.owner = rows
        self.size = np.array([ORBIT_SIZE[c] for c, _ in self.orbits], dtype=float)
        # Orbits grouped by kind: their indices, their points, their first parameters.
        self.kinds = {}
        start = np.concatenate([[0], np.cumsum(self.size.astype(int))])
        for code in range(1, 7):
            orb = [o for o, (c, _) in enumerate(self.orbits) if c == code]
            if not orb:
                continue
            pts = np.concatenate([np.arange(start[o], start[o + 1]) for o in orb])
            first = np.array([self.orbits[o][1] for o in orb])
            self.kinds[code] = (orb, pts, first)
        self.image_perm = {c: np.array([p for p, _ in IMAGES[c]]) for c in IMAGES}
        self.image_sign = {c: np.array([s for _, s in IMAGES[c]], dtype=float) for c in IMAGES}
        self.ostart = start[:-1]
        # Orbits with a parameter in slot 0 / 1, and that parameter's index.
        self.slot_orbit = [np.array([o for o, (c, _) in enumerate(self.orbits) if NPARAM[c] > j], dtype=int)
                           for j in range(2)]
        self.slot_param = [np.array([f + j for c, f in self.orbits if NPARAM[c] > j], dtype=int) for j in range(2)]
        # Point-to-parameter maps of the two parameter slots (their entries;
        # the sparse matrices are made where needed, scipy being optional).
        self.Mp_entries = []
        for j in range(2):
            r, c = [], []
            for code, (orb, pts, first) in self.kinds.items():
                if NPARAM[code] > j:
                    r.append(np.repeat(first + j, ORBIT_SIZE[code]))
                    c.append(pts)
            if r:
                r, c = np.concatenate(r), np.concatenate(c)
            else:
                r, c = np.zeros(0, int), np.zeros(0, int)
            self.Mp_entries.append((r, c))

    def points(self, t, dtype=np.float64):
        """Points (N x 3) and, per parameter slot 0/1, their derivative
        (N x 3) in that slot's parameter."""
        X = np.empty((self.npoint, 3), dtype=dtype)
        D = [np.zeros((self.npoint, 3), dtype=dtype), np.zeros((self.npoint, 3), dtype=dtype)]
        for code, (orb, pts, first) in self.kinds.items():
            T_DTYPE[0] = dtype
            rep, drep = representative(code, [t[first + j] for j in range(NPARAM[code])])
            rep = np.stack([np.broadcast_to(np.asarray(c, dtype=dtype), (len(orb),)) for c in rep], axis=1)
            perm, sign = self.image_perm[code], self.image_sign[code]
            X[pts] = (sign[None, :, :] * rep[:, perm]).reshape(-1, 3)
            for j, dr in enumerate(drep):
                dr = np.stack([np.broadcast_to(np.asarray(c, dtype=dtype), (len(orb),)) for c in dr], axis=1)
                D[j][pts] = (sign[None, :, :] * dr[:, perm]).reshape(-1, 3)
        return X, D

# ---- exactness conditions --------------------------------------------------

def directions(k=20):
    """Fixed generic unit vectors (a Fibonacci spiral on one octant, slightly
    turned so that no vector lies on a symmetry plane)."""
    g = (1 + 5 ** 0.5) / 2
    out = []
    for i in range(k):
        z = 0.05 + 0.9 * (i + 0.5) / k
        phi = 2 * np.pi * i / g + 0.1234
        r = np.sqrt(1 - z * z)
        out.append((r * np.cos(phi), r * np.sin(phi), z))
    return np.array(out)


U = directions()


def residual(S, x, degree, dtype=np.float64, jac=False):
    """Residual vector (and Jacobian) of the conditions."""
    t = x[:S.npar].astype(dtype)
    v = x[S.npar:].astype(dtype)
    X, D = S.points(t, dtype)
    w = v[S.owner]
    u = U.astype(dtype)
    u = u / np.sqrt(np.sum(u * u, axis=1))[:, None]  # unit length in the working precision
    C = X @ u.T
    dC = [Dj @ u.T for Dj in D]
    rows = []
    jrows = []
    p0 = np.ones_like(C)
    p1 = C.copy()
    dp0 = np.zeros_like(C)
    dp1 = np.ones_like(C)
    tmp = np.empty_like(C)
    rows.append(np.array([w.sum() - 1], dtype=dtype))
    if jac:
        jrows.append(np.concatenate([np.zeros(S.npar, dtype=dtype), S.size.astype(dtype)])[None, :])
    for l in range(2, degree):
        # p2 = ((2l - 1) C p1 - (l - 1) p0) / l and dp2 = dp0 + (2l - 1) p1,
        # operation by operation in place (p2 in p0's array, dp2 in dp0's):
        # the same roundings without the temporaries.
        if jac:
            np.multiply(p1, 2 * l - 1, out=tmp)
            np.add(dp0, tmp, out=dp0)
            dp0, dp1 = dp1, dp0
        np.multiply(C, 2 * l - 1, out=tmp)
        np.multiply(tmp, p1, out=tmp)
        np.multiply(p0, l - 1, out=p0)
        np.subtract(tmp, p0, out=tmp)
        np.divide(tmp, l, out=p0)
        p0, p1 = p1, p0
        if l % 2:
            continue
        rows.append(w @ p1)
        if jac:
            # Sums over each orbit's points (consecutive): weights, then the
            # parameters of the orbits that have them.
            Jv = np.add.reduceat(p1, S.ostart, axis=0)
            g = w[:, None] * dp1
            Jt = np.zeros((S.npar, C.shape[1]), dtype=dtype)
            for j in range(2):
                if len(S.slot_orbit[j]):
                    Jt[S.slot_param[j]] = np.add.reduceat(g * dC[j], S.ostart, axis=0)[S.slot_orbit[j]]
            jrows.append(np.concatenate([Jt, Jv], axis=0).T)
    r = np.concatenate(rows)
    if jac:
        return r, np.concatenate(jrows, axis=0)
    return r


# ---- starts ----------------------------------------------------------------
#
# Points of the fundamental triangle 0 <= x <= y <= z are described by their
# gnomonic coordinates (x/z, y/z) on the face z = 1 of the cube: the corner Z =
# (0, 0) is the 4-fold axis, T = (1, 1) the 3-fold axis, D = (0, 1) the 2-fold
# axis. From degree 29 on, the structures of RULES are those of a checkerboard
# lattice of R = (p + 1)/6 rows: lattice point (k, r), 0 <= k <= r <= R, k + r
# even, with (0, 0) the kind-1 orbit, (R, R) the kind-3 orbit, (0, R) the kind-2
# orbit, the diagonal k = r and the edge r = R kind 4, the edge k = 0 kind 5 and
# the rest kind 6 (lattice() below counts them; RULES agrees for every size from
# 302 on except 350). Such a rule starts from the previous lattice rule, its
# gnomonic points and weights interpolated to the finer lattice; the first
# lattice rule starts from an equiangular lattice. The other structures start
# from representatives spread along their arcs and over the triangle and
# relaxed by repulsion.


def lattice(R):
    """Lattice points (k, r) of R rows and their kinds, in row order."""
    out = []
    for r in range(R + 1):
        for k in range(r % 2, r + 1, 2):
            if (k, r) == (0, 0):
                kind = 1
            elif (k, r) == (R, R):
                kind = 3
            elif (k, r) == (0, R):
                kind = 2
            elif k == r or r == R:
                kind = 4
            elif k == 0:
                kind = 5
            else:
                kind = 6
            out.append(((k, r), kind))
    return out


def lattice_rows(counts):
    """R when the orbit counts are those of an R-row lattice, else None."""
    for R in range(1, 40):
        c = [0] * 6
        for _, kind in lattice(R):
            c[kind - 1] += 1
        if tuple(c) == tuple(counts):
            return R
    return None


def lattice_orbits(S, R):
    """Orbit index of every lattice point: the orbits of a kind in lattice order."""
    free = {c: [o for o, (cc, _) in enumerate(S.orbits) if cc == c] for c in range(1, 7)}
    out = {}
    for kr, kind in lattice(R):
        out[kr] = free[kind].pop(0)
    return out


def angles(code, x, y):
    """Parameters of the orbit through the gnomonic point (x, y)."""
    if code == 4:
        if y >= 1 and x < 1:  # on the edge T-D: (x, 1, 1) ~ (b, a, a)
            return [np.arctan2(np.sqrt(2), x)]
        return [np.arctan(np.sqrt(2) * x)]  # on the diagonal: (x, x, 1)
    if code == 5:
        return [np.arctan(y)]
    if code == 6:
        return [np.arccos(1 / np.sqrt(x * x + y * y + 1)), np.arctan2(y, x)]
    return []


def gnomonic(S, x):
    """Gnomonic point of every orbit's member in the fundamental triangle."""
    X, _ = S.points(x[:S.npar])
    out, k = [], 0
    for code, _ in S.orbits:
        p = np.sort(np.abs(X[k]))
        out.append((p[0] / p[2], p[1] / p[2]))
        k += ORBIT_SIZE[code]
    return out


def place(S, R, where):
    """Unknowns from a map (k, r) -> (x, y, N w) over the lattice points."""
    x = np.zeros(S.npar + S.norb)
    for (k, r), o in lattice_orbits(S, R).items():
        code, first = S.orbits[o]
        gx, gy, nw = where(k, r)
        if code == 4 and r == R:
            gy = 1.0
        elif code == 4:
            gx = gy = 0.5 * (gx + gy)
        elif code == 5:
            gx = 0.0
        p = angles(code, gx, gy)
        x[first:first + len(p)] = p
        x[S.npar + o] = nw / S.npoint
    return x


def lattice_start(S, R):
    f = lambda k: np.tan(k * np.pi / (4 * R))
    return place(S, R, lambda k, r: (f(k), f(r), 1.0))


def continued_start(S, R, prev):
    """Interpolates the solved rule of R - 1 rows in lattice coordinates
    (k/R, r/R) to the lattice of R rows."""
    from scipy.interpolate import CloughTocher2DInterpolator
    Sp, xp, Rp = prev
    xy = gnomonic(Sp, xp)
    pts, vals = [], []
    for (k, r), o in lattice_orbits(Sp, Rp).items():
        pts.append((k / Rp, r / Rp))
        vals.append((xy[o][0], xy[o][1], xp[Sp.npar + o] * Sp.npoint))
    if Rp % 2:  # odd rows have no point at D: take the corner from its neighbour
        pts.append((0.0, 1.0))
        vals.append((0.0, 1.0, vals[-1][2]))
    ip = CloughTocher2DInterpolator(np.array(pts), np.array(vals))
    return place(S, R, lambda k, r: tuple(np.ravel(ip(k / R, r / R))))


def spread_start(S, split, rng=None, jitter=0.0):
    """Kind-4 points evenly on their arc, split of them between Z and T and the
    rest beyond T; kind-5 points evenly on theirs; kind-6 points spread over the
    triangle; then a repulsion minimum of all points with the structure kept."""
    n2 = sum(1 for c, _ in S.orbits if c == 2)
    n4 = sum(1 for c, _ in S.orbits if c == 4)
    n5 = sum(1 for c, _ in S.orbits if c == 5)
    n6 = sum(1 for c, _ in S.orbits if c == 6)
    tee = np.arctan(np.sqrt(2))  # Z-T arc on the great circle x = y
    # An arc end held by a point of its own (Z, T, or D when kind 2 is
    # present) is a full step away; a mirror end half a step.
    arc4 = [tee * (i + 1) / (split + 1) for i in range(split)]
    arc4 += [tee + (np.pi / 2 - tee) * (i + 1) / (n4 - split + (1 if n2 else 0.5)) for i in range(n4 - split)]
    arc5 = [(np.pi / 4) * (i + 1) / (n5 + (1 if n2 else 0.5)) for i in range(n5)]
    inner = interior_spread(n6)
    t = np.zeros(S.npar)
    i4 = i5 = i6 = 0
    for code, first in S.orbits:
        if code == 4:
            t[first] = arc4[i4]
            i4 += 1
        elif code == 5:
            t[first] = arc5[i5]
            i5 += 1
        elif code == 6:
            t[first], t[first + 1] = inner[i6]
            i6 += 1
    if rng is not None and jitter > 0:
        t += jitter * rng.standard_normal(S.npar)
    t = repel(S, t)
    return np.concatenate([t, np.full(S.norb, 1.0 / S.npoint)])


def splits(S):
    """Numbers of kind-4 points between Z and T, the arc-length share first."""
    n4 = sum(1 for c, _ in S.orbits if c == 4)
    share = n4 * np.arctan(np.sqrt(2)) / (np.pi / 2)
    return sorted(range(n4 + 1), key=lambda k: (abs(k - share), k))


def interior_spread(n):
    """n points spread over the fundamental triangle 0 < x < y < z, as angles:
    farthest-point sampling of a fine lattice, the edges counting double."""
    if n == 0:
        return []
    Z = np.array([0, 0, 1.0])
    T = np.array([1, 1, 1.0]) / np.sqrt(3)
    Dv = np.array([0, 1, 1.0]) / np.sqrt(2)
    m = 60
    cand = []
    for i in range(1, m):
        for j in range(1, m - i):
            p = i * Z + j * T + (m - i - j) * Dv
            cand.append(p / np.linalg.norm(p))
    cand = np.array(cand)
    normals = [np.cross(a, b) / np.linalg.norm(np.cross(a, b)) for a, b in ((Z, T), (T, Dv), (Dv, Z))]
    d = 2.0 * np.min(np.abs(cand @ np.array(normals).T), axis=1)
    out = []
    for _ in range(n):
        k = int(np.argmax(d))
        x, y, z = cand[k]
        out.append((np.arccos(z), np.arctan2(y, x)))
        d = np.minimum(d, np.linalg.norm(cand - cand[k], axis=1))
    return out


def repel(S, t, s=3.0):
    """Minimises the sum over point pairs of 1/|xi - xj|^s in the parameters."""
    if S.npar == 0:
        return t
    from scipy.optimize import minimize
    import scipy.sparse as sp
    Mp = [sp.csr_matrix((np.ones(len(r)), (r, c)), shape=(max(S.npar, 1), S.npoint)) for r, c in S.Mp_entries]

    def energy(tt):
        X, D = S.points(tt)
        d2 = np.maximum(2 - 2 * (X @ X.T), 1e-30)
        np.fill_diagonal(d2, np.inf)
        gX = (s * d2 ** (-s / 2 - 1)) @ X
        g = (Mp[0] @ np.sum(gX * D[0], axis=1) + Mp[1] @ np.sum(gX * D[1], axis=1))[:S.npar]
        return np.sum(d2 ** (-s / 2)) / 2, g

    return minimize(energy, t, jac=True, method="L-BFGS-B", options={"maxiter": 3000, "gtol": 1e-10}).x


# ---- solve -----------------------------------------------------------------

def solve(S, degree, x, maxit=400):
    """Levenberg-Marquardt on column-scaled Jacobians, Gauss-Newton steps with
    backtracking tried first once the residual is small. Stops at a residual
    of 1e-12, from where polish() takes over, or when ten iterations gain less
    than 1 % (near the solution weakly determined directions can make the
    steps that decrease the residual converge only linearly). Returns the
    unknowns and the largest residual."""
    f = lambda x: residual(S, x, degree)
    r = f(x)
    cost = r @ r
    mu = 1e-4
    n = len(x)
    history = [cost]
    for _ in range(maxit):
        if np.max(np.abs(r)) < 1e-12:
            break
        r, J = residual(S, x, degree, jac=True)
        moved = False
        if np.max(np.abs(r)) < 1e-6:
            step = np.linalg.lstsq(J, r, rcond=None)[0]
            for t in (1.0, 0.5, 0.25):
                xn = x - t * step
                rn = f(xn)
                if rn @ rn < cost:
                    x, r, cost, moved = xn, rn, rn @ rn, True
                    break
        if not moved:
            d = np.sqrt(np.sum(J * J, axis=0))
            d[d == 0] = 1
            A = np.vstack([J / d, np.zeros((n, n))])
            b = np.concatenate([r, np.zeros(n)])
            while mu < 1e12:
                A[len(r):] = np.sqrt(mu) * np.eye(n)
                xn = x - np.linalg.lstsq(A, b, rcond=None)[0] / d
                rn = f(xn)
                if rn @ rn < cost:
                    x, r, cost, moved = xn, rn, rn @ rn, True
                    mu = max(mu / 10, 1e-12)
                    break
                mu *= 10
        history.append(cost)
        if not moved or (len(history) > 10 and cost > 0.99 * history[-11]):
            break
    return x, np.max(np.abs(r))


def _reflector(a):
    """Householder vector v of the column a and v.v: (I - 2 v v^T / v.v) a
    is zero below its first entry."""
    alpha = -np.sign(a[0] if a[0] != 0 else 1) * np.sqrt(np.sum(a * a))
    v = a.copy()
    v[0] -= alpha
    return v, np.sum(v * v)


def triangularise(A, b):
    """Householder QR in extended precision (A of more rows than columns):
    the rows of R (upper triangle; below it, rounding) and Q^T b over them."""
    A = A.copy()
    b = b.copy()
    m, n = A.shape
    for k in range(n):
        v, vv = _reflector(A[k:, k])
        if vv == 0:
            continue
        A[k:, k:] -= np.outer(v, (2 / vv) * (v @ A[k:, k:]))
        b[k:] -= v * ((2 / vv) * (v @ b[k:]))
    return A[:n], b[:n]


def back_substitute(R, c):
    n = R.shape[1]
    x = np.zeros(n, dtype=R.dtype)
    for k in range(n - 1, -1, -1):
        x[k] = (c[k] - R[k, k + 1:n] @ x[k + 1:]) / R[k, k]
    return x


def lstsq_extended(A, b):
    """Least squares by Householder QR in extended precision (A of full column
    rank, more rows than columns)."""
    return back_substitute(*triangularise(A, b))


def damped_solve(R, c, mu):
    """x minimising |R x - c|^2 + mu |x|^2 for R upper triangular (n x n):
    reflections fold the rows sqrt(mu) I into R column by column (column k
    meets R's row k and the first k + 1 of those rows only)."""
    n = R.shape[0]
    A = np.vstack([np.triu(R), np.sqrt(mu) * np.eye(n, dtype=R.dtype)])
    b = np.concatenate([c, np.zeros(n, dtype=c.dtype)])
    for k in range(n):
        rows = np.r_[k, n:n + k + 1]
        v, vv = _reflector(A[rows, k])
        if vv == 0:
            continue
        block = A[rows, k:]
        A[rows, k:] = block - np.outer(v, (2 / vv) * (v @ block))
        b[rows] -= v * ((2 / vv) * (v @ b[rows]))
    return back_substitute(A[:n], b[:n])


def polish(S, degree, x, iterations=12, log=None):
    """Newton steps with residual, Jacobian and factorisation in 80-bit
    extended precision: the directions in which the conditions determine the
    near-axis points only weakly (scaled singular values down to 1e-15 for the
    largest rules) are resolved there, not in double. Along such a curved,
    flat valley the first full step may raise the residual before quadratic
    convergence sets in; a step is halved only when the residual would exceed
    1e-6. Returns the best point met and its largest residual."""
    xl = x.astype(np.longdouble)
    r, J = residual(S, xl, degree, dtype=np.longdouble, jac=True)
    best, err = xl, float(np.max(np.abs(r)))
    for _ in range(iterations):
        if err < 1e-19:
            break
        d = np.sqrt(np.sum(J * J, axis=0))
        d[d == 0] = 1
        step = lstsq_extended(J / d, r) / d
        for t in (1.0, 0.5, 0.25, 0.125):
            xn = xl - np.longdouble(t) * step
            rn, Jn = residual(S, xn, degree, dtype=np.longdouble, jac=True)
            if np.max(np.abs(rn)) < 1e-6:
                break
        else:
            # The undamped step follows a near-null direction too far:
            # Levenberg-Marquardt steps, the damping growing until one helps.
            n = J.shape[1]
            A = np.vstack([J / d, np.zeros((n, n), dtype=J.dtype)])
            b = np.concatenate([r, np.zeros(n, dtype=r.dtype)])
            for mu in 10.0 ** np.arange(-24, 5, 2):
                A[len(r):] = np.sqrt(np.longdouble(mu)) * np.eye(n, dtype=J.dtype)
                xn = xl - lstsq_extended(A, b) / d
                rn, Jn = residual(S, xn, degree, dtype=np.longdouble, jac=True)
                if rn @ rn < r @ r:
                    break
            else:
                break
        xl, r, J = xn, rn, Jn
        e = float(np.max(np.abs(r)))
        if log:
            log("    Newton step: residual %.2e" % e)
        if e < err:
            best, err = xl, e
    return best, err


def converge(S, degree, x, iterations=10, log=None):
    """Levenberg-Marquardt steps with residual, Jacobian and factorisation in
    80-bit extended precision, from a start that nearly meets the conditions.
    polish()'s undamped step would follow the near-null directions (scaled
    singular values down to 1e-13 for the largest rules: the orbits round the
    4-fold axes) far beyond the region where the linear model holds and raise
    the residual a thousandfold; here the damping mu (column-scaled units)
    starts at 1e-22, grows tenfold until a step lowers the sum of squares and
    stays there for the next step. Stops when the largest residual is below
    1e-18 (about ten units of the rounding of the 80-bit sums), when no
    damping up to 1 helps, or after the given number of steps. Returns the
    point and its largest residual."""
    L = np.longdouble
    xl = x.astype(L)
    r, J = residual(S, xl, degree, dtype=L, jac=True)
    cost = r @ r
    mu = L(1e-22)
    for _ in range(iterations):
        if np.max(np.abs(r)) < 1e-18:
            break
        d = np.sqrt(np.sum(J * J, axis=0))
        d[d == 0] = 1
        R, c = triangularise(J / d, r)
        while mu < 1:
            xn = xl - damped_solve(R, c, mu) / d
            rn = residual(S, xn, degree, dtype=L)
            if rn @ rn < cost:
                break
            mu *= 10
        else:
            break
        xl, r, cost = xn, rn, rn @ rn
        if log:
            log("    damped step (mu %.0e): residual %.2e" % (mu, float(np.max(np.abs(r)))))
        if np.max(np.abs(r)) >= 1e-18:
            J = residual(S, xl, degree, dtype=L, jac=True)[1]
    return xl, float(np.max(np.abs(r)))


def read_published():
    """The published rules from data/lebedev-orbits.txt, in the file's order:
    (points, rows) with rows (code, a, b, v) as the digit strings given."""
    table = []
    with open(os.path.join(REPO, DATA), encoding="utf-8") as f:
        for k, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            if len(fields) != 5:
                raise SystemExit("generate.py: %s line %d: expected 5 fields" % (DATA, k))
            n, code = int(fields[0]), int(fields[1])
            if not table or table[-1][0] != n:
                table.append((n, []))
            table[-1][1].append((code, fields[2], fields[3], fields[4]))
    return table


def as_doubles(rows):
    return [(c, float(a), float(b), float(v)) for c, a, b, v in rows]


def unknowns_of(S, rows):
    """Unknowns (angles and weights, 80-bit) of the rule whose orbits are the
    rows (code, a, b, v); each row becomes the next free orbit of its kind."""
    L = np.longdouble
    x = np.zeros(S.npar + S.norb, dtype=L)
    free = {c: [o for o, (cc, _) in enumerate(S.orbits) if cc == c] for c in range(1, 7)}
    for code, a, b, v in rows:
        if not free.get(code):
            raise SystemExit("generate.py: %d points: more kind-%d orbits than the rule has" % (S.npoint, code))
        o = free[code].pop(0)
        first = S.orbits[o][1]
        a, b = L(a), L(b)
        if code == 4:  # (a, a, c) = (s/sqrt2, s/sqrt2, c) with s, c = sin t, cos t
            x[first] = np.arctan2(np.sqrt(L(2)) * a, np.sqrt(1 - 2 * a * a))
        elif code == 5:  # (a, c, 0) = (sin t, cos t, 0)
            x[first] = np.arctan2(a, np.sqrt(1 - a * a))
        elif code == 6:  # (a, b, c) = (sin t0 cos t1, sin t0 sin t1, cos t0)
            x[first] = np.arctan2(np.sqrt(a * a + b * b), np.sqrt((1 - a * a) - b * b))
            x[first + 1] = np.arctan2(b, a)
        x[S.npar + o] = L(v)
    if any(free.values()):
        raise SystemExit("generate.py: %d points: fewer orbits than the rule has" % S.npoint)
    return x


def derive(points, degree, counts, prev=None, log=None, start=None):
    """Solves one rule; prev is the solved lattice rule of one row less (or
    None), start the orbit rows to converge from (or None: the tool's own
    starts). Returns the structure, the unknowns (extended) and, for a
    lattice rule solved from the tool's own starts, what the next one
    continues from."""
    S = Structure(counts)
    assert S.npoint == points
    if start is not None:
        x = unknowns_of(S, start)
        if log:
            r0 = np.max(np.abs(residual(S, x, degree, dtype=np.longdouble)))
            log("  %d points: given start, residual %.1e" % (points, r0))
        xl, err = converge(S, degree, x, log=log)
        if log:
            log("  %d points: converged to %.1e" % (points, err))
        if err < ACCEPT:
            return S, xl, None
        raise SystemExit("generate.py: the %d-point rule does not converge from its start" % points)
    R = lattice_rows(counts)
    rng = np.random.default_rng(points)
    starts = []
    if R is not None and prev is not None and prev[2] == R - 1:
        starts.append(("continued", lambda: continued_start(S, R, prev)))
    if R is not None:
        starts.append(("lattice", lambda: lattice_start(S, R)))
    for k in splits(S):
        starts.append(("spread %d" % k, lambda k=k: spread_start(S, k)))
    for j in range(1, 4):
        for k in splits(S):
            starts.append(("spread %d jittered %d" % (k, j), lambda k=k, j=j: spread_start(S, k, rng, 0.02 * j)))
    for name, make in starts:
        x, err = solve(S, degree, make())
        if log:
            log("  %d points: %s start, residual %.1e" % (points, name, err))
        if err < 1e-9:
            xl, err = polish(S, degree, x)
            if log:
                log("  %d points: polished to %.1e" % (points, err))
            if err < ACCEPT:
                return S, xl, (None if R is None else (S, np.asarray(xl, dtype=float), R))
    raise SystemExit("generate.py: no solution for the %d-point rule" % points)


def to_orbits(S, xl):
    """(code, a, b, v) rows: parameters as the orbit codes take them, rounded
    to double; kinds in order, orbits of a kind by ascending (a, b)."""
    rows = []
    for o, (code, first) in enumerate(S.orbits):
        v = xl[S.npar + o]
        a = b = np.longdouble(0)
        if code == 4:
            a = abs(np.sin(xl[first])) * np.sqrt(np.longdouble(0.5))
        elif code == 5:
            s, c = np.sin(xl[first]), np.cos(xl[first])
            a = min(abs(s), abs(c))
        elif code == 6:
            th, ph = xl[first], xl[first + 1]
            p = sorted([abs(np.sin(th) * np.cos(ph)), abs(np.sin(th) * np.sin(ph)), abs(np.cos(th))])
            a, b = p[0], p[1]
        rows.append((code, float(a), float(b), float(v)))
    rows.sort(key=lambda r: (r[0], r[1], r[2]))
    return rows


# ---- checks on the rounded table ------------------------------------------

def orbit_points(code, a, b):
    if code == 1:
        rep = (0.0, 0.0, 1.0)
    elif code == 2:
        rep = (0.0, 0.7071067811865475, 0.7071067811865475)
    elif code == 3:
        rep = (0.5773502691896258,) * 3
    elif code == 4:
        rep = (a, a, np.sqrt(1 - 2 * a * a))
    elif code == 5:
        rep = (a, np.sqrt(1 - a * a), 0.0)
    else:
        rep = (a, b, np.sqrt((1 - a * a) - b * b))
    return np.array([[s[d] * rep[p[d]] for d in range(3)] for p, s in IMAGES[code]])


def table_rule(rows):
    X = np.concatenate([orbit_points(c, a, b) for c, a, b, _ in rows])
    W = np.concatenate([np.full(ORBIT_SIZE[c], v) for c, _, _, v in rows])
    return X, W


def double_factorial(n):
    out = 1.0
    while n > 1:
        out *= n
        n -= 2
    return out


def monomial_error(X, W, degree):
    """Largest error of the even monomials x^2i y^2j z^2k of degree <= p
    against their sphere means (odd ones vanish by the sign symmetry of every
    orbit, checked on a sample)."""
    h = degree // 2
    x2, y2, z2 = X[:, 0] ** 2, X[:, 1] ** 2, X[:, 2] ** 2
    Y = np.stack([y2 ** j for j in range(h + 1)], axis=1)
    Zt = np.stack([z2 ** k for k in range(h + 1)], axis=1)
    worst = 0.0
    for i in range(h + 1):
        S = (Y * (W * x2 ** i)[:, None]).T @ Zt
        for j in range(h + 1 - i):
            for k in range(h + 1 - i - j):
                exact = (double_factorial(2 * i - 1) * double_factorial(2 * j - 1) * double_factorial(2 * k - 1)
                         / double_factorial(2 * (i + j + k) + 1))
                worst = max(worst, abs(S[j, k] - exact))
    rng = np.random.default_rng(degree)
    for _ in range(200):
        e = rng.integers(0, degree + 1, size=3)
        if e.sum() > degree or e.sum() % 2 == 0 and all(e % 2 == 0):
            continue
        if all(e % 2 == 0):
            continue
        worst = max(worst, abs(np.sum(W * X[:, 0] ** e[0] * X[:, 1] ** e[1] * X[:, 2] ** e[2])))
    return worst


def accept(points, degree, rows):
    X, W = table_rule(rows)
    err = monomial_error(X, W, degree)
    wsum = abs(W.sum() - 1)
    neg = any(v <= 0 for *_, v in rows)
    ok = err < ACCEPT and wsum < ACCEPT and (neg == (points in NEGATIVE))
    return ok, err


# ---- output ----------------------------------------------------------------

def render(table):
    """The C++ table of the published rules: their digits as printed, orbits
    in the published order."""
    lines = [
        "// Generated by tools/lebedev/generate.py from data/lebedev-orbits.txt. Do not edit.",
        "// Regenerate with: " + REGENERATE + " (check: --check)",
        "// Octahedral quadratures of the unit sphere, 6 to 5810 points: the published",
        "// rules of V. I. Lebedev and D. N. Laikov, Doklady Mathematics 59 (1999)",
        "// 477-481, to their 16 significant digits. One row (code, a, b, v) per orbit,",
        "// in the published order. Weights sum to 1.",
        "#include \"dft/grids/gen/lebedev_rules.hpp\"",
        "",
        "namespace qv::lebedev_gen {",
        "",
        "const LebedevOrbit kOrbits[] = {",
    ]
    first = []
    k = 0
    for points, rows in table:
        first.append((points, k, len(rows)))
        lines.append("    // %d points" % points)
        for c, a, b, v in rows:
            lines.append("    {%d, %s, %s, %s}," % (c, a, b, v))
            k += 1
    lines.append("};")
    lines.append("")
    lines.append("const LebedevRule kRules[kRuleCount] = {")
    for points, f, n in first:
        lines.append("    {%d, %d, %d}," % (points, f, n))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qv::lebedev_gen")
    return "\n".join(lines) + "\n"


def render_header():
    return """// Generated by tools/lebedev/generate.py. Do not edit.
// Regenerate with: %s (check: --check)
// The orbit table of the octahedral quadratures (lebedev_rules.cpp).
#pragma once
#include <cstdint>

namespace qv::lebedev_gen {

// One orbit: kind (1..6), parameters a, b as the kinds take them, weight v.
struct LebedevOrbit {
  int32_t code;
  double a, b, v;
};
// One rule: its points and its orbits kOrbits[first .. first + count - 1].
struct LebedevRule {
  int32_t points, first, count;
};

constexpr int kRuleCount = %d;
extern const LebedevOrbit kOrbits[];
extern const LebedevRule kRules[kRuleCount];

}  // namespace qv::lebedev_gen
""" % (REGENERATE, len(RULES))


def derive_all(only=None, verbose=False):
    """Solves the rules again (all, or the one of `only` points) and prints,
    per rule, its monomial error and how far it lies from the published one
    (orbits of a kind matched in ascending order of their parameters)."""
    prev = None
    log = (lambda m: print(m, file=sys.stderr, flush=True)) if verbose else None
    published = dict(read_published())
    for points, degree, counts in RULES:
        if only is not None and (points > only or only in GIVEN_START and points != only):
            continue  # a rule with a given start needs none of the smaller ones
        start = as_doubles(published[points]) if points in GIVEN_START else None
        S, xl, nxt = derive(points, degree, counts, prev, log, start)
        prev = nxt or prev
        if only is not None and points != only:
            continue
        rows = to_orbits(S, xl)
        ok, err = accept(points, degree, rows)
        ref = sorted(as_doubles(published[points]), key=lambda r: (r[0], r[1], r[2]))
        dp = max(max(abs(r[1] - o[1]), abs(r[2] - o[2])) for r, o in zip(rows, ref))
        dw = max(abs(r[3] - o[3]) / abs(o[3]) for r, o in zip(rows, ref))
        print("%5d points, degree %3d: monomial error %.1e%s; from the published rule: "
              "parameters %.1e, relative weights %.1e" % (points, degree, err, "" if ok else " (FAILS)", dp, dw))
    return 0


def table_residual(points, rows):
    """Largest residual of the conditions (80-bit) at the rule's doubles."""
    degree, counts = {p: (d, c) for p, d, c in RULES}[points]
    S = Structure(counts)
    return float(np.max(np.abs(residual(S, unknowns_of(S, rows), degree, dtype=np.longdouble))))


def check_rules(table, verbose=False):
    """Every rule of the table has its orbit counts, meets its conditions at
    its doubles and passes accept(). Returns the number of faults."""
    if [p for p, _ in table] != [p for p, _, _ in RULES]:
        print("lebedev: rules %s" % [p for p, _ in table])
        return 1
    bad = 0
    for (points, rows), (_, degree, counts) in zip(table, RULES):
        rows = as_doubles(rows)
        kinds = tuple(sum(1 for r in rows if r[0] == c) for c in range(1, 7))
        if kinds != counts:
            print("lebedev: %d points: orbits per kind %s, expected %s" % (points, kinds, counts))
            bad += 1
            continue
        res = table_residual(points, rows)
        ok, err = accept(points, degree, rows)
        if res > TABLE_RESIDUAL or not ok:
            print("lebedev: %d points: residual %.1e, monomial error %.1e, weights %s" %
                  (points, res, err, "as expected" if ok or err < ACCEPT else "?"))
            bad += 1
        if verbose:
            print("%5d points: residual %.1e, monomial error %.1e" % (points, res, err))
    return bad


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--derive", action="store_true", help="solve the rules again and compare")
    ap.add_argument("--only", type=int, help="with --derive: one rule")
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    if args.derive:
        return derive_all(args.only, args.verbose)
    table = read_published()
    text, header = render(table), render_header()
    if args.check:
        bad = check_rules(table, args.verbose)
        for name, want in ((TABLE, text), (HEADER, header)):
            with open(os.path.join(REPO, name), encoding="utf-8") as f:
                if f.read() != want:
                    print("lebedev: %s is not what %s gives" % (name, DATA))
                    bad += 1
        if bad:
            print("generate.py --check: the table fails; run " + REGENERATE)
            return 1
        return 0
    bad = check_rules(table, args.verbose)
    if bad:
        raise SystemExit("generate.py: %s fails its checks; nothing written" % DATA)
    with open(os.path.join(REPO, TABLE), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    with open(os.path.join(REPO, HEADER), "w", encoding="utf-8", newline="\n") as f:
        f.write(header)
    return 0


if __name__ == "__main__":
    sys.exit(main())
