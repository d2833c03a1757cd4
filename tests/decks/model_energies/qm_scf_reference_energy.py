#!/usr/bin/env python3
# deck test: deck.qm_scf_reference_energy timeout=120 -- --binary {binary} --decks {decks}
"""The QM model's SCF energy (model kind 2: the set qm_n3_water_kind2.qm and the fixture
examples/qm_fixture.qm, both with the "K" option of the exchange-type terms, weights 1 and 0.5;
model kind 3, the weighted coupling, with a copy of the fixture whose "m" line says 3) at the
program's own converged orbitals, term by term from the model's definition: water, a stretched
water and the OH radical with the first set, water and methane (closed shells) and the OH and
methyl radicals (doublets, unrestricted) with the fixture, water and the OH radical with kind 3,
and the hydrogen clusters H2 and H3 (a doublet) with the first set, H3 and H4 with the fixture. P = Ca_occ Ca_occ^T +
Cb_occ Cb_occ^T and Ds = Pa - Pb from the orbitals the run saves after the SCF (the orbital file of
"save" in $control: int32 n, then for the alpha and the beta set n orbital energies and n orbitals
of n coefficients).

- E1 = tr(H0 P), H0 the one-electron matrix of shell set 0 (the terms of kind 0,
  qm_reference_energy.py: own-atom levels fa, neighbour potentials ub, pair blocks fb; neither set
  has an f, u or e word or the d flag).
- E0, the zeroth-order energy (no density): atomic, one-centre, pair, neighbour-correction and
  six-index terms (qm_scf_reference_terms.py says how).
- E6, the r^-6 term at P and Ds, and E3, the six-index term at W = P - diag(pop0)
  (qm_scf_reference_terms.py).
- Stationarity: the energy of the model at the saved orbitals turned by +-kappa along a fixed
  generic occupied-virtual direction (each spin set its own for the radicals), the first pass of
  runs that start from the turned orbitals, has a zero central difference (E(+k) - E(-k)) / 2k;
  a Fock matrix that missed half the derivative of one term would leave half that term's
  directional derivative there (formed by the same difference for each term formed here).
- E2 = 1/2 tr((J + K)[W] W) and E2s = 1/2 tr((Z + K)[Ds] Ds), K with the factor -w/2:
  J[D]_mn = sum V(mn|ls) D_ls, K[D]_mn = -(w/2) sum V(ml|ns) D_ls over all ordered index pairs, V
  the term-0 store (qm_scf_reference_terms.py; the (ab|ab) values of a "wb" table enter neither),
  Z the one-centre "za" tensors, and the coupling term Ev (the second order of shell set 1: plain
  under kind 2, weighted per set-0 shell under kind 3; qm_scf_reference_terms.py), for every
  molecule. The printed terms E0 + E1 + E2 + E2s + E6 + E3 + Ev must add up to the printed and
  the reported energy, and the orbitals must be orthonormal with P holding the valence electrons.

Where the definition leaves a tensor that the packed layouts fold (the pairs (ab) and (cd) of the
neighbour correction when both are the same shell pair, the three pairs of the six-index tensor)
not symmetric, because the parameter set gives different values to the (J, Lc) and (Lc, J)
records, the program's values agree with the mean over the folded orders (the largest differences
below); keeping the last-written order instead moves E0 and E3 by up to 0.07. The multipole
interaction coefficients that join the coupled degrees of two atoms along their axis are not
written out with the two-centre kernels; they are taken from the real solid-harmonic multipole
interaction the model families share (S = sqrt(4 pi) r^l Y, tools/reference/solid_harmonics.py):
sqrt(3), 3 sqrt(5) and -sqrt(3) for the (k1, k2) = (0, 1), (0, 2) and (1, 0) these molecules reach,
where the normalisation of the coupling coefficients alone would give 1/sqrt(2k + 1). Leaving out
the double factorials moves E2 by up to 3e-2, flipping the sign of the (1, 0) coefficient moves
Ev by 1.2e-2 to 0.18.

Tolerances: each term prints 8 decimals, so E0, E1, E2, E2s, E6, E3 and Ev to 6e-9; the
stationarity difference to 1e-6 (kappa 1e-4, 13-decimal energies). The 8 decimals leave some wrong
answers inside 6e-9 on some molecules (E6 with the r^-6 exchange sign flipped moves it by 7e-10 to
9e-7 over the 13 cases, inside on 4; E6's arithmetic mean and E2s without the double factorials
likewise), so the reported energy (14 digits) is also held against the sum of the terms formed
here, to 1e-11 + 5e-14 |E| (the largest difference is 3.6e-12, methane): there every wrong answer
is outside the tolerance on every case, the closest (E6's arithmetic mean, the methyl radical) 6
times. The nearest wrong answers are printed with the run, and at the end, per term, the smallest
separation over the cases (move over tolerance) and on how many cases the weakest wrong answer
sits inside.

Usage: qm_scf_reference_energy.py --binary PATH --decks DIR
"""
import argparse
import math
import os
import re
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deck_script  # noqa: E402
import qm_reference_energy as kind0  # noqa: E402
import qm_scf_reference_terms as terms  # noqa: E402

