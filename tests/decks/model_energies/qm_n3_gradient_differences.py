#!/usr/bin/env python3
# deck test: deck.qm_n3_gradient_differences processors=2 timeout=300 -- --binary {binary} --qm {source}/examples --mpiexec {mpiexec}
"""End-to-end check of theory QM_N3 away from symmetric structures: the SCF converges and the
gradient is the derivative of the energy.

Water on the fixture set examples/qm_fixture.qm (test values, not physical), at two structures:
the example's symmetric one with the oxygen moved 2e-3 bohr across the molecule's plane of
symmetry, and a general distortion. From the start orbitals the SCF first runs into the region
of the saddle point that the symmetric structure converges to; off symmetry that point is not
stationary, and the plain quasi-Newton steps roamed uphill and downhill there past 300
iterations. Each run must end with status 0, and the printed gradient must equal the four-point
differences (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12 h, h = 1e-3 bohr, of the printed
energies in every Cartesian component to 1e-7 Eh/bohr (the largest gap 4e-9; the plain central
difference is up to 2.3e-6 off, the h^2 law), and the gradient on two processes that on one to
1e-10 (the print's rounding).

Usage: qm_n3_gradient_differences.py --binary PATH --qm DIR [--mpiexec PATH]
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402
import energy_differences as ed  # noqa: E402

# label, structure (Z, position in bohr)
CASES = [("off symmetry 2e-3", [(8, [0.0, 0.002, 0.22]), (1, [0.0, 1.43, -0.89]), (1, [0.0, -1.43, -0.89])]),
         ("distorted", [(8, [0.0, 0.05, 0.22]), (1, [0.1, 1.43, -0.89]), (1, [-0.05, -1.38, -0.95])])]
STEP = 1e-3
TOL = 1e-7
PROCESS_TOL = 1e-10


def run(program, work, env, atoms, xyz, task):
    lines = ["$control task=%s theory=qm_n3 basis=qm_fixture.qm print=energy $end" % task,
             "$scf iterations=300 convergence=1e-10 $end", "$molecule", " units=b cartesian"]
    lines += ed.atom_lines(atoms, xyz) + ["$end"]
    return ed.run(program, work, env, lines)


def check(label, program, binary, work, env, atoms):
    x0 = [c for _, p in atoms for c in p]
    _, grad = run(binary, work, env, atoms, x0, "gradient")
    failures = 0
    for k in range(len(x0)):
        e = {}
        for s in (-2, -1, 1, 2):
            x = list(x0)
            x[k] += s * STEP
            e[s] = run(binary, work, env, atoms, x, "energy")[0]
        fd = ds.four_point(e, STEP)
        ok = abs(fd - grad[k]) <= TOL
        failures += 0 if ok else 1
        print(f"{label} {k}: printed {grad[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    _, grad2 = run(program, work, env, atoms, x0, "gradient")
    gap = max(abs(a - b) for a, b in zip(grad, grad2)) if len(grad2) == len(grad) else float("inf")
    ok = gap <= PROCESS_TOL
    print(f"{label} on 2 processes against 1: largest difference {gap:.1e} {'ok' if ok else 'FAIL'}")
    return failures + (0 if ok else 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--qm", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    with ds.scratch(args.qm, "qvn3d.") as (work, env):
        program = ed.launcher(work, binary, args.mpiexec, 2)
        for label, atoms in CASES:
            failures += check(label, program, binary, work, env, atoms)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
