#!/usr/bin/env python3
"""psi4 Hartree-Fock energies of the molecules of the Hartree-Fock decks (tests/decks/hf_*).

Writes one psi4 input per case into a work directory, runs the installed psi4 (the Debian
package, psi4 1.3.2, which reads the same Gaussian94 basis files that data/basis.lib was
converted from) and prints "name energy" lines, with <S^2> after the energy for UHF.

Settings: spherical functions (puream true), exact conventional integrals (scf_type pk), no
symmetry, e_convergence and d_convergence 1e-10; geometries in bohr.

Usage: python3 tools/reference/psi4_hf_energies.py [--workdir DIR] [--cases NAME ...]
"""

import argparse
import re

from psi4_run import HYDROXYL, WATER, run, workdir

AMMONIA = """N  0.0 0.0 0.2138
H  0.0 1.7720 -0.4989
H  1.5346 -0.8860 -0.4989
H -1.5346 -0.8860 -0.4989"""

METHYLENE = """C 0.0 0.0 0.1985
H 0.0 1.8920 -0.5955
H 0.0 -1.8920 -0.5955"""

# Geometry B, given in the decks in angstrom (O 0 0 0.1173; H 0 +-0.7572 -0.4692),
# here in bohr with the program's 0.529177249 angstrom per bohr.
WATER_B = """O 0.0  0.0             0.221664858460
H 0.0  1.430900518552 -0.886659433841
H 0.0 -1.430900518552 -0.886659433841"""

# name: (geometry, charge, multiplicity, basis, reference)
CASES = {
    "water_sto3g": (WATER, 0, 1, "sto-3g", "rhf"),
    "water_ccpvdz": (WATER, 0, 1, "cc-pvdz", "rhf"),
    "water_cation_sto3g_uhf": (WATER, 1, 2, "sto-3g", "uhf"),
    "water_cation_sto3g_rohf": (WATER, 1, 2, "sto-3g", "rohf"),
    "water_b_sto3g": (WATER_B, 0, 1, "sto-3g", "rhf"),
    "water_b_def2svp": (WATER_B, 0, 1, "def2-svp", "rhf"),
    "ammonia_def2svp": (AMMONIA, 0, 1, "def2-svp", "rhf"),
    "hydroxyl_ccpvdz_uhf": (HYDROXYL, 0, 2, "cc-pvdz", "uhf"),
    "hydroxyl_ccpvdz_rohf": (HYDROXYL, 0, 2, "cc-pvdz", "rohf"),
    "methylene_def2svp_uhf": (METHYLENE, 0, 3, "def2-svp", "uhf"),
}

TEMPLATE = """memory 2 gb
molecule {{
units bohr
{charge} {mult}
{geometry}
symmetry c1
no_reorient
no_com
}}
set basis {basis}
set puream true
set scf_type pk
set reference {reference}
set e_convergence 1e-10
set d_convergence 1e-10
e = energy('scf')
print_out("\\nRESULT %.12f\\n" % e)
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--cases", nargs="*", default=list(CASES))
    args = ap.parse_args()
    work = workdir(args.workdir, "psi4hf.")
    for name in args.cases:
        geometry, charge, mult, basis, reference = CASES[name]
        text = run(work, name, TEMPLATE.format(charge=charge, mult=mult, geometry=geometry, basis=basis,
                                               reference=reference))
        m = re.search(r"RESULT (-?\d+\.\d+)", text)
        s2 = re.search(r"@S\^2 Observed:\s+(\S+)", text)  # unrestricted runs: <S^2> of its orbitals
        print(name, m.group(1) if m else "?", s2.group(1) if s2 else "")


if __name__ == "__main__":
    main()
