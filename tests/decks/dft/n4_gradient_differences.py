#!/usr/bin/env python3
# deck test: deck.n4_gradient_differences timeout=900 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --cases "closed b3lyp,uks blyp,roks pbe1,closed lpbe,uks vwn"
# deck test: deck.n4_gradient_differences.coarse timeout=300 -- --binary {binary} --data {source}/data --cases "coarse pbe"
# deck test: deck.n4_gradient_differences.coarse_vv timeout=300 release -- --binary {binary} --data {source}/data --cases "coarse pbevv"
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

Each atom's spheres turn with the molecule (grid_axes), so on a grid built anew at every structure
the energy changes through their axes too, and the printed gradient carries that change. Case
"coarse pbe" checks it where it is large: the closed shell with PBE on the coarse grid of "accuracy"
1e-6 (15028 points at all three structures), each SCF started afresh and converged to 1e-10, by
the plain central difference over 1e-4 bohr along direction 0: 1.1e-6 off (1.6e-6 over 1e-3
bohr, where one of the four-point structures takes 15136 points), against 1.22e-4 without the
turn; tolerance 1e-5. Case "coarse pbevv" is the same with PBEVV, whose nonlocal pair term takes
the turn too: 1.05e-6 off, against 2.71e-6 with the pair term's axes kept; tolerance 2e-6 (the
local parts' own residual, 1.06e-6 in "coarse pbe", is the floor here). It costs about 9.5
processor s: three SCFs with the pair sum over 15028 points (a registration of its own, on the
Release build only).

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
         ("uks vwn", 1, CATION, "vwn", " restrict=0"),
         ("coarse pbe", 1, "", "pbe", ""),
         ("coarse pbevv", 1, "", "pbevv", "")]
COARSE_STEP = 1e-4
COARSE_TOL = 1e-5
COARSE_VV_TOL = 2e-6
COARSE_GRID = "accuracy=1e-6"
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-11 nadd=-28"


def run(binary, work, env, case, xyz, task):
    label, _, charge, functional, scf = case
    coarse = label.startswith("coarse")
    lines = ["$control task=%s theory=dft_n4 basis=basis.lib $end" % task, "$molecule",
             charge + " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % (COARSE_GRID if coarse else GRID),
              "$scf convergence=%s%s $end" % ("1e-10" if coarse else ed.scf_threshold(task), scf)]
    # The coarse case's SCF starts afresh at each structure: its grid follows the starting density.
    return ed.run(binary, work, env, lines if coarse else ed.from_reference(lines, work, task))


def check_case(case, k, program, binary, work, env, x0):
    """The coarse case: its central difference along direction 0; the others as
    energy_differences.gradient_split_main (direction k, the gradient on the case's processes)."""
    run_one = lambda x, task: run(binary, work, env, case, x, task)
    if case[0].startswith("coarse"):
        tol = COARSE_VV_TOL if case[0] == "coarse pbevv" else COARSE_TOL
        return ed.check_gradient_along(case[0], run_one, x0, ed.direction(len(ATOMS), 0), COARSE_STEP, tol, 1e-6)
    return ed.check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task), run_one, x0,
                                   ed.direction(len(ATOMS), k), STEP, TOL, 1e-6, 3e-6)


def main():
    ed.cases_main("qvn4d.", CASES, ATOMS, check_case)


if __name__ == "__main__":
    main()
