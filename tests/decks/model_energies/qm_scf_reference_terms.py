"""Terms of the QM model's SCF energy (model kinds 2 and 3) formed from the model's definition with
the standard library only, for qm_scf_reference_energy.py.

- Coupling coefficients of real solid harmonics (components m = 0, 1, -1, 2, -2, ...; z, x, y for
  l = 1): C(L M; l1 a, l2 b) = sqrt(4 pi) times the integral over the sphere of the three
  orthonormal real harmonics, by a product quadrature exact for these degrees; so C(0; l a, l b) is
  the unit matrix (the convention the one-electron matrix of the kind-0 reference confirms).
- E0 = sum over atoms [ea + e0(G, Y) + the six-index term] + sum over pairs [E_ij + e0 of the
  neighbour correction of each atom by the other], e0(J, K) = - sum over shells s, s' of
  n_s n_s' / (2 (2s+1)(2s'+1)) sum over a in s, b in s' of [(aa|bb)_J - (w/2)(ab|ab)_K] (the second
  part only with the K option), G the one-centre tensor of "ga", Y = G + that of "ya",
  block(a, b, c, d) = sum_L g_L sum_M C(L M; l1 a, l2 b) C(L M; l3 c, l4 d); the neighbour
  tensor sum over (J, Lc, K) of f C(J MJ; l a, k b) C(K 0; J MJ, Lc MLc) C(Lc MLc; j c, i d), f
  the "vb" record's radial function (exponent and amplitude mixed from "avb" of the centre and
  "bvb" of the neighbour when the combination's first record is starred), formed in the pair frame
  (e0 sums traces, which no rotation changes), and where both pairs are the same shell pair the
  mean of the block and its pair-exchanged form, which the layout folds into one element;
  E_ij = the "eb" function minus sum over the shells o
  of the lighter atom A and e of B of n_o n_e times the monopole repulsion of the "gb" record
  (o o e e 0 0 0), Q(r) E(alpha r) - E/r at the exponent 4 a_o b_e / (2 a_o + 2 b_e) ("agb") when
  starred; the six-index term (1/6) sum n n n h over the (s1 s1|s3 s3|s5 s5) values of "ha" at the
  triple (0, 0, 0), weights 6, 2 or 1 for three, two or one distinct shells.
- E6 = 1/2 sum G6_mn P_mm P_nn - (w/4) sum G6_mn (P_mn^2 + Ds_mn^2) (the second part with the K
  option), G6 between the shells i of A and o of B: -c_i c_o / r^6 times the damping
  1 - E(x)(1 + x + ... + x^9/9!), x = 2 a_i a_o / (a_i + a_o) r ("ag6": a the first double, c the
  second), E the switched exponential with the pair's cut-off r0_A + r0_B.
- E3 = (1/6) sum over atoms of sum R(ab|cd|ef) W_ab W_cd W_ef, W = P - diag(pop0), pop0 the shell
  electron count over 2l + 1, R the six-index tensor of "ha": block = sum over the triples
  (Lc, K, J) of h C(Lc M1; l1 a, l2 b) C(Lc M1; K M2, J M3) C(K M2; l3 c, l4 d) C(J M3; l5 e, l6 f),
  each element of three unordered function pairs the mean over the block elements that the layout
  folds into it (symmetrised False: the last of them in block order, a wrong answer).
- The four-index values of the term-0 store (atoms with s and p functions): one-centre tensors
  "ga" plus the neighbour corrections of every other atom turned into the molecular frame; the
  Coulomb pair blocks of "gb" (the lighter atom first), in the pair frame per coupled pair (k1, k2)
  and |m|: the monopole Q E + (1 - E)/r (only 1/r where the record is left out) or the damped
  multipole of order k1 + k2 at the product of the two "qa" moments, times the interaction
  coefficient, at the scale S_A S_B / (S_A + S_B) (S the sum of the two "agb" values of a pair) when
  the combination's first record is starred; the hybrid blocks (ab|b'b'') of a "yb" table
  (hybrid_block).
"""
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "reference"))
import qm_reference_energy as kind0  # noqa: E402
from gauss_legendre import gauss_legendre  # noqa: E402
from solid_harmonics import multipole_block  # noqa: E402

ROW_DOUBLE = ("agb", "ag0b", "ag1b", "fa", "f1a", "f2a")
PAIR_ROWS = ("avb", "ag6", "ayb", "byb", "au0b", "au1b", "af0b", "af1b")
TYPE_PAIRS = ("bvb", "bu1b")
LABELLED = {"ga": 5, "ya": 5, "za": 5, "ha": 9, "g10a": 5, "q1a": 3, "qa": 3}
PAIR_RECORDS = {"gb": 7, "vb": 7, "yb": 7, "eb": 0, "g10b": 7, "u1b": 3, "f1b": 3}


def parse(path):
    """The tables of a "$qmdata" group that these terms read, keyed by the labels of their lines."""
    text = open(path).read()
    body = text[text.index("$qmdata") + 7:text.index("$end", text.index("$qmdata"))]
    p = {"n": {}, "r0": {}, "ea": {}, "aeb": {}, "rec": {}, "lab": {}, "row": {}, "pair": {}, "tpair": {}}
    for line in body.splitlines():
        w = line.split()
        if not w:
            continue
        k = w[0]
        if k == "m":
            num = r"([-+\d.eE]+)"
            m = re.match(r"m\s+(\d+)\s*(K)?\s*(s)?\s*(?:\*\s*%s)?\s*(?:,\s*%s)?\s*(.*)" % (num, num), line.strip())
            p["kind"] = int(m.group(1))
            w1 = 0.0 if not m.group(2) else float(m.group(4)) if m.group(4) else 1.0
            w2 = float(m.group(5)) if m.group(5) else w1
            p["K"] = 0 if not m.group(2) or w1 == 0 else (2 if m.group(3) else 1)
            p["wK"], p["wK1"] = w1, w2
            words = m.group(6).split()
            if any(x not in ("0",) for x in words[-3:]) or len(words) < 3:
                sys.exit(f"{path}: the e, f and u words are not covered")
        elif k == "n":
            z, l0, l1 = int(w[1]), int(w[2]), int(w[3])
            p["n"][z] = (l0, l1, [int(v) for v in w[4:5 + l0]])
        elif k in ("r0", "ea", "aeb"):
            p[k][int(w[1])] = float(w[2])
        elif k in ROW_DOUBLE:
            p["row"][(k, int(w[1]), int(w[2]))] = float(w[3])
        elif k in PAIR_ROWS:
            # the text gives the second double first
            p["pair"][(k, int(w[1]), int(w[2]))] = (float(w[4]), float(w[3]))
        elif k in TYPE_PAIRS:
            p["tpair"][(k, int(w[1]))] = (float(w[3]), float(w[2]))
        elif k in LABELLED:
            n = LABELLED[k]
            p["lab"][(k, int(w[1]), tuple(int(v) for v in w[2:2 + n]))] = float(w[2 + n])
        elif k in PAIR_RECORDS:
            n = PAIR_RECORDS[k]
            key = (k, int(w[1]), int(w[2]), tuple(int(v) for v in w[3:3 + n]))
            m = re.fullmatch(r"([ab]?)(\**)", w[3 + n])
            form = m.group(1) or "a"
            nums = [float(v) for v in w[4 + n:4 + n + (5 if form == "b" else 4)]]
            p["rec"][key] = {"c": nums[:3], "alpha": nums[3], "shift": nums[4] if form == "b" else 0.0,
                             "form": form, "stars": len(m.group(2))}
    return p


