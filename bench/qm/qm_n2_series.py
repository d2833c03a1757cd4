#!/usr/bin/env python3
"""Structures of the linear-scaling series: all-anti n-alkanes and water lattices.

Usage: qm_n2_series.py alkane N [--xyz] [--theory WORD] [--task TASK]
       qm_n2_series.py water M [--xyz] [--theory WORD] [--task TASK]

alkane N: C_N H_(2N+2), all-anti, C-C 1.54 A, C-H 1.09 A, every angle tetrahedral.
water M: M^3 waters on a cubic lattice, O-O 3.1 A along the axes (O-H 0.9572 A,
H-O-H 104.52 degrees), neighbouring molecules in alternate orientations (those with
an odd sum of lattice indices turned by 180 degrees about x, their hydrogens
pointing down).
The deck asks for the task (default gradient) of the theory word (default QM_N2)
with the fixture set examples/qm_fixture.qm (test values, not a parametrisation),
"print=energy" in $control; with --xyz the same structure as an xyz file for the
peer (xtb --gfn 2).
"""
import math
import sys

TETRA = math.acos(-1.0 / 3.0)


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return tuple(x / n for x in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def add(a, b, s=1.0):
    return tuple(a[k] + s * b[k] for k in range(3))


def alkane(n):
    cc, ch = 1.54, 1.09
    dx, dy = cc * math.sin(TETRA / 2), cc * math.cos(TETRA / 2)
    carbons = [(k * dx, (k % 2) * dy, 0.0) for k in range(n)]
    atoms = [(6, c) for c in carbons]
    z = (0.0, 0.0, 1.0)
    for k, c in enumerate(carbons):
        bonds = [unit(add(carbons[j], c, -1.0)) for j in (k - 1, k + 1) if 0 <= j < n]
        if len(bonds) == 2:
            # Two hydrogens in the plane normal to the chain, tetrahedral with the bonds.
            b = unit(add(bonds[0], bonds[1]))
            h = [add(tuple(-math.cos(TETRA / 2) * x for x in b), z, s * math.sin(TETRA / 2)) for s in (1.0, -1.0)]
        else:
            # A methyl group: one hydrogen anti to the next bond along the zigzag, two out of plane.
            u = bonds[0] if bonds else (1.0, 0.0, 0.0)
            if n > 2:  # staggered: the in-plane hydrogen anti to the second C-C bond
                j, jj = (1, 2) if k == 0 else (n - 2, n - 3)
                t = add(carbons[jj], carbons[j], -1.0)
                w = unit(tuple(-(t[q] - sum(t[r] * u[r] for r in range(3)) * u[q]) for q in range(3)))
            else:
                w = unit(cross(u, z))
            v = cross(w, u)
            h = []
            for phi in (0.0, 2 * math.pi / 3, 4 * math.pi / 3):
                d = add(tuple(math.cos(TETRA) * x for x in u), add(tuple(math.cos(phi) * x for x in w),
                                                                   tuple(math.sin(phi) * x for x in v)),
                        math.sin(TETRA))
                h.append(d)
            if n == 1:
                h.append(u)
        atoms += [(1, add(c, unit(d), ch)) for d in h]
    return atoms


def waters(m):
    r, a = 0.9572, math.radians(104.52)
    up = [(r * math.sin(a / 2), 0.0, r * math.cos(a / 2)), (-r * math.sin(a / 2), 0.0, r * math.cos(a / 2))]
    down = [(x, 0.0, -zz) for (x, _, zz) in up]
    atoms = []
    for i in range(m):
        for j in range(m):
            for k in range(m):
                o = (3.1 * i, 3.1 * j, 3.1 * k)
                atoms.append((8, o))
                atoms += [(1, add(o, p)) for p in (down if (i + j + k) % 2 else up)]
    return atoms


def option(name, default):
    args = sys.argv[3:]
    return args[args.index(name) + 1] if name in args else default


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("alkane", "water"):
        sys.exit(__doc__)
    size = int(sys.argv[2])
    atoms = alkane(size) if sys.argv[1] == "alkane" else waters(size)
    title = f"C{size}H{2 * size + 2}" if sys.argv[1] == "alkane" else f"(H2O){size ** 3}"
    if "--xyz" in sys.argv[3:]:
        print(len(atoms))
        print(title)
        for z, p in atoms:
            print(("O" if z == 8 else "C" if z == 6 else "H") + " %.6f %.6f %.6f" % p)
        return
    theory, task = option("--theory", "qm_n2"), option("--task", "gradient")
    print(f"$control task={task} theory={theory} basis=qm_fixture.qm print=energy $end")
    print("$molecule\n cartesian")
    for z, p in atoms:
        print(" %d %.6f %.6f %.6f" % (z, *p))
    print("$end")


if __name__ == "__main__":
    main()
