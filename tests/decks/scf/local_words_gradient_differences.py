#!/usr/bin/env python3
# deck test: deck.local_words_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The gradients of the local words LMP2_N5, LCCD and LCCD+MP2 against central differences of
printed energies.

For each case the gradient printed by task GRADIENT, projected on a fixed direction that moves
every coordinate of every atom (energy_differences.direction), must equal the central difference
of the energy along it to 1e-6 Eh/bohr, the gradient on the case's processes and the displaced
energies on one, whose mean must lie within 1e-6 Eh of the energy the gradient run prints
(energy_differences.check_gradient_split). The gradient carries the response of the Boys
localisation of the occupied and of the virtual orbitals (its dipole-integral weights "Wxyz"
contracted with the dipole-integral derivatives, its overlap part in the energy weights), the
Hartree-Fock orbital response and the two-particle density of the localised orbitals.

An H2 molecule 4 bohr from a water bent out of its symmetry plane, 6-31G; the H2 is the first
fragment, the inner space of LCCD+MP2 (1 occupied and 3 virtual orbitals). LMP2_N5 with a domain
threshold of 1e-4 (the amplitudes truly restricted), frozen O 1s on 1 process, all electrons on
3; LCCD all electrons on 3 processes; LCCD+MP2 frozen core on 1 and on 3 processes. Step 1.25e-4
bohr along d (|d| about 2): truncation of the differences 1.4e-7 (at 2.5e-4 it is 5.5e-7; the
Richardson value of the two equals the printed projection to 2e-9). Leaving the localisation
weights out of the gradient moves LMP2_N5 by 7e-3 and LCCD+MP2 by 4e-5; LCCD, whose
energy does not change under rotations among its occupied or virtual orbitals, has none.

The displaced energies converge the SCF and the amplitudes to 1e-11 (none of
these energies is stationary in the orbitals, so their error is first order in the residuals).
The gradient run takes 1e-9: its Lagrangian makes the gradient's error first order in its own
residuals too, but those meet the projection only once, not divided by the step (it moved by at
most 6.7e-10, its energy by under 1e-10). The three-process runs' messages are the cost on
shared cores (LCCD's fell from 14,700 to 11,300 a process at 1e-9).

Usage: local_words_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

H2 = [(1, [0.3, 0.2, 4.0]), (1, [0.1, -0.1, 5.4])]
WATER = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
ATOMS = H2 + WATER
# label, processes, word, $scf keys, $ci group
CASES = [("lmp2_n5", 1, "LMP2_N5", "", "$ci ecut=1e-4 $end"),
         ("lmp2_n5 all electrons", 3, "LMP2_N5", " core=0", "$ci ecut=1e-4 $end"),
         ("lccd all electrons", 3, "LCCD", " core=0", ""),
         ("lccd+mp2", 1, "LCCD+MP2", "", ""),
         ("lccd+mp2 np3", 3, "LCCD+MP2", "", "")]
STEP = 1.25e-4
TOL = 1e-6
CONVERGENCE = {"gradient": "1e-9", "energy": "1e-11"}


def run(binary, work, env, case, xyz, task):
    _, _, word, scf, ci = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(H2, xyz[:3 * len(H2)])
    lines.append("/")
    lines += ed.atom_lines(WATER, xyz[3 * len(H2):])
    lines += ["$end", "$scf convergence=%s%s $end" % (CONVERGENCE[task], scf)] + ([ci] if ci else [])
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_split_main("qvlocgd.", CASES, run, ATOMS, STEP, TOL)
