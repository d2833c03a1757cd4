#!/usr/bin/env python3
# deck test: deck.n4_gradient_differences timeout=900 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the DFT_N4 gradient: central differences of energies.

For each case the gradient printed by task GRADIENT (theory DFT_N4) must equal central differences
(step 1e-3 bohr) of the ENERGY printed at displaced structures, to 1e-5 Eh/bohr, along one
displacement per case that moves every coordinate (energy_differences.direction: entries of 0.5
to 1.3 that sum to zero in each Cartesian direction, so every atom and component enters), and
each Cartesian direction must sum to zero over the atoms to 1e-6. Each displaced SCF starts from
the reference structure's orbitals and converges to its own threshold (1e-5: the energy's error is second order in it,
the gradient run's first order, so that one converges to 1e-9). The grid is fine
("accuracy" 1e-11) with 28 radial shells fewer than the default per element (H 28, O 36): the
check is of the derivative of the program's own quadrature, whose terms do not shrink on the
smaller grid (without the weight derivatives the printed value along d of "closed lpbe" is -1.17
against -0.20), and rebuilt at every structure, so the differences also see the point weights move
with the atoms (in cc-pVDZ at "accuracy" 1e-10 a difference missed by 1.7e-5). Water of the
reference geometry A bent out of its symmetry plane in STO-3G (the printed and the differenced values meet to 1e-6); the open shells are the
water cation. A local, gradient-corrected, hybrid and long-range-corrected functional, closed
shell, unrestricted and restricted open shell, the gradient on 1 or 2 processes (the closed shell's
gradient-corrected terms are in "closed lpbe" on 1 process and "closed b3lyp" on 2), the displaced
energies on one; the energy the gradient run prints must lie within 3e-6 Eh of their mean (it differs
from it by step^2 d.H.d / 2, 9e-7 to 1.2e-6 here; energy_differences.check_gradient_split).

Usage: n4_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, charge lines, functional, $scf keys
CASES = [("closed b3lyp", 2, "", "b3lyp", ""),
         ("uks blyp", 2, CATION, "blyp", " restrict=0"),
         ("roks pbe1", 1, CATION, "pbe1", " restrict=1"),
         ("closed lpbe", 1, "", "lpbe(3)", ""),
         ("uks vwn", 1, CATION, "vwn", " restrict=0")]
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-11 nadd=-28"


def run(binary, work, env, case, xyz, task):
    _, _, charge, functional, scf = case
    lines = ["$control task=%s theory=dft_n4 basis=basis.lib $end" % task, "$molecule",
             charge + " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % GRID,
              "$scf convergence=%s%s $end" % (ed.scf_threshold(task), scf)]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def main():
    ed.gradient_split_main("qvn4d.", CASES, run, ATOMS, STEP, TOL, energy_tol=3e-6)


if __name__ == "__main__":
    main()
