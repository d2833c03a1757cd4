#!/usr/bin/env python3
"""Screening-density table of the element data, Z = 1 .. 102.

Runs tools/screening/atom_density (the program's own atomic solver and the
search of the screening Gaussians, see that file) for every element, each
started from a neighbour's result, checks the rows (Gaussian count, exponents
strictly decreasing, positive populations adding up to exactly Z - 1 after
rounding to six decimals) and prints them as the C++ rows of the table.
The rows the element data fix (He, Li, C, O, Fe, Xe, No) are kept as they
are given; the program's own fit of those elements is printed beside them.

usage: fit_screening.py BUILD_DIR [--jobs N] [--raw FILE]
Python standard library only.
"""
import argparse
import concurrent.futures
import math
import os
import subprocess
import sys

GIVEN = {
    2: ([1.886535], [1.0]),
    3: ([1.985487], [2.0]),
    6: ([8.368424, 0.317582], [2.349057, 2.650943]),
    8: ([13.82278, 0.616381], [2.670092, 4.329908]),
    26: ([171.599712, 12.848889, 2.420858, 0.44179], [3.093478, 7.026754, 7.257696, 7.622072]),
    54: ([1031.841227, 70.039902, 9.196998, 1.186986, 0.148578],
         [2.723767, 10.330894, 17.563256, 17.53086, 4.851223]),
    102: ([7485.613397, 474.664774, 58.760145, 10.624698, 1.694687, 0.244046],
          [2.428261, 8.583221, 20.867215, 30.98166, 29.318648, 8.820995]),
}


# Populations the element data fix without fixing the exponents (sodium: two
# electrons removed leave 1.318166 in the tight Gaussian); only the exponents
# are searched for these.
HELD = {11: [3.318166, 6.681834]}


def count(z):
    return 0 if z <= 1 else 1 if z <= 3 else 2 if z <= 11 else 3 if z <= 20 else 4 if z <= 48 else 5 if z <= 80 else 6


# Chains of elements, each started from the row before it (the first from the
# named seed): every chain keeps one Gaussian count.
CHAINS = [
    (102, list(range(102, 80, -1))),
    (54, list(range(55, 81))),
    (26, list(range(27, 49))),
    (54, list(range(54, 48, -1))),
    (26, list(range(26, 20, -1))),
    (None, [12, 13, 14, 15, 16, 17, 18, 19, 20]),
    (2, [2, 3]),
    (6, [6, 5, 4]),
    (8, [8, 7]),
    (8, [9, 10, 11]),
]


def scaled(row, z_from, z):
    """A start for element z from a row of element z_from: exponents times
    (z / z_from)^2, populations times (z - 1) / (z_from - 1)."""
    a, p = row
    f = (z - 1) / (z_from - 1)
    return [x * (z / z_from) ** 2 for x in a], [x * f for x in p]


def run(build, z, start):
    a, p = start
    args = [os.path.join(build, "tools", "screening", "atom_density")]
    if z in HELD:
        args.append("-p")
        p = HELD[z]
    args.append(str(z))
    args += ["%.9g" % x for x in a] + ["%.9g" % x for x in p]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()
    n = len(a)
    i = next(k for k, line in enumerate(out) if line.startswith("fit "))
    rows = [tuple(float(v) for v in line.split()) for line in out[i + 1:i + 1 + n]]
    return [r[0] for r in rows], [r[1] for r in rows], float(out[i].split()[1])


def chain(build, seed, zs):
    results = {}
    prev = None
    for z in zs:
        if prev is None:
            if seed is not None:
                start = GIVEN[seed]
            else:
                # No row of three Gaussians is given: sodium's pattern (two
                # Gaussians of the neighbour block, scaled) plus a diffuse one.
                a, p = scaled(GIVEN[8], 8, z)
                start = ([a[0], a[1], 0.1], [p[0], p[1] - 1.0, 1.0])
        else:
            start = scaled(results[prev][:2], prev, z)
        results[z] = run(build, z, start)
        print("Z = %3d done, distance %.3e" % (z, results[z][2]), file=sys.stderr, flush=True)
        prev = z
    return results


def rounded(a, p, z):
    """Six decimals; the last population takes what makes the sum exactly Z - 1."""
    a6 = [round(x, 6) for x in a]
    p6 = [round(x, 6) for x in p]
    p6[-1] = round((z - 1) - sum(p6[:-1]), 6)
    ok = all(a6[k] > a6[k + 1] for k in range(len(a6) - 1)) and all(x > 0 for x in p6)
    if not ok or abs(sum(p6) - (z - 1)) > 1e-9:
        raise SystemExit("Z = %d: row fails the checks: %r %r" % (z, a6, p6))
    return a6, p6


def fmt(x):
    s = "%.6f" % x
    s = s.rstrip("0")
    return s + "0" if s.endswith(".") else s


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--raw", default=None, help="also write the unrounded fits to this file")
    args = ap.parse_args()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for part in pool.map(lambda c: chain(args.build, *c), CHAINS):
            results.update(part)
    if args.raw:
        with open(args.raw, "w") as f:
            for z in sorted(results):
                a, p, d = results[z]
                f.write("%d %.6e %s | %s\n" % (z, d, " ".join("%.8g" % x for x in a), " ".join("%.8g" % x for x in p)))
    print("// Given rows against this program's own fit (exponent, population):")
    for z in sorted(GIVEN):
        a, p, _ = results[z]
        ga, gp = GIVEN[z]
        print("//  Z = %3d  a: %s" % (z, "  ".join("%s/%s" % (fmt(x), fmt(y)) for x, y in zip(ga, a))))
        print("//         p: %s" % "  ".join("%s/%s" % (fmt(x), fmt(y)) for x, y in zip(gp, p)))
    for z in range(2, 103):
        if z in GIVEN:
            a, p = GIVEN[z]
        else:
            a, p = rounded(results[z][0], results[z][1], z)
        assert len(a) == count(z)
        print("    {%d, %d, {%s}, {%s}}," % (z, len(a), ", ".join(fmt(x) for x in a), ", ".join(fmt(x) for x in p)))


if __name__ == "__main__":
    main()
