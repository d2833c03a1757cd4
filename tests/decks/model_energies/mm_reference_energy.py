#!/usr/bin/env python3
# deck test: deck.mm_reference_energy processors=2 timeout=120 -- --binary {binary} --decks {decks} --mpiexec {mpiexec}
"""The MM energy and dipole of the two ethanes of model_energies/mm_distributed_serial against values
formed here, term by term, from the model's definition and the rows of the parameter group: with
the deck's own parameters (mm_distributed.lib) and with those of mm_reference.lib, whose pair
cut-off radii of 1 bohr leave no pair near and keep only rows whose functions have no cut-off
(constant transfers and counts, pure direction functions, undamped angle series). Both paths are
run on each: theory MM_1 on one process and theory MM on two.

Terms (bonds: the C-C and C-H pairs of each ethane, 14 in all, multiplicity 1; near pairs: the
other pairs closer than the mean "fa" r0; "partners": bonded, then near):
- overlap sums n = -"fa" s + the "sb" function of each partner (unit weights);
- charges: "qa" q plus per pair the increment qb on both atoms and the transfer q F_k(r) to the
  atom of the key's first type (the lower-numbered one of equal types);
- atomic: "ea" e - (u1 q0 + u2 q0^2 / 2); linear u1 q; per ordered partner pair (W, Z) with a "ub"
  row (q_W - cq_W) c P(r); hardness 1/2 (u2 + sum of c2 P(r)) q^2;
- pair terms: core-core screening -cq_i cq_j (-E (1/r - a b)), E the cut exponential, and the
  "eb" bond shapes (stretch, peaked, polynomial-exponential, cut exponential);
- permanent multipoles of degrees 1..L: per partner (c_l + ci_l n) times the direction function
  F r^(l+1) S_lm(d/dR) 1/R of the real solid harmonics S_lm (mean square 1 on the sphere),
  F = 1 ("pb" k = 1) or the bond profile; the "vb" field on them; self term 1/2 v_l |M_l|^2;
- Coulomb (damped inside the cut-off), charge-multipole and multipole-multipole energies in
  Taylor form q_a q_b S_a(d/dA) S_b(d/dB) 1/|A - B| with Tang-Toennies damping of order twice the
  total degree, and damped dispersion -w_i w_j f_6 / r^6, w = c6 (q - cq), over all pairs but the
  bonds with "eb" mv = 0;
- angles X-C-Y: "ec" series as energy, "usc" times the overlap sums and "uc" times the charges of
  the three atoms, weighted 1 - da^2 on the centre and (1 - db^2 +- s(db)) s(da),
  s(x) = x (3 - x^2)/2, on the outer atoms (+ on the one that plays the key's first outer atom);
- induced dipoles in one step from the damped field of the charges and permanent moments, no
  mutual field: -1/2 sum a_i |f_i|^2, f_i the derivative of the energy by the dipole slots of atom
  i, a = h/3 times 1, x or x^b by "pa" nh, x = 1 - q/cq;
- dipole: sum q_i r_i + sqrt(3) times the degree-1 slots (z, x, y) of the permanent and induced
  moments.

The deck's energy is -0.3796 Eh; its smallest term, the core-core screening, is 5e-3 of it, and
the reduced case's smallest, the dispersion, 6.5e-3: leaving out a term or doubling one moves
the energy by more than 5e-3 relative. The energy prints 14 digits and the terms are closed
forms, so the tolerance is 1e-9 relative; the dipole (9 printed digits) must agree to
1e-8 per component.

Usage: mm_reference_energy.py --binary PATH --decks DIR [--mpiexec PATH]
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

DECK = os.path.join("model_energies", "mm_distributed_serial.in")
LIBRARIES = ("mm_distributed.lib", "mm_reference.lib")
TOL_E = 1e-9
TOL_D = 1e-8
BOND = 3.2   # bohr: every bond of the ethanes is shorter, every other pair longer

ARITY = {b: 1 for b in ("ea", "fa", "qa", "pa")}
ARITY.update({b: 2 for b in ("eb", "fb", "yb", "qb", "ql", "sb", "tb", "ub", "pb", "vb", "qcb", "cb")})
ARITY.update({b: 3 for b in ("ec", "qc", "uc", "usc")})
ARITY["ez"] = 4


def tokens(text):
    for line in text.splitlines():
        for tok in line.split():
            if tok.startswith("#"):
                break
            yield tok


def parse(path):
    text = open(path).read()
    start = text.lower().index("$mmdata")
    toks = list(tokens(text[start:]))
    i = 1
    types, z_of = {}, {}
    blocks = {}
    block, cols = None, None
    assert toks[i] == "ta"
    i += 1
    last = None
    while True:
        tok = toks[i]
        if tok == "=":
            types[toks[i + 1]] = last
            i += 2
        elif tok.lstrip("-").isdigit():
            last = len(set(types.values()))
            types[toks[i + 1]] = last
            z_of[last] = int(tok)
            i += 2
        else:
            break
    while toks[i].lower() != "$end":
        tok = toks[i]
        if tok in ARITY and (i + 1 < len(toks)) and toks[i + 1] == "{":
            block = tok
            j = i + 2
            cols = []
            while toks[j] != "}":
                cols.append(toks[j])
                j += 1
            i = j + 1
            blocks.setdefault(block, [])
            continue
        ar = ARITY[block]
        key = [types[toks[i]]]
        i += 1
        for _ in range(ar - 1):
            key += [int(toks[i]), types[toks[i + 1]]]
            i += 2
        vals = {}
        for c in cols:
            vals[c] = float(toks[i])
            i += 1
        blocks[block].append((tuple(key), vals))
    return types, z_of, blocks


class Params:
    def __init__(self, path):
        self.types, self.z_of, self.blocks = parse(path)
        self.type_of_z = {z: t for t, z in self.z_of.items()}

    def atom(self, block, t):
        for key, v in self.blocks.get(block, []):
            if key[0] == t:
                return v
        return None

    def sym(self, block, ti, m, tj):
        for key, v in self.blocks.get(block, []):
            if key[1] == m and ((key[0], key[2]) == (ti, tj) or (key[0], key[2]) == (tj, ti)):
                return key, v
        return None, None

    def dir(self, block, ti, m, tj):
        for key, v in self.blocks.get(block, []):
            if key == (ti, m, tj):
                return v
        return None


def g(v, c):
    return v.get(c, 0.0) if v else 0.0


C_SW, P_SW, Q_SW = 3.158310080245582, 3.443525747889548, 2.6261617624290743


def expz(x, xm):
    if x >= xm:
        return 0.0
    if x <= xm - C_SW:
        return math.exp(-x)
    t = x - xm + C_SW
    return math.exp(-t * (1 + Q_SW * math.exp(-P_SW / t) / (C_SW - t))) * math.exp(C_SW - xm)


def tang_toennies(n, x, xm):
    if x >= xm:
        return 1.0
    z = expz(x, xm)
    if x > (n + 1) / 2:
        s, term = 0.0, 1.0
        for k in range(n + 1):
            if k:
                term *= x / k
            s += term
        return 1 - z * s
    assert x <= xm - C_SW, "exppnz"
    term = z
    for k in range(1, n + 1):
        term *= x / k
    total = 0.0
    k = n
    while k < 1023:
        k += 1
        term *= x / k
        new = total + term
        if new == total:
            break
        total = new
    return total


def fpe(r, a, r0, rc):
    if a <= 0:
        return 1.0
    if r > rc:
        return 0.0
    return (r / r0) ** (a * r0) * expz(a * (r - r0), a * (rc - r0))


def fqb(r, q0, q1, a, r0, rc):
    return (q0 + q1 * (r - r0)) * fpe(r, a, r0, rc)


def fob(r, w, a, r0, rc):
    s = expz((r - r0) * a, (rc - r0) * a)
    return w * s / (1 + s)


def fo2b(r, a, r0, rc):
    s = expz((r - r0) * a, (rc - r0) * a)
    return -math.expm1(-s)


def select(k, r, a, o, rc):
    """The function a pair row's k selects (1 at k = 0)."""
    k = int(k)
    if k == 0:
        return 1.0
    if k == 1:
        return fqb(r, 1.0, 0.0, a, o, rc)
    if k == 2:
        return fob(r, 1.0, a, o, rc)
    return fo2b(r, a, o, rc)


