#!/usr/bin/env python3
# deck test: deck.tddft_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the TDDFT excited-state gradient: differences of the state energy.

The gradient that task GRADIENT prints for the first singlet state of theory TDDFT, projected on a
displacement d that moves every coordinate (energy_differences.direction), must equal the
Richardson-extrapolated central differences (4 D(h) - D(2h)) / 3, h = 1e-3 bohr, of the ENERGY
(ground state plus excitation energy) printed at displaced structures, to 1e-6 Eh/bohr; each
Cartesian direction must sum to zero over the atoms to 1e-6. The state is dissociative along the
O-H bonds: the plain central difference at 1e-3 bohr is 1.3e-5 off (2e-3: 5.3e-5, 5e-4: 4.2e-6,
the h^2 law), the extrapolated one 2e-7. (With PBE the extrapolated difference is 5.5e-6 off: each
run builds its own adaptive grid; on one kept grid the PBE gradient is exact, tddft_kept_grid.py.)
Water bent out of its symmetry plane, STO-3G with
def2-universal-jkfit, VWN (local), a closed-shell and a separate-spin reference (3.6e-7); the fine
grid of the ground-state check (see ks_gradient_differences.py), the plain inverse of the metric;
one process, and the closed shell's gradient on two processes equals that on one to 1e-8.

Usage: tddft_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, $scf keys (restrict=0: separate spins, whose first state is a triplet); the
# energies and the differences' gradient on one process, the gradient again on the case's processes
# where they are more
CASES = [("closed vwn", 2, ""), ("uks vwn", 1, " restrict=0")]
STEP = 1e-3
TOL = 1e-6
PROCESS_TOL = 1e-8
ZERO_SUM = 1e-6
GRID = "accuracy=1e-12 nadd=-28"


def run(binary, work, env, case, xyz, task):
    lines = ["$control task=%s theory=tddft state=1 basis=basis.lib $end" % task, "$molecule", " units=b cartesian",
             " set = STO-3G&def2-universal-jkfit"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=vwn $end", "$grid %s $end" % GRID, "$scf convergence=1e-9%s $end" % case[2],
              "$integral invert=0 $end"]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def check(label, run_at, x0, d):
    """The gradient at x0 against the extrapolated differences along d; (failures, gradient)."""
    _, grad = run_at(x0, "gradient")
    failures = ed.zero_sum_failures(label, grad, ZERO_SUM)
    e = {s: run_at([x + s * STEP * dx for x, dx in zip(x0, d)], "energy")[0] for s in (-2, -1, 1, 2)}
    d1 = (e[1] - e[-1]) / (2 * STEP)
    d2 = (e[2] - e[-2]) / (4 * STEP)
    fd = (4 * d1 - d2) / 3
    printed = sum(g * dx for g, dx in zip(grad, d))
    ok = abs(fd - printed) <= TOL
    print(f"{label} along d: printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures + (0 if ok else 1), grad


def check_case(case, k, program, binary, work, env, x0):
    """The case's check along direction 2k of energy_differences.direction on one process, and its
    gradient on the case's processes against that on one; failures."""
    failures, grad = check(case[0], lambda x, task: run(binary, work, env, case, x, task), x0,
                           ed.direction(len(ATOMS), 2 * k))
    if program != binary:
        _, grad2 = run(program, work, env, case, x0, "gradient")
        gap = max(abs(a - b) for a, b in zip(grad, grad2)) if len(grad2) == len(grad) else float("inf")
        ok = gap <= PROCESS_TOL
        failures += 0 if ok else 1
        print(f"{case[0]} on {case[1]} processes against 1: largest difference {gap:.1e} {'ok' if ok else 'FAIL'}")
    return failures


if __name__ == "__main__":
    ed.cases_main("qvtdg.", CASES, ATOMS, check_case)
