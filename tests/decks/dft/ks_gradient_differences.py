#!/usr/bin/env python3
# deck test: deck.ks_gradient_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the Kohn-Sham gradient of the fitted density: central differences of energies.

For each case the gradient printed by task GRADIENT (theory DFT) must equal central differences
(step 1e-3 bohr) of the ENERGY printed at displaced structures, to 1e-5 Eh/bohr, along one
displacement per case that moves every coordinate (energy_differences.direction: entries of 0.5
to 1.3 that sum to zero in each Cartesian direction, so every atom and component enters), and
each Cartesian direction must sum to zero over the atoms to 1e-6. Each displaced SCF starts from
the reference structure's orbitals and converges to its own threshold (1e-5: the energy's error is second order in it,
the gradient run's first order, so that one converges to 1e-9). The grid is fine
("accuracy" 1e-11) with 28 radial shells fewer than the default per element (H 28, O 36): the
check is of the derivative of the program's own quadrature, whose terms do not shrink on the
smaller grid (without the weight derivatives the printed value along d of "closed nr pbe" is 1.77
against 0.22), and rebuilt at every structure, so the differences also see the grid weights move with the atoms (at "accuracy" 1e-10
the adaptive choice of spheres changed between two displaced structures and moved one energy by
4e-7 Eh, 2e-4 in the difference; at 1e-11 the largest gap is 3.6e-6, "uks nr blyp", at 1e-12
9e-7, for 1.3 times the cost); the fit uses the
plain inverse of the metric. Water of the reference water geometry A bent out of its symmetry plane in
cc-pVDZ with cc-pVDZ-JKFIT; the open shells are the water cation. Closed shell with the
second-order and the quasi-Newton procedure, unrestricted and restricted open shell (both
procedures), the gradient on 1 or 2 processes (the displaced energies on one), with a local, a
gradient-corrected and a Becke-exchange functional.

Usage: ks_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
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
CASES = [("closed nr pbe", 1, "", "pbe", ""),
         ("closed bfgs vwn", 2, "", "vwn", " procedure=bfgs"),
         ("uks nr blyp", 2, CATION, "blyp", " restrict=0"),
         ("roks bfgs pbe", 1, CATION, "pbe", " restrict=1 procedure=bfgs"),
         ("roks nr blyp", 2, CATION, "blyp", " restrict=1")]
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-11 nadd=-28"


def run(binary, work, env, case, xyz, task):
    _, _, charge, functional, scf = case
    lines = ["$control task=%s theory=dft basis=basis.lib $end" % task, "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % GRID,
              "$scf convergence=%s%s $end" % (ed.scf_threshold(task), scf), "$integral invert=0 $end"]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def main():
    ed.gradient_split_main("qvksd.", CASES, run, ATOMS, STEP, TOL)


if __name__ == "__main__":
    main()