def hmean(x, y):
    return 2 * x * y / (x + y)


R3, R5, R15 = math.sqrt(3), math.sqrt(5), math.sqrt(15)
R7, R42, R105, R70 = math.sqrt(7), math.sqrt(42), math.sqrt(105), math.sqrt(70)
HARMONIC = {
    0: [[(1.0, (0, 0, 0))]],
    1: [[(R3, (0, 0, 1))], [(R3, (1, 0, 0))], [(R3, (0, 1, 0))]],
    2: [[(-R5 / 2, (2, 0, 0)), (-R5 / 2, (0, 2, 0)), (R5, (0, 0, 2))], [(R15, (1, 0, 1))], [(R15, (0, 1, 1))],
        [(R15 / 2, (2, 0, 0)), (-R15 / 2, (0, 2, 0))], [(R15, (1, 1, 0))]],
    3: [[(R7, (0, 0, 3)), (-1.5 * R7, (2, 0, 1)), (-1.5 * R7, (0, 2, 1))],
        [(-R42 / 4, (3, 0, 0)), (-R42 / 4, (1, 2, 0)), (R42, (1, 0, 2))],
        [(-R42 / 4, (0, 3, 0)), (-R42 / 4, (2, 1, 0)), (R42, (0, 1, 2))],
        [(R105 / 2, (2, 0, 1)), (-R105 / 2, (0, 2, 1))], [(R105, (1, 1, 1))],
        [(R70 / 4, (3, 0, 0)), (-3 * R70 / 4, (1, 2, 0))], [(-R70 / 4, (0, 3, 0)), (3 * R70 / 4, (2, 1, 0))]],
}
_DER = {(0, 0, 0): {(0, 0, 0, 0): 1.0}}


