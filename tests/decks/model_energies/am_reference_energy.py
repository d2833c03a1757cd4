#!/usr/bin/env python3
"""The energy of theory AM1's fitted split SCF (header bf=0, eq=1, vo=4, nr=2,0, s=2) against the
value formed here from the model's definition with the standard library only, over the test data
am1_fitted_ss.dat (H and He, one s function in each of the o and v sets, so that every fitted
block is one number and all 55 two-electron keys of a pair are one element each): H2, H3+ (three
pairs, no three-centre fits in the file) and HeH+ with He first.

The model, basis [o of every atom, v of every atom]:
- E0 = sum of the atoms' E0 + per pair e^(-ar) (P(r) + q/r), q the product of the electron counts;
- S and F: unit and one-centre blocks ("foo", "fvo", "fvv"), each atom's own blocks plus, per
  neighbour, the "..ii" fits when the atom is the lighter one (or the earlier of equal atoms) and
  "..jj" otherwise; pair blocks "sooij", "svoij" (v of the leading atom, o of the other), "sovij",
  "svvij", and the same "f" keys; radial fits e^(-ar) P(r);
- V: one-centre classes of every atom plus, per pair, over the pair basis [o_a, o_b, v_a, v_b]
  (a the leading atom): the 55 g keys (key letters = the four functions of (pq|rs)), the
  iiii/jjjj/iijj/jjii keys in the multipole form (the element is the value; iijj/jjii with the
  tail q P(m, ar)/r^m, P the regularised lower incomplete gamma function), the others in the
  general axial form (the element is 4 times the value); both atoms' one-centre elements added,
  all four indices turned by the split orthogonalisation of the pair's overlap, the one-centre
  elements taken off again;
- X: split orthogonalisation of S (o block S_oo^-1/2; v projected free of o, scaled to unit norm,
  orthonormalised symmetrically); F0 = X^T F X, Dref = 1/2 X^T S diag(ne) S X;
- closed shell, P = C_occ C_occ^T: E = E0 + 2 tr(P F0) + tr(dP (2J(dP) - K(dP))), dP = P - Dref,
  stationary for F = F0 + 2J(dP) - K(dP).
The model's SCF has more than one minimum with these data (H2: the program's state, the one
reached from its start, and one 3.0e-3 lower), so the energy is evaluated at the orbitals the
program prints ("C:", in the orthonormal basis, made orthonormal again after their 8 decimals),
and those orbitals are checked to be the model's own solution: the Fock matrix formed here is
block diagonal over them with the printed levels "e:". The energy's minimum is also sought here
from the program's start (the lowest orbitals of the o block of F0); the gradient must equal
central differences of the energy here, each displaced geometry's minimum sought from the
program's orbitals. The nearest wrong answers (each minimised again) are printed with the run.

Usage: am_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import operator
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_script  # noqa: E402
from am_reference_matrices import mat, sym_power, transpose  # noqa: E402
from mm0_reference_energy import jacobi  # noqa: E402

SET = "am1_fitted_ss.dat"
TOL_E, TOL_LEVEL, TOL_F, TOL_G = 1e-9, 2e-8, 1e-7, 2e-7
STEP = 1e-4
# name, charge, atoms (Z, x, y, z in bohr), whether the gradient is checked
# (He first: the leading atom is the lighter one, not the earlier)
CASES = [("H2", 0, [(1, 0.0, 0.0, -0.7), (1, 0.0, 0.0, 0.7)], False),
         ("H3+", 1, [(1, 0.0, 0.0, 0.0), (1, 1.7, 0.0, 0.1), (1, 0.8, 1.4, -0.2)], True),
         ("HeH+ (He first, off the axes)", 1, [(2, -0.5, 0.6, 1.2), (1, 0.3, -0.2, 0.1)], True)]
WRONG = ("the interaction's sign flipped", "the interaction without its half", "the fitted V left out",
         "no exchange", "the general axial factor 4 left out", "the pair V not orthogonalised",
         "the pair energy without q/r", "the neighbour keys ii and jj exchanged", "Dref without its half",
         "equal atoms: both o-v pair blocks from the ov keys", "the earlier atom leading")


def parse(path):
    text = open(path).read()

    def group(name):
        g = text[re.search(r"^\$%s\s*$" % name, text, re.M).end():]
        return g[:g.index("$end")]
    p = {"E0": {}, "ne": {}, "one": {}, "pair": {}}
    for m in re.finditer(r"^atom= *(\d+) .*ne=(\d+) E0=(\S+)", group("am"), re.M):
        p["ne"][int(m.group(1))] = int(m.group(2))
        p["E0"][int(m.group(1))] = float(m.group(3))
    for block in re.split(r"^atom=", group("am1"), flags=re.M)[1:]:
        z = int(block.split()[0])
        p["one"][z] = {k: float(v) for k, v in re.findall(r"^(\w+)= *(\S+)", block, re.M)}
    for block in re.split(r"^atom=", group("am2"), flags=re.M)[1:]:
        z1, z2 = (int(v) for v in block.split()[0].split(","))
        recs = {}
        for m in re.finditer(r"^(\w+): n= *(\d+) a=(\S+)(?: m=(\d+) q= *(\S+))? c=(.*)$", block, re.M):
            if m.group(1) in recs:
                sys.exit(f"{m.group(1)}: more than one record (one s function per set)")
            recs[m.group(1)] = (float(m.group(3)), [float(v) for v in m.group(6).split(",")],
                                int(m.group(4) or 0), float(m.group(5) or 0.0))
        if sum(k[0] == "g" for k in recs) != 55 or sum(k[0] in "sfe" for k in recs) != 15:
            sys.exit(f"pair {z1},{z2}: {len(recs)} records read, not 70")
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


def sym_set(V, p, q, r, s, value):
    for a, b, c, d in ((p, q, r, s), (q, p, r, s), (p, q, s, r), (q, p, s, r),
                       (r, s, p, q), (s, r, p, q), (r, s, q, p), (s, r, q, p)):
        V[a][b][c][d] = value


def one_centre(V, g, O, W, sign):
    """The one-centre classes of an atom, its o function at O and v function at W, times sign."""
    idx = {"o": O, "v": W}
    for cls in ("goooo", "gvooo", "gvvoo", "gvovo", "gvvvo", "gvvvv"):
        p, q, r, s = (idx[ch] for ch in cls[1:])
        sym_set(V, p, q, r, s, V[p][q][r][s] + sign * g[cls])


def transform4(V, X):
    n = len(X)
    for _ in range(4):
        # turn the last index and move it first
        V = [[[[sum(V[b][c][d][e] * X[e][t] for e in range(n)) for d in range(n)] for c in range(n)]
              for b in range(n)] for t in range(n)]
    return V


def model(p, Z, R, wrong=""):
    """E0, S, F and V of the molecule (o of every atom, then v)."""
    N = len(Z)
    n = 2 * N
    E0 = sum(p["E0"][z] for z in Z)
    S = [[float(i == j) for j in range(n)] for i in range(n)]
    F = [[0.0] * n for _ in range(n)]
    V = [[[[0.0] * n for _ in range(n)] for _ in range(n)] for _ in range(n)]
    for i, z in enumerate(Z):
        one = p["one"][z]
        F[i][i], F[N + i][N + i] = one["foo"], one["fvv"]
        F[N + i][i] = F[i][N + i] = one["fvo"]
        if wrong != "the fitted V left out":
            one_centre(V, one, i, N + i, 1.0)
    for j in range(N):
        for k in range(j):
            a, b = (k, j) if Z[k] <= Z[j] else (j, k)   # the leading atom: lighter, else earlier
            if wrong == "the earlier atom leading":
                a, b = k, j
            recs = p["pair"][tuple(sorted((Z[a], Z[b])))]
            r = math.dist(R[a], R[b])
            q = 0.0 if wrong == "the pair energy without q/r" else p["ne"][Z[a]] * p["ne"][Z[b]]
            E0 += ueij(recs["eij"], r, q)
            for key, M in (("s", S), ("f", F)):
                for ca, cb, fa, fb in (("o", "o", a, b), ("v", "o", N + a, b), ("o", "v", a, N + b),
                                       ("v", "v", N + a, N + b)):
                    M[fa][fb] = M[fb][fa] = ufij(recs[key + ca + cb + "ij"], r)
                if wrong.startswith("equal atoms:") and Z[a] == Z[b]:
                    k2 = key + ("ovij" if "ov" in wrong else "voij")
                    M[N + a][b] = M[b][N + a] = M[a][N + b] = M[N + b][a] = ufij(recs[k2], r)
            for atom, other in ((a, b), (b, a)):
                ii = "ii" if Z[atom] <= Z[other] else "jj"   # equal atoms: both the ii fits
                if wrong == "the neighbour keys ii and jj exchanged":
                    ii = "jj" if ii == "ii" else "ii"
                F[atom][atom] += ufij(recs["foo" + ii], r)
                F[N + atom][N + atom] += ufij(recs["fvv" + ii], r)
                F[N + atom][atom] += ufij(recs["fvo" + ii], r)
                F[atom][N + atom] = F[N + atom][atom]
            if wrong == "the fitted V left out":
                continue
            # pair basis [o_a, o_b, v_a, v_b]
            S2 = [[float(i == j) for j in range(4)] for i in range(4)]
            for fa, fb, key in ((0, 1, "sooij"), (2, 1, "svoij"), (0, 3, "sovij"), (2, 3, "svvij")):
                S2[fa][fb] = S2[fb][fa] = ufij(recs[key], r)
            V2 = [[[[0.0] * 4 for _ in range(4)] for _ in range(4)] for _ in range(4)]
            place = {("o", "i"): 0, ("o", "j"): 1, ("v", "i"): 2, ("v", "j"): 3}
            seen = set()
            for key, rec in recs.items():
                if key[0] != "g":
                    continue
                pq = [place[(c, t)] for c, t in zip(key[1:5], key[5:9])]
                if key[5:9] in ("iijj", "jjii"):
                    value = uvij(rec, r)
                elif key[5:9] in ("iiii", "jjjj"):
                    value = ufij(rec, r)
                else:
                    value = ufij(rec, r) * (1.0 if wrong == "the general axial factor 4 left out" else 4.0)
                cls = min(((w, x), (y, z)) if (w, x) >= (y, z) else ((y, z), (w, x)) for w, x, y, z in
                          ((pq[0], pq[1], pq[2], pq[3]), (pq[1], pq[0], pq[2], pq[3]),
                           (pq[0], pq[1], pq[3], pq[2]), (pq[1], pq[0], pq[3], pq[2])))
                if cls in seen:
                    sys.exit(f"{key}: an element named twice")
                seen.add(cls)
                sym_set(V2, *pq, value)
            for sign in (1.0, -1.0):
                if sign < 0:
                    if wrong != "the pair V not orthogonalised":
                        V2 = transform4(V2, split_x(S2, 2))
                one_centre(V2, p["one"][Z[a]], 0, 2, sign)
                one_centre(V2, p["one"][Z[b]], 1, 3, sign)
            at = [a, b, N + a, N + b]
            for i1 in range(4):
                for i2 in range(4):
                    for i3 in range(4):
                        for i4 in range(4):
                            V[at[i1]][at[i2]][at[i3]][at[i4]] += V2[i1][i2][i3][i4]
    return E0, S, F, V


def coulomb_exchange(V, exchange=True):
    """The rows of 2J - K (J alone, doubled, without exchange): W[p][q] . D flattened = (2J(D) - K(D))_pq."""
    n = len(V)
    return [[[2.0 * V[p][q][r][s] - (V[p][r][q][s] if exchange else 0.0) for r in range(n) for s in range(n)]
             for q in range(n)] for p in range(n)]


def tr(A, B):
    return sum(a * b for ra, rb in zip(A, B) for a, b in zip(ra, rb))


def setup(p, Z, R, charge, wrong=""):
    """The model in the orthonormal basis: E0, F0, Dref, V and the counts."""
    E0, S, F, V = model(p, Z, R, wrong)
    N = len(Z)
    n = 2 * N
    ne = sum(p["ne"][z] for z in Z) - charge
    if ne % 2:
        sys.exit("closed shells only")
    X = split_x(S, N)
    F0 = mat(mat(transpose(X), F), X)
    d0 = [float(p["ne"][z]) for z in Z] + [0.0] * N
    half = 0.5 if wrong != "Dref without its half" else 1.0
    SX = mat(S, X)
    Dref = [[half * sum(SX[k][i] * d0[k] * SX[k][j] for k in range(n)) for j in range(n)] for i in range(n)]
    w_int = {"the interaction's sign flipped": -1.0, "the interaction without its half": 2.0}.get(wrong, 1.0)
    return {"E0": E0, "F0": F0, "Dref": Dref, "W": coulomb_exchange(V, wrong != "no exchange"), "n": n, "N": N,
            "nocc": ne // 2, "w": w_int}


def fock(m, P):
    dP = [[a - b for a, b in zip(r1, r2)] for r1, r2 in zip(P, m["Dref"])]
    flat = [v for row in dP for v in row]
    G = [[math.fsum(map(operator.mul, w, flat)) for w in row] for row in m["W"]]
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
    on the unit sphere, the gradient 4 (1 - c c^T) F c, the Hessian from differences of it."""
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
        h = 1e-5
        H = []
        for u in U:
            gp = grad(unit([a + h * b for a, b in zip(c, u)]), U)
            gm = grad(unit([a - h * b for a, b in zip(c, u)]), U)
            H.append([(a - b) / (2 * h) for a, b in zip(gp, gm)])
        # on the sphere the Hessian takes the Lagrange multiplier c^T dE/dc off its diagonal
        Fc = [sum(f * x for f, x in zip(row, c)) for row in fock(m, [[a * b for b in c] for a in c])[2]]
        lam = 4.0 * sum(a * b for a, b in zip(c, Fc))
        H = [[0.5 * (H[i][j] + H[j][i]) - lam * (i == j) for j in range(n - 1)] for i in range(n - 1)]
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
    N, n = m["N"], m["n"]
    e, U = jacobi([row[:N] for row in m["F0"][:N]])
    C = [[U[i][k] if i < N else 0.0 for k in sorted(range(N), key=lambda k: e[k])] for i in range(n)]
    return density(C, m["nocc"])


