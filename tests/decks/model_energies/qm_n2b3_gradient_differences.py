#!/usr/bin/env python3
# deck test: deck.qm_n2b3_gradient_differences processors=2 timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""End-to-end check of the theory QM_N2B3 gradient and dipole: central differences of printed energies.

Methane and water 5.6 bohr apart (no symmetry) on the fixture set examples/qm_fixture.qm, with
domains of four functions ("mc" 4): eight clusters and several domains per process. The gradient
printed by task GRADIENT must equal the central difference of the ENERGY printed at displaced
structures, to 1e-6 Eh/bohr, along one displacement that moves every atom, and sum to zero over
the atoms; on one process and on two; and in a field (0, 0.02, 0.03), which adds the force on every
atom's net charge. The printed dipole must equal the central difference of the energy along a
field (step 5e-4 au) to 1e-6 au, and a rigid motion leave the energy unchanged to 1e-9. Without a
field the SCF runs to 1e-11, in the field to 1e-6 (its gradient no lower than some 1e-7 there with
the default screening; the energy then lies within about 1e-11 of its stationary value).
Gradients up to 1 Eh/bohr, step 1e-4 bohr: truncation error about 1e-8, rounding of the printed
energies about 1e-9.

Usage: qm_n2b3_gradient_differences.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_fixture.qm)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(6, [0.0, 0.0, 0.0]), (1, [1.19, 1.19, 1.19]), (1, [-1.19, -1.19, 1.22]), (1, [-1.19, 1.2, -1.19]),
         (1, [1.21, -1.19, -1.19]), (8, [0.1, 0.0, 5.6]), (1, [0.0, 1.4, 6.7]), (1, [0.1, -1.4, 6.7])]
ALONG = [0.3, 0.6, -0.5, -0.5, 0.7, 0.6, 0.4, -0.7, 0.6, 0.2, -0.3, 0.5,
         0.6, 0.1, -0.4, 0.3, 0.3, 0.3, -0.6, 0.2, 0.1, 0.5, -0.5, 0.2]
CASES = [("methane and water", 1, "", "1e-11"),
         ("methane and water, two processes", 2, "", "1e-11"),
         ("methane and water in a field", 1, " field=0.0,0.02,0.03", "1e-6")]


def deck(case, xyz, task, field=None):
    lines = ["$control task=%s theory=qm_n2b3 basis=qm_fixture.qm%s print=energy $end"
             % (task, case[2] if field is None else field),
             "$scf convergence=%s iterations=100 mc=4 $end" % case[3], "$molecule", " units=b cartesian"]
    return lines + ed.atom_lines(ATOMS, xyz) + ["$end"]


def check(case, k, program, binary, work, env, x0):
    run_at = lambda x, task: ed.run(program, work, env, deck(case, x, task))
    failures = ed.check_gradient_along(case[0], run_at, x0, ALONG, 1e-4, 1e-6, 1e-7)
    if k != 0:
        return failures
    report = ed.deck_script.run_in([program], work, env, deck(case, x0, "energy"))
    e0 = ed.deck_script.energy(report)
    mu = [float(v) for v in ed.re.search(r"eng> D=\s*(\S+)\s+(\S+)\s+(\S+)", report).groups()]
    energy_at = lambda keys: ed.run(program, work, env, deck(case, x0, "energy", keys))[0]
    failures += ed.check_dipole_along(case[0], energy_at, e0, mu, 5e-4, 1e-6, 1e-6)
    # A rigid motion: turns about z and x, and a shift.
    c, s = 0.6, 0.8
    turned = []
    for a in range(len(ATOMS)):
        x, y, z = x0[3 * a:3 * a + 3]
        x, y = c * x - s * y + 0.4, s * x + c * y - 0.3
        turned += [x, c * y - s * z, s * y + c * z + 0.2]
    e1 = run_at(turned, "energy")[0]
    same = abs(e1 - e0) <= 1e-9
    print(f"{case[0]} turned and shifted: energy {e1:.12f} against {e0:.12f} {'ok' if same else 'FAIL'}")
    return failures + (0 if same else 1)


if __name__ == "__main__":
    ed.cases_main("qvqmn2b3.", CASES, ATOMS, check)
