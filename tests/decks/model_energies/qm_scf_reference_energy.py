#!/usr/bin/env python3
"""The one-electron term of the QM model's SCF energy (model kind 2: the set qm_n3_water_kind2.qm
and the fixture examples/qm_fixture.qm, whose "K" option adds exchange-type terms) at the
program's own converged orbitals: E1 = tr(H0 P), H0 the one-electron matrix of shell set 0
formed here from the model's definition (the same terms as for kind 0, qm_reference_energy.py:
own-atom levels fa, neighbour potentials ub, pair blocks fb; neither set has an f, u or e word or the d flag) and P
= Ca_occ Ca_occ^T + Cb_occ Cb_occ^T from the orbitals the run saves after the SCF (the orbital file of "save" in
$control: int32 n, then for the alpha and the beta set n orbital energies and n orbitals of n coefficients), for water, a
bent water and a stretched water with the first set, water and methane (closed shells) and the
OH and methyl radicals (doublets, unrestricted) with the fixture.

The two-electron, r^-6, three-body and coupling terms (E2, E6, E3, Ev) and E0 need the model's
tensor stores; they are not formed here. What is checked besides E1: the orbitals are
orthonormal, P holds the valence electrons, and the printed terms E0 + E1 + E2 + E2s + E6 + E3
+ Ev add up to the printed and the reported energy.

E1's tolerance is its 8-decimal print. The nearest wrong answers of the one-electron matrix
(printed with the run) move tr(H0 P) at the same P by far more than that.

Usage: qm_scf_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import os
import re
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_script  # noqa: E402
import qm_reference_energy as kind0  # noqa: E402

SET = "qm_n3_water_kind2.qm"
FIXTURE = "qm_fixture.qm"
WATER = [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89)]
METHANE = [(6, 0.0, 0.0, 0.0), (1, 1.19, 1.19, 1.19), (1, -1.19, -1.19, 1.19), (1, -1.19, 1.19, -1.19),
           (1, 1.19, -1.19, -1.19)]
CASES = [("water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89)]),
         ("bent water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.1, -1.43, -0.85)]),
         ("stretched water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.60, -1.00), (1, 0.0, -1.43, -0.89)])]
OH = [(8, 0.0, 0.0, 0.0), (1, 0.3, -0.4, 1.75)]
METHYL = [(6, 0.0, 0.0, 0.0), (1, 2.04, 0.0, 0.0), (1, -1.02, 1.77, 0.0), (1, -1.02, -1.77, 0.0)]
CASES = [(SET,) + c + (1,) for c in CASES] + [(FIXTURE, "water", WATER, 1), (FIXTURE, "methane", METHANE, 1),
                                              (FIXTURE, "OH radical", OH, 2), (FIXTURE, "methyl radical", METHYL, 2)]
TOL_E1 = 6e-9
TOL_C = 1e-10
TERMS = ("E0", "E1", "E2", "E6", "E3", "Ev")


def last_terms(report):
    """The energy terms of the last SCF evaluation."""
    at = report.rindex("E0=")
    block = report[at:]
    t = {k: float(re.search(r"^%s=\s*(\S+)" % k, block, re.M).group(1).rstrip(",")) for k in TERMS}
    t["E2s"] = float(re.search(r"^E2=\s*\S+,\s*(\S+)", block, re.M).group(1))
    t["E"] = float(re.search(r"^E =\s*(\S+)", block, re.M).group(1))
    return t


def orbitals(path):
    """Both sets of the orbital file, C[mu][k] the coefficient mu of orbital k."""
    data = open(path, "rb").read()
    n = struct.unpack("<i", data[:4])[0]
    v = struct.unpack("<%dd" % (2 * (n + n * n)), data[4:4 + 16 * (n + n * n)])
    return n, [[[v[s * (n + n * n) + n + k * n + mu] for k in range(n)] for mu in range(n)] for s in (0, 1)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    paths = {SET: os.path.join(here, SET),
             FIXTURE: os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.decks))), "examples", FIXTURE)}
    sets = {k: kind0.parse_qm(v) for k, v in paths.items()}
    for k, p in sets.items():
        if p.get("words") or p.get("start"):
            sys.exit(f"{k}: an f, u or e word or the d flag is not covered")
    failures, largest, nearest = 0, 0.0, []
    with deck_script.scratch(here, "qvqmscf.") as (work, env):
        for set_name, name, mol, mult in CASES:
            p = sets[set_name]
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            deck = [f"$control task=energy theory=qm basis={set_name} print=energy save=orbitals $end",
                    "$scf print=3 iterations=60 $end", "$molecule", f" units=b cartesian multiplicity={mult}"]
            deck += [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]
            # a saved file would be read as the next run's start orbitals
            if os.path.exists(os.path.join(work, "orbitals")):
                os.remove(os.path.join(work, "orbitals"))
            env_set = dict(env, basis=os.path.dirname(paths[set_name]))
            report = deck_script.run_in([os.path.abspath(args.binary)], work, env_set, deck, timeout=60,
                                        required="eng> E=")
            ne = re.search(r"Ne=(\d+),(\d+) N=(\d+),", report)
            na, nb, n = (int(v) for v in ne.groups())
            electrons = sum(sum(p["n"][z][1]) for z in [a[0] for a in mol])
            want = ((electrons + mult - 1) // 2, (electrons - mult + 1) // 2, len(kind0.functions(p, [a[0] for a in mol])))
            if (na, nb, n) != want:
                sys.exit(f"{name}: the run has Ne={na},{nb} N={n}")
            H = kind0.hamiltonian(p, Z, R)
            nc, C = orbitals(os.path.join(work, "orbitals"))
            if nc != n:
                sys.exit(f"{name}: the orbital file has {nc} functions, not {n}")
            # open shells are unrestricted: alpha and beta sets (the same set twice for closed shells)
            P = [[sum(C[0][i][k] * C[0][j][k] for k in range(na)) + sum(C[1][i][k] * C[1][j][k] for k in range(nb))
                  for j in range(n)] for i in range(n)]
            E1 = sum(H[i][j] * P[i][j] for i in range(n) for j in range(n))
            bound = TOL_E1
            orth = max(abs(sum(X[i][a] * X[i][b] for i in range(n)) - (a == b))
                       for X in C for a in range(n) for b in range(n))
            electrons = sum(P[i][i] for i in range(n))
            t = last_terms(report)
            total = t["E0"] + t["E1"] + t["E2"] + t["E2s"] + t["E6"] + t["E3"] + t["Ev"]
            got = deck_script.energy(report)
            print(f"QM kind 2 {name} ({set_name}): {n} functions, {na} + {nb} electrons, E1 here {E1:.10f},"
                  f" printed {t['E1']:.8f}, energy {got:.12f}")
            checks = (("E1 = tr(H0 P)", t["E1"] - E1, bound),
                      ("orbitals orthonormal", orth, TOL_C),
                      ("electrons in P", electrons - na - nb, TOL_C),
                      ("printed terms sum to E", t["E"] - total, 4e-8),
                      ("reported energy", got - t["E"], 5e-9))
            for what, diff, tol in checks:
                ok = abs(diff) <= tol
                failures += 0 if ok else 1
                print(f"  {what}: difference {diff:.2e} (tolerance {tol:.1e}) {'ok' if ok else 'FAIL'}")
            largest = max(largest, abs(t["E1"] - E1))
            for wrong in kind0.WRONG:
                Hw = kind0.hamiltonian(p, Z, R, wrong)
                mE = sum(Hw[i][j] * P[i][j] for i in range(n) for j in range(n)) - E1
                if abs(mE) > 0:
                    print(f"  nearest wrong answer, {wrong}: moves E1 by {mE:.3e} (tolerance {bound:.1e})")
                    nearest.append((abs(mE), f"{wrong} ({name})", bound))
    m = min(nearest)
    print(f"largest E1 difference {largest:.2e}; nearest wrong answer {m[1]}: {m[0]:.2e}")
    if m[0] <= 2 * m[2]:
        print("a wrong answer is not told from the right one")
        failures += 1
    print("QM SCF reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
