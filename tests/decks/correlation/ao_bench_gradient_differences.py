#!/usr/bin/env python3
# deck test: deck.ao_bench_gradient_differences timeout=300 -- --binary {binary} --data {source}/data
"""End-to-end check of the gradient from the restricted AO-basis bench's densities by central
differences of printed energies.

The orbital-optimised CC02 and CCD of the bench (theories RN_CC02, RN_CC0D) write the AO
one-particle, energy-weighted and two-particle densities of their Lagrangians over the driver's
records, its Hartree-Fock by rotation (RN_HF, closed shell and, for the cation, open shell) those
of its energy, and the stored-integral gradient stage reads them. The gradient printed by task GRADIENT must equal the
central difference (step 2.5e-4 bohr; truncation error below 2e-7) of the energy printed at
displaced structures along one displacement that moves every coordinate
(energy_differences.direction), to 1e-6 Eh/bohr, each
Cartesian direction must sum to zero over the atoms, and the energy of the gradient run must lie
within 1e-6 Eh of the displaced energies' mean. Water bent out of its symmetry plane in STO-3G,
with all electrons correlated and with the O 1s a core class (its core-occupied and core-virtual
rotations and multipliers enter the densities); the doublet cation for the open shell. Energies
converged to 1e-11.

Usage: ao_bench_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CASES = [("rn_cc02 all electrons", 1, "rn_cc02", " core=0"),
         ("rn_cc02 core", 1, "rn_cc02", " core=1"),
         ("rn_cc0d all electrons", 1, "rn_cc0d", " core=0"),
         ("rn_cc0d core", 1, "rn_cc0d", " core=1"),
         ("rn_hf closed shell", 1, "rn_hf", " core=0"),
         ("rn_hf open shell", 1, "rn_hf", " core=0 restrict=1", " charge=1 multiplicity=2")]
STEP = 2.5e-4
TOL = 1e-6


def run(binary, work, env, case, xyz, task):
    word, scf = case[2], case[3]
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule"]
    lines += list(case[4:]) + [" units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_split_main("qvaob.", CASES, run, ATOMS, STEP, TOL)
