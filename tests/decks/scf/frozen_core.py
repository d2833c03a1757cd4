#!/usr/bin/env python3
# deck test: deck.frozen_core.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.frozen_core.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""A frozen core beyond the atoms' own cores: water of examples/first.in with "$scf core=2" (O 1s and
2s frozen), each method against Psi4 1.3.2 with num_frozen_docc 2 (STO-3G, conventional integrals,
puream true, energies converged to 1e-12):

- MP2 -74.979111620975, CISD (detci) -74.996408295325, CCSD -74.997426957418 (the SCF -74.942079928192);
  to 1e-8: freezing one orbital, the atoms' own core, moves each by more than 1e-4.
- CCD runs to its energy; RILMP2 with every virtual in every domain equals RIMP2 (cc-pVDZ with
  cc-pVDZ-JKFIT, both with core=2) to 1e-8.

And a frozen core short of the atoms' own: CO (C first, R = 2.1316 bohr) in STO-3G with "$scf core=1"
freezes O 1s, the lowest, not C 1s (the first atom's core, 1.9e-4 higher in both): MP2 against Psi4's
conventional MP2 with num_frozen_docc 1 (-111.352959329952), RIMP2 on stored three-index integrals
(invert=0) against Psi4's DF-MP2 with def2-qzvpp-jkfit, the same universal set (-111.353136909772), to 1e-8.

Usage: frozen_core.py --binary PATH --data DIR [--mpiexec PATH] [--np N]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
PSI4 = {"mp2": -74.979111620975, "cisd": -74.996408295325, "ccsd": -74.997426957418}
# CO with core=1: theory, basis, Psi4's energy
CO_PSI4 = [("mp2", "STO-3G", -111.352959329952), ("rimp2", "STO-3G&def2-universal-jkfit", -111.353136909772)]


def deck(theory, basis="STO-3G"):
    lines = ["Water with the two lowest orbitals frozen.",
             "$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule", " units=b cartesian",
             " set = %s" % basis] + WATER + ["$end", "$scf core=2 convergence=1e-10 $end", "$ci ecut=0 $end"]
    return "\n".join(lines) + "\n"


def co_deck(theory, basis):
    lines = ["CO with its lowest orbital frozen.",
             "$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule", " units=b cartesian",
             " set = %s" % basis, " 6 0 0 0", " 8 0 0 2.1316", "$end", "$scf core=1 convergence=1e-10 $end",
             "$integral invert=0 $end"]
    return "\n".join(lines) + "\n"


def main():
    args = ds.arguments()
    faults = []
    for theory, ref in PSI4.items():
        e = ds.energy(ds.run(args, deck(theory), "qv_core_"))
        print("%-6s %.12f  Psi4 %.12f  %.1e" % (theory, e, ref, e - ref))
        if abs(e - ref) > 1e-8:
            faults.append(theory)
    e = ds.energy(ds.run(args, deck("ccd"), "qv_core_"))
    print("ccd    %.12f" % e)
    fitted = "cc-pVDZ&cc-pVDZ-JKFIT"
    local = ds.energy(ds.run(args, deck("rilmp2", fitted), "qv_core_"))
    canonical = ds.energy(ds.run(args, deck("rimp2", fitted), "qv_core_"))
    print("rilmp2 %.12f  rimp2 %.12f  %.1e" % (local, canonical, local - canonical))
    if abs(local - canonical) > 1e-8:
        faults.append("rilmp2")
    for theory, basis, ref in CO_PSI4:
        e = ds.energy(ds.run(args, co_deck(theory, basis), "qv_core_"))
        print("CO %-6s %.12f  Psi4 %.12f  %.1e" % (theory, e, ref, e - ref))
        if abs(e - ref) > 1e-8:
            faults.append("CO " + theory)
    if faults:
        sys.exit("off: " + ", ".join(faults))


if __name__ == "__main__":
    main()