def derivative(n):
    if n not in _DER:
        axis = next(c for c in range(3) if n[c] > 0)
        lower = tuple(v - (c == axis) for c, v in enumerate(n))
        out = {}
        for (a, b, c, k), v in derivative(lower).items():
            e = [a, b, c]
            if e[axis]:
                t = list(e)
                t[axis] -= 1
                out[(*t, k)] = out.get((*t, k), 0.0) + v * e[axis]
            e[axis] += 1
            out[(*e, k + 1)] = out.get((*e, k + 1), 0.0) - v * (2 * k + 1)
        _DER[n] = out
    return _DER[n]


def d_inverse(n, R):
    r = math.sqrt(sum(v * v for v in R))
    return sum(v * R[0] ** a * R[1] ** b * R[2] ** c / r ** (2 * k + 1) for (a, b, c, k), v in derivative(n).items())


def tensor(la, ma, lb, mb, R):
    """S_(la,ma)(d/dA) S_(lb,mb)(d/dB) 1/|A - B| at A - B = R."""
    return sum(ca * cb * (-1) ** sum(nb) * d_inverse(tuple(x + y for x, y in zip(na, nb)), R)
               for ca, na in HARMONIC[la][ma] for cb, nb in HARMONIC[lb][mb])


def direction(l, R, kind, a=0.0, r0=0.0, rc=0.0):
    """mm_fqmb of degree l: F T_l with kind 4 (F = r^(l+1)) or kind 3 (times the bond profile)."""
    r = math.sqrt(sum(v * v for v in R))
    f = r ** (l + 1)
    if kind == 3:
        f *= (r / r0) ** (a * r0) * expz(a * (r - r0), a * (rc - r0))
    return [f * tensor(l, m, 0, 0, R) for m in range(2 * l + 1)]


