#!/usr/bin/env python3
# deck test: deck.cisdi_gradient_differences processors=3 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the gradient of a CISD ionised state (theory CISDI) by central differences
of printed energies.

For each case the gradient printed by task GRADIENT, projected on a fixed direction that moves
every coordinate of every atom (energy_differences.direction), must equal the central difference
of the state's energy along it, (E(x + h d) - E(x - h d)) / 2h, to 1e-6 Eh/bohr; each Cartesian
direction must sum to zero over the atoms. Water of the reference geometry A bent out of its
symmetry plane (no component vanishes by symmetry) in STO-3G: the cation's lowest state with the
O 1s frozen (the default, so the core-occupied block of the response carries weight) on 1
process, the second state with every electron correlated on 3 processes. Step h = 2.5e-4 bohr
along d (|d| about 2): truncation error of the differences 1.3e-7 and 1.8e-7 (their Richardson
values equal the printed projections to 3e-9), energies converged to 1e-11.

Usage: cisdi_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, state keys, $scf keys
CASES = [("cisdi state 1", 1, "state=1 1", ""),
         ("cisdi state 2 all electrons", 3, "state=2 2", " core=0")]
STEP = 2.5e-4
TOL = 1e-6


def run(binary, work, env, case, xyz, task):
    _, _, states, scf = case
    lines = ["$control task=%s theory=cisdi basis=basis.lib %s $end" % (task, states), "$molecule",
             " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_main("qvcisdigd.", CASES, run, ATOMS, STEP, TOL, along=True)
