#!/usr/bin/env python3
# deck test: deck.le_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the pair-fit Hartree-Fock gradients (theories LEHF_N3 and LE2HF_N3): central
differences of energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-4
bohr) of the ENERGY printed at displaced structures, to 1e-6 Eh/bohr, along one displacement per
case that moves every coordinate (energy_differences.direction), and each Cartesian direction must
sum to zero over the atoms. Water bent out of its symmetry plane (no component vanishes by symmetry) in cc-pVDZ with
def2-universal-jfit (a well-conditioned metric, as in rihf_gradient_differences.py), the plain
inverse of the metric; the open shells are the water cation. Plain and robust fit, closed shell,
unrestricted and restricted open shell, on 1 to 3 processes; the plain and robust pair-fit MP2 (LEMP2_N3, LE2MP2_N3,
relaxed density, response equations converged to the SCF threshold), all electrons and frozen
core. The gradient runs on the case's processes, the displaced energies on one; the energy the
gradient run prints must lie within 1e-6 Eh of their mean (energy_differences.check_gradient_split).
Each displaced SCF starts from the reference structure's orbitals.

Usage: le_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, theory, charge lines, $scf keys
CASES = [("lehf closed", 1, "lehf_n3", "", ""),
         ("le2hf closed", 2, "le2hf_n3", "", ""),
         ("lehf uhf", 3, "lehf_n3", CATION, " restrict=0"),
         ("le2hf uhf", 1, "le2hf_n3", CATION, " restrict=0"),
         ("lehf rohf", 2, "lehf_n3", CATION, " restrict=1"),
         ("le2hf rohf", 1, "le2hf_n3", CATION, " restrict=1"),
         ("lemp2 closed all electrons", 2, "lemp2_n3", "", " core=0"),
         ("le2mp2 closed", 3, "le2mp2_n3", "", "")]


def run(program, work, env, case, xyz, task):
    _, _, theory, charge, scf = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&def2-universal-jfit"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf, "$integral invert=0 $end"]
    return ed.run(program, work, env, ed.from_reference(lines, work, task))


if __name__ == "__main__":
    ed.gradient_split_main("qvle.", CASES, run, ATOMS, 1e-4, 1e-6)
