#!/usr/bin/env python3
# deck test: deck.dirac_invariance timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""Dirac-Coulomb ("four"=2) HF of water at the default speed of light: the energy and the orbital
energies do not depend on where the molecule stands or on how many processes share the work.

Geometry A on 1 process is the reference; the same on 3 processes must give the energy to 1e-10,
the molecule turned about a general axis (by 0.7 rad) and shifted by (0.3, -0.5, 1.1) bohr on 2
processes to 1e-9, the printed orbital energies to their last printed digit (1e-8) in both, and
each closed-shell orbital energy twice (Kramers partners, p functions too) in every run. The
even-tempered Dirac-format set of examples/dirac_basis.lib (O s and p, H s), all electrons.

Usage: dirac_invariance.py --binary PATH --data DIR(examples) --mpiexec PATH
"""
import math
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

ATOMS = [(8, (0.0, -0.143225816552, 0.0)), (1, (1.638036840407, 1.136548822547, 0.0)),
         (1, (-1.638036840407, 1.136548822547, 0.0))]


def moved(xyz, angle=0.7, axis=(1.0, 2.0, 3.0), shift=(0.3, -0.5, 1.1)):
    """xyz turned by angle about axis (Rodrigues) and shifted."""
    n = math.sqrt(sum(a * a for a in axis))
    k = [a / n for a in axis]
    c, s = math.cos(angle), math.sin(angle)
    dot = sum(k[i] * xyz[i] for i in range(3))
    cross = (k[1] * xyz[2] - k[2] * xyz[1], k[2] * xyz[0] - k[0] * xyz[2], k[0] * xyz[1] - k[1] * xyz[0])
    return [xyz[i] * c + cross[i] * s + k[i] * dot * (1 - c) + shift[i] for i in range(3)]


def deck(atoms):
    lines = ["$control task=energy theory=hf basis=dirac_basis.lib four=2 nucleus=point $end",
             "$guess type=old $end", "$molecule", " units=b cartesian", " set = dirac-even-tempered"]
    lines += [" %d %.12f %.12f %.12f" % (z, *xyz) for z, xyz in atoms]
    lines += ["$end", "$scf convergence=1e-10 core=0 $end"]
    return "\n".join(lines) + "\n"


def orbital_energies(report):
    """The printed one-electron energies in order."""
    tail = report.split(" one-electron energies:", 1)[1]
    values = []
    for line in tail.splitlines()[1:]:
        pairs = re.findall(r"(\d+)\s+(-?\d+\.\d+)", line)
        if not pairs:
            if values:
                break
            continue
        values += [float(v) for _, v in pairs]
    return values


def main():
    args = ds.arguments()
    failed = []
    cases = [("geometry A", 1, ATOMS, 0.0), ("geometry A", 3, ATOMS, 1e-10),
             ("turned and shifted", 2, [(z, moved(xyz)) for z, xyz in ATOMS], 1e-9)]
    first = None
    for label, np, atoms, tol in cases:
        args.np = np
        report = ds.run(args, deck(atoms), "dirac_inv_")
        if " converged!" not in report:
            sys.exit("%s np=%d: not converged" % (label, np))
        E, e = ds.energy(report), orbital_energies(report)
        kramers = max(abs(e[k] - e[k + 1]) for k in range(0, len(e) - 1, 2))
        if kramers > 1.01e-8:
            failed.append("%s np=%d: Kramers partners differ by %.1e" % (label, np, kramers))
        if first is None:
            first = (E, e)
            print("%-20s np=%d  E=%.12f  %d orbital energies" % (label, np, E, len(e)))
            continue
        de = max(abs(a - b) for a, b in zip(e, first[1])) if len(e) == len(first[1]) else math.inf
        print("%-20s np=%d  E=%.12f  dE=%.1e  orbital energies %.1e" % (label, np, E, E - first[0], de))
        if abs(E - first[0]) > tol or de > 1.01e-8:
            failed.append("%s np=%d: dE=%.1e, orbital energies %.1e" % (label, np, E - first[0], de))
    if failed:
        sys.exit("FAIL: " + "; ".join(failed))
    print("PASS")


if __name__ == "__main__":
    main()
