#!/usr/bin/env python3
# deck test: deck.hf_gradient_differences timeout=300 -- --binary {binary} --data {source}/data
"""End-to-end check of the Hartree-Fock gradient: central differences of printed energies.

For each case the gradient printed by task GRADIENT at the reference structure must equal central
differences of the ENERGY the program prints at displaced structures, to 1e-6 Eh/bohr, along one
displacement per case that moves every coordinate (energy_differences.direction: every atom and
component enters with a weight of at least 0.5, so a wrong component shows). Cases: water with an
electric field (the Z F and dipole-derivative terms), the same with direct integrals, and the
restricted open-shell water cation, all in STO-3G, bohr (the reference water geometry A, the
molecule bent out of its symmetry plane so that no component vanishes by symmetry). Step 1.25e-4
bohr: truncation error along the displacement about 5e-8 (3e-6 at 1e-3), rounding of the printed
energies (14 digits) and the SCF convergence (1e-11) about 4e-8.

Also, without a field: the molecule turned by a fixed rotation R gives R times the gradient (1e-8),
and a neon atom away from the origin gives a zero gradient (1e-10).

Usage: hf_gradient_differences.py --binary PATH --data DIR
"""
import argparse
import math
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CASES = [("field", "$control task={task} theory=hf basis=basis.lib field=0.02,-0.01,0.03 $end", "", ""),
         ("rohf", "$control task={task} theory=hf basis=basis.lib $end", " charge=1\n multiplicity=2\n",
          " restrict=1"),
         ("direct field", "$control task={task} theory=hf basis=basis.lib field=0.02,-0.01,0.03 $end\n"
          "$integral direct=1 $end", "", "")]
STEP = 1.25e-4
TOL = 1e-6
PLAIN = ("plain", "$control task={task} theory=hf basis=basis.lib $end", "", "")


def rotation(axis, angle):
    """Rotation matrix (rows) by angle about axis (Rodrigues' formula)."""
    n = math.sqrt(sum(a * a for a in axis))
    x, y, z = (a / n for a in axis)
    c, s = math.cos(angle), math.sin(angle)
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
            [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
            [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]


def turn(R, v):
    """R applied to every triple of the flat list v."""
    return [sum(R[d][e] * v[3 * a + e] for e in range(3)) for a in range(len(v) // 3) for d in range(3)]


def run(binary, work, env, case, xyz, task, atoms=ATOMS):
    _, control, charge, scf = case
    lines = [control.format(task=task), "$molecule", charge + " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(atoms, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    return ed.run(binary, work, env, lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()
    args.data = os.path.abspath(args.data)
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvhfd.") as work:
        env = dict(os.environ, basis=args.data, TMPDIR=work)
        for case in CASES:
            _, grad = run(binary, work, env, case, x0, "gradient")
            # Without a field the gradient of a free molecule sums to zero.
            for d in range(3):
                if "field" not in case[0] and abs(sum(grad[d::3])) > 1e-9:
                    print(f"{case[0]}: components {d} sum to {sum(grad[d::3]):.3e}")
                    failures += 1
            d = ed.direction(len(ATOMS), CASES.index(case))
            e = {s: run(binary, work, env, case, [x + s * STEP * dx for x, dx in zip(x0, d)], "energy")[0]
                 for s in (-1, 1)}
            fd = (e[1] - e[-1]) / (2 * STEP)
            printed = sum(g * dx for g, dx in zip(grad, d))
            ok = abs(fd - printed) <= TOL
            failures += 0 if ok else 1
            print(f"{case[0]} along d: printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
        R = rotation([1.0, 2.0, 2.0], 0.6)
        _, grad = run(binary, work, env, PLAIN, x0, "gradient")
        _, turned = run(binary, work, env, PLAIN, turn(R, x0), "gradient")
        for k, (g, t) in enumerate(zip(turn(R, grad), turned)):
            if abs(g - t) > 1e-8:
                print(f"rotated {k}: R G {g: .10e} printed {t: .10e} FAIL")
                failures += 1
        _, grad = run(binary, work, env, PLAIN, [0.3, -0.2, 0.1], "gradient", [(10, None)])
        if max(abs(g) for g in grad) > 1e-10:
            print(f"one atom: gradient {grad} FAIL")
            failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
