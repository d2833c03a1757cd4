#!/usr/bin/env python3
"""The AM model matrices of the o block (theory AM forms no energy: its result is the transformed
one-electron matrix and the levels of its occupied block) against the values formed here from the
model's definition with the standard library only: H2 with a helium atom over am_matrices.dat (the
deck am_matrices.in), and the same atoms in two other arrangements.

The o set of H and He is one s function each, so every o-o block is one number:
- pair functions f(r) = e^(-a r) (c_0 + c_1 r + ...) of the fit records of the atom pair ("$am2",
  the lighter atom first);
- S_oo: 1 on the diagonal, "sooij" between atoms;
- F_oo: "foo" of the atom plus, for every other atom k, "fooii" of the pair when the atom is the
  lighter (or equally heavy) one and "foojj" when k is; "fooij" between atoms;
- X_oo = S_oo^(-1/2) (symmetric); printed Foo = X_oo^T F_oo X_oo, Doo = S_oo^(1/2) diag(d0)
  S_oo^(1/2), d0 = ne/2 per s function; eo the eigenvalues of Foo.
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
CASES = [("H2 and He", [(1, 0.0, 0.0, -0.7), (1, 0.0, 0.0, 0.7), (2, 0.3, 0.2, 4.0)]),
         ("He between two H", [(1, 0.0, 0.0, -2.9), (2, 0.1, 0.0, 0.0), (1, 0.0, 0.2, 3.1)]),
         ("HeH and H", [(2, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 2.8), (1, 2.5, 0.0, 4.4)])]


def parse_am(path):
    text = open(path).read()
    start = {g: re.search(r"^\$%s\s*$" % g, text, re.M).start() for g in ("am", "am1", "am2")}
    one = text[start["am1"]:]
    one = one[:one.index("$end")]
    p = {"foo": {}, "ne": {}, "pair": {}}
    for block in re.split(r"^atom=", one, flags=re.M)[1:]:
        z = int(block.split()[0])
        p["foo"][z] = float(re.search(r"^foo= *(\S+)", block, re.M).group(1))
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
    return [[sum(U[i][k] * e[k] ** power * U[j][k] for k in range(n)) for j in range(n)] for i in range(n)]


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


WRONG = ("fooii and foojj exchanged", "no neighbour terms in the own block", "X = S^-1", "d0 without its half")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    p = parse_am(os.path.join(here, SET))
    failures, largest, nearest = 0, 0.0, []
    with deck_script.scratch(here, "qvamref.") as (work, env):
        for name, mol in CASES:
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            n = len(Z)
            H, D, e = model(p, Z, R)
            deck = [f"$control task=energy theory=am basis={SET} $end", "$molecule", " units=b cartesian"]
            deck += [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck, timeout=60,
                                        required="eo:")
            got_H, got_D = packed(report, "Foo", n), packed(report, "Doo", n)
            got_e = packed(report, "eo", 1)[0]
            print(f"AM {name}: levels " + " ".join(f"{v:.10f}" for v in e))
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
