#!/usr/bin/env python3
# deck test: deck.prop_density_checks.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.prop_density_checks.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
# deck test: deck.prop_density_checks.np3 processors=3 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 3
"""End-to-end check of the critical points of the density (print key DENSITY).

Each printed point is classified by the signs of its Hessian eigenvalues (three negative: a
maximum, two: a bond point, one: a ring point, none: a cage point); with the nuclei counted as
maxima the counts satisfy Poincare-Hopf, n - b + r - c = 1, for water, H2 (one bond point at the
bond's midpoint, by symmetry) and a neon atom (none). Every point is printed again as a dummy
atom in the viewer block. Water's bond points are mirror images (1e-6 angstrom).

Usage: prop_density_checks.py --binary PATH --data DIR [--mpiexec PATH --np N]
"""
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

HEAD = "$control task=energy theory=hf basis=basis.lib print=-ENERGIES+DENSITY $end\n$molecule\n units=b cartesian\n set = cc-pVDZ\n"
TAIL = "$end\n$scf convergence=1e-10 $end\n"
CASES = {
    "water": (" 8  0.0 -0.143225816552 0.0\n 1  1.638036840407 1.136548822547 0.0\n"
              " 1 -1.638036840407 1.136548822547 0.0\n", 3),
    "hydrogen": (" 1 0.0 0.0 -0.7\n 1 0.0 0.0 0.7\n", 2),
    "neon": (" 10 0.0 0.0 0.0\n", 1),
}
POINT = re.compile(r"^ r=\s*(\S+),\s*(\S+),\s*(\S+) f=(\S+) h=\s*(\S+),\s*(\S+),\s*(\S+)$", re.M)


def main():
    args = deck_script.arguments()
    failures = []
    for name, (atoms, natoms) in CASES.items():
        text = deck_script.run(args, HEAD + atoms + TAIL, "qvcp.")
        points = [[float(v) for v in m.groups()] for m in POINT.finditer(text)]
        kinds = [sum(1 for e in p[4:] if e > 0) for p in points]
        n = natoms + kinds.count(0)
        b, r, c = kinds.count(1), kinds.count(2), kinds.count(3)
        dummies = len(re.findall(r"^   0 ", text.split(" Critical Points of the Density")[-1], re.M))
        print(f"{name}: n={n} b={b} r={r} c={c}, {dummies} dummy atoms")
        if n - b + r - c != 1:
            failures.append(f"{name}: n - b + r - c = {n - b + r - c}")
        if dummies != len(points):
            failures.append(f"{name}: {dummies} dummy atoms for {len(points)} points")
        if name == "hydrogen" and (b != 1 or any(abs(v) > 1e-6 for v in points[0][:3])):
            failures.append(f"hydrogen: bond points {points}")
        if name == "water" and (b != 2 or abs(points[0][0] + points[1][0]) > 1e-6 or abs(points[0][1] - points[1][1]) > 1e-6):
            failures.append(f"water: bond points {points}")
    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
