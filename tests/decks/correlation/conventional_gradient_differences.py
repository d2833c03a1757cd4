#!/usr/bin/env python3
# deck test: deck.conventional_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the gradients of the correlated methods on stored integrals by central
differences of printed energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-4
bohr) of the ENERGY printed at displaced structures, to 1e-6 Eh/bohr, along one displacement per
case that moves every coordinate (energy_differences.direction, weights 0.5 to 1.3), and each
Cartesian direction must sum to zero over the atoms; the gradient runs on the case's processes,
the displaced energies on one, whose mean must lie within 1e-6 Eh of the energy the gradient run
prints (energy_differences.check_gradient_split). Each displaced SCF starts from the reference
structure's orbitals and converges to its own threshold.
The CIS cases follow an excited state ("Energy" is that state's): its relaxed and transition
densities enter the gradient. The MP2 cases take a restricted open-shell reference (its own
formulation, checked only against its energy): a doublet with the O 1s frozen and a triplet (two
singly occupied orbitals) with all electrons correlated. Water of the reference geometry A bent out of its symmetry plane (no
component vanishes by symmetry) in cc-pVDZ; the open shells are the water cation and the water triplet. Truncation
error of the differences along the displacement at this step at most 2.2e-7 (the triplet; 5.4e-6
at 5e-4: a state whose third derivatives are large would need a smaller step), the energies
converged to 1e-11, their last printed digit 5e-8 in a difference.

Usage: conventional_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
TRIPLET = " multiplicity=3\n"
# label, processes, theory and state words of $control, charge lines, $scf keys
CASES = [("cis closed state 1", 1, "theory=cis state=1 3", "", ""),
         ("cis closed state 2", 2, "theory=cis state=2 3", "", ""),
         ("cis uhf state 1", 2, "theory=cis state=1 3", CATION, " restrict=0"),
         ("cis uhf state 2", 1, "theory=cis state=2 2", CATION, " restrict=0"),
         ("mp2 rohf doublet", 2, "theory=mp2", CATION, " restrict=1"),
         ("mp2 rohf triplet all electrons", 1, "theory=mp2", TRIPLET, " restrict=1 core=0")]
STEP = 1e-4
TOL = 1e-6


def run(binary, work, env, case, xyz, task):
    _, _, words, charge, scf = case
    lines = ["$control task=%s %s basis=basis.lib $end" % (task, words), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


if __name__ == "__main__":
    ed.gradient_split_main("qvcgd.", CASES, run, ATOMS, STEP, TOL)
