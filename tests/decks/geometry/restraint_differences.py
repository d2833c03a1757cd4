#!/usr/bin/env python3
# deck test: deck.restraint_differences timeout=300 -- --binary {binary}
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
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

BOHR = 1.8897259885789233
WELL = ("awk 'NR>3{e+=($2*$2+$3*$3+$4*$4)/2; g=g\" \"$2\" \"$3\" \"$4} "
        "END{printf \"%.15e\\n%s\\n\", e, g}'")
ATOMS = [(8, [0.0, 0.0, 0.1173]), (1, [0.0, 0.7572, -0.4692]), (1, [0.0, -0.7572, -0.4692])]


def run(binary, work, xyz, task):
    lines = [f"$control task={task} theory=script $end", "$molecule", " cartesian"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$confine k = 1,1,2,0,0 o = 1.0 h = 0.5 $end"]
    return ed.run(binary, work, dict(os.environ, energy=WELL, TMPDIR=work), lines)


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
        failures += ed.compare("component", lambda x: run(binary, work, x, "energy")[0], x0, grad, range(6), step,
                               BOHR, 1e-7)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
