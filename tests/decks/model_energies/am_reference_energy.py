#!/usr/bin/env python3
# deck test: deck.am_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The energy of theory AM1's fitted split SCF (header bf=0, eq=1, vo=4, nr=2,0, s=2) against the
value formed here from the model's definition with the standard library only, over two data sets:
am1_fitted_ss.dat (test data for H and He with one s function in each of the o and v sets, so
that every fitted block is one number and all 55 two-electron keys of a pair are one element
each): H2, H3+ (three pairs, no three-centre fits in the file) and HeH+ with He first; and the
s and p fits of examples/am_fitted.dat: HeH+ with He first, off the axes.

The model, basis [o of every atom, v of every atom]:
- E0 = sum of the atoms' E0 + per pair e^(-ar) (P(r) + q/r), q the product of the electron counts;
- S and F: unit and one-centre blocks ("foo", "fvo", "fvv": one value per degree), each atom's
  own blocks plus, per neighbour, the "..ii" fits when the atom is the lighter one (or either of
  equal atoms) and "..jj" otherwise; pair blocks "sooij", "svoij" (v of the leading atom, o of
  the other), "sovij", "svvij", and the same "f" keys; radial fits e^(-ar) P(r); the angular
  blocks those of am_reference_matrices.py;
- V: one-centre classes of every atom (one value per coupled degree L, through the coupling
  tensors C(L; l1, l2), the class blocks written with the images their symmetry flags ask for)
  plus, per pair, over the pair basis [o_a, o_b, v_a, v_b] (a the leading atom): the 55 g keys
  (key letters = the four shell sets of (pq|rs)), the iiii/jjjj/iijj/jjii keys in the
  multipole form (C(L1; a, b) T(L1, L2) C(L2; c, d), T the axial block of sign (-1)^(L1+m);
  iijj/jjii with the tail q P(m, ar)/r^m, P the regularised lower incomplete gamma function),
  the others in the general axial form (cos and sin waves of the component pairs; for four s
  functions the element is 4 times the value); both atoms' one-centre elements added, all four
  indices turned by the split orthogonalisation of the pair's overlap, the one-centre elements
  taken off again, and each shell turned from the pair's frame (z along a - b) into the molecule's;
- X: split orthogonalisation of S (o block S_oo^-1/2; v projected free of o, scaled to unit norm,
  orthonormalised symmetrically); F0 = X^T F X, Dref = 1/2 X^T S diag(d0) S X, d0 each o shell's
  electron count spread over its components;
- closed shell, P = C_occ C_occ^T: E = E0 + 2 tr(P F0) + tr(dP (2J(dP) - K(dP))), dP = P - Dref,
  stationary for F = F0 + 2J(dP) - K(dP).
The model's SCF has more than one minimum with the test data (H2: the program's state, the one
reached from its start, and one 3.0e-3 lower), so the energy is evaluated at the orbitals the
program prints ("C:", in the orthonormal basis, made orthonormal again after their 8 decimals),
and those orbitals are checked to be the model's own solution: the Fock matrix formed here is
block diagonal over them with the printed levels "e:". The energy's minimum is also sought here
from the program's start (the lowest orbitals of the o block of F0); the gradient must equal
central differences of the energy here, each displaced geometry's minimum sought from the
program's orbitals, and over the s and p fits (whose overlap is not positive definite) also
the central difference of the program's own energy along one direction. The nearest wrong answers (each minimised again) are printed with the run.

Usage: am_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import operator
import os
import re
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reference"))
import deck_script  # noqa: E402
from gauss_legendre import gauss_legendre  # noqa: E402
from am_reference_matrices import fitted_block, mat, sym_power, transpose  # noqa: E402
from mm0_reference_energy import jacobi  # noqa: E402

SETS = {"s": "tests/decks/model_energies/am1_fitted_ss.dat", "sp": "examples/am_fitted.dat"}
TOL_E, TOL_LEVEL, TOL_F, TOL_G = 1e-9, 5e-8, 1e-7, 2e-7
STEP = 1e-4
# name, data set, charge, atoms (Z, x, y, z in bohr), whether the gradient is checked (every
# component against central differences)
CASES = [("H2", "s", 0, [(1, 0.0, 0.0, -0.7), (1, 0.0, 0.0, 0.7)], False),
         ("H3+", "s", 1, [(1, 0.0, 0.0, 0.0), (1, 1.7, 0.0, 0.1), (1, 0.8, 1.4, -0.2)], False),
         ("HeH+ (He first, off the axes)", "s", 1, [(2, -0.5, 0.6, 1.2), (1, 0.3, -0.2, 0.1)], True),
         ("HeH+ over the s and p fits (He first, off the axes)", "sp", 1,
          [(2, 0.2, 0.1, -0.4), (1, -0.5, 0.9, 0.6)], True)]
WRONG = ("the interaction's sign flipped", "the interaction without its half", "the fitted V left out",
         "no exchange", "the general axial factor 4 left out", "the pair V not orthogonalised",
         "the pair energy without q/r", "the neighbour keys ii and jj exchanged", "Dref without its half",
         "equal atoms: both o-v pair blocks from the ov keys", "the earlier atom leading",
         "the pair axis reversed")


