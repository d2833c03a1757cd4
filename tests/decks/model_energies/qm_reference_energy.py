#!/usr/bin/env python3
# deck test: deck.qm_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The QM energy of model kind 0 (the orbitals of the one-electron matrix, filled from the lowest
level) against the one-electron matrix, the band energy and the zeroth-order energy formed here
from the model's definition, with the standard library only: H2, the OH radical (restricted
open-shell filling, four alpha and three beta electrons), water and a bent water without symmetry
with the set qm_kind0_water.qm (no zeroth-order tables: the energy is the band energy alone), and
the OH radical and water with qm_kind0_reference.qm (the same tables with atomic constants ea and
pair functions eb: E0 = sum ea + sum over pairs of the radial function of the pair's eb record,
its exponent scaled by the harmonic mean of the two aeb values when the record is starred, with
the cut-off r0_A + r0_B), and with qm_kind0_start.qm (the same with the option d: the matrix is
then built from fda on the diagonal and fdb, afdb between atoms, without neighbour fields), and
water and the bent water with qm_kind0_three.qm (the f word fo: every block between two atoms a, b
gains sum over third atoms k of S_bk diag(cf_k) S_ak^T, S_xk the two-centre block of the fo
records of x's set 0 with k's set 2, mixed by afo of x and aof of k).

