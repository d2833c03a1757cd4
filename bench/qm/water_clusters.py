#!/usr/bin/env python3
"""Decks of (H2O)n on a cubic lattice for the timing of theory QM on one process.

Usage: water_clusters.py N [--xyz] [--kind8]

N waters (a cube: N = k^3) with O-O 3.1 A along the lattice axes, every molecule in
the same orientation (O-H 0.9572 A, H-O-H 104.52 degrees, in the xz plane); the deck
asks for the energy and gradient (task GRADIENT) of theory QM with the fixture set
examples/qm_fixture.qm (test values, not a parametrisation) and up to 64 SCF
iterations. With --xyz it writes the same structure as an xyz file for the peer;
with --kind8 the deck names examples/qm_kind8.qm (the same tables, model kind 8:
the hybrid-orbital SCF with its second-order and coupling corrections).
"""
import math
import sys


def waters(k):
    r, a = 0.9572, math.radians(104.52)
    h = [(r * math.sin(a / 2), 0.0, r * math.cos(a / 2)), (-r * math.sin(a / 2), 0.0, r * math.cos(a / 2))]
    atoms = []
    for i in range(k):
        for j in range(k):
            for l in range(k):
                o = (3.1 * i, 3.1 * j, 3.1 * l)
                atoms.append((8, o))
                atoms += [(1, tuple(o[d] + p[d] for d in range(3))) for p in h]
    return atoms


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    k = round(n ** (1 / 3))
    if k ** 3 != n:
        sys.exit(f"water_clusters.py: {n} is not a cube")
    atoms = waters(k)
    if "--xyz" in sys.argv[2:]:
        print(len(atoms))
        print(f"(H2O){n}, O-O 3.1 A")
        for z, p in atoms:
            print(("O" if z == 8 else "H") + " %.6f %.6f %.6f" % p)
        return
    basis = "qm_kind8.qm" if "--kind8" in sys.argv[2:] else "qm_fixture.qm"
    print(f"$control task=gradient theory=qm basis={basis} $end")
    print("$scf iterations=64 $end")
    print("$molecule\n cartesian")
    for z, p in atoms:
        print(" %d %.6f %.6f %.6f" % (z, *p))
    print("$end")


if __name__ == "__main__":
    main()