def parse(path):
    text = open(path).read()

    def group(name):
        g = text[re.search(r"^\$%s\s*$" % name, text, re.M).end():]
        return g[:g.index("$end")]
    p = {"E0": {}, "ne": {}, "L": {}, "one": {}, "pair": {}}
    for m in re.finditer(r"^atom= *(\d+) +L=(\d+),(\d+) +ne=([\d,]+) +E0=(\S+)", group("am"), re.M):
        z = int(m.group(1))
        p["L"][z] = (int(m.group(2)), int(m.group(3)))
        p["ne"][z] = [int(v) for v in m.group(4).split(",")]
        p["E0"][z] = float(m.group(5))
    for block in re.split(r"^atom=", group("am1"), flags=re.M)[1:]:
        z = int(block.split()[0])
        p["one"][z] = {k: [float(v) for v in vals.split(",")] for k, vals in re.findall(r"^(\w+)=(.*)$", block, re.M)}
    for block in re.split(r"^atom=", group("am2"), flags=re.M)[1:]:
        z1, z2 = (int(v) for v in block.split()[0].split(","))
        recs = {}
        for m in re.finditer(r"^(\w+): n= *(\d+) a=(\S+)(?: m=(\d+) q= *(\S+))?(?: c=(.*))?$", block, re.M):
            c = [float(v) for v in m.group(6).split(",")] if m.group(6) else []
            recs.setdefault(m.group(1), []).append((float(m.group(3)), c[:int(m.group(2))], int(m.group(4) or 0),
                                                    float(m.group(5) or 0.0)))
        if sum(k[0] == "g" for k in recs) != 55 or sum(k[0] in "sfe" for k in recs) != 15:
            sys.exit(f"pair {z1},{z2}: {len(recs)} keys read, not 70")
        p["pair"][(z1, z2)] = recs
    return p


def ufij(rec, r):
    a, c, _, _ = rec
    return math.exp(-a * r) * sum(ck * r ** k for k, ck in enumerate(c))


def uvij(rec, r):
    a, _, m, q = rec
    if m < 1:
        return ufij(rec, r)
    x = a * r
    lower = 1.0 - math.exp(-x) * sum(x ** k / math.factorial(k) for k in range(m))
    return ufij(rec, r) + q * lower / r ** m


def ueij(rec, r, q):
    a, c, _, _ = rec
    return math.exp(-a * r) * (sum(ck * r ** k for k, ck in enumerate(c)) + q / r)


def split_x(S, No):
    """X with X^T S X = 1 keeping the o/v split (the first No functions the o set)."""
    n = len(S)
    Soo = [row[:No] for row in S[:No]]
    Sov = [row[No:] for row in S[:No]]
    Svv = [row[No:] for row in S[No:]]
    R = sym_power(Soo, -0.5)
    Y = mat(R, Sov)
    P = [[a - b for a, b in zip(r1, r2)] for r1, r2 in zip(Svv, mat(transpose(Y), Y))]
    d = [P[k][k] ** -0.5 for k in range(len(P))]
    M = [[d[i] * P[i][j] * d[j] for j in range(len(P))] for i in range(len(P))]
    Xvv = [[d[i] * q for q in row] for i, row in enumerate(sym_power(M, -0.5))]
    Xov = [[-v for v in row] for row in mat(mat(R, Y), Xvv)]
    X = [[0.0] * n for _ in range(n)]
    for i in range(No):
        for j in range(No):
            X[i][j] = R[i][j]
        for j in range(n - No):
            X[i][No + j] = Xov[i][j]
    for i in range(n - No):
        for j in range(n - No):
            X[No + i][No + j] = Xvv[i][j]
    return X


def harmonics(l, x, y, z):
    """Unit-normalised real solid harmonics on the unit sphere, order m = 0, +1, -1, +2, -2."""
    f = 1.0 / math.sqrt(4.0 * math.pi)
    if l == 0:
        return [f]
    if l == 1:
        return [math.sqrt(3.0) * f * v for v in (z, x, y)]
    g = math.sqrt(15.0) * f
    return [math.sqrt(5.0) / 2.0 * f * (3.0 * z * z - 1.0), g * x * z, g * y * z, g / 2.0 * (x * x - y * y), g * x * y]


COUPLING = {}


def coupling(l1, l2, l3):
    """C(l1, l2, l3)[p][q][r] = sqrt(4 pi) times the integral of the product of three harmonics
    (degrees up to 2: a product quadrature exact for these polynomials)."""
    key = (l1, l2, l3)
    if key not in COUPLING:
        C = [[[0.0] * (2 * l3 + 1) for _ in range(2 * l2 + 1)] for _ in range(2 * l1 + 1)]
        nphi = 16
        for t, w in gauss_legendre(8):
            st = math.sqrt(1.0 - t * t)
            for k in range(nphi):
                phi = 2.0 * math.pi * k / nphi
                x, y = st * math.cos(phi), st * math.sin(phi)
                ya, yb, yc = harmonics(l1, x, y, t), harmonics(l2, x, y, t), harmonics(l3, x, y, t)
                ww = w * 2.0 * math.pi / nphi * math.sqrt(4.0 * math.pi)
                for p, u in enumerate(ya):
                    for q, v in enumerate(yb):
                        for r, s in enumerate(yc):
                            C[p][q][r] += ww * u * v * s
        COUPLING[key] = C
    return COUPLING[key]


