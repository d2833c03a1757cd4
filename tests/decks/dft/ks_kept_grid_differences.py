#!/usr/bin/env python3
# deck test: deck.ks_kept_grid_differences.ground timeout=900 release -- --binary {binary} --data {source}/data --cases ridft_closed_b3lyp,dft_roks_pbe,osdft_pbe,ledft_closed_pbe
# deck test: deck.ks_kept_grid_differences.ledft_open timeout=900 release -- --binary {binary} --data {source}/data --cases ledft_uks_pbe,ledft_roks_pbe
# deck test: deck.ks_kept_grid_differences.tddft timeout=900 release -- --binary {binary} --data {source}/data --cases tddft_closed_pbe_state_1,tddft_uks_vwn_state_1
"""The Kohn-Sham gradients of RIDFT, restricted open-shell DFT, OSDFT, LEDFT and a TDDFT state as the
derivatives of their energies on one kept grid: four-point differences at 1e-3 bohr.

Task HESSIAN with "derivative" numeric and "$d2edr2 displace=2" builds the grid once, at the
reference structure, and keeps its spheres for every displaced structure (the points move with
their atoms, the weights are rebuilt), printing the energy and gradient of each step ("num>").
Two such runs, at "length" h = 1e-3 and 2h, give E(x +- h e_k) and E(x +- 2h e_k) for every
Cartesian coordinate k; the four-point difference (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h
must equal the printed gradient at x to 1e-8 Eh/bohr (the largest gaps 6.5e-10 for the ground
states, 4.5e-9 for the closed-shell LEDFT, 2.6e-9 for the closed-shell TDDFT state; the plain
central differences are 1.6e-8 to 2.4e-7 off; the open-shell LEDFT and TDDFT cases below to 3e-8
and 5e-7). Energies of grids built anew at each structure change where the adaptive choice
of a sphere changes: the ground-state energies by a few 1e-10 Eh at "accuracy" 1e-12, the TDDFT
state's by up to 1.2e-7 Eh (its kernel integrals, unlike the energy the sphere choice measures,
are not held to the accuracy), so differences over 1e-3 bohr there miss these gradients by 1e-6
to 7e-5 though no term is missing; those of the open-shell LEDFT by 2e-8 Eh (1.2e-5 Eh/bohr
over 1e-3 bohr), of the closed shell by under 1e-10. Water bent out of its symmetry plane in
cc-pVDZ with cc-pVDZ-JKFIT (LEDFT in 6-31G with it or with its default fit set, the TDDFT state of
an open shell in STO-3G with def2-universal-jkfit); the open shell the water cation; SCF 1e-10, the
plain inverse of the metric, the fine accuracy 1e-10 with 28 radial shells fewer per element.

Usage: ks_kept_grid_differences.py --binary PATH --data DIR [--cases a,b] (a case's name, "_" for a blank)
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = [" charge=1", " multiplicity=2"]
STEP = 1e-3
TOL = 1e-8
# The cation's first state bends on a scale finer than 1e-3 bohr (four-point differences 1.2e-7
# off, over 4e-5 bohr 3e-8); its states were unconverged once, the gradient 9e-3 off.
STATE_BENDS = 5e-7
# The open-shell LEDFT gaps reach 1.1e-8 in the z components (SCF 1e-12 alike), ten times the closed
# shell's; the missing terms this check is for are 1e-5 and more.
OPEN_LEDFT = 3e-8
# label, theory and $control keys, charge lines, orbital set&fit set, functional, $scf keys[, tolerance]
CASES = [("ridft closed b3lyp", "ridft", [], "cc-pVDZ&cc-pVDZ-JKFIT", "b3lyp", ""),
         ("dft roks pbe", "dft", CATION, "cc-pVDZ&cc-pVDZ-JKFIT", "pbe", " restrict=1"),
         ("osdft pbe", "osdft", [], "cc-pVDZ&cc-pVDZ-JKFIT", "pbe", ""),
         ("ledft closed pbe", "ledft", [], "6-31G&cc-pVDZ-JKFIT", "pbe", ""),
         ("ledft uks pbe", "ledft", CATION, "6-31G", "pbe", " restrict=0", OPEN_LEDFT),
         ("ledft roks pbe", "ledft", CATION, "6-31G", "pbe", " restrict=1", OPEN_LEDFT),
         ("tddft closed pbe state 1", "tddft state=1", [], "cc-pVDZ&cc-pVDZ-JKFIT", "pbe", ""),
         ("tddft uks vwn state 1", "tddft state=1", CATION, "STO-3G&def2-universal-jkfit", "vwn", " restrict=0",
          STATE_BENDS)]


def deck(case, length):
    _, theory, charge, sets, functional, scf = case[:6]
    lines = ["$control task=hessian derivative=numeric theory=%s basis=basis.lib $end" % theory, "$molecule"]
    lines += charge + [" units=b cartesian", " set = %s" % sets]
    lines += ed.atom_lines(ATOMS, [c for _, p in ATOMS for c in p])
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-10 nadd=-28 $end",
              "$scf convergence=1e-10%s $end" % scf, "$integral invert=0 $end",
              "$d2edr2 displace=2 length=%g $end" % length]
    return lines


def steps(report):
    """Energy and gradient of every displacement step of the report: {step: (E, G)}; step k + 1 is
    coordinate k moved by +length, step k + 1 + n by -length."""
    out = {}
    for s, e, g in re.findall(r"num>\$Energy(\d+)\nnum> E=(\S+)\nnum> D=.*\nnum> G=((?:.*\n)(?:num>(?!\$).*\n)*)",
                              report):
        out[int(s)] = (float(e), [float(v) for v in g.replace("num>", " ").split()])
    return out


def check(case, binary, work, env):
    n = 3 * len(ATOMS)
    near, far = (steps(deck_script.run_in([binary], work, env, deck(case, f * STEP), required="num>$Energy"))
                 for f in (1, 2))
    if sorted(near) != list(range(2 * n + 1)) or sorted(far) != list(range(2 * n + 1)):
        print(f"{case[0]}: steps {sorted(near)} and {sorted(far)} printed, not 0 to {2 * n}")
        return 1
    grad = near[0][1]
    tol = case[6] if len(case) > 6 else TOL
    failures = 0
    for k in range(n):
        d1 = near[k + 1][0] - near[k + 1 + n][0]
        d2 = far[k + 1][0] - far[k + 1 + n][0]
        fd = (8 * d1 - d2) / (12 * STEP)
        ok = abs(fd - grad[k]) <= tol
        failures += 0 if ok else 1
        print(f"{case[0]} {k}: printed {grad[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--cases", default=",".join(c[0] for c in CASES))
    args = ap.parse_args()
    chosen = [c.replace("_", " ") for c in args.cases.split(",")]  # "_" for a blank in a test line
    unknown = [c for c in chosen if c not in [case[0] for case in CASES]]
    if unknown:
        sys.exit("no such case: " + ", ".join(unknown))
    failures = 0
    with deck_script.scratch(args.data, "qvkgd.") as (work, env):
        for case in CASES:
            if case[0] in chosen:
                failures += check(case, os.path.abspath(args.binary), work, env)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
