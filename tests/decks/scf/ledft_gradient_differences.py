#!/usr/bin/env python3
# deck test: deck.ledft_gradient_differences timeout=900 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the local fitted-density Kohn-Sham gradients (theories LEDFT and LE1DFT):
central differences of energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-3
bohr) of the ENERGY printed at displaced structures, to 1e-5 Eh/bohr, along one displacement per
case that moves every coordinate (energy_differences.direction), and each Cartesian direction must
sum to zero over the atoms. The grid ("accuracy" 1e-10, 28 radial shells fewer than the default
per element; 38,800 points, 56,600 on 1e-11) is rebuilt at every structure, so the differences
see the point weights move (the gaps at most 1.0e-6 here, 3.7e-7 on 1e-11 for 1.4 times the
cost, 2.9e-6 on 1e-9; without the weights' derivatives the gradient is off by 1.5). Water bent out
of its symmetry plane in cc-pVDZ with cc-pVDZ-JKFIT; the open shells are the water cation. LEDFT
(the nuclear attraction through the fit as well) and LE1DFT, closed shell, unrestricted and
restricted open shell, the gradient on 1 or 2 processes (the displaced energies on one). Each
displaced SCF starts from the reference structure's orbitals and converges to its own threshold
(energy_differences.scf_threshold: 1e-5, the energy's error being second order in it; the gradient
run's 1e-9).

Usage: ledft_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, theory, charge lines, functional, $scf keys
CASES = [("ledft closed pbe", 1, "ledft", "", "pbe", ""),
         ("le1dft closed blyp", 2, "le1dft", "", "blyp", ""),
         ("ledft uks pbe", 2, "ledft", CATION, "pbe", " restrict=0"),
         ("le1dft roks pbe", 1, "le1dft", CATION, "pbe", " restrict=1")]
STEP = 1e-3
TOL = 1e-5
GRID = "accuracy=1e-10 nadd=-28"


def run(binary, work, env, case, xyz, task):
    _, _, theory, charge, functional, scf = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % GRID,
              "$scf convergence=%s%s $end" % (ed.scf_threshold(task), scf), "$integral invert=0 $end"]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


if __name__ == "__main__":
    ed.gradient_split_main("qvled.", CASES, run, ATOMS, STEP, TOL)