def axial(la, lb, values):
    """The two-centre block on the axis (la x lb): the component pairs of equal m, value per |m|
    with the sign (-1)^(la+m)."""
    B = [[0.0] * (2 * lb + 1) for _ in range(2 * la + 1)]
    for m in range(min(la, lb) + 1):
        for c in ((0,) if m == 0 else (2 * m - 1, 2 * m)):
            B[c][c] = (-1) ** (la + m) * values[m]
    return B


def waves(l1, m1, l2, m2):
    """The waves of two shells of component magnitudes m1, m2: (frequency, cos part, sin part),
    each part a dict over component pairs."""
    c1, s1 = (0 if m1 == 0 else 2 * m1 - 1), (None if m1 == 0 else 2 * m1)
    c2, s2 = (0 if m2 == 0 else 2 * m2 - 1), (None if m2 == 0 else 2 * m2)
    if m1 > 0 and m2 > 0:
        out = [(m1 + m2, {(c1, c2): 1.0, (s1, s2): -1.0}, {(c1, s2): 1.0, (s1, c2): 1.0})]
        if m1 > m2:
            out.append((m1 - m2, {(c1, c2): 1.0, (s1, s2): 1.0}, {(s1, c2): 1.0, (c1, s2): -1.0}))
        elif m1 < m2:
            out.append((m2 - m1, {(c1, c2): 1.0, (s1, s2): 1.0}, {(c1, s2): 1.0, (s1, c2): -1.0}))
        else:
            out.append((0, {(c1, c2): 1.0, (s1, s2): 1.0}, {}))
        return out
    if m2 == 0 and m1 > 0:
        return [(m1, {(c1, c2): 2.0}, {(s1, c2): 2.0})]
    if m1 == 0 and m2 > 0:
        return [(m2, {(c1, c2): 2.0}, {(c1, s2): 2.0})]
    return [(0, {(c1, c2): 2.0}, {})]


def form_axial(ls, vals, wrong=""):
    """General axial two-centre four-index block (l1, l2 | l3, l4) from the values in order."""
    l1, l2, l3, l4 = ls
    B = {}
    k = 0
    for m4 in range(l4 + 1):
        for m3 in range(l3 + 1):
            for m2 in range(l2 + 1):
                for m1 in range(l1 + 1):
                    for f, K, L in waves(l1, m1, l2, m2):
                        for g, K2, L2 in waves(l3, m3, l4, m4):
                            if f != g:
                                continue
                            v = next(vals)
                            if wrong == "the general axial factor 4 left out":
                                v /= 4.0
                            k += 1
                            parts = [(K, K2)] + ([(L, L2)] if f > 0 else [])
                            for X, Y in parts:
                                for (p, q), x in X.items():
                                    for (r, s), y in Y.items():
                                        B[(p, q, r, s)] = B.get((p, q, r, s), 0.0) + v * x * y
    return B


def form_multipole(ls, vals, Lmax):
    """Two-centre multipole form: a, b on the first centre, c, d on the second."""
    a, b, c, d = ls
    B = {}
    kmax = min(Lmax, a + b + c + d)
    lo = abs(a - b) + abs(c - d)
    for K in range(lo, kmax + 1, 2):
        for L1 in range(abs(a - b), a + b + 1, 2):
            L2 = K - L1
            if not abs(c - d) <= L2 <= c + d:
                continue
            T = axial(L1, L2, [next(vals) for _ in range(min(L1, L2) + 1)])
            X, Y = coupling(a, b, L1), coupling(c, d, L2)
            for p in range(2 * a + 1):
                for q in range(2 * b + 1):
                    for r in range(2 * c + 1):
                        for s in range(2 * d + 1):
                            t = sum(X[p][q][M1] * T[M1][M2] * Y[r][s][M2]
                                    for M1 in range(2 * L1 + 1) for M2 in range(2 * L2 + 1))
                            if t:
                                B[(p, q, r, s)] = B.get((p, q, r, s), 0.0) + t
    return B


def form_one_centre(ls, vals):
    """One-centre four-index block: one value per coupled degree L."""
    l1, l2, l3, l4 = ls
    B = {}
    if (l1 + l2 + l3 + l4) % 2:
        return B
    for L in range(max(abs(l1 - l2), abs(l3 - l4)), min(l1 + l2, l3 + l4) + 1, 2):
        v = next(vals)
        X, Y = coupling(l1, l2, L), coupling(l3, l4, L)
        for p in range(2 * l1 + 1):
            for q in range(2 * l2 + 1):
                for r in range(2 * l3 + 1):
                    for s in range(2 * l4 + 1):
                        t = sum(X[p][q][M] * Y[r][s][M] for M in range(2 * L + 1))
                        if t:
                            B[(p, q, r, s)] = B.get((p, q, r, s), 0.0) + v * t
    return B


