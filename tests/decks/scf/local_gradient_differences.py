#!/usr/bin/env python3
# deck test: deck.local_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the local density-fitted Hartree-Fock gradient (theory RILHF: the
exchange over localised orbitals from sparse per-orbital blocks): central differences of
energies.

For each case the gradient printed by task GRADIENT (on the case's processes) must equal the
central difference (step 1e-4 bohr) of the ENERGY printed at displaced structures (on one
process) along one displacement that moves every coordinate (energy_differences.direction), to
1e-6 Eh/bohr, each Cartesian direction must sum to zero over the atoms, and the energy the
gradient run prints must lie within 1e-6 Eh of the displaced energies' mean
(energy_differences.check_gradient_split). With four=1 central differences (step 1e-3, all runs
on the case's processes) in two components (case k: components k and k + 5 modulo 9), to 2e-6:
along the direction the step's truncation error (1.5e-6 at 1e-3) and the screening noise (1e-9
Eh, 1e-6 at 5e-4) leave no margin. Water bent out of its symmetry plane (no component vanishes by symmetry) in cc-pVDZ with
def2-universal-jfit (a well-conditioned metric, as in rihf_gradient_differences.py), the plain
inverse of the metric, closed shell, on 1 to 3 processes; the default sparsity threshold and
thresholds at 0 (the local transforms then drop nothing); and the scalar four-component
Hamiltonian (four=1, point nuclei) in the even-tempered sets of dft/four_ks.lib (small = large),
whose derivatives the non-relativistic three-index ones would miss by 1e-5 to 5e-4.

Usage: local_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
FOUR_SETS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dft")
# label, processes, theory, $integral keys, four
CASES = [("rilhf closed", 1, "rilhf", "", 0),
         ("rilhf closed, nothing cut", 2, "rilhf", " cutij=1e-10,0", 0),
         ("rilhf closed, three processes", 3, "rilhf", "", 0),
         ("rilhf four=1", 2, "rilhf", "", 1)]
# The four=1 energies carry 1e-9 of screening noise between structures: step 1e-3 there, as in
# four_ri_checks.py (the step's own error stays below 1e-7 on these sets).
FOUR_STEP, FOUR_TOL = 1e-3, 2e-6


def run(program, work, env, case, xyz, task):
    _, _, theory, integral, four = case
    if four:
        control = "basis=four_ks.lib four=1 nucleus=point"
        sets = "even-tempered&even-fit"
        env = dict(env, basis=FOUR_SETS)
    else:
        control, sets = "basis=basis.lib", "cc-pVDZ&def2-universal-jfit"
    lines = ["$control task=%s theory=%s %s $end" % (task, theory, control), "$molecule",
             " units=b cartesian", " set = " + sets]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11 $end", "$integral invert=0%s $end" % integral]
    return ed.run(program, work, env, lines)


def check(case, k, program, binary, work, env, x0):
    if case[4]:
        return ed.check_gradient(case[0], lambda x, task: run(program, work, env, case, x, task), x0,
                                 (k, (k + 5) % 9), FOUR_STEP, FOUR_TOL, 1e-6)
    return ed.check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task),
                                   lambda x, task: run(binary, work, env, case, x, task), x0,
                                   ed.direction(len(ATOMS), k), 1e-4, 1e-6, 1e-6, 1e-6)


if __name__ == "__main__":
    ed.cases_main("qvlocal.", CASES, ATOMS, check)
