#!/usr/bin/env python3
"""End-to-end check of the Hartree-Fock gradient: central differences of printed energies.

For each case the gradient printed by task GRADIENT at the reference structure must equal
central differences of the ENERGY the program prints at displaced structures, to 1e-6
Eh/bohr, in every Cartesian component. Cases: water with an electric field (the Z F and
dipole-derivative terms), the same with direct integrals, and the restricted open-shell
water cation, all in STO-3G, bohr (the reference water geometry A, the molecule bent out of its
symmetry plane so that no component vanishes by symmetry). Step 1e-3 bohr: truncation
error about 1e-7, rounding of the printed energies (14 digits) and the SCF convergence
(1e-11) about 1e-9.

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
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CASES = [("field", "$control task={task} theory=hf basis=basis.lib field=0.02,-0.01,0.03 $end", "", ""),
         ("rohf", "$control task={task} theory=hf basis=basis.lib $end", " charge=1\n multiplicity=2\n",
          " restrict=1"),
         ("direct field", "$control task={task} theory=hf basis=basis.lib field=0.02,-0.01,0.03 $end\n"
          "$integral direct=1 $end", "", "")]
STEP = 1e-3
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
            failures += ed.compare(case[0], lambda x: run(binary, work, env, case, x, "energy")[0], x0, grad,
                                   range(len(x0)), STEP, 1.0, TOL)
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
