#!/usr/bin/env python3
# deck test: deck.qm_n2_gradient_differences processors=2 timeout=300 -- --binary {binary} --data {decks}/model_energies --mpiexec {mpiexec}
"""End-to-end check of the theory QM_N2 gradient: central differences of printed energies.

The gradient printed by task GRADIENT must equal the central difference of the ENERGY printed at
displaced structures, to 1e-6 Eh/bohr, along one displacement that moves every atom, and sum to
zero over the atoms. Two water dications 8 bohr apart with the QM_N2 set of model_energies/
(each keeps its three pairs): every pair near (the default density range); and a density range of
4 bohr with a 2 bohr switch, which puts each molecule's hydrogen pair in the switching zone and
leaves the nine pairs across far (their explicit blocks, "direct=0"), on one process and on two.
The two-process case runs the gradient alone on two processes: its displaced energies are those of
the same deck on one process, taken from the one-process case (the same decks), and the energy it
prints at the reference structure must lie within 1e-6 Eh of their mean (they differ from it by
h^2 d.H.d / 2, about 1e-8 here), so that an energy wrong on two processes alone still fails.
The displacement keeps the mirror plane y = 0: the fixture's test values give the density SCF
lower minima of broken symmetry within 1e-4 bohr of the symmetric structures, and a difference
must compare energies of one state. The SCF runs to 1e-10, so the stationarity the gradient relies
on holds far below the tolerance. The idempotency penalty 5 lies above
three times theory QM's highest occupied level of the dication (1.64191), below which a pair
empties (qm_n2_water_pairs); gradients near 1 Eh/bohr, step 1e-4 bohr: truncation error
about 1e-8, rounding of the printed energies about 1e-9.

Usage: qm_n2_gradient_differences.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_n2_water.qm)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, 0.0, 0.22]), (1, [0.0, 1.43, -0.89]), (1, [0.0, -1.43, -0.89]),
         (8, [8.0, 0.0, 0.22]), (1, [8.0, 1.43, -0.89]), (1, [8.0, -1.43, -0.89])]
# Oxygens in the plane, hydrogens as mirror images.
ALONG = [0.6, 0.0, -0.5, -0.5, 0.7, 0.6, -0.5, -0.7, 0.6,
         0.5, 0.0, 0.7, 0.6, -0.5, -0.6, 0.6, 0.5, -0.6]
CASES = [("every pair near", 1, ""),
         ("switching zone and far pairs", 1, " distance=4,2"),
         ("switching zone and far pairs, two processes", 2, " distance=4,2")]


def run(program, work, env, case, xyz, task):
    lines = ["$control task=%s theory=qm_n2 basis=qm_n2_water.qm print=energy $end" % task,
             "$scf direct=0 iterations=100 convergence=1e-10 penalty=5,1%s $end" % case[2],
             "$molecule", " charge=4", " units=b cartesian"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end"]
    return ed.run(program, work, env, lines)


# Energies already computed on one process, by deck ($control keys and structure).
ONE_PROCESS = {}


def run_one(binary, work, env, case, xyz, task):
    key = (task, case[2], tuple(xyz))
    if key not in ONE_PROCESS:
        ONE_PROCESS[key] = run(binary, work, env, case, xyz, task)
    return ONE_PROCESS[key]


def check(case, k, program, binary, work, env, x0):
    if case[1] == 1:
        run_at = lambda x, task: run_one(binary, work, env, case, x, task)
        return ed.check_gradient_along(case[0], run_at, x0, ALONG, 1e-4, 1e-6, 1e-7)
    return ed.check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task),
                                   lambda x, task: run_one(binary, work, env, case, x, task), x0, ALONG, 1e-4,
                                   1e-6, 1e-7, 1e-6)


if __name__ == "__main__":
    ed.cases_main("qvqmn2.", CASES, ATOMS, check)