def packed_rows(report, key, n):
    m = re.search(r"^%s:\n((?:.*\n){%d})" % (key, n), report, re.M)
    if not m:
        sys.exit(f"no {key}: in:\n{report[-3000:]}")
    return [[float(v) for v in line.split()] for line in m.group(1).splitlines()]


def deck(mol, charge, task):
    lines = [f"$control task={task} theory=am1 basis={SET} $end", "$molecule", " units=b cartesian"]
    if charge:
        lines.append(f" charge={charge}")
    return lines + [" %d %s" % (a[0], " ".join(f"{v:.6f}" for v in a[1:])) for a in mol] + ["$end"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    p = parse(os.path.join(here, SET))
    failures, largest, nearest = 0, {"E": 0.0, "e": 0.0, "G": 0.0, "F": 0.0}, []

    def check(what, diff, tol, key):
        largest[key] = max(largest[key], diff)
        ok = diff <= tol
        print(f"  {what}: largest difference {diff:.2e} (tolerance {tol:.0e}) {'ok' if ok else 'FAIL'}")
        return 0 if ok else 1
    with deck_script.scratch(here, "qvamE.") as (work, env):
        for name, charge, mol, with_gradient in CASES:
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            m = setup(p, Z, R, charge)
            n = m["n"]
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck(mol, charge, "energy"),
                                        timeout=60, required="eng> E=")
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
            if with_gradient:
                report = deck_script.run_in([os.path.abspath(args.binary)], work, env,
                                            deck(mol, charge, "gradient"), timeout=60, required="eng> G=")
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
                                  "program's orbitals)", max(abs(a - b) for a, b in zip(got_G, want_G)), TOL_G, "G")
            for wrong in WRONG:
                if (wrong.startswith("equal atoms") and len(set(Z)) == len(Z)) or \
                        (wrong == "the earlier atom leading" and Z == sorted(Z)):
                    continue
                mw = setup(p, Z, R, charge, wrong)
                move = abs(sum(terms(mw, scf(mw, P)).values()) - E)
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
