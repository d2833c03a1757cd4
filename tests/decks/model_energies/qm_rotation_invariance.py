#!/usr/bin/env python3
# deck test: deck.qm_rotation_invariance timeout=300 -- --binary {binary} --data {source}/examples --sets {decks}/model_energies
"""Theory QM on one process: a rigid motion of the molecule leaves the energy unchanged.

Water, the hydroxide anion and formaldehyde with the fixture set of examples/ (model kind 2 as
shipped, which holds the neighbour corrections of the one-centre tensors and the six-index
one-centre tensor), and water with the QM_N2 set of tests/decks/model_energies (no six-index
tensor): the energy of the structure as given is the reference; the same structure turned about
general axes and shifted must give it to 1e-9 Eh, and so must the first SCF energy ("it= 0").
Before the one-centre blocks of a pair with itself were made symmetric, the water energies of the
fixture spread over 4 Eh and the hydroxide's over 0.2 Eh.

A planar molecule lying in a coordinate plane keeps its mirror symmetry exactly through the SCF
and ends on the symmetric stationary point; turned out of that plane it descends to a lower
solution of broken symmetry with these test values. The reference of each planar case is
therefore turned out of the coordinate planes first, and a turn within the plane (which keeps the
exact symmetry) is checked against the structure as given.

Usage: qm_rotation_invariance.py --binary PATH --data DIR (examples) --sets DIR (model_energies)
"""
import argparse
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = [(8, (0.0, 0.0, 0.22)), (1, (0.0, 1.43, -0.89)), (1, (0.0, -1.43, -0.89))]
HYDROXIDE = [(8, (0.0, 0.0, 0.0)), (1, (1.83, 0.0, 0.0))]
FORMALDEHYDE = [(6, (0.0, 0.0, -1.0)), (8, (0.0, 0.0, 1.28)), (1, (0.0, 1.77, -2.1)), (1, (0.0, -1.77, -2.1))]
OUT_OF_PLANE = (0.4, (1.0, 1.0, 0.0))  # turns the yz plane away from every coordinate plane
TURNS = [(0.7, (1.0, 2.0, 3.0)), (2.1, (-0.3, 0.5, 0.8)), (1.3, (0.0, 1.0, 0.0))]
SHIFT = (0.3, -0.5, 1.1)


def turned(xyz, angle, axis, shift=(0.0, 0.0, 0.0)):
    """xyz turned by angle about axis (Rodrigues) and shifted."""
    n = math.sqrt(sum(a * a for a in axis))
    k = [a / n for a in axis]
    c, s = math.cos(angle), math.sin(angle)
    dot = sum(k[i] * xyz[i] for i in range(3))
    cross = (k[1] * xyz[2] - k[2] * xyz[1], k[2] * xyz[0] - k[0] * xyz[2], k[0] * xyz[1] - k[1] * xyz[0])
    return [xyz[i] * c + cross[i] * s + k[i] * dot * (1 - c) + shift[i] for i in range(3)]


def moved(atoms, angle, axis, shift=(0.0, 0.0, 0.0)):
    return [(z, turned(x, angle, axis, shift)) for z, x in atoms]


def energies(argv, work, env, lib, charge, atoms):
    """The converged energy and the first SCF energy of one run."""
    lines = ["$control task=energy theory=qm basis=%s print=energy $end" % lib,
             "$scf iterations=80 convergence=1e-10 $end", "$molecule",
             " units=b cartesian charge=%d" % charge]
    lines += [" %d %.15f %.15f %.15f" % (z, *x) for z, x in atoms]
    lines += ["$end"]
    report = ds.run_in(argv, work, env, lines, required="eng> E=")
    first = float(re.search(r" it= 0: E=\s*(\S+)", report).group(1))
    return ds.energy(report), first


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--sets", required=True)
    args = ap.parse_args()
    fixture = os.path.join(os.path.abspath(args.data), "qm_fixture.qm")
    n2set = os.path.join(os.path.abspath(args.sets), "qm_n2_water.qm")
    cases = [("water", fixture, 0, WATER, True), ("hydroxide", fixture, -1, HYDROXIDE, False),
             ("formaldehyde", fixture, 0, FORMALDEHYDE, True), ("water, QM_N2 set", n2set, 0, WATER, True)]
    bad = []
    with ds.scratch(args.data, "qvqmrot.") as (work, env):
        argv = [os.path.abspath(args.binary)]
        for name, lib, charge, atoms, planar in cases:
            env = dict(env, basis=os.path.dirname(lib))
            lib = os.path.basename(lib)
            runs = []
            if planar:  # turned within the yz plane: the exact mirror symmetry stays
                runs.append(("as given", atoms, "in the plane", moved(atoms, 0.9, (1.0, 0.0, 0.0), SHIFT)))
                atoms = moved(atoms, *OUT_OF_PLANE)
            runs += [("reference", atoms, "turn %d" % k, moved(atoms, a, ax, SHIFT)) for k, (a, ax) in enumerate(TURNS)]
            seen = {}
            for ref_name, ref, label, other in runs:
                if ref_name not in seen:
                    seen[ref_name] = energies(argv, work, env, lib, charge, ref)
                e0, f0 = seen[ref_name]
                e1, f1 = energies(argv, work, env, lib, charge, other)
                ok = abs(e1 - e0) <= 1e-9 and abs(f1 - f0) <= 1e-9
                print("%-18s %-12s E=%.12f (%s %.12f) it0 %.3e %s" % (name, label, e1, ref_name, e0, f1 - f0,
                                                                      "ok" if ok else "FAIL"))
                if not ok:
                    bad.append("%s %s" % (name, label))
    if bad:
        sys.exit("energy changed by a rigid motion: " + ", ".join(bad))
    print("rigid motions leave the energies unchanged")


if __name__ == "__main__":
    main()