def container(Ls, flags, form):
    """The four-index array over four shell sets of highest degrees Ls, block after block of the
    degree quadruples in their visiting order, with the images the symmetry flags ask for."""
    L1, L2, L3, L4 = Ls
    f12, f34, fp = flags
    A = {}
    for l4 in range(L4 + 1):
        for l3 in range((L3 if f34 else l4) + 1):
            for l2 in range((L2 if fp else l4) + 1):
                top = L1 if f12 else l2
                if not fp and l2 == l4:
                    top = min(top, l3)
                for l1 in range(top + 1):
                    for (p, q, r, s), v in form((l1, l2, l3, l4)).items():
                        P, Q, R_, S_ = l1 * l1 + p, l2 * l2 + q, l3 * l3 + r, l4 * l4 + s
                        images = [(P, Q, R_, S_)]
                        if not f12:
                            images.append((Q, P, R_, S_))
                        if not f34:
                            images += [(P, Q, S_, R_)] + ([(Q, P, S_, R_)] if not f12 else [])
                        if not fp:
                            images += [(R_, S_, P, Q)] + ([(R_, S_, Q, P)] if not f12 else []) + \
                                ([(S_, R_, P, Q)] if not f34 else []) + \
                                ([(S_, R_, Q, P)] if not f12 and not f34 else [])
                        for im in images:
                            A[im] = v
    return A


def sym_add(V, p, q, r, s, value):
    """Sets the element and its seven images."""
    for a, b, c, d in {(p, q, r, s), (q, p, r, s), (p, q, s, r), (q, p, s, r),
                       (r, s, p, q), (s, r, p, q), (r, s, q, p), (s, r, q, p)}:
        V[a][b][c][d] = value


ONE_CENTRE = (("goooo", (0, 0, 0)), ("gvooo", (1, 0, 1)), ("gvvoo", (0, 0, 1)), ("gvovo", (1, 1, 0)),
              ("gvvvo", (0, 1, 1)), ("gvvvv", (0, 0, 0)))


def one_centre(V, one, Lo, Lv, O, W, sign):
    """Adds sign times an atom's one-centre classes, its o set at O and its v set at W."""
    off, deg = {"o": O, "v": W}, {"o": Lo, "v": Lv}
    for cls, flags in ONE_CENTRE:
        vals = iter(one[cls])
        A = container([deg[ch] for ch in cls[1:]], flags, lambda ls: form_one_centre(ls, vals))
        if next(vals, None) is not None:
            sys.exit(f"{cls}: more values than the shells take")
        full = {}
        for (P, Q, R_, S_), v in A.items():
            p, q, r, s = [off[ch] + k for ch, k in zip(cls[1:], (P, Q, R_, S_))]
            for im in ((p, q, r, s), (q, p, r, s), (p, q, s, r), (q, p, s, r),
                       (r, s, p, q), (s, r, p, q), (r, s, q, p), (s, r, q, p)):
                full[im] = v
        for (p, q, r, s), v in full.items():
            V[p][q][r][s] += sign * v


def transform4(V, X):
    """All four indices of V turned by X (new q = sum over p of old p times X[p][q])."""
    n = len(X)
    cols = transpose(X)
    rows = [V[a][b][c] for a in range(n) for b in range(n) for c in range(n)]
    for _ in range(4):
        # turn the last index and move it first
        new = [[sum(map(operator.mul, row, col)) for row in rows] for col in cols]
        rows = [part[i * n:(i + 1) * n] for part in new for i in range(n * n)]
    return [[[rows[(a * n + b) * n + c] for c in range(n)] for b in range(n)] for a in range(n)]


