#!/usr/bin/env python3
# deck test: deck.ri_ccsdsd_exact_fit processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The density-fitted CCSD excited state (theory RICCSDSD) against the stored-integral one (CCSDSD)
where the fit is exact.

With a fit set that spans every product of two basis functions the fitted integrals equal the
four-index ones, so every step of the fitted road (its SCF, CCSD, the CIS start and the state's
right and left vectors) must give the stored road's numbers. One-centre sets of s primitives do
this by the Gaussian product rule (correlation/ri_ccsdsd_exact.lib): He (one occupied orbital,
two virtual) and Be (two occupied, one virtual), every electron correlated. Checked: the state's
total energy ("eng> E=", the record "Energy") and the CCSD energy to 1e-9 (the two roads agree
to 1.2e-10; the fit metric's condition near 1e5 sets the rounding), the fitted run's " state="
line and no iteration left unconverged; the fitted run on 1 and 2 processes. The word makes no
density of its state, so the fitted run solves neither the state's left vector nor the CCSD
multipliers ("E1(CCSD):") that would feed one: nothing printed reads them.

Usage: ri_ccsdsd_exact_fit.py --binary PATH --data DIR [--mpiexec PATH]
(the library is read from this script's folder; --data is accepted for the common command line)
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# label, Z, state keys, processes of the fitted run
CASES = [("he state 2 of 3", 2, "state=2 3", 1),
         ("be state 1 of 2", 4, "state=1 2", 2)]
TOL = 1e-9


def deck(word, z, states):
    return ["$control task=energy theory=%s basis=ri_ccsdsd_exact.lib %s $end" % (word, states),
            "$molecule", " units=b cartesian", " set = s3&s3-products", " %d 0.0 0.0 0.0" % z, "$end",
            "$scf convergence=1e-11 core=0 $end", "$integral invert=0 $end"]


def ccsd(report):
    return float(re.search(r" E\(CCSD\) =\s+(\S+)", report).group(1))


def main():
    args = deck_script.arguments()
    failures = 0
    with deck_script.scratch(HERE, "qvriccsdsd.") as (work, env):
        for label, z, states, np in CASES:
            stored = deck_script.run_in([os.path.abspath(args.binary)], work, env, deck("ccsdsd", z, states))
            program = ed.launcher(work, os.path.abspath(args.binary), args.mpiexec, np)
            fitted = deck_script.run_in([program], work, env, deck("riccsdsd", z, states))
            for what, f, s in (("energy", deck_script.energy(fitted), deck_script.energy(stored)),
                               ("E(CCSD)", ccsd(fitted), ccsd(stored))):
                ok = abs(f - s) <= TOL
                failures += 0 if ok else 1
                print(f"{label} {what}: fitted {f: .12f} stored {s: .12f} {'ok' if ok else 'FAIL'}")
            if " state=%s\n" % states.split("=")[1].split()[0] not in fitted or "did not converge" in fitted:
                failures += 1
                print(f"{label}: the fitted report lacks its state line or did not converge FAIL")
            if "E1(CCSD):" in fitted:
                failures += 1
                print(f"{label}: the fitted run solved the multipliers of a density it does not make FAIL")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
