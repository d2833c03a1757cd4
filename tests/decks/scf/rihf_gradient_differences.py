#!/usr/bin/env python3
# deck test: deck.rihf_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
# deck test: deck.rimp2_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --theory rimp2
"""End-to-end check of the density-fitted Hartree-Fock gradient: central differences of energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-4
bohr) of the ENERGY printed at displaced structures, to 1e-6 Eh/bohr, along one displacement per
case that moves every coordinate (energy_differences.direction: every atom and component enters
with a weight of at least 0.5, so one wrong component shows in every case), and each Cartesian
direction must sum to zero over the atoms. Each displaced SCF starts from the reference
structure's orbitals and converges to its own threshold. The fit uses the plain inverse of the metric ("invert=0"): only then are the
gradient densities the exact derivatives of the energy. Water of the reference water geometry A bent out
of its symmetry plane (no component vanishes by symmetry) in 6-31G* (d functions on oxygen;
the printed and the differenced values meet to 8e-8); the open shells are the water cation. The
fit set is def2-universal-jfit: its metric is well conditioned (largest element of the inverse
2e3), so the rounding noise of the fitted energy stays near 1e-12 Eh; with cc-pVDZ-JKFIT (6e3)
it reached 2e-10 Eh in cc-pVDZ, which the step of 1e-4 bohr would turn into 1e-6 in a
difference. Each driver and spin case once, on 1 or 2 processes: closed shell with stored
integrals (quasi-Newton) and recomputed ("direct=1"), unrestricted stored and recomputed,
restricted open shell with DIIS and recomputed (the stored and the recomputed integrals' division
over processes is in the closed and unrestricted cases on 2). Truncation error of the differences along the
displacement about 2e-8, the printed energies' last digit 5e-8.
With "--theory rimp2" the same check runs on the density-fitted MP2 gradient (relaxed densities,
response equations converged to the SCF threshold): closed shell and unrestricted cation, stored
and recomputed, frozen core except in one case.

Usage: rihf_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--theory rimp2]
       [--cases a,b]
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, charge lines, $scf keys, $integral keys
CASES = [("closed stored", 1, "", "", ""),
         ("closed direct", 2, "", "", " direct=1"),
         ("uhf stored", 2, CATION, "", ""),
         ("uhf direct", 1, CATION, "", " direct=1"),
         ("rohf diis", 1, CATION, " restrict=1 procedure=diis", ""),
         ("rohf direct", 1, CATION, " restrict=1", " direct=1")]
MP2_CASES = [("mp2 closed stored", 1, "", "", ""),
             ("mp2 closed direct", 2, "", "", " direct=1"),
             ("mp2 uhf stored", 2, CATION, "", ""),
             ("mp2 uhf direct all electrons", 1, CATION, " core=0", " direct=1")]
STEP = 1e-4
TOL = 1e-6


def run(binary, work, env, theory, case, xyz, task):
    _, _, charge, scf, integral = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             charge + " units=b cartesian", " set = 6-31G*&def2-universal-jfit"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf, "$integral invert=0%s $end" % integral]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--theory", default="rihf", choices=["rihf", "rimp2"])
    ap.add_argument("--cases", default="")
    args = ap.parse_args()
    args.data = os.path.abspath(args.data)
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    table = CASES if args.theory == "rihf" else MP2_CASES
    chosen = [c for c in table if not args.cases or c[0] in args.cases.split(",")]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvrid.") as work:
        env = dict(os.environ, basis=args.data, TMPDIR=work)
        for case in chosen:
            k = table.index(case)
            program = ed.launcher(work, binary, args.mpiexec, case[1])
            failures += ed.check_gradient_along(case[0], lambda x, task: run(program, work, env, args.theory, case, x, task),
                                                x0, ed.direction(len(ATOMS), k), STEP, TOL, 1e-8)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