def model(p, Z, R, wrong=""):
    """E0, S, F and V of the molecule (the o sets of every atom, then the v sets)."""
    N = len(Z)
    no = [(p["L"][z][0] + 1) ** 2 for z in Z]
    nv = [(p["L"][z][1] + 1) ** 2 for z in Z]
    O = [sum(no[:i]) for i in range(N)]
    W = [sum(no) + sum(nv[:i]) for i in range(N)]
    n = sum(no) + sum(nv)
    E0 = sum(p["E0"][z] for z in Z)
    S = [[float(i == j) for j in range(n)] for i in range(n)]
    F = [[0.0] * n for _ in range(n)]
    V = [[[[0.0] * n for _ in range(n)] for _ in range(n)] for _ in range(n)]

    def put(M, r0, c0, B, add=False, sym=True):
        for i, row in enumerate(B):
            for j, v in enumerate(row):
                M[r0 + i][c0 + j] = (M[r0 + i][c0 + j] + v) if add else v
                if sym:
                    M[c0 + j][r0 + i] = M[r0 + i][c0 + j]

    for i, z in enumerate(Z):
        Lo, Lv = p["L"][z]
        one = p["one"][z]
        # one value per degree on the diagonal of equal l and m
        for key, r0, c0, La, Lb in (("foo", O[i], O[i], Lo, Lo), ("fvo", W[i], O[i], Lv, Lo),
                                    ("fvv", W[i], W[i], Lv, Lv)):
            for l in range(min(La, Lb) + 1):
                for k in range(l * l, (l + 1) ** 2):
                    F[r0 + k][c0 + k] = F[c0 + k][r0 + k] = one[key][l]
        if wrong != "the fitted V left out":
            one_centre(V, one, Lo, Lv, O[i], W[i], 1.0)
    for j in range(N):
        for k in range(j):
            a, b = (k, j) if Z[k] <= Z[j] else (j, k)   # the leading atom: lighter, else earlier
            if wrong == "the earlier atom leading":
                a, b = k, j
            recs = p["pair"][tuple(sorted((Z[a], Z[b])))]
            (Loa, Lva), (Lob, Lvb) = p["L"][Z[a]], p["L"][Z[b]]
            r = math.dist(R[a], R[b])
            q = 0.0 if wrong == "the pair energy without q/r" else sum(p["ne"][Z[a]]) * sum(p["ne"][Z[b]])
            E0 += ueij(recs["eij"][0], r, q)
            pair = {}
            for key, La, Lb, r0, c0 in (("oo", Loa, Lob, O[a], O[b]), ("vo", Lva, Lob, W[a], O[b]),
                                        ("ov", Loa, Lvb, O[a], W[b]), ("vv", Lva, Lvb, W[a], W[b])):
                for kind, M in (("s", S), ("f", F)):
                    name = kind + key + "ij"
                    if wrong.startswith("equal atoms:") and Z[a] == Z[b] and key in ("vo", "ov"):
                        name = kind + "ovij"
                    B = fitted_block([(rc[0], rc[1]) for rc in recs[name]], La, Lb, 1, R[a], R[b], wrong)
                    put(M, r0, c0, B)
                    if kind == "s":
                        # the same block in the pair's own frame (z along a - b)
                        pair[kind + key] = fitted_block([(rc[0], rc[1]) for rc in recs[name]], La, Lb, 1,
                                                        [0.0, 0.0, r], [0.0, 0.0, 0.0])
            for atom, other in ((a, b), (b, a)):
                own = Z[atom] <= Z[other]   # equal atoms: both the ii fits, each with itself first
                if wrong == "the neighbour keys ii and jj exchanged":
                    own = not own
                ii = "ii" if own else "jj"
                first, second = (atom, other) if Z[atom] <= Z[other] else (other, atom)
                Lo, Lv = p["L"][Z[atom]]
                for key, La, Lb, mode, r0, c0 in (("foo", Lo, Lo, 0, O[atom], O[atom]),
                                                  ("fvo", Lv, Lo, -1, W[atom], O[atom]),
                                                  ("fvv", Lv, Lv, 0, W[atom], W[atom])):
                    B = fitted_block([(rc[0], rc[1]) for rc in recs[key + ii]], La, Lb, mode, R[first], R[second],
                                     wrong)
                    put(F, r0, c0, B, add=True, sym=(key == "fvo"))
            if wrong == "the fitted V left out":
                continue
            # pair basis [o_a, o_b, v_a, v_b]
            sizes = [(Loa + 1) ** 2, (Lob + 1) ** 2, (Lva + 1) ** 2, (Lvb + 1) ** 2]
            start = [sum(sizes[:g]) for g in range(4)]
            m2 = sum(sizes)
            S2 = [[float(i == j) for j in range(m2)] for i in range(m2)]
            for key, g1, g2 in (("soo", 0, 1), ("svo", 2, 1), ("sov", 0, 3), ("svv", 2, 3)):
                put(S2, start[g1], start[g2], pair[key])
            V2 = [[[[0.0] * m2 for _ in range(m2)] for _ in range(m2)] for _ in range(m2)]
            group = {("o", "i"): 0, ("o", "j"): 1, ("v", "i"): 2, ("v", "j"): 3}
            degree = [Loa, Lob, Lva, Lvb]
            for key, rlist in recs.items():
                if key[0] != "g":
                    continue
                gs = [group[(c, t)] for c, t in zip(key[1:5], key[5:9])]
                ids = [(key[1 + t], key[5 + t]) for t in range(4)]
                flags = (int(ids[0] != ids[1]), int(ids[2] != ids[3]), int(ids[:2] != ids[2:]))
                atoms = key[5:9]
                radial = uvij if atoms in ("iijj", "jjii") else ufij
                vals = iter([radial(rc, r) for rc in rlist])
                Ls = [degree[g] for g in gs]
                if atoms in ("iiii", "jjjj", "iijj", "jjii"):
                    A = container(Ls, flags, lambda ls: form_multipole(ls, vals, sum(Ls)))
                else:
                    A = container(Ls, flags, lambda ls: form_axial(ls, vals, wrong))
                if next(vals, None) is not None:
                    sys.exit(f"{key}: more records than the shells take")
                for (P, Q, R_, S_), v in A.items():
                    sym_add(V2, *[start[g] + x for g, x in zip(gs, (P, Q, R_, S_))], v)
            one_centre(V2, p["one"][Z[a]], Loa, Lva, start[0], start[2], 1.0)
            one_centre(V2, p["one"][Z[b]], Lob, Lvb, start[1], start[3], 1.0)
            X2 = split_x(S2, sizes[0] + sizes[1])
            if wrong == "the pair V not orthogonalised":
                X2 = [[float(i == j) for j in range(m2)] for i in range(m2)]
            # into the molecule's frame: each shell turned by T_l, local p = sum_P T_l(p, P) molecular P;
            # the pair's blocks are the same about any choice of the frame's x and y axes
            ez = [(u - v) / r for u, v in zip(R[a], R[b])]
            t = min(range(3), key=lambda i: abs(ez[i]))
            ex = [float(i == t) - ez[t] * ez[i] for i in range(3)]
            ex = [v / math.sqrt(sum(w * w for w in ex)) for v in ex]
            ey = [ez[1] * ex[2] - ez[2] * ex[1], ez[2] * ex[0] - ez[0] * ex[2], ez[0] * ex[1] - ez[1] * ex[0]]
            # components z, x, y of a p shell: molecular axes in the order 2, 0, 1
            T1 = [[e[k] for k in (2, 0, 1)] for e in (ez, ex, ey)]
            rot = [[0.0] * m2 for _ in range(m2)]
            for g in range(4):
                for l in range(degree[g] + 1):
                    for p_ in range(2 * l + 1):
                        for q_ in range(2 * l + 1):
                            rot[start[g] + l * l + p_][start[g] + l * l + q_] = 1.0 if l == 0 else T1[p_][q_]
            if degree[2] > 1 or degree[3] > 1 or degree[0] > 1 or degree[1] > 1:
                sys.exit("shells up to p only")
            # orthogonalised and turned at once (the one-centre elements are the same in any frame)
            V2 = transform4(V2, mat(X2, rot))
            one_centre(V2, p["one"][Z[a]], Loa, Lva, start[0], start[2], -1.0)
            one_centre(V2, p["one"][Z[b]], Lob, Lvb, start[1], start[3], -1.0)
            at = [start_mol + x for g, start_mol in enumerate((O[a], O[b], W[a], W[b])) for x in range(sizes[g])]
            for i1 in range(m2):
                for i2 in range(m2):
                    for i3 in range(m2):
                        row, Vr = V[at[i1]][at[i2]][at[i3]], V2[i1][i2][i3]
                        for i4 in range(m2):
                            row[at[i4]] += Vr[i4]
    return E0, S, F, V, O, W


