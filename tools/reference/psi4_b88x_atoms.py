#!/usr/bin/env python3
"""psi4 UKS energies of free atoms with Becke 88 exchange alone (no correlation).

Writes one psi4 input per atom into a work directory, runs the installed psi4 on it (the Debian
package, psi4 1.3.2) and prints "symbol energy" lines. Only the atoms whose ground state is
spherical in a UKS calculation are listed by default (H, He, Li, N quartet, Ne, Na, Ar).

Settings: cc-pVTZ with spherical functions (psi4 reads the same Gaussian94 files that
data/basis.lib was converted from), exact integrals (scf_type pk), 300 radial x 590 angular grid
points, e_convergence 1e-11, d_convergence 1e-9. --fine uses 500 x 974 points.

Usage: python3 tools/reference/psi4_b88x_atoms.py [--workdir DIR] [--fine] [--atoms H He ...]
"""

import argparse
import re

from psi4_run import run, workdir

MULTIPLICITY = {"H": 2, "He": 1, "Li": 2, "N": 4, "Ne": 1, "Na": 2, "Ar": 1}

TEMPLATE = """memory 2 gb
molecule {{
0 {mult}
{sym}
symmetry c1
}}
set basis cc-pvtz
set puream true
set reference uks
set scf_type pk
set e_convergence 1e-11
set d_convergence 1e-9
set maxiter 200
set dft_radial_points {radial}
set dft_spherical_points {spherical}
set dft_basis_tolerance 1e-14
b88x = {{"name": "B88X", "x_functionals": {{"GGA_X_B88": {{}}}}, "c_functionals": {{}}}}
e = energy('scf', dft_functional=b88x)
print_out("RESULT {sym} %.10f\\n" % e)
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--atoms", nargs="+", default=list(MULTIPLICITY))
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--fine", action="store_true")
    args = ap.parse_args()
    work = workdir(args.workdir, "psi4_b88x_")
    radial, spherical = (500, 974) if args.fine else (300, 590)
    for sym in args.atoms:
        text = run(work, sym, TEMPLATE.format(sym=sym, mult=MULTIPLICITY[sym], radial=radial, spherical=spherical), quiet=True, threads=1)
        m = re.search(r"^RESULT \S+ (-?[0-9.]+)$", text, re.M)
        print("%-2s %s" % (sym, m.group(1) if m else "failed"))


if __name__ == "__main__":
    main()