SET = "qm_n3_water_kind2.qm"
FIXTURE = "qm_fixture.qm"
WATER = [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89)]
METHANE = [(6, 0.0, 0.0, 0.0), (1, 1.19, 1.19, 1.19), (1, -1.19, -1.19, 1.19), (1, -1.19, 1.19, -1.19),
           (1, 1.19, -1.19, -1.19)]
CASES = [("water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89)]),
         ("stretched water", [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.60, -1.00), (1, 0.0, -1.43, -0.89)])]
OH = [(8, 0.0, 0.0, 0.0), (1, 0.3, -0.4, 1.75)]
METHYL = [(6, 0.0, 0.0, 0.0), (1, 2.04, 0.0, 0.0), (1, -1.02, 1.77, 0.0), (1, -1.02, -1.77, 0.0)]
H2 = [(1, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 1.4)]
H3 = [(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 1.7), (1, 0.0, 0.2, 3.5)]
H4 = [(1, 0.0, 0.0, 0.0), (1, 0.1, 0.0, 1.5), (1, 1.6, 0.2, 2.9), (1, 1.9, -0.1, 4.4)]
KIND3 = "qm_fixture_kind3.qm"
CASES = [(SET,) + c + (1,) for c in CASES] + [(FIXTURE, "water", WATER, 1), (FIXTURE, "methane", METHANE, 1),
                                              (FIXTURE, "OH radical", OH, 2), (FIXTURE, "methyl radical", METHYL, 2),
                                              (KIND3, "water", WATER, 1), (KIND3, "OH radical", OH, 2),
                                              (SET, "OH radical", OH, 2), (SET, "H2", H2, 1), (SET, "H3", H3, 2),
                                              (FIXTURE, "H3", H3, 2),
                                              (FIXTURE, "H4", H4, 1)]
TOL_E1 = 6e-9
TOL_TERM = 6e-9
TOL_G = 1e-6
KAPPA = 1e-4
TOL_C = 1e-10
TOL_SUM = 1e-11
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
    """Both sets of the orbital file, C[mu][k] the coefficient mu of orbital k, and the raw values."""
    data = open(path, "rb").read()
    n = struct.unpack("<i", data[:4])[0]
    v = struct.unpack("<%dd" % (2 * (n + n * n)), data[4:4 + 16 * (n + n * n)])
    return n, [[[v[s * (n + n * n) + n + k * n + mu] for k in range(n)] for mu in range(n)] for s in (0, 1)], v


def write_orbitals(path, n, raw, C):
    v = list(raw)
    for s in (0, 1):
        for k in range(n):
            for mu in range(n):
                v[s * (n + n * n) + n + k * n + mu] = C[s][mu][k]
    with open(path, "wb") as f:
        f.write(struct.pack("<i", n) + struct.pack("<%dd" % len(v), *v))


def direction(n, occ, s):
    """A fixed generic occupied-virtual direction of spin set s, unit length."""
    w = {(i, a): math.sin(1.0 + 7.3 * i + 3.1 * a + 11.7 * s) for i in range(occ) for a in range(occ, n)}
    norm = math.sqrt(math.fsum(x * x for x in w.values()))
    return {k: x / norm for k, x in w.items()}


