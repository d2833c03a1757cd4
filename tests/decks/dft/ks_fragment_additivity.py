#!/usr/bin/env python3
# deck test: deck.ks_fragment_additivity timeout=300 release -- --binary {binary} --data {source}/data
"""What the fit costs between fragments in theory DFT: two He atoms (cc-pVDZ) 100 and 1000 bohr apart
against twice one atom, with two fit sets.

The exchange-correlation energy is that of the fitted density, whose charge the Coulomb-metric fit does
not hold to the electron count; each atom's fit then feels the other's missing charge, so E(He2, R) -
2 E(He) falls off as 1/R instead of vanishing. Checked: the fitted charge of one atom (print key CHARGES)
against the fit of psi4 1.3.2's Hartree-Fock density in the same fit set (pk, puream; def2-tzvp-jkfit,
the source of def2-universal-jkfit's He: 1.997186; cc-pvdz-ri: 2.041550; the Kohn-Sham density differs
by less than the tolerance), the 1/R law (the difference at 100 bohr ten times that at 1000), its
coefficient R (E(He2, R) - 2 E(He)) as the README gives it, and theories HF and DFT_N4 additive to 1e-10
at both distances.

Usage: ks_fragment_additivity.py --binary PATH --data DIR
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# fit set, psi4's fitted charge and its tolerance, the README's coefficient (Eh bohr)
CASES = [("def2-universal-jkfit", 1.997186, 5e-4, -2.7e-3),
         ("cc-pVDZ-RI", 2.041550, 2e-4, 3.2e-2)]
DISTANCES = (100.0, 1000.0)


def deck(theory, fit, distance, key=""):
    atoms = [" 2 0.0 0.0 0.0"] + ([" 2 0.0 0.0 %.1f" % distance] if distance else [])
    return "\n".join(["He atoms.", "$control task=energy theory=%s basis=basis.lib%s $end" % (theory, key),
                      "$molecule", " units=b cartesian", " set = cc-pVDZ&" + fit] + atoms + ["$end", ""])


def main():
    args = ds.arguments()
    faults = 0
    for theory in ("hf", "dft_n4"):
        one = ds.energy(ds.run(args, deck(theory, CASES[0][0], None), "qv_frag_"))
        for r in DISTANCES:
            two = ds.energy(ds.run(args, deck(theory, CASES[0][0], r), "qv_frag_"))
            faults += ds.near("%s He2 at %g bohr - 2 He" % (theory, r), two - 2 * one, 0.0, 1e-10)
    for fit, charge, tol, coefficient in CASES:
        report = ds.run(args, deck("dft", fit, None, " print=charges"), "qv_frag_")
        faults += ds.near("DFT %s: fitted charge of He" % fit,
                          float(re.search(r"^\s+total\s+(\S+)", report, re.M).group(1)), charge, tol)
        one = ds.energy(report)
        d = {r: ds.energy(ds.run(args, deck("dft", fit, r), "qv_frag_")) - 2 * one for r in DISTANCES}
        faults += ds.near("DFT %s: (E at 100 bohr) / (E at 1000 bohr)" % fit, d[100.0] / d[1000.0], 10.0, 0.3)
        faults += ds.near("DFT %s: 1000 (E(He2, 1000) - 2 E(He))" % fit, 1000.0 * d[1000.0], coefficient,
                          0.05 * abs(coefficient))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
