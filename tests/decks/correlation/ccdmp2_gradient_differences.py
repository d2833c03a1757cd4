#!/usr/bin/env python3
# deck test: deck.ccdmp2_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The CCD&MP2 gradient against central differences of its energy, and with the second basis the
first against the CCD gradient.

The gradient carries the multipliers of the CCD&MP2 equations, the response of the split of the
virtual orbitals by the second basis (through the orbitals, and at fixed orbitals through the
overlaps of the basis with the second basis and of the second basis, whose nuclear derivatives it
contracts), the Hartree-Fock orbital response and the two-particle density. Projected on a fixed
direction that moves every coordinate of every atom (energy_differences.direction) it must equal
the central difference of the energy along it to 1e-6 Eh/bohr; step 1.25e-4 bohr along d (|d|
about 2). The gradient runs on the case's processes, the displaced energies on one; their mean
must lie within 1e-6 Eh of the energy the gradient run prints (energy_differences.check_gradient_split).

Water bent out of its symmetry plane in 6-31G with STO-3G as the second basis (2 inner of 8
virtual orbitals): frozen O 1s on 1 process, every electron on 3; cc-pVDZ with 6-31G* (d shells
in both bases) frozen core on 2. With "set = 6-31G&6-31G" every
virtual orbital is inner, the overlap terms vanish and the gradient must be the CCD gradient to
1e-9 Eh/bohr in every component (frozen core, 2 processes; the CCD gradient on 1).

Usage: ccdmp2_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402
from ccdmp2_dipole_differences import WATER  # noqa: E402  the same bent water
# label, processes, $scf keys, the two bases
CASES = [("frozen core", 1, "", "6-31G&STO-3G"), ("all electrons", 3, " core=0", "6-31G&STO-3G"),
         ("d functions in both", 2, "", "cc-pVDZ&6-31G*")]
STEP = 1.25e-4
TOL = 1e-6
SAME_TOL = 1e-9


def deck(task, word, sets, scf, xyz):
    return (["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " units=b cartesian", " set = " + sets]
            + ed.atom_lines(WATER, xyz) + ["$end", "$scf convergence=1e-11%s $end" % scf])


def main():
    args = deck_script.arguments()
    x0 = [c for _, p in WATER for c in p]
    failures = 0
    with deck_script.scratch(args.data, "qvccdmp2g.") as (work, env):
        binary = os.path.abspath(args.binary)
        for k, (label, processes, scf, sets) in enumerate(CASES):
            program = ed.launcher(work, binary, args.mpiexec, processes)
            run_at = lambda x, task: ed.run(program, work, env, deck(task, "CCD&MP2", sets, scf, x))
            run_one = lambda x, task: ed.run(binary, work, env, deck(task, "CCD&MP2", sets, scf, x))
            failures += ed.check_gradient_split(f"{label} np {processes}", run_at, run_one, x0,
                                                ed.direction(len(WATER), k), STEP, TOL, 1e-8, 1e-6)
        program = ed.launcher(work, binary, args.mpiexec, 2)
        _, same = ed.run(program, work, env, deck("gradient", "CCD&MP2", "6-31G&6-31G", "", x0))
        _, ccd = ed.run(binary, work, env, deck("gradient", "CCD", "6-31G", "", x0))
        worst = max(abs(a - b) for a, b in zip(same, ccd)) if len(same) == len(ccd) == 9 else float("inf")
        ok = worst <= SAME_TOL
        failures += 0 if ok else 1
        print(f"second basis the first np 2: largest difference from CCD np 1 {worst:.2e} {'ok' if ok else 'FAIL'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
