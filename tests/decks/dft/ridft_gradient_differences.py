#!/usr/bin/env python3
# deck test: deck.ridft_gradient_differences timeout=900 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
# deck test: deck.ridft_range_gradient_differences timeout=900 release -- --range --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the RIDFT gradient: central differences of energies.

For each case the gradient printed by task GRADIENT (theory RIDFT) must equal central differences
(step 1e-3 bohr) of the ENERGY printed at displaced structures, to 1e-5 Eh/bohr, along one
displacement per case that moves every coordinate (energy_differences.direction: entries of 0.5
to 1.3 that sum to zero in each Cartesian direction, so every atom and component enters), and
each Cartesian direction must sum to zero over the atoms to 1e-6. Each displaced SCF starts from
the reference structure's orbitals and converges to its own threshold (1e-5: the energy's error is second order in it,
the gradient run's first order, so that one converges to 1e-7: about three SCF iterations of 15
fewer than at 1e-9, 2 s or 7 % of the check, the printed values moving by at most 7e-9 along d,
against gaps of up to 1.4e-6). The grid is fine
("accuracy" 1e-11, 1e-12 with --range) with 28 radial shells fewer than the default per element
(H 28, O 36): the
check is of the derivative of the program's own quadrature, whose terms do not shrink on the
smaller grid (without the weight derivatives the printed value along d of "closed stored pbe1" is
1.46 against 0.26, of "closed stored lpbevv2a4" 1.23 against 0.25), and rebuilt at every structure, so the differences also see the point weights move with the atoms. Water of the
reference geometry A bent out of its symmetry plane in cc-pVDZ; the open shells are the water
cation. A local, gradient-corrected, hybrid and long-range-corrected functional (that last also
with the C6 term of the fitted density), closed shell, unrestricted and restricted open shell, on 1
or 2 processes.

Usage: ridft_gradient_differences.py [--range] --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, charge lines, functional, $scf keys, $integral keys
CASES = [("closed stored pbe1", 1, "", "pbe1", "", ""),
         ("closed direct b3lyp", 2, "", "b3lyp", "", " direct=1"),
         ("uks direct pbe1", 2, CATION, "pbe1", " restrict=0", " direct=1"),
         ("roks stored pbe1", 1, CATION, "pbe1", " restrict=1", ""),
         ("uks stored pbe", 1, CATION, "pbe", " restrict=0", "")]
# With --range (a test of its own, so that the two halves run side by side): the range-separated
# exchange metric U = V^-1 - V^-1 W V^-1, with and without the C6 term of the fitted density. U is
# formed from inverse-metric entries of 1e4 with cancellation, which leaves about 3e-8 hartree of
# rounding in each energy: differences over 1e-3 bohr would carry 1.5e-5 of it, over 4e-3 about
# 4e-6 (the printed gradients meet them to 3e-6 there; their truncation error stays below 1e-6).
# On the grid of the other cases ("accuracy" 1e-11) they met only to 9e-6. At the gradient runs'
# threshold, 1e-7 (two SCF iterations of 13 fewer on the finer grid, about 6 % of the check), the
# printed values move by at most 5e-8 from those at 1e-9, the differences not at all.
RANGE_CASES = [("closed stored lpbevv2a4", 1, "", "lpbevv2a4", "", ""),
               ("uks direct lpbe", 2, CATION, "lpbe", " restrict=0", " direct=1"),
               ("roks direct lpbevv2a4", 2, CATION, "lpbevv2a4", " restrict=1", " direct=1")]
RANGE_STEP = 4e-3
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-11 nadd=-28"
RANGE_GRID = "accuracy=1e-12 nadd=-28"
TIGHT = "1e-7"


def run(binary, work, env, case, xyz, task):
    _, _, charge, functional, scf, integral = case
    lines = ["$control task=%s theory=ridft basis=basis.lib $end" % task, "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % GRID,
              "$scf convergence=%s%s $end" % (ed.scf_threshold(task, tight=TIGHT), scf),
              "$integral invert=0%s $end" % integral]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def main():
    global GRID
    if "--range" in sys.argv:
        GRID = RANGE_GRID
        sys.argv.remove("--range")
        ed.gradient_main("qvrid.", RANGE_CASES, run, ATOMS, RANGE_STEP, TOL, along=True)
    else:
        ed.gradient_main("qvrid.", CASES, run, ATOMS, STEP, TOL, along=True)


if __name__ == "__main__":
    main()