def turned(C, n, occ, kappa, spins):
    """The orbitals turned by Givens rotations of angles kappa w_ia (closed shells: both sets alike)."""
    out = [[row[:] for row in X] for X in C]
    for s in (0, 1):
        for (i, a), w in direction(n, occ[s], spins[s]).items():
            c, sn = math.cos(kappa * w), math.sin(kappa * w)
            X = out[s]
            for mu in range(n):
                xi, xa = X[mu][i], X[mu][a]
                X[mu][i], X[mu][a] = c * xi + sn * xa, c * xa - sn * xi
    return out


def densities(C, n, na, nb):
    Pa = [[math.fsum(C[0][i][k] * C[0][j][k] for k in range(na)) for j in range(n)] for i in range(n)]
    Pb = [[math.fsum(C[1][i][k] * C[1][j][k] for k in range(nb)) for j in range(n)] for i in range(n)]
    P = [[Pa[i][j] + Pb[i][j] for j in range(n)] for i in range(n)]
    Ds = [[Pa[i][j] - Pb[i][j] for j in range(n)] for i in range(n)]
    return P, Ds


def density_terms(p, Z, R, H, C, n, na, nb, wrong="", only=None):
    """E1, E6, E3, E2, E2s and Ev of the orbitals C (only those named in only, when given)."""
    P, Ds = densities(C, n, na, nb)
    p0 = terms.pop0(p, Z)
    W = [[P[i][j] - (p0[i] if i == j else 0.0) for j in range(n)] for i in range(n)]
    if wrong == "W without pop0":
        W = P
    want = set(only or SCF_TERMS)
    out = {}
    if "E1" in want:
        out["E1"] = math.fsum(H[i][j] * P[i][j] for i in range(n) for j in range(n))
    if "E6" in want:
        out["E6"] = terms.r6_energy(p, Z, R, P, Ds, wrong)
    if "E3" in want:
        out["E3"] = terms.six_index_energy_at(p, Z, W, wrong != "the six-index tensor as last written")
    if want & {"E2", "E2s"}:
        out.update(terms.two_electron(p, Z, R, W, Ds, wrong) or {})
    if "Ev" in want:
        ev = terms.coupling_energy(p, Z, R, P, Ds, W, nb != na, wrong)
        if ev is not None:
            out["Ev"] = ev
    return out


WRONG_E0 = ("the weights without their half", "the exchange part without its half",
            "the exchange part from ga alone", "the neighbour corrections of one direction only",
            "the vb records unmixed", "the gb monopole unmixed", "the later of the two pair orders kept",
            "the six-index weight 3 for two equal shells")
# each wrong answer of the density terms with the terms it moves
WRONG_DENSITY = {"the arithmetic mean": ("E6",), "the r^-6 term undamped": ("E6",),
                 "the r^-6 exchange sign flipped": ("E6",), "W without pop0": ("E3", "E2", "Ev"),
                 "the six-index tensor as last written": ("E3",), "the Coulomb tail left out": ("E2", "E2s"),
                 "the hybrid values left out": ("E2", "E2s"),
                 "the one-centre values without their neighbour corrections": ("E2", "E2s"),
                 "the exchange factor without its half": ("E2", "E2s"),
                 "the charge-dipole coefficient's sign flipped": ("Ev",), "the exchange coupling left out": ("Ev",),
                 "the coupling without its pair blocks": ("Ev",), "Fv without its half": ("Ev",),
                 "the multipole coefficients without their double factorials": ("E2", "E2s", "Ev"),
                 "the weights of kind 3 left out": ("Ev",)}
SCF_TERMS = ("E1", "E6", "E3", "E2", "E2s", "Ev")


def scf_deck(set_name, mol, mult, iterations):
    deck = [f"$control task=energy theory=qm basis={set_name} print=energy save=orbitals $end",
            f"$scf print=3 iterations={iterations} $end", "$molecule", f" units=b cartesian multiplicity={mult}"]
    return deck + [" %d %s" % (a[0], " ".join(f"{v:.2f}" for v in a[1:])) for a in mol] + ["$end"]


