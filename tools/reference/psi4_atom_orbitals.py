#!/usr/bin/env python3
"""psi4 Kohn-Sham orbital energies of a free closed-shell atom with a named functional.

Writes one psi4 input per atom into a work directory, runs the installed psi4 on it (the Debian
package, psi4 1.3.2, which evaluates the functional with libxc) and prints "symbol e1 e2 ..." lines,
the alpha orbital energies in hartree.

Settings: RKS, cc-pVTZ with spherical functions (psi4 reads the same Gaussian94 files that
data/basis.lib was converted from), exact integrals (scf_type pk), 300 radial x 590 angular grid
points, e_convergence 1e-11, d_convergence 1e-9.

Usage: python3 tools/reference/psi4_atom_orbitals.py [--functional blyp] [--workdir DIR] [--atoms He Ne ...]
"""

import argparse
import re

from psi4_run import run, workdir

TEMPLATE = """memory 2 gb
molecule {{
0 1
{sym}
symmetry c1
}}
set basis cc-pvtz
set puream true
set reference rks
set scf_type pk
set e_convergence 1e-11
set d_convergence 1e-9
set maxiter 200
set dft_radial_points 300
set dft_spherical_points 590
set dft_basis_tolerance 1e-14
e, wfn = energy('{functional}', return_wfn=True)
print_out("RESULT {sym} " + " ".join("%.8f" % x for x in wfn.epsilon_a().to_array()) + "\\n")
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--atoms", nargs="+", default=["He"])
    ap.add_argument("--functional", default="blyp")
    ap.add_argument("--workdir", default=None)
    args = ap.parse_args()
    work = workdir(args.workdir, "psi4_orbitals_")
    for sym in args.atoms:
        text = run(work, sym, TEMPLATE.format(sym=sym, functional=args.functional), quiet=True, threads=1)
        m = re.search(r"^RESULT \S+ (.*)$", text, re.M)
        print("%-2s %s" % (sym, m.group(1) if m else "failed"))


if __name__ == "__main__":
    main()