# --- real solid harmonics and their coupling coefficients ---------------------------------------

def _ylm(l, t, ct, phi):
    """Orthonormal real harmonic of degree l, component t (m = 0, 1, -1, 2, -2, ...), no phase."""
    m = (t + 1) // 2
    st = math.sqrt(max(0.0, 1 - ct * ct))
    pmm = 1.0
    for k in range(1, m + 1):
        pmm *= (2 * k - 1) * st
    if l == m:
        plm = pmm
    else:
        a, b = pmm, ct * (2 * m + 1) * pmm
        for ll in range(m + 2, l + 1):
            a, b = b, ((2 * ll - 1) * ct * b - (ll + m - 1) * a) / (ll - m)
        plm = b
    norm = math.sqrt((2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    if m == 0:
        return norm * plm
    return math.sqrt(2) * norm * plm * (math.cos(m * phi) if t % 2 else math.sin(m * phi))


_GRID = None
_C = {}


def coupling(L, l1, l2):
    """C[M][a][b] = C(L M; l1 a, l2 b)."""
    global _GRID
    key = (L, l1, l2)
    if key not in _C:
        if _GRID is None:
            nphi = 24
            _GRID = [(ct, 2 * math.pi * j / nphi, wt * 2 * math.pi / nphi)
                     for ct, wt in gauss_legendre(12) for j in range(nphi)]
        ys = [([_ylm(L, t, ct, ph) for t in range(2 * L + 1)], [_ylm(l1, t, ct, ph) for t in range(2 * l1 + 1)],
               [_ylm(l2, t, ct, ph) for t in range(2 * l2 + 1)], w) for ct, ph, w in _GRID]
        s = math.sqrt(4 * math.pi)
        c = [[[s * math.fsum(w * y0[M] * y1[a] * y2[b] for y0, y1, y2, w in ys) for b in range(2 * l2 + 1)]
              for a in range(2 * l1 + 1)] for M in range(2 * L + 1)]
        _C[key] = [[[v if abs(v) > 1e-13 else 0.0 for v in row] for row in mat] for mat in c]
    return _C[key]


def ranks(a, b):
    return range(abs(a - b), a + b + 1, 2)


# --- one-centre and neighbour tensors ------------------------------------------------------------

def shell_pairs(L):
    return [(lo, hi) for hi in range(L + 1) for lo in range(hi + 1)]


def fun(l, t):
    return l * l + t


def scatter(T, block):
    """Every element of the dense tensor that the folded iiii layout keeps once (a<->b, c<->d,
    (ab)<->(cd)) takes the value of the block element that covers it."""
    for (x, y, u, s), v in block.items():
        for q in ((x, y, u, s), (y, x, u, s), (x, y, s, u), (y, x, s, u)):
            T[q[0]][q[1]][q[2]][q[3]] = v
            T[q[2]][q[3]][q[0]][q[1]] = v


def empty(N):
    return [[[[0.0] * N for _ in range(N)] for _ in range(N)] for _ in range(N)]


def one_centre(p, kind, z):
    """Dense tensor T[a][b][c][d] of the set-0 functions from a four-label list."""
    done = memo("one", p, kind, z)
    return done if done is not None else keep("one", p, _one_centre(p, kind, z), kind, z)


def _one_centre(p, kind, z):
    L = p["n"][z][0]
    T = empty((L + 1) ** 2)
    combos = {}
    for (k, zz, lab), g in p["lab"].items():
        if k == kind and zz == z:
            combos.setdefault(lab[:4], []).append((lab[4], g))
    for (l1, l2, l3, l4), gs in combos.items():
        block = {}
        for a in range(2 * l1 + 1):
            for b in range(2 * l2 + 1):
                for c in range(2 * l3 + 1):
                    for d in range(2 * l4 + 1):
                        block[(fun(l1, a), fun(l2, b), fun(l3, c), fun(l4, d))] = math.fsum(
                            g * coupling(Lc, l1, l2)[M][a][b] * coupling(Lc, l3, l4)[M][c][d]
                            for Lc, g in gs for M in range(2 * Lc + 1))
        scatter(T, block)
    return T


_MEMO = {}


def memo(name, p, *key):
    """A tensor already formed for the same parameter set and arguments."""
    return _MEMO.get((name, id(p)) + key)


def keep(name, p, value, *key):
    _MEMO[(name, id(p)) + key] = value
    return value


def neighbour(p, zc, zn, r, wrong=""):
    """The pair-frame neighbour correction of the centre's tensor by the neighbour at distance r."""
    if wrong not in ("the vb records unmixed", "the later of the two pair orders kept"):
        wrong = ""
    done = memo("neighbour", p, zc, zn, r, wrong)
    return done if done is not None else keep("neighbour", p, _neighbour(p, zc, zn, r, wrong), zc, zn, r, wrong)


def _neighbour(p, zc, zn, r, wrong):
    L = p["n"][zc][0]
    T = empty((L + 1) ** 2)
    rc = p["r0"][zc] + p["r0"][zn]
    bvb = p["tpair"][("bvb", zn)]
    pairs = shell_pairs(L)
    for pi, (j, i) in enumerate(pairs):
        for (l, k) in pairs[:pi + 1]:
            recs = []
            for Lc in ranks(j, i):
                for J in ranks(l, k):
                    for K in range(abs(Lc - J), min(4 * L, Lc + J) + 1, 2):
                        recs.append(((J, Lc, K), p["rec"].get(("vb", zc, zn, (l, k, j, i, J, Lc, K)))))
            first = recs[0][1]
            alpha = beta = 1.0
            if first and first["stars"] and wrong != "the vb records unmixed":
                sh = [p["pair"][("avb", zc, s)] for s in (l, k, j, i)]
                U = sum(x[0] for x in sh) / 4
                S = bvb[0]
                alpha = 2 * U * S / (U + S)
                beta = sum(x[1] for x in sh) / 4 * bvb[1]
            block = {}
            for (J, Lc, K), rec in recs:
                f = kind0.radial(rec, alpha, beta, r, rc) if rec else 0.0
                if f == 0.0:
                    continue
                A, G, B = coupling(J, l, k), coupling(K, J, Lc), coupling(Lc, j, i)
                for a in range(2 * l + 1):
                    for b in range(2 * k + 1):
                        for c in range(2 * j + 1):
                            for d in range(2 * i + 1):
                                key = (fun(l, a), fun(k, b), fun(j, c), fun(i, d))
                                block[key] = block.get(key, 0.0) + f * math.fsum(
                                    A[MJ][a][b] * G[0][MJ][ML] * B[ML][c][d]
                                    for MJ in range(2 * J + 1) for ML in range(2 * Lc + 1))
            if (l, k) == (j, i) and wrong != "the later of the two pair orders kept":
                # the layout keeps (ab|cd) and (cd|ab) once: their mean
                block = {q: (v + block.get((q[2], q[3], q[0], q[1]), 0.0)) / 2 for q, v in block.items()}
            scatter(T, block)
    return T


def e0(TJ, TK, occ, L, flag, w, wrong=""):
    out = 0.0
    for s in range(L + 1):
        for s2 in range(L + 1):
            c = occ[s] * occ[s2] / (2 * (2 * s + 1) * (2 * s2 + 1))
            if wrong == "the weights without their half":
                c *= 2
            for a in range(s * s, (s + 1) ** 2):
                for b in range(s2 * s2, (s2 + 1) ** 2):
                    v = TJ[a][a][b][b]
                    if flag:
                        v -= (w if wrong == "the exchange part without its half" else w / 2) * TK[a][b][a][b]
                    out -= c * v
    return out


# --- zeroth-order energy -------------------------------------------------------------------------

def monopole_parts(rec, scale, r, rc):
    """The polynomial Q and the switched exponential E of a monopole record at exponent scale."""
    alpha = rec["alpha"] * scale
    E = kind0.expz(alpha * r, alpha * rc) if r < rc and alpha > 0 else 0.0
    c1, c2, c3 = rec["c"]
    Q = alpha * (c1 + 3 * c2 + 6 * c3) - alpha ** 2 * (2 * c2 + 8 * c3) * r + 2 * c3 * alpha ** 3 * r * r
    return Q, E


def monopole(rec, v, r, rc):
    """The short-range monopole repulsion of a pair record at exponent scale v."""
    if rec["alpha"] * v <= 0:
        return 0.0
    Q, E = monopole_parts(rec, v, r, rc)
    return Q * E - E / r


def pair_energy(p, za, zb, r, wrong=""):
    """E_ij with the lighter atom first."""
    if za > zb:
        za, zb = zb, za
    rc = p["r0"][za] + p["r0"][zb]
    E = 0.0
    eb = p["rec"].get(("eb", za, zb, ()))
    if eb:
        scale = 1.0
        if eb["stars"]:
            x, y = p["aeb"][za], p["aeb"][zb]
            scale = 2 * x * y / (x + y)
        E += kind0.radial(eb, scale, 1.0, r, rc)
    occa, occb = p["n"][za][2], p["n"][zb][2]
    for e in range(len(occb)):
        for o in range(len(occa)):
            rec = p["rec"].get(("gb", za, zb, (o, o, e, e, 0, 0, 0)))
            if rec is None:
                continue
            v = 1.0
            if rec["stars"] and wrong != "the gb monopole unmixed":
                al, be = p["row"][("agb", za, o)], p["row"][("agb", zb, e)]
                v = 4 * al * be / (2 * al + 2 * be)
            E -= occb[e] * occa[o] * monopole(rec, v, r, rc)
    return E


def six_index_energy(p, z, wrong=""):
    L, _, occ = p["n"][z]
    out = 0.0
    for s5 in range(L + 1):
        for s3 in range(s5 + 1):
            for s1 in range(s3 + 1):
                h = p["lab"].get(("ha", z, (s1, s1, s3, s3, s5, s5, 0, 0, 0)), 0.0)
                distinct = len({s1, s3, s5})
                weight = {3: 6, 2: 2, 1: 1}[distinct]
                if wrong == "the six-index weight 3 for two equal shells" and distinct == 2:
                    weight = 3
                out += weight * occ[s1] * occ[s3] * occ[s5] * h
    return out / 6


def zeroth_order(p, Z, R, wrong=""):
    flag, w = p["K"], p["wK"]
    E = 0.0
    for z in Z:
        L, _, occ = p["n"][z]
        E += p["ea"].get(z, 0.0)
        G = one_centre(p, "ga", z)
        Y = one_centre(p, "ya", z)
        N = len(G)
        Y = [[[[G[a][b][c][d] + Y[a][b][c][d] for d in range(N)] for c in range(N)] for b in range(N)]
             for a in range(N)]
        if wrong == "the exchange part from ga alone":
            Y = G
        E += e0(G, Y, occ, L, flag, w, wrong)
        E += six_index_energy(p, z, wrong)
    for i in range(len(Z)):
        for j in range(i):
            r = math.dist(R[i], R[j])
            E += pair_energy(p, Z[i], Z[j], r, wrong)
            if wrong == "the neighbour corrections of one direction only":
                pairs = ((j, i),)
            else:
                pairs = ((j, i), (i, j))
            for c, k in pairs:
                F = neighbour(p, Z[c], Z[k], r, wrong)
                E += e0(F, F, p["n"][Z[c]][2], p["n"][Z[c]][0], flag, w, wrong)
    return E


# --- r^-6 and six-index terms at a density -------------------------------------------------------

def set0(p, Z):
    """(atom, l) of every set-0 function, atoms in order."""
    out = []
    for a, z in enumerate(Z):
        for l in range(p["n"][z][0] + 1):
            out += [(a, l)] * (2 * l + 1)
    return out


def damping9(x, xc):
    E = kind0.expz(x, xc)
    return 1 - E * math.fsum(x ** k / math.factorial(k) for k in range(10))


def r6_matrix(p, Z, R, wrong=""):
    f = set0(p, Z)
    n = len(f)
    G = [[0.0] * n for _ in range(n)]
    for m in range(n):
        for v in range(n):
            (A, la), (B, lb) = f[m], f[v]
            if A == B:
                continue
            aa, ca = p["pair"][("ag6", Z[A], la)]
            ab, cb = p["pair"][("ag6", Z[B], lb)]
            if aa <= 0 or ab <= 0:
                continue
            r = math.dist(R[A], R[B])
            beta = 2 * aa * ab / (aa + ab) if wrong != "the arithmetic mean" else (aa + ab) / 2
            rc = p["r0"][Z[A]] + p["r0"][Z[B]]
            D = 1.0 if wrong == "the r^-6 term undamped" else damping9(beta * r, beta * rc)
            G[m][v] = -ca * cb / r ** 6 * D
    return G


def r6_energy(p, Z, R, P, Ds, wrong=""):
    G = r6_matrix(p, Z, R, wrong)
    n = len(G)
    t = math.fsum(G[m][v] * P[m][m] * P[v][v] for m in range(n) for v in range(n))
    if p["K"] == 1:
        f = -p["wK"] / 2 * (-1 if wrong == "the r^-6 exchange sign flipped" else 1)
        t += f * math.fsum(G[m][v] * (P[m][v] ** 2 + Ds[m][v] ** 2) for m in range(n) for v in range(n))
    return t / 2


def six_index_tensor(p, z, symmetrised=False):
    """R[p1][p2][p3] over the packed function pairs of the atom's set 0."""
    done = memo("six", p, z, symmetrised)
    return done if done is not None else keep("six", p, _six_index_tensor(p, z, symmetrised), z, symmetrised)


def _six_index_tensor(p, z, symmetrised):
    L, _, _ = p["n"][z]
    N = (L + 1) ** 2
    npair = N * (N + 1) // 2
    stored = {}
    sums = {}
    pairs = shell_pairs(L)
    T = lambda x, y: max(x, y) * (max(x, y) + 1) // 2 + min(x, y)  # noqa: E731
    for i3, (s5, s6) in enumerate(pairs):
        for i2, (s3, s4) in enumerate(pairs[:i3 + 1]):
            for (s1, s2) in pairs[:i2 + 1]:
                terms = []
                for J in ranks(s5, s6):
                    for K in ranks(s3, s4):
                        for Lc in ranks(s1, s2):
                            if not (abs(J - K) <= Lc <= J + K) or (J + K + Lc) % 2:
                                continue
                            h = p["lab"].get(("ha", z, (s1, s2, s3, s4, s5, s6, Lc, K, J)), 0.0)
                            if h:
                                terms.append((h, coupling(Lc, s1, s2), coupling(Lc, K, J), coupling(K, s3, s4),
                                              coupling(J, s5, s6), Lc, K, J))
                # block order: the last index slowest, the later write kept
                for f in range(2 * s6 + 1):
                    for e in range(2 * s5 + 1):
                        for d in range(2 * s4 + 1):
                            for c in range(2 * s3 + 1):
                                for b in range(2 * s2 + 1):
                                    for a in range(2 * s1 + 1):
                                        v = 0.0
                                        for h, C1, C0, C2, C3, Lc, K, J in terms:
                                            v += h * math.fsum(
                                                C1[M1][a][b] * C0[M1][M2][M3] * C2[M2][c][d] * C3[M3][e][f]
                                                for M1 in range(2 * Lc + 1) for M2 in range(2 * K + 1)
                                                for M3 in range(2 * J + 1))
                                        key = tuple(sorted((T(fun(s1, a), fun(s2, b)), T(fun(s3, c), fun(s4, d)),
                                                            T(fun(s5, e), fun(s6, f)))))
                                        stored[key] = v
                                        sums.setdefault(key, []).append(v)
    if symmetrised:
        stored = {k: math.fsum(v) / len(v) for k, v in sums.items()}
    return stored, npair


def six_index_energy_at(p, Z, W, symmetrised=False):
    """(1/6) sum R W W W over every atom's set-0 block (W over the set-0 functions)."""
    E = 0.0
    off = 0
    for z in Z:
        L = p["n"][z][0]
        N = (L + 1) ** 2
        stored, npair = six_index_tensor(p, z, symmetrised)
        # W as packed pairs, the off-diagonal pairs counted twice in the full-index sum
        w = [0.0] * npair
        for a in range(N):
            for b in range(a + 1):
                w[a * (a + 1) // 2 + b] = W[off + a][off + b] * (1 if a == b else 2)
        for key, v in stored.items():
            perms = {(key[0], key[1], key[2]), (key[0], key[2], key[1]), (key[1], key[0], key[2]),
                     (key[1], key[2], key[0]), (key[2], key[0], key[1]), (key[2], key[1], key[0])}
            E += v * len(perms) * w[key[0]] * w[key[1]] * w[key[2]]
        off += N
    return E / 6


def pop0(p, Z):
    out = []
    for z in Z:
        L, _, occ = p["n"][z]
        for l in range(L + 1):
            out += [occ[l] / (2 * l + 1)] * (2 * l + 1)
    return out


# --- the four-index values and the two-electron terms ----------------------------------------

def damped_multipole(rec, n, scale, q, r, rc):
    """The damped multipole repulsion of order n > 0 at exponent scale, the full function:
    q D_2n(x) / r^(n+1) + P(r) X, x = alpha r, X the switched exponential, D_2n the damping."""
    alpha = rec["alpha"] * scale
    if alpha <= 0:
        return 0.0
    x = alpha * r
    X = kind0.expz(x, alpha * rc) if r < rc else 0.0
    D = 1 - X * math.fsum(x ** k / math.factorial(k) for k in range(2 * n + 1))
    c1, c2, c3 = rec["c"]
    o = alpha ** (2 * n) / math.factorial(2 * n)
    T = (2 * n + 3) * c2 + c1 + (n + 2) * (2 * n + 3) * c3
    P = o * r ** n * (T - 2 * alpha * ((2 * n + 4) * c3 + c2) * r + 2 * c3 * alpha ** 2 * r * r)
    return q * D / r ** (n + 1) + P * X




def set_offsets(p, Z):
    """The first function of each atom in set 0 and in set 1, and past the last one."""
    o0, o1 = [0], [0]
    for z in Z:
        o0.append(o0[-1] + (p["n"][z][0] + 1) ** 2)
        o1.append(o1[-1] + (p["n"][z][1] + 1) ** 2)
    return o0, o1


def coupling_parts(p, Z, R, wrong=""):
    """The one-electron coupling H1 (set-0 rows, set-1 columns) and the cross values X[(j, i)] of
    coupling_energy."""
    nat = len(Z)
    o0, o1 = set_offsets(p, Z)
    n, m = o0[-1], o1[-1]
    H1 = [[0.0] * m for _ in range(n)]
    for a in range(nat):
        L0, L1 = p["n"][Z[a]][0], p["n"][Z[a]][1]
        for l in range(min(L0, L1) + 1):
            for t in range(2 * l + 1):
                H1[o0[a] + l * l + t][o1[a] + l * l + t] += p["row"].get(("f1a", Z[a], l), 0.0)
        for b in range(nat):
            if b == a:
                continue
            d = [x - y for x, y in zip(R[a], R[b])]
            r = math.dist(R[a], R[b])
            rc = p["r0"][Z[a]] + p["r0"][Z[b]]
            ey, ay = p["tpair"][("bu1b", Z[b])]
            for l1 in range(L1 + 1):
                for l2 in range(L0 + 1):
                    recs = [(L, p["rec"].get(("u1b", Z[a], Z[b], (l1, l2, L)))) for L in ranks(l1, l2)]
                    scale = amp = 1.0
                    if recs[0][1] and recs[0][1]["stars"]:
                        e1, a1 = p["pair"][("au1b", Z[a], l1)]
                        e0, a0 = p["pair"][("au0b", Z[a], l2)]
                        ei, ai = (e1 + e0) / 2, (a1 + a0) / 2
                        scale, amp = 2 * ei * ey / (ei + ey), ai * ay
                    loc = [[0.0] * (2 * l2 + 1) for _ in range(2 * l1 + 1)]
                    for L, rec in recs:
                        if rec is None:
                            continue
                        f = kind0.radial(rec, scale, amp, r, rc)
                        C = coupling(L, l1, l2)[0]
                        for x in range(2 * l1 + 1):
                            for y in range(2 * l2 + 1):
                                loc[x][y] += f * C[x][y]
                    axes = frame(d)
                    A, B = rotation(l1, axes), rotation(l2, axes)
                    for x in range(2 * l1 + 1):
                        for y in range(2 * l2 + 1):
                            H1[o0[a] + l2 * l2 + y][o1[a] + l1 * l1 + x] += math.fsum(
                                A[x][s_] * loc[s_][t] * B[y][t] for s_ in range(2 * l1 + 1) for t in range(2 * l2 + 1))
    # pair blocks: the set-1 atom k first, the two-centre block of kind 0's form
    tables = {"f1b": {}, "af1b": {}, "af0b": {}}
    for key, rec in p["rec"].items():
        if key[0] == "f1b":
            tables["f1b"][(key[1], key[2]) + key[3]] = rec
    for key, v in p["pair"].items():
        if key[0] in ("af1b", "af0b"):
            tables[key[0]][(key[1], key[2])] = v
    for j in range(nat):
        for k in range(nat):
            if j == k or wrong == "the coupling without its pair blocks":
                continue
            blk = kind0.two_centre(tables, "f1b", "af1b", "af0b", Z[k], Z[j], R[k], R[j], p["n"][Z[k]][1],
                                   p["n"][Z[j]][0], p["r0"][Z[j]] + p["r0"][Z[k]])
            for x in range(len(blk)):
                for y in range(len(blk[0])):
                    H1[o0[j] + y][o1[k] + x] += blk[x][y]
    # cross values: X[j][i][a][b][c][d], a of j1, b of j0, c d of i0
    X = {}
    for j in range(nat):
        X[(j, j)] = cross_own(p, Z[j])
        for i in range(nat):
            if i != j:
                X[(j, i)] = cross_pair(p, Z[j], Z[i], R[j], R[i], wrong)
    return H1, X


def coupling_energy(p, Z, R, P, Ds, W, spin, wrong=""):
    """Ev of model kinds 2 and 3 for atoms with set-0 and set-1 shells s and p: the coupling
    u = H1 + J10[W] + K10[W] (us = K10[Ds]), T = u/d, d = e'_k - e_m ("fa" of the set-0 shell,
    "f2a" of the set-1 shell), under kind 3 each row of T scaled by 1/(1 + s), s the mean over the
    row's set-0 shell of the sums of squares of the rows of u/d, Fv = -(T u^T + u T^T)/2 per spin,
    Ev = tr(Fv P) (closed) or tr(Fva Pa) + tr(Fvb Pb) with ua,b = u +- us. H1: "f1a" on the atom's
    own diagonal of the shells both sets have, the field of every other atom b ("u1b": sum over L of
    f_L C(L 0; l1, l2) in the pair frame, u from b to the atom, mixed from the means of "au1b" and
    "au0b" with "bu1b" of b when the block's first record is starred) and the pair blocks ("f1b",
    the set-1 atom k first, as the two-centre blocks of term 0). The cross values (j1 j0|i0 i0) of
    "g10b" (the set-1 by set-0 pair of j first): the monopole Q E without its Coulomb tail, the
    damped multipoles of order k1 + k2 at the product of the "q1a" and "qa" moments times the
    interaction coefficient, in the pair frame (R_j - R_i) and turned; the own values of "g10a". J10
    adds sum_cd (j1 j0|i0 i0) W_cd to u(j0, j1), K10 adds -(w1/2) sum_bd (a b|c d) W_bd to u(c, a)."""
    if p["kind"] not in (2, 3) or any(p["n"][z][0] > 1 or p["n"][z][1] > 1 for z in Z):
        return None
    nat = len(Z)
    o0, o1 = set_offsets(p, Z)
    n, m = o0[-1], o1[-1]
    parts_wrongs = ("the coupling without its pair blocks", "the charge-dipole coefficient's sign flipped",
                    "the multipole coefficients without their double factorials")
    key = (tuple(Z), tuple(tuple(x) for x in R), wrong if wrong in parts_wrongs else "")
    done = memo("coupling", p, *key)
    H1, X = done if done is not None else keep("coupling", p, coupling_parts(p, Z, R, key[2]), *key)
    kf = -p["wK1"] / 2 if p["K"] and p["wK1"] and wrong != "the exchange coupling left out" else 0.0

    def couple(D, with_h1):
        u = [row[:] if with_h1 else [0.0] * m for row in H1]
        for (j, i), T in X.items():
            na1, nb0, nc = o1[j + 1] - o1[j], o0[j + 1] - o0[j], o0[i + 1] - o0[i]
            for a in range(na1):
                for b in range(nb0):
                    for c in range(nc):
                        for e in range(nc):
                            v = T[a][b][c][e]
                            if not v:
                                continue
                            if with_h1:
                                u[o0[j] + b][o1[j] + a] += v * D[o0[i] + c][o0[i] + e]
                            u[o0[i] + c][o1[j] + a] += kf * v * D[o0[j] + b][o0[i] + e]
        return u

    eps = []
    for z in Z:
        for l in range(p["n"][z][0] + 1):
            eps += [p["row"][("fa", z, l)]] * (2 * l + 1)
    eps1 = []
    for z in Z:
        for l in range(p["n"][z][1] + 1):
            eps1 += [p["row"][("f2a", z, l)]] * (2 * l + 1)

    # the set-0 shells, the groups of the weighted form (kind 3)
    shells = []
    for a, z in enumerate(Z):
        for l in range(p["n"][z][0] + 1):
            shells.append(range(o0[a] + l * l, o0[a] + (l + 1) ** 2))

    def member(u, Dm):
        T = [[u[a][k] / (eps1[k] - eps[a]) for k in range(m)] for a in range(n)]
        if p["kind"] == 3 and wrong != "the weights of kind 3 left out":
            s2 = [math.fsum(x * x for x in row) for row in T]
            for sh in shells:
                mean = math.fsum(s2[a] for a in sh) / len(sh)
                for a in sh:
                    T[a] = [x / (1 + mean) for x in T[a]]
        half = 1.0 if wrong == "Fv without its half" else 0.5
        return -math.fsum((T[a][k] * u[b][k] + u[a][k] * T[b][k]) * half * Dm[a][b]
                          for a in range(n) for b in range(n) for k in range(m))

    u = couple(W, True)
    if not spin:
        return member(u, P)
    us = couple(Ds, False)
    ua = [[x + y for x, y in zip(r1, r2)] for r1, r2 in zip(u, us)]
    ub = [[x - y for x, y in zip(r1, r2)] for r1, r2 in zip(u, us)]
    Pa = [[(x + y) / 2 for x, y in zip(r1, r2)] for r1, r2 in zip(P, Ds)]
    Pb = [[(x - y) / 2 for x, y in zip(r1, r2)] for r1, r2 in zip(P, Ds)]
    return member(ua, Pa) + member(ub, Pb)


def add_pair_channel(T, f, shells, k1, k2, mm):
    """Adds f times the pair-frame channel (k1 of the first pair, k2 of the second, order mm) to
    the block T of the shells (l, k, j, i)."""
    l, k, j, i = shells
    A, B = coupling(k1, l, k), coupling(k2, j, i)
    Ms = [0] if mm == 0 else [2 * mm - 1, 2 * mm]
    for a in range(2 * l + 1):
        for b in range(2 * k + 1):
            for c in range(2 * j + 1):
                for e in range(2 * i + 1):
                    v = f * sum(A[M][a][b] * B[M][c][e] for M in Ms)
                    T[l * l + a][k * k + b][j * j + c][i * i + e] += v


def pair_frame(p, za, zb, RA, RB):
    """The separation d = RA - RB of two atoms, its length r and the sum rc of their "r0" radii."""
    d = [a - b for a, b in zip(RA, RB)]
    return d, math.sqrt(sum(v * v for v in d)), p["r0"][za] + p["r0"][zb]


def cross_own(p, z):
    """(i1 i0|i0 i0) of "g10a": block sum_L g_L sum_M C(L M; l a, k b) C(L M; j c, i d), the first
    pair a set-1 shell l and a set-0 shell k, the pair (c, d) unordered."""
    L0, L1 = p["n"][z][0], p["n"][z][1]
    N0, N1 = (L0 + 1) ** 2, (L1 + 1) ** 2
    T = [[[[0.0] * N0 for _ in range(N0)] for _ in range(N0)] for _ in range(N1)]
    for (kind, zz, lab), g in p["lab"].items():
        if kind != "g10a" or zz != z:
            continue
        l, k, j, i, L = lab
        A, B = coupling(L, l, k), coupling(L, j, i)
        for a in range(2 * l + 1):
            for b in range(2 * k + 1):
                for c in range(2 * j + 1):
                    for e in range(2 * i + 1):
                        v = g * math.fsum(A[M][a][b] * B[M][c][e] for M in range(2 * L + 1))
                        T[l * l + a][k * k + b][j * j + c][i * i + e] += v
                        if j != i:
                            T[l * l + a][k * k + b][i * i + e][j * j + c] += v
    return T


def cross_pair(p, zj, zi, Rj, Ri, wrong=""):
    """(j1 j0|i0 i0) of "g10b" in the molecular frame (see coupling_energy)."""
    L1, L0, Li = p["n"][zj][1], p["n"][zj][0], p["n"][zi][0]
    N1, N0, Ni = (L1 + 1) ** 2, (L0 + 1) ** 2, (Li + 1) ** 2
    d, r, rc = pair_frame(p, zj, zi, Rj, Ri)
    T = [[[[0.0] * Ni for _ in range(Ni)] for _ in range(N0)] for _ in range(N1)]
    for i in range(Li + 1):
        for j in range(i + 1):
            for k in range(L0 + 1):
                for l in range(L1 + 1):
                    chans = sorted((k1 + k2, k1, k2) for k1 in ranks(l, k) for k2 in ranks(j, i))
                    first = p["rec"].get(("g10b", zj, zi, (l, k, j, i, chans[0][1], chans[0][2], 0)))
                    scale = 1.0
                    if first and first["stars"]:
                        sa = p["row"][("ag1b", zj, l)] + p["row"][("ag0b", zj, k)]
                        sb = p["row"][("ag0b", zi, j)] + p["row"][("ag0b", zi, i)]
                        scale = sa * sb / (sa + sb)
                    for K, k1, k2 in chans:
                        for mm in range(min(k1, k2) + 1):
                            rec = p["rec"].get(("g10b", zj, zi, (l, k, j, i, k1, k2, mm)))
                            if rec is None:
                                continue
                            if K == 0:
                                Q, E = monopole_parts(rec, scale, r, rc)
                                f = Q * E
                            else:
                                q = (p["lab"].get(("q1a", zj, (l, k, k1)), 0.0)
                                     * p["lab"].get(("qa", zi, (j, i, k2)), 1.0 if k2 == 0 else 0.0))
                                f = damped_multipole(rec, K, scale, q, r, rc)
                            c10 = interaction(k1, k2, mm, wrong)
                            if wrong == "the charge-dipole coefficient's sign flipped" and (k1, k2) == (1, 0):
                                c10 = -c10
                            f *= c10
                            add_pair_channel(T, f, (l, k, j, i), k1, k2, mm)
    for i in range(Li + 1):
        for j in range(i):
            for c in range(2 * j + 1):
                for e in range(2 * i + 1):
                    for a in range(N1):
                        for b in range(N0):
                            T[a][b][i * i + e][j * j + c] = T[a][b][j * j + c][i * i + e]
    return rotate4(T, 0, frame(d), Ls=(L1, L0, Li, Li))


# --- the term-0 store of atoms with s and p functions (no "yb" table) ---------------------------

def frame(d):
    """Columns e1, e2, e3 of a right-handed frame whose third axis is along d."""
    r = math.sqrt(sum(v * v for v in d))
    e3 = [v / r for v in d]
    t = [1.0, 0.0, 0.0] if abs(e3[0]) < 0.8 else [0.0, 1.0, 0.0]
    dot = sum(a * b for a, b in zip(t, e3))
    e1 = [a - dot * b for a, b in zip(t, e3)]
    n1 = math.sqrt(sum(v * v for v in e1))
    e1 = [v / n1 for v in e1]
    e2 = [e3[1] * e1[2] - e3[2] * e1[1], e3[2] * e1[0] - e3[0] * e1[2], e3[0] * e1[1] - e3[1] * e1[0]]
    return e1, e2, e3


def rotation(l, axes):
    """Rot[p][t]: the local component t of degree l (third axis along axes[2]) in the molecular
    components p; degrees 0 and 1 (components z, x, y: the frame's axes themselves)."""
    if l == 0:
        return [[1.0]]
    e1, e2, e3 = axes
    cols = (e3, e1, e2)
    return [[cols[t][c] for t in range(3)] for c in (2, 0, 1)]


def rotate4(T, L, axes, LB=None, Ls=None):
    """The four-index block T turned from the local frame to the molecular one; the highest degree
    of each index is L (the first two) and LB (the last two), or Ls per index."""
    LB = L if LB is None else LB
    Ls = Ls or (L, L, LB, LB)
    rots = {l: rotation(l, axes) for l in range(max(Ls) + 1)}

    def full(Lx):
        N = (Lx + 1) ** 2
        M = [[0.0] * N for _ in range(N)]
        for l in range(Lx + 1):
            for a in range(2 * l + 1):
                for b in range(2 * l + 1):
                    M[l * l + a][l * l + b] = rots[l][a][b]
        return M

    Ms = [full(x) for x in Ls]
    ns = [len(M) for M in Ms]
    out = T
    for axis in range(4):
        M = Ms[axis]
        new = [[[[0.0] * ns[3] for _ in range(ns[2])] for _ in range(ns[1])] for _ in range(ns[0])]
        for a in range(ns[0]):
            for b in range(ns[1]):
                for c in range(ns[2]):
                    for d in range(ns[3]):
                        idx = [a, b, c, d]
                        s = 0.0
                        for t in range(ns[axis]):
                            if M[idx[axis]][t]:
                                j = idx[:]
                                j[axis] = t
                                s += M[idx[axis]][t] * out[j[0]][j[1]][j[2]][j[3]]
                        new[a][b][c][d] = s
        out = new
    return out


def hybrid_block(p, za, zb, RA, RB):
    """(ab|b'b'') of a "yb" table, one function a of A and three of B, dense, in the molecular frame:
    per combination (l of A; k, j, i of B) and (I, J): (j, i) coupled to I, (k, I) to J, joined to
    A's shell by the pair-frame value (-1)^(l + |m|) f per |m| <= min(l, J), f the record's
    function mixed from "ayb" of A and "byb" of B when the combination's first record is starred."""
    LA, LB = p["n"][za][0], p["n"][zb][0]
    NA, NB = (LA + 1) ** 2, (LB + 1) ** 2
    d, r, rc = pair_frame(p, za, zb, RA, RB)
    T = [[[[0.0] * NB for _ in range(NB)] for _ in range(NB)] for _ in range(NA)]
    for i in range(LB + 1):
        for j in range(i + 1):
            for k in range(LB + 1):
                for l in range(LA + 1):
                    chans = [(I, J, mm) for I in ranks(j, i) for J in ranks(k, I) for mm in range(min(l, J) + 1)]
                    first = p["rec"].get(("yb", za, zb, (l, k, j, i) + chans[0]))
                    alpha = beta = 1.0
                    if first and first["stars"]:
                        K, c = p["pair"][("ayb", za, l)]
                        hs = [p["pair"][("byb", zb, x)] for x in (k, j, i)]
                        H = sum(h[0] for h in hs) / 3
                        alpha, beta = 2 * K * H / (K + H), sum(h[1] for h in hs) / 3 * c
                    for I, J, mm in chans:
                        rec = p["rec"].get(("yb", za, zb, (l, k, j, i, I, J, mm)))
                        if rec is None:
                            continue
                        f = (-1) ** (l + mm) * kind0.radial(rec, alpha, beta, r, rc)
                        CJ, CI = coupling(J, k, I), coupling(I, j, i)
                        Ms = [0] if mm == 0 else [2 * mm - 1, 2 * mm]
                        for a in Ms:
                            if a >= 2 * l + 1:
                                continue
                            for b in range(2 * k + 1):
                                for c in range(2 * j + 1):
                                    for e in range(2 * i + 1):
                                        v = f * math.fsum(CJ[a][b][MI] * CI[MI][c][e] for MI in range(2 * I + 1))
                                        T[l * l + a][k * k + b][j * j + c][i * i + e] += v
    # the pair (b', b'') of B is unordered
    for i in range(LB + 1):
        for j in range(i + 1):
            for c in range(2 * j + 1):
                for e in range(2 * i + 1):
                    for a in range(NA):
                        for b in range(NB):
                            T[a][b][i * i + e][j * j + c] = T[a][b][j * j + c][i * i + e]
    return rotate4(T, LA, frame(d), Ls=(LA, LB, LB, LB))


def interaction(k1, k2, m, wrong=""):
    """The multipole interaction coefficient of degrees k1 (first atom) and k2 along their axis,
    the separation from the second atom to the first: the real solid-harmonic interaction block
    (-1)^k2 S_k2(d) S_k1(d) 1/|R| at R = (0, 0, 1), S = sqrt(4 pi) r^l Y (solid_harmonics.py), at
    its cosine-type components of order m (the block is diagonal there, equal for both types)."""
    c = multipole_block((0.0, 0.0, 1.0), k1, k2)[max(0, 2 * m - 1)][max(0, 2 * m - 1)]
    if wrong == "the multipole coefficients without their double factorials":
        c /= math.prod(range(2 * k1 - 1, 0, -2)) * math.prod(range(2 * k2 - 1, 0, -2))
    return c


def moment(p, z, lo, hi, L):
    return p["lab"].get(("qa", z, (lo, hi, L)), 1.0 if L == 0 else 0.0)


def coulomb_block(p, za, zb, RA, RB, wrong=""):
    """(aa'|bb') of the lighter atom A's set-0 pair and B's, dense, in the molecular frame."""
    LA, LB = p["n"][za][0], p["n"][zb][0]
    NA, NB = (LA + 1) ** 2, (LB + 1) ** 2
    d, r, rc = pair_frame(p, za, zb, RA, RB)
    T = [[[[0.0] * NB for _ in range(NB)] for _ in range(NA)] for _ in range(NA)]
    for i in range(LB + 1):
        for j in range(i + 1):
            for k in range(LA + 1):
                for l in range(k + 1):
                    chans = sorted(((k1 + k2, k1, k2) for k1 in ranks(l, k) for k2 in ranks(j, i)))
                    first = p["rec"].get(("gb", za, zb, (l, k, j, i, chans[0][1], chans[0][2], 0)))
                    scale = 1.0
                    if first and first["stars"]:
                        sa = p["row"][("agb", za, l)] + p["row"][("agb", za, k)]
                        sb = p["row"][("agb", zb, j)] + p["row"][("agb", zb, i)]
                        scale = sa * sb / (sa + sb)
                    for K, k1, k2 in chans:
                        for mm in range(min(k1, k2) + 1):
                            rec = p["rec"].get(("gb", za, zb, (l, k, j, i, k1, k2, mm)))
                            if rec is None and K > 0:
                                continue
                            if rec is None:
                                # a record left out has no exponent: only its Coulomb tail 1/r
                                f = 1 / r
                            elif K == 0:
                                f = coulomb_pair_record(rec, scale, r, rc, wrong)
                            else:
                                q = moment(p, za, l, k, k1) * moment(p, zb, j, i, k2)
                                f = damped_multipole(rec, K, scale, q, r, rc)
                            f *= interaction(k1, k2, mm, wrong)
                            add_pair_channel(T, f, (l, k, j, i), k1, k2, mm)
    # the pairs within each atom are unordered: fill the mirror elements from the stored ones
    for i in range(LB + 1):
        for j in range(i + 1):
            for k in range(LA + 1):
                for l in range(k + 1):
                    for a in range(2 * l + 1):
                        for b in range(2 * k + 1):
                            for c in range(2 * j + 1):
                                for e in range(2 * i + 1):
                                    v = T[l * l + a][k * k + b][j * j + c][i * i + e]
                                    x, y, u, s = l * l + a, k * k + b, j * j + c, i * i + e
                                    T[y][x][u][s] = T[x][y][s][u] = T[y][x][s][u] = v
    return rotate4(T, LA, frame(d), LB)


def coulomb_pair_record(rec, scale, r, rc, wrong=""):
    Q, E = monopole_parts(rec, scale, r, rc)
    tail = 0.0 if wrong == "the Coulomb tail left out" else (1 - E) / r
    return Q * E + tail


def store(p, Z, R, off, has_yb, wrong):
    """The dense four-index tensor of the term-0 store over the set-0 functions (see two_electron)."""
    n = off[-1]
    V = [[[[0.0] * n for _ in range(n)] for _ in range(n)] for _ in range(n)]

    def place(T, a, b):
        """The block of atom a's pair and atom b's pair, with every mirror element."""
        for x in range(off[a + 1] - off[a]):
            for y in range(off[a + 1] - off[a]):
                for u in range(off[b + 1] - off[b]):
                    for s in range(off[b + 1] - off[b]):
                        v = T[x][y][u][s]
                        V[off[a] + x][off[a] + y][off[b] + u][off[b] + s] = v
                        V[off[b] + u][off[b] + s][off[a] + x][off[a] + y] = v

    for i, z in enumerate(Z):
        L = p["n"][z][0]
        O = one_centre(p, "ga", z)
        for k in range(len(Z)):
            if k == i or wrong == "the one-centre values without their neighbour corrections":
                continue
            d = [a - b for a, b in zip(R[i], R[k])]
            F = rotate4(neighbour(p, z, Z[k], math.dist(R[i], R[k])), L, frame(d))
            N = len(O)
            O = [[[[O[a][b][c][e] + F[a][b][c][e] for e in range(N)] for c in range(N)] for b in range(N)]
                 for a in range(N)]
        place(O, i, i)
        for j in range(i):
            A, B = (j, i) if Z[j] <= Z[i] else (i, j)
            place(coulomb_block(p, Z[A], Z[B], R[A], R[B], wrong), A, B)
            if has_yb and wrong != "the hybrid values left out":
                for a, b in ((j, i), (i, j)):
                    Y = hybrid_block(p, Z[a], Z[b], R[a], R[b])
                    for x in range(off[a + 1] - off[a]):
                        for y in range(off[b + 1] - off[b]):
                            for u in range(off[b + 1] - off[b]):
                                for t in range(off[b + 1] - off[b]):
                                    v = Y[x][y][u][t]
                                    X, Yy, U, S = off[a] + x, off[b] + y, off[b] + u, off[b] + t
                                    V[X][Yy][U][S] = V[Yy][X][U][S] = V[U][S][X][Yy] = V[U][S][Yy][X] = v
    return V


def two_electron(p, Z, R, W, Ds, wrong=""):
    """E2 = 1/2 tr((J + K)[W] W) and E2s = 1/2 tr((Z + K)[Ds] Ds) over the term-0 store of atoms
    with s and p functions: one-centre tensors ("ga" and the neighbour corrections turned into the
    molecular frame), Coulomb pair blocks ("gb": the monopole with its Coulomb tail, the damped
    multipoles at the products of the "qa" moments times the interaction coefficients, in the pair
    frame and turned) and the hybrid blocks of a "yb" table; the (ab|ab) values take no part."""
    if any(p["n"][z][0] > 1 for z in Z):
        return None
    has_yb = any(k[0] == "yb" for k in p["rec"])
    off = [0]
    for z in Z:
        off.append(off[-1] + (p["n"][z][0] + 1) ** 2)
    n = off[-1]
    tensor_wrongs = ("the Coulomb tail left out", "the hybrid values left out",
                     "the one-centre values without their neighbour corrections",
                     "the multipole coefficients without their double factorials")
    key = (tuple(Z), tuple(tuple(x) for x in R), wrong if wrong in tensor_wrongs else "")
    V = memo("store", p, *key)
    if V is None:
        V = keep("store", p, store(p, Z, R, off, has_yb, key[2]), *key)

    f = -p["wK"] / 2 if p["K"] else 0.0
    if wrong == "the exchange factor without its half":
        f *= 2
    rng = range(n)

    def energy(D):
        J = math.fsum(V[a][b][c][d] * D[a][b] * D[c][d] for a in rng for b in rng for c in rng for d in rng)
        K = math.fsum(V[a][c][b][d] * D[c][d] * D[a][b] for a in rng for b in rng for c in rng for d in rng)
        return J, K

    J, K = energy(W)
    Js, Ks = energy(Ds)
    zs = 0.0
    for i, z in enumerate(Z):
        T = one_centre(p, "za", z)
        N = len(T)
        o = off[i]
        zs += math.fsum(T[a][b][c][d] * Ds[o + a][o + b] * Ds[o + c][o + d]
                        for a in range(N) for b in range(N) for c in range(N) for d in range(N))
    return {"E2": (J + f * K) / 2, "E2s": (zs + (f * Ks if p["K"] else 0.0)) / 2}
