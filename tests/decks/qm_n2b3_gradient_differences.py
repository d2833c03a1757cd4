#!/usr/bin/env python3
"""End-to-end check of the theory QM_N2B3 gradient and dipole: central differences of printed energies.

Water on the fixture set examples/qm_fixture.qm, one hydrogen off the mirror image. The gradient
printed by task GRADIENT must equal the central difference of the ENERGY printed at displaced
structures, to 1e-6 Eh/bohr, along one displacement that moves every atom, and sum to zero over
the atoms; on one process and on two; in a field (0, 0.02, 0.03), which adds the force on every
atom's net charge; and the printed dipole must equal the central difference of the energy along a
field in the molecule's plane (step 1e-3 au) to 1e-6 au; a rigid motion leaves the energy unchanged
to 1e-9. Without a field the SCF runs to 1e-11; in the field the noise of
the sparse products' screening keeps the SCF gradient above 1e-7, and it runs to 1e-6 (the energy
then lies within about 1e-11 of its stationary value). Gradients near 2 Eh/bohr, step 1e-4 bohr:
truncation error about 1e-8, rounding of the printed energies about 1e-9.

Usage: qm_n2b3_gradient_differences.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_fixture.qm)
"""
import sys

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, 0.0, 0.22]), (1, [0.0, 1.43, -0.89]), (1, [0.0, -1.38, -0.95])]
# In the plane x = 0: the fixture's test values give the SCF lower states of broken symmetry, and
# a difference must compare energies of one state; so does the field of the dipole check.
ALONG = [0.0, 0.6, -0.5, 0.0, 0.7, 0.6, 0.0, -0.7, 0.6]
ed.FIELD = (0.0, -0.5, 0.6)
CASES = [("water", 1, "", "1e-11"),
         ("water, two processes", 2, "", "1e-11"),
         ("water in a field", 1, " field=0.0,0.02,0.03", "1e-6")]


def run(program, work, env, case, xyz, task, field=None):
    lines = ["$control task=%s theory=qm_n2b3 basis=qm_fixture.qm%s print=energy $end"
             % (task, case[2] if field is None else field),
             "$scf convergence=%s $end" % case[3], "$molecule", " units=b cartesian"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end"]
    return ed.run(program, work, env, lines)


def check(case, k, program, binary, work, env, x0):
    run_at = lambda x, task: run(program, work, env, case, x, task)
    failures = ed.check_gradient_along(case[0], run_at, x0, ALONG, 1e-4, 1e-6, 1e-7)
    if k == 0:
        report = ed.deck_script.run_in([program], work, env, [
            "$control task=energy theory=qm_n2b3 basis=qm_fixture.qm print=energy $end",
            "$scf convergence=1e-11 $end", "$molecule", " units=b cartesian"] + ed.atom_lines(ATOMS, x0) + ["$end"])
        e0 = ed.deck_script.energy(report)
        mu = [float(v) for v in ed.re.search(r"eng> D=\s*(\S+)\s+(\S+)\s+(\S+)", report).groups()]
        energy_at = lambda keys: run(program, work, env, case, x0, "energy", keys)[0]
        failures += ed.check_dipole_along(case[0], energy_at, e0, mu, 1e-3, 1e-6, 1e-6)
        # A rigid motion: a turn about an oblique axis and a shift.
        c, s_ = 0.6, 0.8
        turned = []
        for a in range(len(ATOMS)):
            x, y, z = x0[3 * a:3 * a + 3]
            turned += [c * x - s_ * y + 0.4, s_ * x + c * y - 0.3, z + 0.2]
            turned[-3:] = [turned[-3], c * turned[-2] - s_ * turned[-1], s_ * turned[-2] + c * turned[-1]]
        e1 = run(program, work, env, case, turned, "energy")[0]
        same = abs(e1 - e0) <= 1e-9
        print(f"{case[0]} turned and shifted: energy {e1:.12f} against {e0:.12f} {'ok' if same else 'FAIL'}")
        failures += 0 if same else 1
    return failures


if __name__ == "__main__":
    ed.cases_main("qvqmn2b3.", CASES, ATOMS, check)
