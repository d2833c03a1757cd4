#!/usr/bin/env python3
# deck test: deck.am_reference_matrices timeout=120 -- --binary {binary} --decks {decks}
"""The AM model matrices (theory AM forms no energy: its result is the transformed one-electron
matrix Foo, Fvo, Fvv, the reference density Doo and the levels of the occupied block) against the
values formed here from the model's definition with the standard library only: H2 with a helium
atom over am_matrices.dat (the deck am_matrices.in), the same atoms in two other arrangements, and
the first again with the H-H fits of the leading atom's o set with the other's v set made uneven.

The o set of H and He is one s function each, so every o-o block is one number:
- pair functions f(r) = e^(-a r) (c_0 + c_1 r + ...) of the fit records of the atom pair ("$am2",
  the lighter atom first);
- S_oo: 1 on the diagonal, "sooij" between atoms;
- F_oo: "foo" of the atom plus, for every other atom k, "fooii" of the pair when the atom is the
  lighter (or equally heavy) one and "foojj" when k is; "fooij" between atoms;
- X_oo = S_oo^(-1/2) (symmetric); printed Foo = X_oo^T F_oo X_oo, Doo = S_oo^(1/2) diag(d0)
  S_oo^(1/2), d0 = ne/2 per s function; eo the eigenvalues of Foo.
The v set is one s and one p shell (z, x, y) per atom. Pair blocks are built in the frame whose z
axis u points from the first atom (the lighter; on equal numbers the earlier, and for the o-v
blocks the v atom) to the second: two-centre blocks from one value per |m| with the sign
(-1)^(la+m) (s-s v0, s-p v0 u, p-s -v0 u, p-p -v0 u u^T + v1 (1 - u u^T)); one-atom blocks in the
field of a neighbour from one value per coupled degree L times the zonal coupling (s-s v0, s-p
v0 u, p-p v0 1 + v2 (3 u u^T - 1)/sqrt(5)); the records of a key are read with the second shell's
degree outside. The split orthogonalisation: R = S_oo^(-1/2), Y = R S_ov, P = S_vv - Y^T Y,
D = diag(P_kk^(-1/2)), X_vv = D (D P D)^(-1/2), X_vo = -R Y X_vv, the inverse square roots from the
eigenvalues' absolute values (in the deck's own arrangement D P D has a negative eigenvalue: the
one-term fits of the test data are no Gram matrix at H-H 1.4 bohr); Fvo = (X_vv^T F_vo + X_vo^T
F_oo) R, Fvv = X_vv^T F_vv X_vv + U X_vo + X_vo^T U^T, U = X_vv^T F_vo + 1/2 X_vo^T F_oo.
The printed matrices and levels (8 decimals) must agree to 1e-8. The nearest wrong answers are
printed with the run.

Usage: am_reference_matrices.py --binary PATH --decks DIR
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_script  # noqa: E402
from mm0_reference_energy import jacobi  # noqa: E402

TOL = 1.01e-8
SET = "am_matrices.dat"
CASES = [("H2 and He", [(1, 0.0, 0.0, -0.7), (1, 0.0, 0.0, 0.7), (2, 0.3, 0.2, 4.0)], False),
         ("He between two H", [(1, 0.0, 0.0, -2.9), (2, 0.1, 0.0, 0.0), (1, 0.0, 0.2, 3.1)], False),
         ("HeH and H", [(2, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 2.8), (1, 2.5, 0.0, 4.4)], False),
         ("H2 and He, the H-H fits of o with v made uneven", [(1, 0.0, 0.0, -0.7), (1, 0.0, 0.0, 0.7),
                                                              (2, 0.3, 0.2, 4.0)], True)]
UNEVEN = "am_matrices_uneven.dat"


def uneven(text):
    """The data with the H-H "sovij" and "fovij" fits scaled by 1.2: the records of the o set of the
    leading atom with the v set of the other then differ from those of the reverse ("svoij",
    "fvoij"), so that which atom of two equal ones leads shows in the o-v blocks."""
    head, rest = text.split("atom=1,1", 1)
    pair, tail = rest.split("atom=1,2", 1)
    lines = []
    for line in pair.split("\n"):
        if line.startswith(("sovij:", "fovij:")):
            lead, c = line.split("c=")
            line = lead + "c=" + ",".join(f"{1.2 * float(v): .10e}" for v in c.split(","))
        lines.append(line)
    return head + "atom=1,1" + "\n".join(lines) + "atom=1,2" + tail


def parse_am(path):
    text = open(path).read()
    start = {g: re.search(r"^\$%s\s*$" % g, text, re.M).start() for g in ("am", "am1", "am2")}
    one = text[start["am1"]:]
    one = one[:one.index("$end")]
    p = {"foo": {}, "ne": {}, "pair": {}}
    for block in re.split(r"^atom=", one, flags=re.M)[1:]:
        z = int(block.split()[0])
        p["foo"][z] = float(re.search(r"^foo= *(\S+)", block, re.M).group(1))
        for key in ("fvo", "fvv"):
            p.setdefault(key, {})[z] = [float(v) for v in
                                        re.search(r"^%s= *(.*)$" % key, block, re.M).group(1).split(",")]
    head = text[start["am"]:]
    for m in re.finditer(r"^atom= *(\d+) .*ne=([\d,]+)", head[:head.index("$end")], re.M):
        p["ne"][int(m.group(1))] = sum(int(v) for v in m.group(2).split(","))
    two = text[start["am2"]:]
    two = two[:two.index("$end")]
    for block in re.split(r"^atom=", two, flags=re.M)[1:]:
        z1, z2 = (int(v) for v in block.split()[0].split(","))
        recs = {}
        for m in re.finditer(r"^(\w+): n= *(\d+) a=(\S+) c=(.*)$", block, re.M):
            c = [float(v) for v in m.group(4).split()][:int(m.group(2))]
            recs.setdefault(m.group(1), []).append((float(m.group(3)), c))
        p["pair"][(z1, z2)] = recs
    return p


def fit(rec, r):
    a, c = rec
    return math.exp(-a * r) * sum(ck * r ** k for k, ck in enumerate(c))


def sym_power(M, power):
    e, U = jacobi(M)
    n = len(M)
    return [[sum(U[i][k] * abs(e[k]) ** power * U[j][k] for k in range(n)) for j in range(n)] for i in range(n)]


def mat(A, B):
    return [[sum(A[i][k] * B[k][j] for k in range(len(B))) for j in range(len(B[0]))] for i in range(len(A))]


def model(p, Z, R, wrong=""):
    n = len(Z)
    S = [[float(i == j) for j in range(n)] for i in range(n)]
    F = [[0.0] * n for _ in range(n)]
    for a in range(n):
        F[a][a] = p["foo"][Z[a]]
        for k in range(n):
            if k == a:
                continue
            r = math.dist(R[a], R[k])
            lo, hi = sorted((Z[a], Z[k]))
            recs = p["pair"][(lo, hi)]
            own = Z[a] <= Z[k]
            if wrong == "fooii and foojj exchanged":
                own = not own
            if wrong != "no neighbour terms in the own block":
                F[a][a] += fit(recs["fooii" if own else "foojj"][0], r)
            S[a][k] = fit(recs["sooij"][0], r)
            F[a][k] = fit(recs["fooij"][0], r)
    X = sym_power(S, -0.5)
    if wrong == "X = S^-1":
        X = sym_power(S, -1.0)
    H = mat(mat(X, F), X)
    half = sym_power(S, 0.5)
    d0 = [p["ne"][z] / (1 if wrong == "d0 without its half" else 2) for z in Z]
    D = mat(mat(half, [[d0[i] * (i == j) for j in range(n)] for i in range(n)]), half)
    return H, D, sorted(jacobi(H)[0])


def packed(report, key, n):
    m = re.search(r"^%s:\n((?:.*\n){%d})" % (key, n), report, re.M)
    if not m:
        sys.exit(f"no {key}: in:\n{report[-3000:]}")
    return [[float(v) for v in line.split()] for line in m.group(1).splitlines()]


def local_block(vals, la, lb, mode, z):
    """Molecular-frame block (rows the 2la+1 components of la, columns those of lb, order z, x, y)
    from the axial values: two-centre (mode 1) one value per |m| with the sign (-1)^(la+m); one
    atom in a field (mode 0, -1) one value per coupled degree L, times the zonal coupling."""
    zz = [[z[i] * z[j] for j in range(3)] for i in range(3)]
    eye = [[float(i == j) for j in range(3)] for i in range(3)]
    if (la, lb) == (0, 0):
        return [[vals[0]]]
    if (la, lb) == (0, 1):
        return [[vals[0] * z[q] for q in range(3)]]
    if (la, lb) == (1, 0):
        sign = -1.0 if mode > 0 else 1.0
        return [[sign * vals[0] * z[p]] for p in range(3)]
    if mode > 0:
        return [[-vals[0] * zz[i][j] + vals[1] * (eye[i][j] - zz[i][j]) for j in range(3)] for i in range(3)]
    return [[vals[0] * eye[i][j] + vals[1] * (3 * zz[i][j] - eye[i][j]) / math.sqrt(5) for j in range(3)]
            for i in range(3)]


def fitted_block(recs, La, Lb, mode, RA, RB, wrong=""):
    """The (La+1)^2 x (Lb+1)^2 block of one key, its records consumed with lb outside."""
    d = [x - y for x, y in zip(RA, RB)]
    r = math.sqrt(sum(v * v for v in d))
    z = [d[2] / r, d[0] / r, d[1] / r]
    if wrong == "the pair axis reversed":
        z = [-v for v in z]
    out = [[0.0] * (Lb + 1) ** 2 for _ in range((La + 1) ** 2)]
    k = 0
    for lb in range(Lb + 1):
        for la in range(La + 1 if mode != 0 else lb + 1):
            n = min(la, lb) + 1
            vals = [fit(rec, r) for rec in recs[k:k + n]]
            k += n
            B = local_block(vals, la, lb, mode, z)
            for i in range(2 * la + 1):
                for j in range(2 * lb + 1):
                    out[la * la + i][lb * lb + j] = B[i][j]
                    if mode == 0 and la != lb:
                        out[lb * lb + j][la * la + i] = B[i][j]
    if k != len(recs):
        sys.exit(f"{k} records read of {len(recs)}")
    return out


def v_model(p, Z, R, wrong=""):
    """S and F over o (one s per atom) and v (s, p per atom): S_oo, S_vo, S_vv, F_oo, F_vo, F_vv."""
    n = len(Z)
    No, Nv = n, 4 * n
    S = {"oo": [[float(i == j) for j in range(No)] for i in range(No)], "vo": [[0.0] * No for _ in range(Nv)],
         "vv": [[float(i == j) for j in range(Nv)] for i in range(Nv)]}
    F = {"oo": [[0.0] * No for _ in range(No)], "vo": [[0.0] * No for _ in range(Nv)],
         "vv": [[0.0] * Nv for _ in range(Nv)]}
    recs = lambda a, b: p["pair"][tuple(sorted((Z[a], Z[b])))]  # noqa: E731
    for a in range(n):
        F["oo"][a][a] = p["foo"][Z[a]]
        F["vo"][4 * a][a] = p["fvo"][Z[a]][0]
        for m in range(4):
            F["vv"][4 * a + m][4 * a + m] = p["fvv"][Z[a]][0 if m == 0 else 1]
        for k in range(n):
            if k == a:
                continue
            own = Z[a] <= Z[k]
            if wrong == "fooii and foojj exchanged":
                own = not own
            A, B = (a, k) if Z[a] <= Z[k] else (k, a)
            ii = "ii" if own else "jj"
            F["oo"][a][a] += fitted_block(recs(a, k)["foo" + ii], 0, 0, 0, R[A], R[B], wrong)[0][0]
            blk = fitted_block(recs(a, k)["fvv" + ii], 1, 1, 0, R[A], R[B], wrong)
            for i in range(4):
                for j in range(4):
                    F["vv"][4 * a + i][4 * a + j] += blk[i][j]
            blk = fitted_block(recs(a, k)["fvo" + ii], 1, 0, -1, R[A], R[B], wrong)
            for i in range(4):
                F["vo"][4 * a + i][a] += blk[i][0]
    for a in range(n):
        for b in range(n):
            if a == b:
                continue
            pair = recs(a, b)
            if b < a:
                A, B = (a, b) if Z[a] < Z[b] else (b, a)
                S["oo"][a][b] = S["oo"][b][a] = fitted_block(pair["sooij"], 0, 0, 1, R[A], R[B])[0][0]
                F["oo"][a][b] = F["oo"][b][a] = fitted_block(pair["fooij"], 0, 0, 1, R[A], R[B], wrong)[0][0]
                for key, M in (("svvij", S["vv"]), ("fvvij", F["vv"])):
                    blk = fitted_block(pair[key], 1, 1, 1, R[A], R[B], wrong)
                    for i in range(4):
                        for j in range(4):
                            M[4 * A + i][4 * B + j] = M[4 * B + j][4 * A + i] = blk[i][j]
            # o of atom a with v of atom b: the lighter atom first, the v atom on equal numbers
            for key_o_first, key_v_first, M in (("sovij", "svoij", S["vo"]), ("fovij", "fvoij", F["vo"])):
                if Z[a] < Z[b]:
                    blk = fitted_block(pair[key_o_first], 0, 1, 1, R[a], R[b], wrong)
                    for j in range(4):
                        M[4 * b + j][a] = blk[0][j]
                else:
                    blk = fitted_block(pair[key_v_first], 1, 0, 1, R[b], R[a], wrong)
                    for i in range(4):
                        M[4 * b + i][a] = blk[i][0]
    return S, F


def transpose(A):
    return [list(c) for c in zip(*A)]


def split(S, F, d0, wrong=""):
    """X of the split orthogonalisation and the transformed Foo, Fvo, Fvv, Doo."""
    Soo, Svo, Svv = S["oo"], S["vo"], S["vv"]
    Rm = sym_power(Soo, -0.5)
    Y = mat(Rm, transpose(Svo))
    P = [[a - b for a, b in zip(r1, r2)] for r1, r2 in zip(Svv, mat(transpose(Y), Y))]
    d = [P[k][k] ** -0.5 for k in range(len(P))]
    M = [[d[i] * P[i][j] * d[j] for j in range(len(P))] for i in range(len(P))]
    Xvv = [[d[i] * q for q in row] for i, row in enumerate(sym_power(M, -0.5))]
    Xvo = [[-v for v in row] for row in mat(mat(Rm, Y), Xvv)]
    Foo, Fvo, Fvv = F["oo"], F["vo"], F["vv"]
    Hoo = mat(mat(transpose(Rm), Foo), Rm)
    U = [[a + 0.5 * b for a, b in zip(r1, r2)] for r1, r2 in zip(mat(transpose(Xvv), Fvo), mat(transpose(Xvo), Foo))]
    UX = mat(U, Xvo)
    core = mat(mat(transpose(Xvv), Fvv), Xvv)
    Hvv = [[a + UX[i][j] + UX[j][i] for j, a in enumerate(row)] for i, row in enumerate(core)]
    left = [[a + b for a, b in zip(r1, r2)] for r1, r2 in zip(mat(transpose(Xvv), Fvo), mat(transpose(Xvo), Foo))]
    Hvo = mat(left, Rm)
    half = mat(Soo, Rm)
    D = mat(mat(half, [[d0[i] * (i == j) for j in range(len(d0))] for i in range(len(d0))]), half)
    return Hoo, Hvo, Hvv, D


WRONG = ("fooii and foojj exchanged", "no neighbour terms in the own block", "X = S^-1", "d0 without its half")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    p_even = parse_am(os.path.join(here, SET))
    failures, largest, nearest = 0, 0.0, []
    with deck_script.scratch(here, "qvamref.") as (work, env):
        with open(os.path.join(work, UNEVEN), "w") as f:
            f.write(uneven(open(os.path.join(here, SET)).read()))
        p_uneven = parse_am(os.path.join(work, UNEVEN))
        for name, mol, odd in CASES:
            p = p_uneven if odd else p_even
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            n = len(Z)
            H, D, e = model(p, Z, R)
            d0 = [p["ne"][z] / 2 for z in Z]
            S, F = v_model(p, Z, R)
            Hoo, Hvo, Hvv, Dv = split(S, F, d0)
            Nv = 4 * n
            deck = [f"$control task=energy theory=am basis={'./' + UNEVEN if odd else SET} $end", "$molecule",
                    " units=b cartesian"]
            deck += [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck, timeout=60,
                                        required="eo:")
            got_H, got_D = packed(report, "Foo", n), packed(report, "Doo", n)
            got_e = packed(report, "eo", 1)[0]
            got_vo, got_vv = packed(report, "Fvo", Nv), packed(report, "Fvv", Nv)
            print(f"AM {name}: levels " + " ".join(f"{v:.10f}" for v in e))
            same = lambda A, B, rows, cols: max(  # noqa: E731
                abs(A[i][j] - B[i][j]) for i in range(rows) for j in range(cols))
            for what, diff in (("Foo of the split form", same(Hoo, H, n, n)),
                               ("Doo of the split form", same(Dv, D, n, n)),
                               ("Fvo", max(abs(got_vo[i][j] - Hvo[i][j]) for i in range(Nv) for j in range(n))),
                               ("Fvv", max(abs(got_vv[i][j] - Hvv[i][j]) for i in range(Nv) for j in range(i + 1)))):
                largest = max(largest, diff)
                ok = diff <= TOL
                failures += 0 if ok else 1
                print(f"  {what}: largest difference {diff:.2e} (tolerance {TOL:.0e}) {'ok' if ok else 'FAIL'}")
            for wrong in ("the pair axis reversed", "fooii and foojj exchanged"):
                Sw, Fw = v_model(p, Z, R, wrong)
                Hw = split(Sw, Fw, d0)
                move = max(max(abs(Hw[1][i][j] - Hvo[i][j]) for i in range(Nv) for j in range(n)),
                           max(abs(Hw[2][i][j] - Hvv[i][j]) for i in range(Nv) for j in range(Nv)))
                print(f"  nearest wrong answer in the v blocks, {wrong}: moves a printed value by {move:.3e}")
                nearest.append((move, f"{wrong}, v blocks ({name})"))
            for what, got, want in (("Foo", got_H, H), ("Doo", got_D, D)):
                diff = max(abs(got[i][j] - want[i][j]) for i in range(n) for j in range(i + 1))
                largest = max(largest, diff)
                ok = diff <= TOL
                failures += 0 if ok else 1
                print(f"  {what}: largest difference {diff:.2e} (tolerance {TOL:.0e}) {'ok' if ok else 'FAIL'}")
            diff = max(abs(a - b) for a, b in zip(got_e, e))
            largest = max(largest, diff)
            ok = diff <= TOL and len(got_e) == n
            failures += 0 if ok else 1
            print(f"  eo: largest difference {diff:.2e} (tolerance {TOL:.0e}) {'ok' if ok else 'FAIL'}")
            for wrong in WRONG:
                Hw, Dw, ew = model(p, Z, R, wrong)
                move = max(max(abs(Hw[i][j] - H[i][j]) for i in range(n) for j in range(n)),
                           max(abs(Dw[i][j] - D[i][j]) for i in range(n) for j in range(n)),
                           max(abs(a - b) for a, b in zip(ew, e)))
                print(f"  nearest wrong answer, {wrong}: moves a printed value by {move:.3e}")
                nearest.append((move, f"{wrong} ({name})"))
    m = min(nearest)
    print(f"largest difference {largest:.2e}; nearest wrong answer {m[1]}: {m[0]:.2e}")
    print("AM reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
