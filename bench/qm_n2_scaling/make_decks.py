#!/usr/bin/env python3
"""Decks of the QM_N2 scaling series on the test set examples/qm_organic_test.qm.

Usage: make_decks.py alkane N [--xyz] [--task TASK] [--scf KEYS]
       make_decks.py water M [--xyz] [--task TASK] [--scf KEYS]

alkane N: all-anti C_N H_(2N+2) (C-C 1.54, C-H 1.09 angstrom, tetrahedral angles); water M: M^3
waters on a cubic lattice, O-O 3.1 angstrom (the structures of bench/qm/qm_n2_series.py). The deck
asks theory QM_N2 for the task (default energy; the driver computes the gradient in any case) with
the "$scf" keys given (default iterations=100) and 4000 MB of memory (the 343-water lattice
needs 1.1 GB on one process); --xyz writes the structure for the peer (xtb --gfn 2 --sp).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qm"))
import qm_n2_series  # noqa: E402


def option(name, default):
    args = sys.argv[3:]
    return args[args.index(name) + 1] if name in args else default


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("alkane", "water"):
        sys.exit(__doc__)
    size = int(sys.argv[2])
    atoms = qm_n2_series.alkane(size) if sys.argv[1] == "alkane" else qm_n2_series.waters(size)
    if "--xyz" in sys.argv[3:]:
        title = f"C{size}H{2 * size + 2}" if sys.argv[1] == "alkane" else f"(H2O){size ** 3}"
        print(len(atoms))
        print(title)
        for z, p in atoms:
            print({1: "H", 6: "C", 8: "O"}[z] + " %.6f %.6f %.6f" % p)
        return
    print(f"$control task={option('--task', 'energy')} theory=qm_n2 basis=qm_organic_test.qm print=energy $end")
    print("$system memory=4000 $end")
    print(f"$scf {option('--scf', 'iterations=100')} $end")
    print("$molecule\n cartesian")
    for z, p in atoms:
        print(" %d %.6f %.6f %.6f" % (z, *p))
    print("$end")


if __name__ == "__main__":
    main()
