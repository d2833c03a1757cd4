#!/usr/bin/env python3
# deck test: deck.cas_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the CASSCF gradient of a state of a state average: four-point
differences of printed energies.

Four electrons in two occupied and two virtual orbitals, 6-31G, on the default route (explicit
CI matrix, so the orbital response includes the CI relaxation):
- water bent out of its symmetry plane, averaged over the two lowest singlets (0.5 each),
  state 0 and state 1 of the average;
- HOF with H out of the plane, averaged over the three lowest singlets (1/3 each), state 2:
  its multipliers take more than one subspace of 48 vectors (a solve stopped there, at a
  residual of 2.6e-5, put the gradient 1e-5 off along this displacement).
For each case the gradient printed by task GRADIENT must equal the four-point difference of
that state's ENERGY, (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12 h at h = 1e-3 bohr, to 3e-8
Eh/bohr along one displacement that moves every coordinate (energy_differences.direction); at
h = 5e-4 the differences moved by less than 3e-9, and the energies' printed 1e-11 Eh enter
them as up to 7.5e-9. Each direction must sum to zero over the atoms. The gradient runs on
the case's processes, the displaced energies on one, each from the orbitals the gradient run
leaves (energy_differences.from_reference; the differences are the same to every printed
digit as from the initial guess); the energies' mean at +-h must lie within 1e-5 Eh of the
energy the gradient run prints (they differ by h^2 d.H.d / 2). The orbitals converge to 1e-12:
at 1e-9 the state's energy, not stationary in them, moved the differences by up to 1e-8.

Usage: cas_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases LABELS]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

WATER = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.538036840407, 1.236548822547, -0.1])]
HOF = [(8, [0.0, 0.0, 0.0]), (1, [1.833034340887, 0.037794522493, 0.113383567478]),
       (9, [-0.341057770972, 2.699738330685, 0.0])]
# label, processes, target state, states averaged, core orbitals, atoms
CASES = [("water average state 0", 1, 0, 2, 1, WATER), ("water average state 1", 2, 1, 2, 1, WATER),
         ("HOF average of 3 state 2", 2, 2, 3, 2, HOF)]
STEP = 1e-3
TOL = 3e-8


def run(binary, work, env, case, xyz, task):
    n = case[3]
    weights = ",".join(["%.16f" % (1.0 / n)] * (n - 1) + ["%.16f" % (1.0 - (n - 1) * (1.0 / n))])
    lines = ["$control task=%s theory=casscf basis=basis.lib state=%d,%d weight=%s $end" % (task, case[2], n, weights),
             "$molecule", " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(case[5], xyz)
    lines += ["$end", "$scf convergence=1e-10 $end",
              "$mcscf core=%d occupied=2 virtual=2 iterations=100 convergence=1e-12 $end" % case[4]]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def check(case, k, program, binary, work, env):
    atoms = case[5]
    x0 = [c for _, p in atoms for c in p]
    d = ed.direction(len(atoms), k)
    e0, grad = run(program, work, env, case, x0, "gradient")
    failures = ed.zero_sum_failures(case[0], grad, 1e-6)
    e = {s: run(binary, work, env, case, [x + s * STEP * dx for x, dx in zip(x0, d)], "energy")[0]
         for s in (-2, -1, 1, 2)}
    fd = (8 * (e[1] - e[-1]) - (e[2] - e[-2])) / (12 * STEP)
    printed = sum(g * dx for g, dx in zip(grad, d))
    ok = abs(fd - printed) <= TOL
    mean = 0.5 * (e[1] + e[-1])
    same = abs(mean - e0) <= 1e-5
    print(f"{case[0]} along d: printed {printed: .10e} differences {fd: .10e} ({printed - fd: .1e}) "
          f"{'ok' if ok else 'FAIL'}; energy {e0:.10f} against the mean {mean:.10f} ({e0 - mean: .1e}) "
          f"{'ok' if same else 'FAIL'}", flush=True)
    return failures + (0 if ok else 1) + (0 if same else 1)


if __name__ == "__main__":
    ed.cases_main("qvcasd.", CASES, WATER, lambda case, k, program, binary, work, env, x0:
                  check(case, k, program, binary, work, env))
