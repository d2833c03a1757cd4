#!/usr/bin/env python3
# deck test: deck.dm_dd1_gradient_differences timeout=300 -- --binary {binary}
"""End-to-end check of the DM dd1 variant's gradient: central differences of printed energies.

Methanol with theory DM_1 and model code 1 of the test set dm_dd1_test.lib (test values, not
physical), once without and once in a field: the gradient the program prints for the
undisplaced structure must equal central differences of the energies it prints for displaced
structures, to 1e-7 hartree/bohr, in four Cartesian components (carbon, oxygen and the hydroxyl
hydrogen). Step 2.5e-4 bohr: the truncation error of the difference and the rounding of the
printed energies (14 digits, 1e-11 hartree over 5e-4 bohr) stay near 2e-8 each.

Usage: dm_dd1_gradient_differences.py --binary PATH
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(6, [0.01, -0.02, 0.03]), (8, [2.69, 0.05, -0.04]), (1, [-0.68, 1.95, 0.02]),
         (1, [-0.71, -0.98, 1.69]), (1, [-0.66, -0.99, -1.67]), (1, [3.25, -1.68, 0.06])]
LIB = os.path.dirname(os.path.abspath(__file__))


def run(binary, work, xyz, task, field):
    extra = " field=0.002,-0.001,0.003" if field else ""
    lines = [f"$control task={task} theory=dm_1 basis=dm_dd1_test.lib print=energy{extra} $end", "$molecule",
             " units=b cartesian"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end"]
    return ed.run(binary, work, dict(os.environ, basis=LIB, TMPDIR=work), lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvfd.") as work:
        for field in (False, True):
            _, grad = run(binary, work, x0, "gradient", field)
            failures += ed.compare("field" if field else "plain", lambda x: run(binary, work, x, "energy", field)[0],
                                   x0, grad, (0, 4, 5, 16), 2.5e-4, 1.0, 1e-7)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