def coulomb_exchange(V, exchange=True):
    """The rows of 2J - K (J alone, doubled, without exchange): W[p][q] . D flattened = (2J(D) - K(D))_pq."""
    n = len(V)
    return [[[2.0 * V[p][q][r][s] - (V[p][r][q][s] if exchange else 0.0) for r in range(n) for s in range(n)]
             for q in range(n)] for p in range(n)]


def tr(A, B):
    return sum(a * b for ra, rb in zip(A, B) for a, b in zip(ra, rb))


# those tried with the s and p fits (the others are tried with the s fits)
WRONG_P = ("the general axial factor 4 left out", "the pair axis reversed")
# the wrong answers that leave S, F and V alone, and the models made so far
AFTER_MODEL = ("the interaction's sign flipped", "the interaction without its half", "no exchange",
               "Dref without its half")
MODELS = {}


def setup(p, Z, R, charge, wrong=""):
    """The model in the orthonormal basis: E0, F0, Dref, V and the counts."""
    key = (id(p), tuple(map(tuple, R)), "" if wrong in AFTER_MODEL else wrong)
    if key not in MODELS:
        MODELS[key] = model(p, Z, R, wrong)
    E0, S, F, V, O, W = MODELS[key]
    n = len(S)
    No = W[0]
    ne = sum(sum(p["ne"][z][:p["L"][z][0] + 1]) for z in Z) - charge
    if ne % 2:
        sys.exit("closed shells only")
    X = split_x(S, No)
    F0 = mat(mat(transpose(X), F), X)
    # the free atoms' occupations, spread evenly over each o shell
    d0 = [0.0] * n
    for i, z in enumerate(Z):
        for l in range(p["L"][z][0] + 1):
            for k in range(l * l, (l + 1) ** 2):
                d0[O[i] + k] = p["ne"][z][l] / (2 * l + 1)
    half = 0.5 if wrong != "Dref without its half" else 1.0
    SX = mat(S, X)
    Dref = [[half * sum(SX[k][i] * d0[k] * SX[k][j] for k in range(n)) for j in range(n)] for i in range(n)]
    w_int = {"the interaction's sign flipped": -1.0, "the interaction without its half": 2.0}.get(wrong, 1.0)
    return {"E0": E0, "F0": F0, "Dref": Dref, "W": coulomb_exchange(V, wrong != "no exchange"), "n": n, "No": No,
            "nocc": ne // 2, "w": w_int}


def fock(m, P):
    dP = [[a - b for a, b in zip(r1, r2)] for r1, r2 in zip(P, m["Dref"])]
    flat = [v for row in dP for v in row]
    G = [[sum(map(operator.mul, w, flat)) for w in row] for row in m["W"]]
    n = m["n"]
    return dP, G, [[m["F0"][i][j] + m["w"] * G[i][j] for j in range(n)] for i in range(n)]


def terms(m, P):
    """The energy's terms at the density P of one spin."""
    dP, G, _ = fock(m, P)
    return {"E0 and pair energies": m["E0"], "2 tr(P F0)": 2.0 * tr(P, m["F0"]), "interaction": m["w"] * tr(dP, G)}


def density(C, nocc):
    """P of the first nocc columns of C, made orthonormal (symmetrically) first."""
    occ = [[row[k] for k in range(nocc)] for row in C]
    M = sym_power(mat(transpose(occ), occ), -0.5)
    occ = mat(occ, M)
    return [[sum(a[k] * b[k] for k in range(nocc)) for b in occ] for a in occ]


def scf(m, P):
    """The density at the nearest minimum from the start P, for one occupied orbital c: Newton steps
    on the unit sphere, the gradient 4 (1 - c c^T) F c."""
    if m["nocc"] != 1:
        sys.exit("two electrons only")
    n = m["n"]
    k = max(range(n), key=lambda i: P[i][i])
    c = [P[i][k] / math.sqrt(P[k][k]) for i in range(n)]

    def unit(v):
        s = math.sqrt(sum(x * x for x in v))
        return [x / s for x in v]

    def grad(c, U):
        Fc = [sum(f * x for f, x in zip(row, c)) for row in fock(m, [[a * b for b in c] for a in c])[2]]
        return [4.0 * sum(u[i] * Fc[i] for i in range(n)) for u in U]
    for _ in range(200):
        # an orthonormal basis U of the plane normal to c
        U = []
        for e in range(n):
            v = [float(i == e) - c[i] * c[e] for i in range(n)]
            for u in U:
                d = sum(a * b for a, b in zip(u, v))
                v = [a - d * b for a, b in zip(v, u)]
            if sum(x * x for x in v) > 1e-6:
                U.append(unit(v))
            if len(U) == n - 1:
                break
        g = grad(c, U)
        if max(abs(x) for x in g) < 1e-12:
            return [[a * b for b in c] for a in c]
        # the Hessian: d2E/dc dc = 4 (F + w sum_k,s c_k c_s (W[i][k][j, s] + W[i][k][s, j])), and on
        # the sphere the Lagrange multiplier c^T dE/dc taken off its diagonal
        Fk = fock(m, [[a * b for b in c] for a in c])[2]
        Wm = m["W"]
        D2 = []
        for i in range(n):
            row = [0.0] * n
            for k in range(n):
                Wik = Wm[i][k]
                for j in range(n):
                    row[j] += c[k] * (sum(map(operator.mul, Wik[j * n:(j + 1) * n], c)) +
                                      sum(map(operator.mul, Wik[j::n], c)))
            D2.append([4.0 * (Fk[i][j] + m["w"] * row[j]) for j in range(n)])
        lam = 4.0 * sum(c[i] * Fk[i][j] * c[j] for i in range(n) for j in range(n))
        D2U = [[sum(D2[i][j] * u[j] for j in range(n)) for i in range(n)] for u in U]
        H = [[sum(a * b for a, b in zip(U[q], D2U[r])) - lam * (q == r) for r in range(n - 1)] for q in range(n - 1)]
        e, W = jacobi(H)
        # Newton's step where the Hessian is positive, else one along the curvature's absolute value
        # (capped), halved until the energy falls
        e = [max(abs(v), 0.05) for v in e]
        t = [-sum(W[i][q] * sum(W[j][q] * g[j] for j in range(n - 1)) / e[q] for q in range(n - 1))
             for i in range(n - 1)]
        size = math.sqrt(sum(x * x for x in t))
        if size > 0.3:
            t = [x * 0.3 / size for x in t]
        now = sum(terms(m, [[a * b for b in c] for a in c]).values())
        for _ in range(30):
            trial = unit([c[i] + sum(t[q] * U[q][i] for q in range(n - 1)) for i in range(n)])
            if sum(terms(m, [[a * b for b in trial] for a in trial]).values()) <= now + 1e-14:
                break
            t = [0.5 * x for x in t]
        c = trial
    sys.exit("reference SCF not converged")


def start(m):
    """The lowest orbitals of the o block of F0, the v functions empty."""
    No, n = m["No"], m["n"]
    e, U = jacobi([row[:No] for row in m["F0"][:No]])
    C = [[U[i][k] if i < No else 0.0 for k in sorted(range(No), key=lambda k: e[k])] for i in range(n)]
    return density(C, m["nocc"])


def packed_rows(report, key, n):
    m = re.search(r"^%s:\n((?:.*\n){%d})" % (key, n), report, re.M)
    if not m:
        sys.exit(f"no {key}: in:\n{report[-3000:]}")
    return [[float(v) for v in line.split()] for line in m.group(1).splitlines()]


def deck(data, mol, charge, task):
    lines = [f"$control task={task} theory=am1 basis={data} $end", "$molecule", " units=b cartesian"]
    if charge:
        lines.append(f" charge={charge}")
    return lines + [" %d %s" % (a[0], " ".join(repr(float(v)) for v in a[1:])) for a in mol] + ["$end"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    root = os.path.dirname(os.path.dirname(os.path.abspath(args.decks)))
    sets = {k: os.path.join(root, v) for k, v in SETS.items()}
    data = {k: parse(v) for k, v in sets.items()}
    failures, largest, nearest = 0, {"E": 0.0, "e": 0.0, "G": 0.0, "F": 0.0}, []

    def check(what, diff, tol, key):
        largest[key] = max(largest[key], diff)
        ok = diff <= tol
        print(f"  {what}: largest difference {diff:.2e} (tolerance {tol:.0e}) {'ok' if ok else 'FAIL'}")
        return 0 if ok else 1
    with deck_script.scratch(here, "qvamE.") as (work, env):
        local = {}
        for k, v in sets.items():
            shutil.copy(v, work)
            local[k] = "./" + os.path.basename(v)
        for name, kind, charge, mol, gradient in CASES:
            p = data[kind]
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            m = setup(p, Z, R, charge)
            n = m["n"]
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env,
                                        deck(local[kind], mol, charge, "energy"), timeout=60, required="eng> E=")
            got_E = deck_script.energy(report)
            got_e = [float(v) for v in re.search(r"^e:\n(.*)\n", report, re.M).group(1).split()]
            C = packed_rows(report, "C", n)
            P = density(C, m["nocc"])
            t = terms(m, P)
            E = sum(t.values())
            print(f"AM1 fitted split SCF, {name}, at the program's orbitals: "
                  + ", ".join(f"{k} {v:.12f}" for k, v in t.items()))
            failures += deck_script.near("  energy", got_E, E, TOL_E)
            largest["E"] = max(largest["E"], abs(got_E - E))
            # the printed orbitals must make the Fock matrix here block diagonal, with the printed levels
            Fmo = mat(mat(transpose(C), fock(m, P)[2]), C)
            nocc = m["nocc"]
            failures += check("occupied-virtual Fock elements at the printed orbitals",
                              max(abs(Fmo[i][a]) for i in range(nocc) for a in range(nocc, n)), TOL_F, "F")
            levels = sorted(jacobi([r[:nocc] for r in Fmo[:nocc]])[0]) + \
                sorted(jacobi([r[nocc:] for r in Fmo[nocc:]])[0])
            failures += check("orbital energies", max(abs(a - b) for a, b in zip(got_e, levels))
                              if len(got_e) == n else math.inf, TOL_LEVEL, "e")
            own = sum(terms(m, scf(m, start(m))).values())
            failures += deck_script.near("  energy at the minimum reached here from the program's start",
                                         got_E, own, TOL_E)
            largest["E"] = max(largest["E"], abs(got_E - own))
            if gradient:
                report = deck_script.run_in([os.path.abspath(args.binary)], work, env,
                                            deck(local[kind], mol, charge, "gradient"), timeout=60, required="eng> G=")
                got_G = deck_script.block(report, "G", 3 * len(Z))
                want_G = []
                for i in range(len(Z)):
                    for x in range(3):
                        pair = []
                        for h in (STEP, -STEP):
                            Rh = [r[:] for r in R]
                            Rh[i][x] += h
                            mh = setup(p, Z, Rh, charge)
                            pair.append(sum(terms(mh, scf(mh, P)).values()))
                        want_G.append((pair[0] - pair[1]) / (2 * STEP))
                failures += check("gradient against central differences of the energy here (the SCF from the "
                                  "program's orbitals)",
                                  max(abs(a - b) for a, b in zip(got_G, want_G)), TOL_G, "G")
            if gradient and kind == "sp":  # and along one direction against the program's own energies
                u = [v / math.sqrt(0.98) for v in (0.3, -0.5, 0.8)]
                pair = []
                for h in (STEP, -STEP):
                    Rh = [r[:] for r in R]
                    Rh[0] = [a + h * b for a, b in zip(Rh[0], u)]
                    pair.append(deck_script.energy(deck_script.run_in(
                        [os.path.abspath(args.binary)], work, env,
                        deck(local[kind], [(z, *r) for z, r in zip(Z, Rh)], charge, "energy"), timeout=60,
                        required="eng> E=")))
                failures += check("gradient along (0.3, -0.5, 0.8) on the first atom against central differences "
                                  "of the program's energy",
                                  abs(sum(g * b for g, b in zip(got_G[:3], u)) - (pair[0] - pair[1]) / (2 * STEP)),
                                  TOL_G, "G")
            for wrong in (WRONG if kind == "s" else WRONG_P):
                if (wrong.startswith("equal atoms") and len(set(Z)) == len(Z)) or \
                        (wrong == "the earlier atom leading" and Z == sorted(Z)):
                    continue
                mw = setup(p, Z, R, charge, wrong)
                move = abs(sum(terms(mw, scf(mw, P)).values()) - E)
                if move < 1e-12:
                    print(f"  {wrong}: no effect on these data")
                    continue
                print(f"  nearest wrong answer, {wrong}: moves the energy by {move:.3e}")
                nearest.append((move, f"{wrong} ({name})"))
    w = min(nearest)
    print(f"largest differences: energy {largest['E']:.2e}, orbital energies {largest['e']:.2e}, "
          f"occupied-virtual Fock {largest['F']:.2e}, gradient {largest['G']:.2e}; "
          f"nearest wrong answer {w[1]}: {w[0]:.2e}")
    if w[0] <= 10 * TOL_E:
        print("a wrong answer falls inside the tolerance FAIL")
        failures += 1
    print("AM1 fitted energy reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
