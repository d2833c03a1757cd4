#!/usr/bin/env python3
"""Writes the MOLBF training files of this folder from Hartree-Fock runs.

Usage (from the top of the repository, after a build):
    python3 data/molbf/make_training.py build/quorvel

Each molecule below runs once with the print key FMATRIX; the lines tagged
"sf>" of its report (the atom-set group "nbf" and the "fmatrix" groups of
S and F), with the tag taken off, become NAME.sf here. The sets are
STO-3G (a minimal basis, NAME_min.sf) and 6-311G** (NAME.sf).
The MOLDF files NAME.df (water, H2) come the same way from the lines tagged
"df>" of a run with the print key DFIT in cc-pVDZ with cc-pVDZ-JKFIT.
Geometries in bohr: water is the standard test geometry of the SCF decks;
H2 at R = 1.4; hydrogen peroxide with O-O 1.452 A, O-H 0.965 A, angle
H-O-O 100 degrees and torsion 112 degrees.
"""
import math
import os
import subprocess
import sys
import tempfile

BOHR = 0.52917721090  # Angstrom per bohr (CODATA 2018)


def peroxide():
    roo, roh = 1.452 / BOHR, 0.965 / BOHR
    a, t = math.radians(100.0), math.radians(112.0)
    o1, o2 = (0.0, 0.0, roo / 2), (0.0, 0.0, -roo / 2)
    # Each H leans away from the O-O axis by the angle, the two turned by the torsion about it.
    h = []
    for sign, o, phi in ((1, o1, t / 2), (-1, o2, -t / 2)):
        r = roh * math.sin(a)
        z = o[2] - sign * roh * math.cos(a)
        h.append((r * math.cos(phi), r * math.sin(phi), z))
    return [(8, o1), (8, o2), (1, h[0]), (1, h[1])]


MOLECULES = {
    "water": [(8, (0.0, -0.143225816552, 0.0)), (1, (1.638036840407, 1.136548822547, 0.0)),
              (1, (-1.638036840407, 1.136548822547, 0.0))],
    "h2": [(1, (0.0, 0.0, 0.0)), (1, (0.0, 0.0, 1.4))],
    "h2o2": peroxide(),
}
SETS = {"": "6-311G**", "_min": "STO-3G"}

DECK = """$control task=energy theory=hf basis={basis} print=FMATRIX $end
$molecule
 units=b cartesian
 set = {set}
{atoms}
$end
$scf procedure=diis convergence=1e-10 $end
"""
FIT_DECK = DECK.replace("print=FMATRIX", "print=-ENERGIES+DFIT").replace("procedure=diis ", "")
FIT_MOLECULES = ("water", "h2")
FIT_SET = "cc-pVDZ&cc-pVDZ-JKFIT"


def main():
    binary = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    basis = os.path.join(here, "..", "basis.lib")
    runs = [(DECK, name, suffix, basis_set, "sf>", ".sf") for name in MOLECULES for suffix, basis_set in SETS.items()]
    runs += [(FIT_DECK, name, "", FIT_SET, "df>", ".df") for name in FIT_MOLECULES]
    for template, name, suffix, basis_set, tag, ext in runs:
        atoms = MOLECULES[name]
        text = template.format(basis=basis, set=basis_set,
                               atoms="\n".join(f" {z} {x:.12f} {y:.12f} {w:.12f}" for z, (x, y, w) in atoms))
        with tempfile.TemporaryDirectory() as work:
            deck = os.path.join(work, "deck.in")
            with open(deck, "w") as f:
                f.write(text)
            run = subprocess.run([binary, deck], cwd=work, capture_output=True, text=True, check=True)
        lines = [l[3:] for l in run.stdout.splitlines() if l.startswith(tag)]
        with open(os.path.join(here, name + suffix + ext), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
