#!/usr/bin/env python3
# deck test: deck.qm_n2b_gradient_differences processors=3 timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""End-to-end check of the theory QM_N2B gradient and dipole: central differences of printed energies.

Water and methane (no symmetry) on the fixture set examples/qm_fixture.qm. The gradient printed
by task GRADIENT must equal the central difference of the ENERGY printed at displaced structures,
to 1e-6 Eh/bohr, along one displacement that moves every atom, and sum to zero over the atoms;
with the second-order methods "option" 0, 1 (the default -1) and 3, on one, two and three
processes, and in a field (0, 0.005, 0.01), which adds the force on every atom's net charge. For
the first case the gradient on two and three processes must agree with one process's to 1e-9,
the printed dipole equal the central difference of the energy along a field (step 5e-4 au) to
1e-6 au, and a rigid motion leave the energy unchanged to 1e-9. The SCF runs to 1e-11.
Gradients up to 60 Eh/bohr, step 1e-4 bohr: truncation error below 1e-7, rounding of the printed
energies about 1e-9.

Usage: qm_n2b_gradient_differences.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_fixture.qm)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

WATER = [(8, [0.0, 0.0, 0.22]), (1, [0.0, 1.43, -0.89]), (1, [0.1, -1.43, -0.87])]
METHANE = [(6, [0.0, 0.0, 0.0]), (1, [1.19, 1.19, 1.19]), (1, [-1.19, -1.19, 1.22]), (1, [-1.19, 1.2, -1.19]),
           (1, [1.21, -1.19, -1.19])]
ALONG = [0.3, 0.6, -0.5, -0.5, 0.7, 0.6, 0.4, -0.7, 0.6, 0.2, -0.3, 0.5, 0.6, 0.1, -0.4]
# label, processes, field keys, SCF threshold, "option", atoms
CASES = [("water", 1, "", "1e-11", -1, WATER),
         ("water, cluster orbitals, two processes", 2, "", "1e-11", 3, WATER),
         ("water, cluster orbitals, three processes", 3, "", "1e-11", 3, WATER),
         ("water without E2", 1, "", "1e-11", 0, WATER),
         ("water in a field", 1, " field=0.0,0.005,0.01", "1e-11", -1, WATER),
         ("methane, cluster orbitals, two processes", 2, "", "1e-11", 3, METHANE)]


def deck(case, xyz, task, field=None):
    lines = ["$control task=%s theory=qm_n2b basis=qm_fixture.qm%s print=energy $end"
             % (task, case[2] if field is None else field),
             "$scf convergence=%s iterations=100 mc=4 option=%d $end" % (case[3], case[4]),
             "$molecule", " units=b cartesian"]
    return lines + ed.atom_lines(case[5], xyz) + ["$end"]


def check(case, k, program, binary, work, env, x0):
    run_at = lambda x, task: ed.run(program, work, env, deck(case, x, task))
    x0 = [c for _, p in case[5] for c in p]
    failures = ed.check_gradient_along(case[0], run_at, x0, ALONG[:len(x0)], 1e-4, 1e-6, 1e-7)
    if k != 0:
        return failures
    report = ed.deck_script.run_in([program], work, env, deck(case, x0, "gradient"))
    e0, g1 = ed.energy_gradient(report)
    mu = [float(v) for v in ed.re.search(r"eng> D=\s*(\S+)\s+(\S+)\s+(\S+)", report).groups()]
    energy_at = lambda keys: ed.run(program, work, env, deck(case, x0, "energy", keys))[0]
    failures += ed.check_dipole_along(case[0], energy_at, e0, mu, 5e-4, 1e-6, 1e-6)
    for p in (2, 3):
        g = ed.run(ed.launcher(work, binary, MPIEXEC, p), work, env,
                   deck(case, x0, "gradient"))[1]
        worst = max(abs(a - b) for a, b in zip(g, g1)) if len(g) == len(g1) else float("inf")
        same = worst <= 1e-9
        print(f"{case[0]}: gradient on {p} processes against one: {worst:.1e} {'ok' if same else 'FAIL'}")
        failures += 0 if same else 1
    # A rigid motion: turns about z and x, and a shift.
    c, s = 0.6, 0.8
    turned = []
    for a in range(len(case[5])):
        x, y, z = x0[3 * a:3 * a + 3]
        x, y = c * x - s * y + 0.4, s * x + c * y - 0.3
        turned += [x, c * y - s * z, s * y + c * z + 0.2]
    e1 = run_at(turned, "energy")[0]
    same = abs(e1 - e0) <= 1e-9
    print(f"{case[0]} turned and shifted: energy {e1:.12f} against {e0:.12f} {'ok' if same else 'FAIL'}")
    return failures + (0 if same else 1)


if __name__ == "__main__":
    MPIEXEC = sys.argv[sys.argv.index("--mpiexec") + 1] if "--mpiexec" in sys.argv else ""
    ed.cases_main("qvqmn2b.", CASES, WATER, check)
