#!/usr/bin/env python3
# deck test: deck.tddft_gradient_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --cases "closed vwn,uks vwn"
# deck test: deck.tddft_gradient_differences.doublet timeout=300 -- --binary {binary} --data {source}/data --cases "doublet vwn"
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

Each atom's spheres turn with the molecule (grid_axes), so on a grid built anew at every structure
the state energy changes through their axes too, and the printed gradient carries that change.
Case "doublet vwn", the first state of the HCO radical (separate spins, STO-3G with
def2-universal-jkfit, VWN), bent and moved off its plane, checks it along DOUBLET_DIRECTION by the
plain central difference over 1e-4 bohr on the fitted-atom partition ("type" OLD) at "accuracy"
1e-10 with 28 radial shells fewer, where the adaptive spheres stay those of the reference (29836
points at all three structures): 8.6e-9 off (over 4e-5 and 2e-4 bohr 8.5e-9 and -1.6e-8; the
printed energies' rounding, 1e-11 Eh, gives 5e-8 over 2e-4 bohr), against -2.05e-4 without the
turn; tolerance 3e-7. On the default partition the turn is smaller and needs the fine grid to
show cleanly (accuracy 1e-12: 7.3e-6 without the turn, 2.3e-8 with it, at three times the cost;
in 6-31G 3.4e-5); the water states' is up to 7e-7 per component. The SCF converges to 1e-11:
the excitation energy is not stationary in the orbitals.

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
CASES = [("closed vwn", 2, ""), ("uks vwn", 1, " restrict=0"), ("doublet vwn", 1, " restrict=0")]
# HCO: C, O, H, 1.2 and 1.1 angstrom bonds, moved by up to 0.08 bohr off its yz plane.
DOUBLET = [(6, [-0.08, 0.04, -0.04]), (8, [0.0, -0.08, 2.260428197413]), (1, [0.08, 1.719650774167, -1.279976089666])]
DOUBLET_DIRECTION = [-1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, -1.0, -1.0]
DOUBLET_STEP = 1e-4
DOUBLET_TOL = 3e-7
DOUBLET_GRID = "type=old accuracy=1e-10 nadd=-28"
STEP = 1e-3
TOL = 1e-6
PROCESS_TOL = 1e-8
ZERO_SUM = 1e-6
GRID = "accuracy=1e-12 nadd=-28"


def run(binary, work, env, case, xyz, task):
    doublet = case[0] == "doublet vwn"
    lines = ["$control task=%s theory=tddft state=1 basis=basis.lib $end" % task, "$molecule", " units=b cartesian",
             " set = STO-3G&def2-universal-jkfit"]
    lines += [" multiplicity=2"] if doublet else []
    lines += ed.atom_lines(DOUBLET if doublet else ATOMS, xyz)
    lines += ["$end", "$dft functional=vwn $end", "$grid %s $end" % (DOUBLET_GRID if doublet else GRID),
              "$scf convergence=%s%s $end" % ("1e-11" if doublet else "1e-9", case[2]), "$integral invert=0 $end"]
    # The doublet's SCF starts afresh at each structure: its grid follows the starting density.
    return ed.run(binary, work, env, lines if doublet else ed.from_reference(lines, work, task))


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
    gradient on the case's processes against that on one (the doublet: the central difference
    along DOUBLET_DIRECTION); failures."""
    if case[0] == "doublet vwn":
        x0 = [c for _, p in DOUBLET for c in p]
        return ed.check_gradient_along(case[0], lambda x, task: run(binary, work, env, case, x, task), x0,
                                       DOUBLET_DIRECTION, DOUBLET_STEP, DOUBLET_TOL, ZERO_SUM)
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