def legendre_damped(c, xa, xb, xc, arm_a, arm_b):
    """mm_fec / mm_fec1: arm_x None (undamped) or (a, o, rc)."""
    da = [p - q for p, q in zip(xa, xc)]
    db = [p - q for p, q in zip(xb, xc)]
    ra, rb = math.sqrt(sum(v * v for v in da)), math.sqrt(sum(v * v for v in db))
    u = sum(p * q for p, q in zip(da, db))

    def radial(r, arm):
        if arm is None:
            return [r ** -k for k in range(4)]
        a, o, rc = arm
        if r > rc:
            return [0.0] * 4
        f = fpe(r, a, o, rc)
        return [f * r ** -k for k in range(4)]
    gg, hh = radial(ra, arm_a), radial(rb, arm_b)
    return ((c[0] - c[2] / 2) * gg[0] * hh[0] + (c[1] - 1.5 * c[3]) * gg[1] * hh[1] * u
            + 1.5 * c[2] * gg[2] * hh[2] * u * u + 2.5 * c[3] * gg[3] * hh[3] * u ** 3)


def energy(params, z, x, bonds):
    """Terms of the distributed energy and the dipole; bonds: set of (i, j) pairs of multiplicity 1."""
    P = params
    n = len(z)
    t = [P.type_of_z[k] for k in z]
    fa = [P.atom("fa", k) for k in t]
    qa = [P.atom("qa", k) for k in t]
    pa = [P.atom("pa", k) for k in t]
    ea = [P.atom("ea", k) for k in t]
    L = [int(g(v, "L")) for v in pa]
    pol = [int(g(v, "L1")) for v in pa]
    dist = [[math.dist(x[i], x[j]) for j in range(n)] for i in range(n)]
    sep = [[[a - b for a, b in zip(x[i], x[j])] for j in range(n)] for i in range(n)]
    rc = [[(fa[i]["r0"] + fa[j]["r0"]) / 2 for j in range(n)] for i in range(n)]
    bonded = lambda i, j: (i, j) in bonds or (j, i) in bonds  # noqa: E731
    mult = lambda i, j: 1 if bonded(i, j) else 0  # noqa: E731
    partners = [[j for j in range(n) if j != i and bonded(i, j)] + [j for j in range(n) if j != i and not bonded(i, j)
                and dist[i][j] < rc[i][j]] for i in range(n)]
    pairs = [(i, j) for i in range(n) for j in partners[i] if j < i]

    def excluded(i, j):
        if not bonded(i, j):
            return False
        _, eb = P.sym("eb", t[i], 1, t[j])
        return eb is not None and int(eb["mv"]) == 0
    terms = {}
    # Overlap sums (unit weights).
    ov = [-fa[i]["s"] for i in range(n)]
    for i, j in pairs:
        _, sb = P.sym("sb", t[i], mult(i, j), t[j])
        if sb is None:
            continue
        f = select(g(sb, "k"), dist[i][j], g(sb, "a"), g(sb, "o"), rc[i][j])
        ov[i] += f
        ov[j] += f
    # Charges.
    q = [g(v, "q") for v in qa]
    for i, j in pairs:
        key, qb = P.sym("qb", t[i], mult(i, j), t[j])
        if qb is None:
            continue
        q[i] += g(qb, "qb")
        q[j] += g(qb, "qb")
        tr = g(qb, "q") * select(g(qb, "k"), dist[i][j], g(qb, "a"), g(qb, "o"), rc[i][j])
        if t[i] == t[j]:
            gain = j
        else:
            gain = i if t[i] == key[0] else j
        q[gain] += tr
        q[i + j - gain] -= tr
    terms["atomic"] = sum(g(ea[i], "e") - g(qa[i], "u1") * g(qa[i], "q") - g(qa[i], "u2") * g(qa[i], "q") ** 2 / 2
                          for i in range(n))
    lin = sum(g(qa[i], "u1") * q[i] for i in range(n))
    hard = [g(qa[i], "u2") for i in range(n)]
    for i in range(n):
        for j in partners[i]:
            ub = P.dir("ub", t[i], mult(i, j), t[j])
            if ub is None:
                continue
            lin += (q[i] - qa[i]["cq"]) * fqb(dist[i][j], g(ub, "c"), 0.0, g(ub, "a"), g(ub, "o"), rc[i][j])
            hard[i] += fqb(dist[i][j], g(ub, "c2"), 0.0, g(ub, "a"), g(ub, "o"), rc[i][j])
    terms["linear"] = lin
    terms["hardness"] = sum(hard[i] * q[i] ** 2 / 2 for i in range(n))
    # Pair terms.
    screen, shape = 0.0, 0.0
    for i, j in pairs:
        r = dist[i][j]
        _, eb = P.sym("eb", t[i], mult(i, j), t[j])
        aij = hmean(qa[i]["a"], qa[j]["a"])
        if eb is None or int(eb["mv"]) != 0:
            E = expz(aij * r, aij * rc[i][j]) if r < rc[i][j] else 0.0
            bb = (qa[i]["b"] + qa[j]["b"]) / 2
            screen -= qa[i]["cq"] * qa[j]["cq"] * (-E * (1 / r - aij * bb))
        if eb is None:
            continue
        m = int(eb["m"])
        hap = hmean(fa[i]["ap"], fa[j]["ap"])
        if m == -1:
            shape += eb["b0"] + eb["b1"] * (r - eb["o"]) ** 2 / r
        elif m > 0:
            if m & 2:
                a1 = eb["a"] * (hap if m & 1 else 1.0)
                o1 = (fa[i]["op"] + fa[j]["op"]) / 2 + eb["o"]
                shape += fqb(r, eb["b0"], eb["b1"], a1, o1, rc[i][j])
            else:
                alpha = eb["a"] * hap if m & 1 else aij
                if r <= rc[i][j]:
                    zz = alpha * r
                    shape += (eb["b0"] + eb["b1"] * zz + eb["b2"] * zz * zz) * expz(zz, alpha * rc[i][j])
            if m & 4:
                alpha = eb["ae"] * hmean(fa[i]["ae"], fa[j]["ae"])
                if r <= rc[i][j]:
                    shape += eb["ce"] * fa[i]["ce"] * fa[j]["ce"] * expz(alpha * r, alpha * rc[i][j])
    terms["screening"] = screen
    terms["bond shape"] = shape
    # Permanent multipoles.
    M = []
    for i in range(n):
        mi = [[0.0] * (2 * l + 1) for l in range(1, L[i] + 1)]
        for j in partners[i]:
            pb = P.dir("pb", t[i], mult(i, j), t[j])
            if pb is None:
                continue
            kind = 4 if int(g(pb, "k")) == 1 else 3
            for l in range(1, L[i] + 1):
                tl = g(pb, "c%d" % l) + g(pb, "c%di" % l) * ov[i]
                b = direction(l, sep[i][j], kind, g(pb, "a"), g(pb, "o"), rc[i][j])
                mi[l - 1] = [u + tl * v for u, v in zip(mi[l - 1], b)]
        M.append(mi)
    um = 0.0
    for i in range(n):
        for j in partners[i]:
            vb = P.dir("vb", t[i], mult(i, j), t[j])
            if vb is None or L[i] == 0:
                continue
            kind = 4 if int(g(vb, "k")) == 1 else 3
            for l in range(1, L[i] + 1):
                b = direction(l, sep[i][j], kind, g(vb, "a"), g(vb, "o"), rc[i][j])
                um += g(vb, "c%d" % l) * sum(u * v for u, v in zip(M[i][l - 1], b))
    terms["multipole field"] = um
    vcol = ("v1", "v2", "v3")
    terms["multipole self"] = sum(pa[i][vcol[l]] * sum(v * v for v in M[i][l]) / 2
                                  for i in range(n) for l in range(L[i]))
    acol = ("a1", "a2", "a3")
    coul, qm, mm, disp = 0.0, 0.0, 0.0, 0.0
    for i in range(n):
        for j in range(i):
            if excluded(i, j):
                continue
            r, R = dist[i][j], sep[i][j]
            aij = hmean(qa[i]["a"], qa[j]["a"])
            E = expz(aij * r, aij * rc[i][j]) if r < rc[i][j] else 0.0
            bb = (qa[i]["b"] + qa[j]["b"]) / 2
            coul += q[i] * q[j] * (1 / r - E * (1 / r - aij * bb))
            for a_, b_, RR in ((i, j, R), (j, i, sep[j][i])):
                for l in range(1, L[a_] + 1):
                    e = hmean(pa[a_][acol[l - 1]], qa[b_]["a"])
                    F = tang_toennies(2 * l, e * r, e * rc[i][j])
                    qm += F * q[b_] * sum(M[a_][l - 1][mm_] * tensor(l, mm_, 0, 0, RR) for mm_ in range(2 * l + 1))
            for la in range(1, L[i] + 1):
                for lb in range(1, L[j] + 1):
                    e = hmean(pa[i][acol[la - 1]], pa[j][acol[lb - 1]])
                    F = tang_toennies(2 * (la + lb), e * r, e * rc[i][j])
                    mm += F * sum(M[i][la - 1][p] * M[j][lb - 1][s_] * tensor(la, p, lb, s_, R)
                                  for p in range(2 * la + 1) for s_ in range(2 * lb + 1))
            w_i = qa[i]["c6"] * (q[i] - qa[i]["cq"])
            w_j = qa[j]["c6"] * (q[j] - qa[j]["cq"])
            nn = (int(qa[i]["m6"]) + int(qa[j]["m6"])) // 2 + 5
            disp -= w_i * w_j * tang_toennies(nn, aij * r, aij * rc[i][j]) / r ** 6
    terms["coulomb"] = coul
    terms["charge-multipole"] = qm
    terms["multipole-multipole"] = mm
    terms["dispersion"] = disp
    # Angles.
    angle = {"ec": 0.0, "usc": 0.0, "uc": 0.0}
    tri = {b: P.blocks.get(b, []) for b in ("ec", "uc", "usc")}
    open_arms = {}
    for b in tri.values():
        for key, _ in b:
            open_arms[key[2]] = max(open_arms.get(key[2], 0), (key[1] == 0) + (key[3] == 0))

    def triple(block, c, xa_, xb_):
        """Row of the angle and which arm plays the key's first outer atom."""
        for key, v in tri[block]:
            if key[2] != t[c]:
                continue
            first, second = (key[0], key[1]), (key[4], key[3])
            A, B = (t[xa_], mult(c, xa_)), (t[xb_], mult(c, xb_))
            if (first, second) == (A, B):
                return v, xa_, xb_
            if (first, second) == (B, A):
                return v, xb_, xa_
        return None, None, None

    def arm(c, j):
        cb = P.dir("cb", t[c], mult(c, j), t[j])
        return cb

    def series(v, c, xa_, xb_):
        coeff = [g(v, "c%d" % k) for k in range(4)]
        if int(g(v, "m")) < 0:
            return legendre_damped(coeff, x[xa_], x[xb_], x[c], None, None)
        arms = []
        for j in (xa_, xb_):
            cb = arm(c, j)
            arms.append((cb["a"], cb["o"], rc[c][j]) if int(cb["m"]) == 2 else None)
        return legendre_damped(coeff, x[xa_], x[xb_], x[c], arms[0], arms[1])

    s3 = lambda v: v * (3 - v * v) / 2  # noqa: E731
    for c in range(n):
        bondarms = [j for j in partners[c] if bonded(c, j)]
        neararms = [j for j in partners[c] if not bonded(c, j)]
        angles = []
        for k in range(open_arms.get(t[c], -1) + 1):
            if k == 0:
                angles += [(X, Y) for ix, X in enumerate(bondarms) for Y in bondarms[:ix]]
            elif k == 1:
                angles += [(X, Y) for X in bondarms for Y in neararms]
            else:
                angles += [(X, Y) for ix, X in enumerate(neararms) for Y in neararms[:ix]]
        for X, Y in angles:
            if arm(c, X) is None or arm(c, Y) is None:
                continue
            v, _, _ = triple("ec", c, Y, X)
            if v is not None:
                angle["ec"] += series(v, c, Y, X)
            for name, u in (("usc", ov), ("uc", q)):
                v, fst, snd = triple(name, c, Y, X)
                if v is None:
                    continue
                Lv = series(v, c, Y, X)
                da, db = g(v, "da"), g(v, "db")
                wc = 1 - da * da
                wf = (1 - db * db + s3(db)) * s3(da)
                ws = (1 - db * db - s3(db)) * s3(da)
                angle[name] += Lv * (wc * u[c] + wf * u[fst] + ws * u[snd])
    terms.update(angle)
    # Induced dipoles, one step.
    dipole = [sum(q[i] * x[i][c] for i in range(n)) for c in range(3)]
    for i in range(n):
        if L[i] > 0:
            dipole = [d + R3 * M[i][0][k] for d, k in zip(dipole, (1, 2, 0))]
    ep = 0.0
    for i in range(n):
        if pol[i] <= 0:
            continue
        f = [0.0, 0.0, 0.0]
        for j in range(n):
            if j == i or excluded(i, j):
                continue
            r, R = dist[i][j], sep[i][j]
            e = hmean(pa[i]["a10"], qa[j]["a"])
            F = tang_toennies(2, e * r, e * rc[i][j])
            for s_ in range(3):
                f[s_] += F * q[j] * tensor(1, s_, 0, 0, R)
            for lb in range(1, L[j] + 1):
                e = hmean(pa[i]["a1l"], pa[j][acol[lb - 1]])
                F = tang_toennies(2 * (1 + lb), e * r, e * rc[i][j])
                for s_ in range(3):
                    f[s_] += F * sum(M[j][lb - 1][p] * tensor(1, s_, lb, p, R) for p in range(2 * lb + 1))
        xq = 1 - q[i] / qa[i]["cq"]
        nh = int(pa[i]["nh"])
        a0 = pa[i]["h"] / 3
        a = a0 if nh == 0 else (a0 * xq if nh == 1 else a0 * xq ** pa[i]["b"])
        ep -= a * sum(v * v for v in f) / 2
        dipole = [d - R3 * a * f[k] for d, k in zip(dipole, (1, 2, 0))]
    terms["induced"] = ep
    return terms, dipole


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    ap.add_argument("--mpiexec", default="mpiexec.mpich")
    args = ap.parse_args()
    with open(os.path.join(args.decks, DECK)) as f:
        text = f.read().splitlines()
    first = next(i for i, l in enumerate(text) if l.strip().startswith("units=")) + 1
    last = next(i for i in range(first, len(text)) if text[i].startswith("$end"))
    z = [int(l.split()[0]) for l in text[first:last]]
    x = [[float(v) for v in l.split()[1:4]] for l in text[first:last]]
    bonds = {(i, j) for i in range(len(z)) for j in range(i) if math.dist(x[i], x[j]) < BOND}
    assert len(bonds) == 14, bonds
    binary = os.path.abspath(args.binary)
    failures = 0
    with deck_script.scratch(args.decks, "qvmmref.") as (work, env):
        for library in LIBRARIES:
            terms, dipole = energy(Params(os.path.join(args.decks, library)), z, x, bonds)
            reference = sum(terms.values())
            print(f"{library}: " + " ".join(f"{k} {v:.10f}" for k, v in terms.items()))
            print(f"{library}: reference energy {reference:.12f} dipole {' '.join(f'{d:.10f}' for d in dipole)}")
            deck = [l.replace("basis=mm_distributed.lib", "basis=" + library) for l in text]
            for theory, processes in (("mm_1", 1), ("mm", 2)):
                lines = [l.replace("theory=mm_1", "theory=" + theory) for l in deck]
                argv = [binary] if processes == 1 else [args.mpiexec, "-n", str(processes), binary]
                report = deck_script.run_in(argv, work, env, lines, timeout=120, required="eng> E=")
                e = deck_script.energy(report)
                mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
                ok = abs(e - reference) <= TOL_E * abs(reference)
                failures += 0 if ok else 1
                print(f"  {theory} on {processes}: energy {e:.12f} ({e - reference: .2e}) {'ok' if ok else 'FAIL'}")
                ok = len(mu) == 3 and all(abs(a - b) <= TOL_D for a, b in zip(mu, dipole))
                failures += 0 if ok else 1
                print(f"  {theory} on {processes}: dipole {' '.join(f'{d:.10f}' for d in mu)} {'ok' if ok else 'FAIL'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
