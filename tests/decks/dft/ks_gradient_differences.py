#!/usr/bin/env python3
# deck test: deck.ks_gradient_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --cases "closed nr pbe,closed bfgs vwn,uks nr blyp,roks bfgs pbe,roks nr blyp"
# deck test: deck.ks_gradient_differences.doublet timeout=300 -- --binary {binary} --data {source}/data --cases "doublet vwn"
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

Each atom's spheres turn with the molecule (grid_axes), so on a grid built anew at every structure
the energy changes through their axes too, and the printed gradient carries that change. Case
"doublet vwn", the HCO radical (separate spins, STO-3G with def2-universal-jkfit, VWN), bent and
moved off its plane, checks it along DOUBLET_DIRECTION by the plain central difference over 1e-4
bohr on the fitted-atom partition ("type" OLD) at "accuracy" 1e-10 with 28 radial shells fewer,
where the adaptive spheres stay those of the reference at all three structures: 3.4e-8 off (the
printed energies' rounding, 5e-13 Eh, gives 4e-9; the four-point difference over 1e-4 and 2e-4
bohr 4.3e-8), against 7.4e-7 without the turn; tolerance 3e-7. Each SCF starts afresh (the grid
follows the starting density) and converges to 1e-11.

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
         ("roks nr blyp", 2, CATION, "blyp", " restrict=1"),
         ("doublet vwn", 1, "", "vwn", " restrict=0")]
# HCO: C, O, H, 1.2 and 1.1 angstrom bonds, moved by up to 0.08 bohr off its yz plane.
DOUBLET = [(6, [-0.08, 0.04, -0.04]), (8, [0.0, -0.08, 2.260428197413]), (1, [0.08, 1.719650774167, -1.279976089666])]
DOUBLET_DIRECTION = [-1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, -1.0, -1.0]
DOUBLET_STEP = 1e-4
DOUBLET_TOL = 3e-7
DOUBLET_GRID = "type=old accuracy=1e-10 nadd=-28"
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-11 nadd=-28"
# "uks nr blyp": at 1e-11 its reference structure takes 68224 points and the displaced ones 68896
# and 73552, whose turns differ: 1.03e-5 off with the turn of the spheres (3.6e-6 without); at
# 1e-12 9.3e-7 (9.0e-7).
FINE_GRID = "accuracy=1e-12 nadd=-28"


def run(binary, work, env, case, xyz, task):
    label, _, charge, functional, scf = case
    if label == "doublet vwn":
        lines = ["$control task=%s theory=dft basis=basis.lib $end" % task, "$molecule",
                 " units=b cartesian multiplicity=2", " set = STO-3G&def2-universal-jkfit"]
        lines += ed.atom_lines(DOUBLET, xyz)
        lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % DOUBLET_GRID,
                  "$scf convergence=1e-11%s $end" % scf, "$integral invert=0 $end"]
        return ed.run(binary, work, env, lines)
    lines = ["$control task=%s theory=dft basis=basis.lib $end" % task, "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    grid = FINE_GRID if label == "uks nr blyp" else GRID
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % grid,
              "$scf convergence=%s%s $end" % (ed.scf_threshold(task), scf), "$integral invert=0 $end"]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def check_case(case, k, program, binary, work, env, x0):
    """The doublet: its central difference along DOUBLET_DIRECTION; the water cases as
    energy_differences.gradient_split_main (direction k, the gradient on the case's processes)."""
    run_one = lambda x, task: run(binary, work, env, case, x, task)
    if case[0] == "doublet vwn":
        return ed.check_gradient_along(case[0], run_one, [c for _, p in DOUBLET for c in p], DOUBLET_DIRECTION,
                                       DOUBLET_STEP, DOUBLET_TOL, 1e-6)
    return ed.check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task), run_one, x0,
                                   ed.direction(len(ATOMS), k), STEP, TOL, 1e-6, 1e-6)


def main():
    ed.cases_main("qvksd.", CASES, ATOMS, check_case)


if __name__ == "__main__":
    main()
