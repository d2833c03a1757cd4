#!/usr/bin/env python3
# deck test: deck.writer_energies.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.writer_energies.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""Restricted Hartree-Fock energies at the default cut-offs, by every four-index road: HNO and N2 in
6-31G with the shell-pair writer ("$integral routine=0", and 2, which takes the same writer), the
unit writer (routine 1, the default), the writer of both pair orders ("storage=2") and the direct
builds ("direct=1"), each against Psi4 1.3.2 to 2.5e-10, and the roads' spread below 1e-10.

References, Psi4 1.3.2 (NWChem 7.0.2 gives -129.712113925519 for HNO), geometries in bohr:
    molecule { units bohr
    0 1
    N 0.0 0.0 0.0
    O 2.290348064055 0.0 0.0
    H -0.640718721342 1.903857156971 0.0
    symmetry c1
    no_reorient
    no_com }
    set basis 6-31g
    set puream true
    set scf_type pk
    set e_convergence 1e-11
    set d_convergence 1e-10
    energy('scf')
gives HNO -129.712113925644; the same with "N 0.0 0.0 0.0" and "N 0.0 0.0 2.074" gives N2
-108.867773673701. Screens scaled wrongly at the cut-off gave 2.1e-9 below (HNO, unit writer and
direct), 4.6e-10 above (HNO, shell-pair writer), 5.4e-10 and 1.9e-9 above (N2).

Usage: writer_energies.py --binary PATH --data DIR [--mpiexec PATH] [--np N]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

MOLECULES = {
    "HNO": ([" 7  0.0 0.0 0.0", " 8  2.290348064055 0.0 0.0", " 1 -0.640718721342 1.903857156971 0.0"],
            -129.712113925644),
    "N2": ([" 7  0.0 0.0 0.0", " 7  0.0 0.0 2.074"], -108.867773673701),
}
ROADS = {"routine 0": "routine=0", "routine 1": "routine=1", "routine 2": "routine=2",
         "storage 2": "storage=2", "direct": "direct=1"}


def deck(atoms, road):
    lines = ["Restricted Hartree-Fock at the default cut-offs.",
             "$control task=energy theory=hf basis=basis.lib $end", "$molecule", " units=b cartesian",
             " set = 6-31G"] + atoms + ["$end", "$scf convergence=1e-10 $end", "$integral %s $end" % road]
    return "\n".join(lines) + "\n"


def main():
    args = ds.arguments()
    faults = []
    for name, (atoms, psi4) in MOLECULES.items():
        energies = []
        for road, key in ROADS.items():
            e = ds.energy(ds.run(args, deck(atoms, key), "qv_writers_"))
            energies.append(e)
            print("%-4s %-10s %.11f  Psi4 %.12f  %+.1e" % (name, road, e, psi4, e - psi4))
            if abs(e - psi4) > 2.5e-10:
                faults.append("%s %s" % (name, road))
        spread = max(energies) - min(energies)
        print("%-4s spread of the roads %.1e" % (name, spread))
        if spread > 1e-10:
            faults.append("%s spread" % name)
    if faults:
        sys.exit("off: " + ", ".join(faults))


if __name__ == "__main__":
    main()
