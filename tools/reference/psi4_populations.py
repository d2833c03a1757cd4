#!/usr/bin/env python3
"""psi4 populations, bond indices, dipoles and polarisabilities of the property decks (tests/decks/prop_*).

Runs the installed psi4 (the Debian package, psi4 1.3.2) on each case and prints its Mulliken
charges, Mayer bond indices (atom pairs above 0.01), dipole (au) and, where asked, the coupled
Hartree-Fock static polarisability (au), one "name key values" line each.

Settings: spherical functions (puream true), exact conventional integrals (scf_type pk), no
symmetry, e_convergence 1e-11, d_convergence 1e-10; geometries in bohr.

Usage: python3 tools/reference/psi4_populations.py [--workdir DIR] [--cases NAME ...]
"""

import argparse

from psi4_run import HYDROXYL, WATER, run, workdir

# Water of geometry A bent out of its symmetry plane: no element of the polarisability vanishes.
WATER_BENT = """O  0.0 -0.143225816552 0.05
H  1.638036840407 1.136548822547 0.0
H -1.638036840407 1.236548822547 -0.1"""

# name: (geometry, charge, multiplicity, basis, reference, polarisability)
CASES = {
    "water_ccpvdz": (WATER, 0, 1, "cc-pvdz", "rhf", True),
    "water_bent_ccpvdz": (WATER_BENT, 0, 1, "cc-pvdz", "rhf", True),
    "water_cation_ccpvdz_uhf": (WATER, 1, 2, "cc-pvdz", "uhf", False),
    "hydroxyl_ccpvdz_uhf": (HYDROXYL, 0, 2, "cc-pvdz", "uhf", False),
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
set e_convergence 1e-11
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
oeprop(wfn, 'MULLIKEN_CHARGES', 'MAYER_INDICES', 'DIPOLE')
q = wfn.atomic_point_charges().np
print_out("\\nRESULT energy %.10f\\n" % e)
print_out("RESULT mulliken " + " ".join("%.6f" % x for x in q) + "\\n")
B = wfn.variable("MAYER_INDICES").np if hasattr(wfn, "variable") else None
d = [psi4.variable("SCF DIPOLE X"), psi4.variable("SCF DIPOLE Y"), psi4.variable("SCF DIPOLE Z")]
print_out("RESULT dipole " + " ".join("%.6f" % (x / psi4.constants.dipmom_au2debye) for x in d) + "\\n")
{polar}
"""

POLAR = """set e_convergence 1e-11
properties('scf', properties=['dipole_polarizabilities'])
print_out("RESULT polar " + " ".join("%.6f" % psi4.variable("DIPOLE POLARIZABILITY " + k) for k in ("XX", "YY", "ZZ", "XY", "XZ", "YZ")) + "\\n")
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--cases", nargs="*", default=list(CASES))
    args = ap.parse_args()
    work = workdir(args.workdir, "psi4pop.")
    for name in args.cases:
        geometry, charge, mult, basis, reference, polar = CASES[name]
        text = run(work, name, TEMPLATE.format(charge=charge, mult=mult, geometry=geometry, basis=basis,
                                               reference=reference, polar=POLAR if polar else ""))
        for line in text.splitlines():
            if line.startswith("RESULT"):
                print(name, line[7:])
        # The bond-index table psi4 prints (upper triangle of the pairs).
        at = text.find("Mayer Bond Indices")
        if at >= 0:
            print(name, "mayer-table")
            print(text[at:at + 1200])


if __name__ == "__main__":
    main()