Shell set 0 only (the order of the kind's matrix): H one s function, O s then p (z, x, y).
- Own block of atom a: fa[l] on the diagonal, plus for every other atom b the neighbour potential
  of the record list ub(a's class, b's class) in the one-centre mode: the (la, lb) block is
  sum_k f_k(r) C(la, lb, k) with the axial coupling coefficients of real harmonics rotated to the
  molecular frame: s-s f_0, s-p f_1 u, p-p f_0 I + f_2 (3 u u^T - I)/sqrt(5), u the unit vector
  from b to a; with a starred record the exponent scale is the harmonic mean of the mean of the
  two shells' aub exponents and b's bub exponent, the amplitude their amplitudes' product; the
  block's first record (the lowest rank) decides the mixing for every record of the block.
- Block of two atoms (the lighter first, A): s-s f_0, s-p f_0 u (u from B to A); starred records
  scale the exponent by the harmonic (one star) or geometric (two stars) mean of the two shells'
  afb exponents and the amplitude by their product.
- Radial function of a record (c1, c2, c3, alpha0, shift d): alpha = alpha0 scale, r' = r -
  d/alpha, x = alpha r', F = E(x) (form a) or E/(1 + E^2) (form b), E the switched exponential
  (e^-x up to 1.4826 before the cut-off alpha (r0_A + r0_B - d/alpha), zero beyond), times
  s (c1 + 3 c2 + 6 c3 - alpha (2 c2 + 8 c3) r' + 2 c3 alpha^2 r'^2).
- Energy: E0 plus the sum of the lowest nalpha and the lowest nbeta eigenvalues.
The printed matrix "H:" (8 decimals) must agree to 1e-8 element by element, the levels "e:" to
1e-8 and the energy (14 digits) to 1e-10. The nearest wrong answers (printed with the run): the
s-p direction reversed leaves every level unchanged without the fo word (a sign change of the O p
functions) and is caught there only by the matrix elements; the smallest of the others (the geometric for the harmonic
mean of a one-star record) moves the energy by 1.2e-5 and the matrix by 3e-5.
At the end: the smallest separation over the molecules (the larger of the matrix's and the
energy's move over its tolerance) of every wrong answer, the weakest printed (4e4 times, the
geometric mean on the OH radical).

Usage: qm_reference_energy.py --binary PATH --decks DIR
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

TOL_H = 1.01e-8
TOL_E = 1e-10
SETS = ("qm_kind0_water.qm", "qm_kind0_reference.qm", "qm_kind0_start.qm", "qm_kind0_three.qm")
CASES = [("H2", [(1, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 1.4)], 0, 1),
         ("OH radical", [(8, 0.0, 0.0, 0.0), (1, 0.3, -0.4, 1.75)], 0, 2),
         ("water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89)], 0, 1),
         ("bent water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.1, -1.43, -0.85)], 0, 1)]
EXPZ = (1.4825738233405736, 1.4851353844781423, 1.0970752212239354)


def parse_qm(path):
    text = open(path).read()
    w = text[text.index("$qmdata") + 7:].split()
    p = {"n": {}, "r0": {}, "fa": {}, "aub": {}, "bub": {}, "afb": {}, "fb": {}, "ub": {}, "ea": {}, "aeb": {},
         "eb": {}, "fda": {}, "afdb": {}, "fdb": {}, "cf": {}, "afo": {}, "aof": {}, "fo": {}}
    i = 0
    while w[i] != "$end":
        k = w[i]
        if k == "m":
            i += 1
            while w[i] != "n":
                p["start"] = p.get("start", False) or w[i] == "d"
                if w[i] in ("fo", "fs", "fb", "fc", "uo", "uc", "eo", "es", "ec"):
                    p.setdefault("words", []).append(w[i])
                i += 1
            # shell set 2 is declared when a word other than the c forms is given
            p["set2"] = any(v[1] != "c" for v in p.get("words", []))
            continue
        if k == "n":
            z, l0 = int(w[i + 1]), int(w[i + 2])
            skip = 5 if p["set2"] else 4
            p["n"][z] = (l0, [int(v) for v in w[i + skip:i + skip + 1 + l0]])
            if p["set2"]:
                p.setdefault("L2", {})[z] = int(w[i + 4])
            i += skip + 1 + l0
        elif k == "r0":
            p["r0"][int(w[i + 1])] = float(w[i + 2])
            i += 3
        elif k == "fa":
            p["fa"][(int(w[i + 1]), int(w[i + 2]))] = float(w[i + 3])
            i += 4
        elif k in ("fda", "cf"):
            p[k][(int(w[i + 1]), int(w[i + 2]))] = float(w[i + 3])
            i += 4
        elif k in ("aub", "afb", "afdb", "afo", "aof"):
            # the first number is the amplitude, the second the exponent scale
            p[k][(int(w[i + 1]), int(w[i + 2]))] = (float(w[i + 4]), float(w[i + 3]))
            i += 5
        elif k == "bub":
            p[k][int(w[i + 1])] = (float(w[i + 3]), float(w[i + 2]))
            i += 4
        elif k in ("ea", "aeb"):
            p[k][int(w[i + 1])] = float(w[i + 2])
            i += 3
        elif k in ("fb", "ub", "eb", "fdb", "fo"):
            labels = 5 if k != "eb" else 2
            key = tuple(int(v) for v in w[i + 1:i + 1 + labels])
            i += 1 + labels
            m = re.fullmatch(r"([ab]?)(\**)", w[i])
            form = m.group(1) or "a"
            n = 5 if form == "b" else 4
            nums = [float(v) for v in w[i + 1:i + 1 + n]]
            p[k][key] = {"c": nums[:3], "alpha": nums[3], "shift": nums[4] if form == "b" else 0.0,
                         "form": form, "stars": len(m.group(2))}
            i += 1 + n
        else:
            i += 1
    return p


def expz(x, z):
    c, a, b = EXPZ
    if x >= z:
        return 0.0
    if x <= z - c:
        return math.exp(-x)
    t = x - z + c
    return math.exp(-x) * math.exp(-t * b * math.exp(-a / t) / (c - t))


def radial(rec, scale, amp, r, cutoff, wrong=""):
    alpha = rec["alpha"] * scale
    if alpha <= 0 or r >= cutoff:
        return 0.0
    shift = -rec["shift"] if wrong == "the shift added" else rec["shift"]
    rp = r - shift / alpha
    E = expz(alpha * rp, alpha * (cutoff - shift / alpha))
    F = E / (1 + E * E) if rec["form"] == "b" else E
    c1, c2, c3 = rec["c"]
    P = amp * ((c1 + 3 * c2 + 6 * c3) - alpha * (2 * c2 + 8 * c3) * rp + 2 * c3 * alpha ** 2 * rp ** 2)
    return P * F


def functions(p, Z):
    """(atom, l, component) of every set-0 function, atoms in order, components z, x, y for p."""
    out = []
    for a, z in enumerate(Z):
        for l in range(p["n"][z][0] + 1):
            out += [(a, l, m) for m in range(2 * l + 1)]
    return out


def hamiltonian(p, Z, R, wrong=""):
    n_atoms = len(Z)
    fun = functions(p, Z)
    N = len(fun)
    H = [[0.0] * N for _ in range(N)]
    idx = {f: k for k, f in enumerate(fun)}
    start = p.get("start", False)
    fa, fb, afb = ("fda", "fdb", "afdb") if start else ("fa", "fb", "afb")
    for k, (a, l, m) in enumerate(fun):
        H[k][k] = p[fa][(Z[a], l)]
    for a in range(n_atoms):
        for b in range(n_atoms):
            if a == b or (start and wrong != "the start matrix with the neighbour field"):
                continue
            d = [x - y for x, y in zip(R[a], R[b])]
            r = math.sqrt(sum(v * v for v in d))
            u = [d[2] / r, d[0] / r, d[1] / r]
            if wrong == "the direction reversed":
                u = [-v for v in u]
            cutoff = p["r0"][Z[a]] + p["r0"][Z[b]]
            # neighbour potential of b in a's own block
            L = p["n"][Z[a]][0]
            ay, by = p["bub"][Z[b]]

            def key(la, lb, k):
                return (Z[b], Z[a], la, lb, k) if wrong == "ub of the pair (b, a)" else (Z[a], Z[b], la, lb, k)

            def f(la, lb, k):
                rec = p["ub"].get(key(la, lb, k))
                if rec is None:
                    return 0.0
                # the block's first record (lowest rank) decides the mixing for all its records
                first = p["ub"].get(key(la, lb, abs(la - lb)), rec)
                scale = amp = 1.0
                if (rec if wrong == "each record its own mixing" else first)["stars"]:
                    a1, b1 = p["aub"][(Z[a], la)]
                    a2, b2 = p["aub"][(Z[a], lb)]
                    ai, bi = (a1 + a2) / 2, (b1 + b2) / 2
                    scale, amp = 2 * ai * ay / (ai + ay), bi * by
                return radial(rec, scale, amp, r, cutoff, wrong)

            s = idx[(a, 0, 0)]
            H[s][s] += f(0, 0, 0)
            if L >= 1:
                f1, p0, p2 = f(0, 1, 1), f(1, 1, 0), f(1, 1, 2)
                c2 = 1 / math.sqrt(5) if wrong != "C(1, 1, 2) unnormalised" else 1.0
                for i in range(3):
                    pi = idx[(a, 1, i)]
                    H[s][pi] += f1 * u[i]
                    H[pi][s] += f1 * u[i]
                    for j in range(3):
                        pj = idx[(a, 1, j)]
                        H[pi][pj] += p0 * (i == j) + p2 * c2 * (3 * u[i] * u[j] - (i == j))
    for a in range(n_atoms):
        for b in range(a):
            A, B = (b, a) if Z[b] <= Z[a] else (a, b)
            if Z[A] == Z[B] and Z[A] != 1:
                sys.exit("two heavy atoms are not covered")
            d = [x - y for x, y in zip(R[A], R[B])]
            r = math.sqrt(sum(v * v for v in d))
            u = [d[2] / r, d[0] / r, d[1] / r]
            if wrong == "the direction reversed":
                u = [-v for v in u]
            cutoff = p["r0"][Z[A]] + p["r0"][Z[B]]

            def g(la, lb):
                rec = p[fb].get((Z[A], Z[B], la, lb, 0))
                if rec is None:
                    return 0.0
                scale = amp = 1.0
                if rec["stars"]:
                    a1, b1 = p[afb][(Z[A], la)]
                    a2, b2 = p[afb][(Z[B], lb)]
                    geometric = rec["stars"] == 2 or wrong == "the geometric mean"
                    scale = math.sqrt(a1 * a2) if geometric else 2 * a1 * a2 / (a1 + a2)
                    amp = b1 * b2
                return radial(rec, scale, amp, r, cutoff, wrong)

            sA, sB = idx[(A, 0, 0)], idx[(B, 0, 0)]
            H[sA][sB] = H[sB][sA] = g(0, 0)
            if p["n"][Z[B]][0] >= 1:
                v = g(0, 1)
                for i in range(3):
                    pB = idx[(B, 1, i)]
                    H[sA][pB] = H[pB][sA] = v * u[i]
    three_centre(p, Z, R, H, wrong)
    return H


def zeroth_order(p, Z, R, wrong=""):
    """Atomic constants ea and the pair functions of the eb records (the exponent scaled by the
    harmonic mean of the two aeb values for a starred record)."""
    E = sum(p["ea"].get(z, 0.0) for z in Z)
    for a in range(len(Z)):
        for b in range(a):
            rec = p["eb"].get(tuple(sorted((Z[a], Z[b]))))
            if rec is None:
                continue
            scale = 1.0
            if rec["stars"] and wrong != "eb without its aeb scale":
                x, y = p["aeb"][Z[a]], p["aeb"][Z[b]]
                scale = 2 * x * y / (x + y)
            E += radial(rec, scale, 1.0, math.dist(R[a], R[b]), p["r0"][Z[a]] + p["r0"][Z[b]], wrong)
    return E


def two_centre(p, table, shells_a, shells_b, za, zb, ra, rb, LA, LB, cutoff, wrong=""):
    """Block (rows the functions of A up to LA, columns those of B up to LB) of a record list:
    s-s f0, s-p f0 u, p-s -f0 u, p-p -f0 u u^T + f1 (1 - u u^T), u from B to A; the block's first
    record decides the mixing (harmonic or, with two stars, geometric mean of the exponents of the
    two shells, product of the amplitudes)."""
    d = [x - y for x, y in zip(ra, rb)]
    r = math.sqrt(sum(v * v for v in d))
    u = [d[2] / r, d[0] / r, d[1] / r]
    out = [[0.0] * (LB + 1) ** 2 for _ in range((LA + 1) ** 2)]
    for lb in range(LB + 1):
        for la in range(LA + 1):
            recs = [p[table].get((za, zb, la, lb, m)) for m in range(min(la, lb) + 1)]
            if recs[0] is None:
                continue
            scale = amp = 1.0
            if recs[0]["stars"]:
                a1, b1 = p[shells_a][(za, la)]
                a2, b2 = p[shells_b][(zb, lb)]
                scale = math.sqrt(a1 * a2) if recs[0]["stars"] == 2 else 2 * a1 * a2 / (a1 + a2)
                amp = b1 * b2
            f = [radial(rec, scale, amp, r, cutoff, wrong) if rec else 0.0 for rec in recs]
            if (la, lb) == (0, 0):
                out[0][0] = f[0]
            elif (la, lb) == (0, 1):
                for q in range(3):
                    out[0][1 + q] = f[0] * u[q]
            elif (la, lb) == (1, 0):
                for q in range(3):
                    out[1 + q][0] = -f[0] * u[q]
            else:
                for i in range(3):
                    for j in range(3):
                        out[1 + i][1 + j] = -f[0] * u[i] * u[j] + f[1] * ((i == j) - u[i] * u[j])
    return out


def three_centre(p, Z, R, H, wrong=""):
    """The fo word: block (a, b) += S_bk diag(cf_k) S_ak^T for every third atom k, S_xk the fo
    block of x's set 0 with k's set 2 (x first)."""
    if "fo" not in p.get("words", []) or wrong == "the three-centre correction left out":
        return
    fun = functions(p, Z)
    idx = {f: k for k, f in enumerate(fun)}
    comps = lambda a, L: [idx[(a, l, m)] for l in range(L + 1) for m in range(2 * l + 1)]  # noqa: E731
    for a in range(len(Z)):
        for b in range(a):
            for k in range(len(Z)):
                if k in (a, b):
                    continue
                L2 = p["L2"][Z[k]]
                S = {x: two_centre(p, "fo", "afo", "aof", Z[x], Z[k], R[x], R[k], p["n"][Z[x]][0], L2,
                                   p["r0"][Z[x]] + p["r0"][Z[k]], wrong) for x in (a, b)}
                h = [p["cf"][(Z[k], l)] for l in range(L2 + 1) for _ in range(2 * l + 1)]
                if wrong == "the third atom's cf left out":
                    h = [1.0] * len(h)
                for mu, gm in enumerate(comps(b, p["n"][Z[b]][0])):
                    for nu, gn in enumerate(comps(a, p["n"][Z[a]][0])):
                        v = sum(S[b][mu][c] * h[c] * S[a][nu][c] for c in range(len(h)))
                        H[gm][gn] += v
                        H[gn][gm] += v


def band(H, na, nb):
    e = sorted(jacobi(H)[0])
    return e, sum(e[:na]) + sum(e[:nb])


WRONG = ("the three-centre correction left out", "the third atom's cf left out",
         "the start matrix with the neighbour field", "the direction reversed", "each record its own mixing",
         "ub of the pair (b, a)", "C(1, 1, 2) unnormalised",
         "the shift added", "the geometric mean")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    failures, largest, nearest, separations = 0, 0.0, [], {}
    with deck_script.scratch(here, "qvqmref.") as (work, env):
        runs = [(SETS[0],) + c for c in CASES] + [(s,) + c for s in SETS[1:3] for c in CASES[1:3]]
        runs += [(SETS[3],) + c for c in CASES[2:]]
        for SET, name, mol, charge, mult in runs:
            p = parse_qm(os.path.join(here, SET))
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            electrons = sum(sum(p["n"][z][1]) for z in Z) - charge
            na, nb = (electrons + mult - 1) // 2, (electrons - mult + 1) // 2
            H = hamiltonian(p, Z, R)
            e, E = band(H, na, nb)
            E0 = zeroth_order(p, Z, R)
            E += E0
            deck = [f"$control task=energy theory=qm basis={SET} print=energy $end", "$scf print=3 $end",
                    "$molecule", f" units=b cartesian charge={charge} multiplicity={mult}"]
            deck += [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck, timeout=60,
                                        required="eng> E=")
            N = len(H)
            hm = re.search(r"^H:\n((?:.*\n){%d})" % N, report, re.M)
            em = re.search(r"^e:\n((?:.*\n){%d})" % N, report, re.M)
            ne = re.search(r"Ne=(\d+),(\d+) N=(\d+),", report)
            if not (hm and em and ne):
                sys.exit("no H:, e: or Ne= in:\n" + report[-3000:])
            if (int(ne.group(1)), int(ne.group(2)), int(ne.group(3))) != (na, nb, N):
                sys.exit(f"{name}: the run has Ne={ne.group(1)},{ne.group(2)} N={ne.group(3)}, not {na},{nb} {N}")
            rows = [[float(v) for v in line.split()] for line in hm.group(1).splitlines()]
            got_e = [float(v) for v in em.group(1).split()]
            dH = max(abs(rows[i][j] - H[i][j]) for i in range(N) for j in range(i + 1))
            de = max(abs(a - b) for a, b in zip(got_e, e))
            got = deck_script.energy(report)
            print(f"QM kind 0 {name} ({SET}): {N} functions, {na} + {nb} electrons, zeroth-order energy"
                  f" {E0:.12f}, energy {E:.12f}")
            for what, diff, tol in (("matrix H", dH, TOL_H), ("levels", de, TOL_H), ("energy", got - E, TOL_E)):
                ok = abs(diff) <= tol
                failures += 0 if ok else 1
                print(f"  {what}: largest difference {diff:.2e} (tolerance {tol:.0e}) {'ok' if ok else 'FAIL'}")
            largest = max(largest, abs(got - E))
            for wrong in WRONG:
                Hw = hamiltonian(p, Z, R, wrong)
                mH = max(abs(Hw[i][j] - H[i][j]) for i in range(N) for j in range(N))
                mE = band(Hw, na, nb)[1] + E0 - E
                if mH > 0:
                    print(f"  nearest wrong answer, {wrong}: moves H by {mH:.3e}, the energy by {mE:.3e}")
                    nearest.append((max(mH, abs(mE)), f"{wrong} ({name})"))
                    separations.setdefault(wrong, []).append((max(mH / TOL_H, abs(mE) / TOL_E), name))
            for wrong in ("eb without its aeb scale", "the shift added") if p["eb"] else ():
                mE = zeroth_order(p, Z, R, wrong) - E0
                print(f"  nearest wrong answer in the zeroth-order terms, {wrong}: moves the energy by {mE:.3e}")
                nearest.append((abs(mE), f"{wrong}, zeroth order ({name})"))
                separations.setdefault(wrong, []).append((abs(mE) / TOL_E, name))
    m = min(nearest)
    print(f"largest energy difference {largest:.2e}; nearest wrong answer {m[1]}: {m[0]:.2e}")
    # the smallest separation over the molecules (the matrix's or the energy's move over its
    # tolerance, whichever is larger) of each wrong answer, and the weakest of them
    (ratio, case), wrong = min((min(c), w) for w, c in separations.items())
    inside = sum(1 for r, _ in separations[wrong] if r <= 1)
    print(f"smallest separation {ratio:.3g} times the tolerance, {wrong} ({case}); inside the tolerance in"
          f" {inside} of {len(separations[wrong])} molecules")
    for w, c in separations.items():
        if all(r <= 1 for r, _ in c):
            print(f"the wrong answer {w} is not told from the right one")
            failures += 1
    print("QM reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