def start_energy(binary, work, env, set_name, mol, mult):
    """The energy of the first pass (its "it= 0" line, 13 decimals), which the SCF evaluates at the
    orbitals of the file "orbitals" before any step; the iterations after it are not used (from
    turned orbitals they need not converge, and the run then gives no result)."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(scf_deck(set_name, mol, mult, 4) + [""]))
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=60).stdout
    m = re.search(r"^ it= 0: E=\s*(\S+)", out, re.M)
    if 'read "orbitals"' not in out or not m:
        sys.exit("no first pass from the turned orbitals:\n" + out[-2000:])
    return float(m.group(1))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    here = os.path.abspath(os.path.join(args.decks, "model_energies"))
    paths = {SET: os.path.join(here, SET),
             FIXTURE: os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.decks))), "examples", FIXTURE)}
    failures, largest, nearest = 0, {}, []
    with deck_script.scratch(here, "qvqmscf.") as (work, env):
        # the fixture with model kind 3 on its "m" line, in a folder of its own
        os.mkdir(os.path.join(work, "kind3"))
        paths[KIND3] = os.path.join(work, "kind3", KIND3)
        text = open(paths[FIXTURE]).read()
        with open(paths[KIND3], "w") as f:
            f.write(re.sub(r"^m 2 ", "m 3 ", text, count=1, flags=re.M))
        sets = {k: kind0.parse_qm(v) for k, v in paths.items()}
        tables = {k: terms.parse(v) for k, v in paths.items()}
        for k, p in sets.items():
            if p.get("words") or p.get("start"):
                sys.exit(f"{k}: an f, u or e word or the d flag is not covered")
        for set_name, name, mol, mult in CASES:
            p, q = sets[set_name], tables[set_name]
            Z = [a[0] for a in mol]
            R = [list(a[1:]) for a in mol]
            # a saved file would be read as the next run's start orbitals
            saved = os.path.join(work, "orbitals")
            if os.path.exists(saved):
                os.remove(saved)
            env_set = dict(env, basis=os.path.dirname(paths[set_name]))
            report = deck_script.run_in([binary], work, env_set, scf_deck(set_name, mol, mult, 60), timeout=60,
                                        required="eng> E=")
            ne = re.search(r"Ne=(\d+),(\d+) N=(\d+),", report)
            na, nb, n = (int(v) for v in ne.groups())
            electrons = sum(sum(p["n"][z][1]) for z in Z)
            want = ((electrons + mult - 1) // 2, (electrons - mult + 1) // 2, len(kind0.functions(p, Z)))
            if (na, nb, n) != want:
                sys.exit(f"{name}: the run has Ne={na},{nb} N={n}")
            H = kind0.hamiltonian(p, Z, R)
            nc, C, raw = orbitals(saved)
            if nc != n:
                sys.exit(f"{name}: the orbital file has {nc} functions, not {n}")
            ref = density_terms(q, Z, R, H, C, n, na, nb)
            ref["E0"] = terms.zeroth_order(q, Z, R)
            P, _ = densities(C, n, na, nb)
            orth = max(abs(sum(X[i][a] * X[i][b] for i in range(n)) - (a == b))
                       for X in C for a in range(n) for b in range(n))
            in_p = sum(P[i][i] for i in range(n))
            t = last_terms(report)
            total = t["E0"] + t["E1"] + t["E2"] + t["E2s"] + t["E6"] + t["E3"] + t["Ev"]
            got = deck_script.energy(report)
            # stationarity: central difference of the model's energy along a generic rotation
            spins = (0, 0) if mult == 1 else (0, 1)
            side = {}
            for sign in (1, -1):
                Ct = turned(C, n, (na, nb), sign * KAPPA, spins)
                write_orbitals(saved, n, raw, Ct)
                side[sign] = (start_energy(binary, work, env_set, set_name, mol, mult),
                              density_terms(q, Z, R, H, Ct, n, na, nb))
            g = (side[1][0] - side[-1][0]) / (2 * KAPPA)
            h = (side[1][0] + side[-1][0] - 2 * got) / KAPPA ** 2
            here = ", ".join(f"{k} {ref[k]:.10f}" for k in ("E0",) + SCF_TERMS if k in ref)
            print(f"QM kind {q['kind']} {name} ({set_name}): {n} functions, {na} + {nb} electrons, energy {got:.12f};"
                  f" here {here}; curvature along the turn {h:.4f}")
            checks = [(k, t[k] - ref[k], TOL_TERM) for k in ("E0",) + SCF_TERMS if k in ref]
            checks += [("gradient along the turn", g, TOL_G),
                       ("orbitals orthonormal", orth, TOL_C),
                       ("electrons in P", in_p - na - nb, TOL_C),
                       ("printed terms sum to E", t["E"] - total, 4e-8),
                       ("reported energy", got - t["E"], 5e-9)]
            formed = sum(ref[k] for k in ("E0",) + SCF_TERMS)
            tol_sum = TOL_SUM + 5e-14 * abs(got)
            checks += [("energy from the terms formed here", got - formed, tol_sum)]
            for what, diff, tol in checks:
                ok = abs(diff) <= tol
                failures += 0 if ok else 1
                largest[what] = max(largest.get(what, 0.0), abs(diff))
                print(f"  {what}: difference {diff:.2e} (tolerance {tol:.1e}) {'ok' if ok else 'FAIL'}")
            wrongs = []
            for k in (x for x in SCF_TERMS if x in ref):
                half = (side[1][1][k] - side[-1][1][k]) / (4 * KAPPA)
                wrongs.append(("gradient along the turn", f"half the derivative of {k} missing", half, TOL_G))
            for wrong in WRONG_E0:
                wrongs.append(("E0", wrong, terms.zeroth_order(q, Z, R, wrong) - ref["E0"], TOL_TERM))
            for wrong, moved in WRONG_DENSITY.items():
                w = density_terms(q, Z, R, H, C, n, na, nb, wrong, moved)
                for k in (x for x in moved if x in ref and x in w):
                    wrongs.append((k, wrong, w[k] - ref[k], TOL_TERM))
            for wrong in kind0.WRONG:
                Hw = kind0.hamiltonian(p, Z, R, wrong)
                wrongs.append(("E1", wrong, sum(Hw[i][j] * P[i][j] for i in range(n) for j in range(n)) - ref["E1"],
                               TOL_E1))
            # a wrong term moves the energy formed here by what it moves the terms by
            moved_sum = {}
            for term, wrong, diff, tol in wrongs:
                if term != "gradient along the turn":
                    moved_sum[wrong] = moved_sum.get(wrong, 0.0) + diff
            wrongs += [("energy from the terms formed here", w, d, tol_sum) for w, d in moved_sum.items()]
            for term, wrong, diff, tol in wrongs:
                if abs(diff) > 1e-12:
                    print(f"  nearest wrong answer for {term}, {wrong}: moves it by {diff:.3e}")
                    nearest.append((term, abs(diff), f"{wrong} ({name}, {set_name})", tol))
    # each wrong answer must be seen in at least one case: its largest move over the cases; and
    # per term the smallest separation over the cases (move over tolerance) of its wrong answers
    for term in ("E0",) + SCF_TERMS + ("gradient along the turn", "energy from the terms formed here"):
        cases = {}
        for t_, move, what, tol in nearest:
            if t_ == term:
                cases.setdefault(what.split(" (")[0], []).append((move / tol, what))
        ratio, what = min(min(c) for c in cases.values())
        inside = sum(1 for r, _ in cases[what.split(" (")[0]] if r <= 1)
        print(f"{term}: smallest separation {ratio:.3g} times its tolerance, {what}; inside the tolerance in"
              f" {inside} of {len(cases[what.split(' (')[0]])} cases")
        moves = {}
        for t_, move, what, tol in nearest:
            if t_ == term:
                w = what.split(" (")[0]
                if move > moves.get(w, (0.0,))[0]:
                    moves[w] = (move, what, tol)
        move, what, tol = min(moves.values())
        print(f"{term}: largest difference {largest[term]:.2e}; nearest wrong answer {what}: {move:.2e}")
        if move <= 2 * tol:
            print(f"{term}: a wrong answer is not told from the right one")
            failures += 1
    print("QM SCF reference: " + ("all hold" if not failures else f"{failures} FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
