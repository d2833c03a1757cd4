#!/usr/bin/env python3
"""Writes a deck of a cubic box of water molecules for the MM timing.

  python3 water_box.py ATOMS [--task gradient] > box.in

ATOMS/3 molecules (rounded down to a multiple of 3 atoms) sit on a simple
cubic lattice of spacing 5.86 bohr (one molecule per 29.9 cubic angstrom, the
density of liquid water), each turned by a random rotation (seed 12345) about
its oxygen; O-H 1.81 bohr, H-O-H 104.5 degrees. The deck reads the
parameters of mm_water.lib (the library directory in $basis), types the
atoms from distances (connect=3) and asks theory MM for the gradient.
"""
import argparse
import math
import random


def rotation(rng):
    # A uniform random rotation from a unit quaternion.
    u1, u2, u3 = rng.random(), rng.random(), rng.random()
    a, b = math.sqrt(1 - u1), math.sqrt(u1)
    w, x, y, z = (a * math.sin(2 * math.pi * u2), a * math.cos(2 * math.pi * u2),
                  b * math.sin(2 * math.pi * u3), b * math.cos(2 * math.pi * u3))
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
            [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
            [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("atoms", type=int)
    p.add_argument("--task", default="gradient")
    p.add_argument("--theory", default="mm")
    args = p.parse_args()
    n = args.atoms // 3
    side = math.ceil(n ** (1 / 3))
    a, r, half = 5.86, 1.81, math.radians(104.5) / 2
    local = [(0.0, 0.0, 0.0), (r * math.sin(half), 0.0, r * math.cos(half)),
             (-r * math.sin(half), 0.0, r * math.cos(half))]
    rng = random.Random(12345)
    print(f"A box of {n} water molecules ({3 * n} atoms) for the MM timing.")
    print(f"$control task={args.task} theory={args.theory} basis=mm_water.lib $end")
    print("$molecule connect=3\n units=b cartesian")
    k = 0
    for i in range(side):
        for j in range(side):
            for l in range(side):
                if k == n:
                    break
                R = rotation(rng)
                o = (i * a, j * a, l * a)
                for z, v in zip((8, 1, 1), local):
                    x = [o[c] + sum(R[c][d] * v[d] for d in range(3)) for c in range(3)]
                    print(f" {z} {x[0]:12.6f} {x[1]:12.6f} {x[2]:12.6f}")
                k += 1
    print("$end")


if __name__ == "__main__":
    main()
