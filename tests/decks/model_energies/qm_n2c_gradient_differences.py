#!/usr/bin/env python3
# deck test: deck.qm_n2c_gradient_differences processors=3 timeout=300 -- --binary {binary} --data {decks}/model_energies --mpiexec {mpiexec}
"""End-to-end check of the theory QM_N2C gradient: central differences of printed energies.

The gradient printed by task GRADIENT (the SCF on localised orbitals with its set-1 correction
and the relaxation of that correction) must equal the central difference of the ENERGY printed
at displaced structures, to 1e-6 Eh/bohr, along one displacement that moves every atom, and sum
to zero over the atoms. The set qm_n2c.qm of model_energies/ (model kind 4, the term-1 exchange on): water, on one
process and on three (several domains each, mc=2), and in a field; two waters 7 bohr apart,
whose pairs across lie beyond the radii (multipoles between domains only), on two processes,
also with the weighted coupling of model kind 3; water without the term-1 exchange. The
dipole (but in the field case) against central differences of the energy in a field; water
turned about general axes and shifted keeps its energy to 1e-9 and its gradient's length. No block is
dropped (cut=0) and the SCF and the response run to 1e-11, so the stationarity the gradient
relies on holds far below the tolerance; gradients near 5 Eh/bohr, step 1e-4 bohr: truncation
error about 1e-8, rounding of the printed energies about 1e-9.

Usage: qm_n2c_gradient_differences.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_n2c.qm)
"""
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, 0.0, 0.22]), (1, [0.0, 1.43, -0.89]), (1, [0.0, -1.38, -0.95]),
         (8, [7.0, 0.3, 0.1]), (1, [7.2, 1.7, -0.9]), (1, [6.9, -1.3, -1.0])]
ALONG = [0.6, 0.3, -0.5, -0.5, 0.7, 0.6, -0.5, -0.7, 0.6,
         0.5, -0.4, 0.7, 0.6, -0.5, -0.6, 0.6, 0.5, -0.6]
TURNS = [(0.4, (1.0, 1.0, 0.0), (0.0, 0.0, 0.0)), (0.7, (1.0, 2.0, 3.0), (0.3, -0.5, 1.1)),
         (2.1, (-0.3, 0.5, 0.8), (0.0, 0.0, 0.0))]
# label, processes, atoms, scf keys, control keys, "m" line of the set (empty: as it is).
CASES = [("water", 1, 3, "", "", ""),
         ("water on three processes", 3, 3, " mc=2", "", ""),
         ("two waters on two processes", 2, 6, "", "", ""),
         ("water in a field", 1, 3, "", " field=0.01,-0.02,0.015", ""),
         ("two waters with the weighted coupling (kind 3)", 2, 6, "", "", "m 3 K 0 0 0"),
         ("water without term-1 exchange", 1, 3, "", "", "m 4 K*1.0, 0.0 0 0 0")]


def run(program, work, env, case, xyz, task, keys=""):
    return ed.energy_gradient(report(program, work, env, case, xyz, task, keys))


def report(program, work, env, case, xyz, task, keys=""):
    lines = ["$control task=%s theory=qm_n2c basis=qm_n2c.qm print=energy%s%s $end" % (task, case[4], keys),
             "$scf cut=0 convergence=1e-11 iterations=60%s $end" % case[3],
             "$molecule", " units=b cartesian"]
    lines += ed.atom_lines(ATOMS[:case[2]], xyz)
    lines += ["$end"]
    return deck_script.run_in([program], work, env, lines)


def with_set(case, k, work, env):
    """The environment whose basis folder holds the set of the case's "m" line."""
    if not case[5]:
        return env
    folder = os.path.join(work, "set%d" % k)
    os.makedirs(folder, exist_ok=True)
    text = open(os.path.join(env["basis"], "qm_n2c.qm")).read().replace("\nm 4 K 0 0 0\n", "\n%s\n" % case[5])
    open(os.path.join(folder, "qm_n2c.qm"), "w").write(text)
    return dict(env, basis=folder)


def turned(xyz, angle, axis, shift):
    """Flat coordinates turned by angle about axis (Rodrigues) and shifted."""
    n = math.sqrt(sum(a * a for a in axis))
    u = [a / n for a in axis]
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for a in range(len(xyz) // 3):
        v = xyz[3 * a:3 * a + 3]
        uv = sum(u[i] * v[i] for i in range(3))
        cr = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        out += [v[i] * c + cr[i] * s + u[i] * uv * (1 - c) + shift[i] for i in range(3)]
    return out


def check_turns(case, program, work, env, x0):
    """Rigid motions leave the energy (1e-9) and the gradient's length (1e-7) unchanged."""
    e0, g0 = run(program, work, env, case, x0, "gradient")
    failures = 0
    for angle, axis, shift in TURNS:
        e, g = run(program, work, env, case, turned(x0, angle, axis, shift), "gradient")
        de = abs(e - e0)
        dg = abs(math.sqrt(sum(v * v for v in g)) - math.sqrt(sum(v * v for v in g0)))
        ok = de <= 1e-9 and dg <= 1e-7
        print(f"{case[0]} turned by {angle} about {axis}: energy {de:.1e} gradient length {dg:.1e} "
              f"{'ok' if ok else 'FAIL'}")
        failures += 0 if ok else 1
    return failures


def check(case, k, program, binary, work, env, x0):
    env = with_set(case, k, work, env)
    m = 3 * case[2]
    run_at = lambda x, task: run(program, work, env, case, x, task)
    failures = ed.check_gradient_along(case[0], run_at, x0[:m], ALONG[:m], 1e-4, 1e-6, 1e-7)
    if case[4]:
        return failures
    if k == 0:
        failures += check_turns(case, program, work, env, x0[:m])
    # The dipole against central differences of the energy in a field.
    text = report(program, work, env, case, x0[:m], "energy")
    e0 = deck_script.energy(text)
    mu = [float(v) for v in re.search(r"eng> D=(.*)", text).group(1).split()]
    energy_at = lambda keys: deck_script.energy(report(program, work, env, case, x0[:m], "energy", keys))
    return failures + ed.check_dipole_along(case[0], energy_at, e0, mu, 1e-4, 1e-6, 1e-6)


if __name__ == "__main__":
    ed.cases_main("qvqmn2c.", CASES, ATOMS, check)
