#!/usr/bin/env python3
# deck test: deck.cas_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the CASSCF gradient of a state of a state average: central
differences of printed energies.

Water in 6-31G bent out of its symmetry plane, four electrons in two occupied and two
virtual orbitals, averaged over the two lowest singlets (0.5 each) on the default route
(explicit CI matrix, so the orbital response includes the CI relaxation). For state 0 and
state 1 of the average the gradient printed by task GRADIENT must equal central
differences of that state's ENERGY (step 2.5e-4 bohr) to 1e-5 Eh/bohr along one displacement
per case that moves every coordinate (energy_differences.direction; truncation error 5e-7, 7e-6
at 1e-3), and each direction must sum to zero over the atoms; the gradient runs on the case's
processes, the displaced energies on one, whose mean must lie within 1e-6 Eh of the energy the
gradient run prints (energy_differences.check_gradient_split). Every run starts
from the same initial guess; the orbitals converge to 1e-9.

Usage: cas_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.538036840407, 1.236548822547, -0.1])]
# label, processes, target state
CASES = [("average state 0", 1, 0), ("average state 1", 2, 1)]


def run(binary, work, env, case, xyz, task):
    lines = ["$control task=%s theory=casscf basis=basis.lib state=%d,2 weight=0.5,0.5 $end" % (task, case[2]),
             "$molecule", " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-10 $end",
              "$mcscf core=1 occupied=2 virtual=2 iterations=100 convergence=1e-9 $end"]
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_split_main("qvcasd.", CASES, run, ATOMS, 2.5e-4, 1e-5)
