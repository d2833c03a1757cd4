#!/usr/bin/env python3
"""End-to-end check of a restraint gradient: central differences of the total energy.

Water in the outside well E = sum r^2 / 2 (theory SCRIPT) with its O-H1 stretch confined
at 1 Angstrom (h = 0.5): the gradient that the program prints for the undisplaced
structure must equal central differences of the energies it prints for displaced
structures, to 1e-7, in every Cartesian component of the two restrained atoms (the
third atom feels the well alone). Step 5e-4 Angstrom: the truncation error of the
difference (about 5e-8) and the rounding of the printed energies (13 digits) stay
below the tolerance.

Usage: restraint_differences.py --binary PATH
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

BOHR = 1.8897259885789233
WELL = ("awk 'NR>3{e+=($2*$2+$3*$3+$4*$4)/2; g=g\" \"$2\" \"$3\" \"$4} "
        "END{printf \"%.15e\\n%s\\n\", e, g}'")
ATOMS = [(8, [0.0, 0.0, 0.1173]), (1, [0.0, 0.7572, -0.4692]), (1, [0.0, -0.7572, -0.4692])]


def run(binary, work, xyz, task):
    lines = [f"$control task={task} theory=script $end", "$molecule", " cartesian"]
    for a, (z, _) in enumerate(ATOMS):
        lines.append(" %d %.12f %.12f %.12f" % (z, xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]))
    lines += ["$end", "$confine k = 1,1,2,0,0 o = 1.0 h = 0.5 $end", ""]
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines))
    env = dict(os.environ, energy=WELL, TMPDIR=work)
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    energy = float(re.search(r"eng> E=\s*(\S+)", out.stdout).group(1))
    grad = []
    if task == "gradient":
        block = re.search(r"eng> G=(.*)\neng>(.*)\neng>(.*)\n", out.stdout)
        grad = [float(v) for g in block.groups() for v in g.split()]
    return energy, grad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    step = 5e-4  # Angstrom
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvfd.") as work:
        _, grad = run(binary, work, x0, "gradient")
        for k in range(6):
            e = {}
            for s in (-1, 1):
                x = list(x0)
                x[k] += s * step
                e[s], _ = run(binary, work, x, "energy")
            fd = (e[1] - e[-1]) / (2 * step * BOHR)
            ok = abs(fd - grad[k]) <= 1e-7
            failures += not ok
            print("%s component %d: printed %.10e, differences %.10e" % ("ok  " if ok else "FAIL", k, grad[k], fd))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
