#!/usr/bin/env python3
# deck test: deck.mp2df_functionals processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""What the functional changes in MP2DF: only the parametrised form of "$dft" (its sizes n and
parameters p) enters, as a model potential added to F in the active occupied block; the named
functional's own exchange-correlation potential does not. Water of geometry A in cc-pVDZ on the HF
reference, each row against a peer's number:

- b3lyp, blyp and pbe without n hold an empty form: their potential is zero and the energy is the
  peer's HF-MP2 (psi4 1.3.2, frozen core), E -76.2020257798, to 1e-9; the water cation through the
  open-shell path likewise the peer's UHF-MP2, -75.7757268829. Had their own potentials been added,
  psi4's would give E2 -0.16352 (b3lyp), -0.15598 (blyp) and -0.15574 (pbe) in place of -0.21223:
  5e-2 from the HF-MP2 and at least 2.4e-4 from each other.
- The form of n = 1 1 1 with p(3) = 1 is exactly the Slater exchange potential -(6 rho_s / pi)^(1/3),
  whatever the name beside it (vgga, pbe): the peer's number is psi4's matrix of that potential
  (LDA_X on its 200 x 974 grid) added to its HF Fock matrix, the active occupied block made
  diagonal, then the closed-shell MP2 sum over the semicanonical energies, E -76.1495674837, to
  5e-9 (the grids differ by 3e-10); the nearest wrong answers, the HF-MP2 and the form with b3lyp's
  p(3) = 0.81 (n given, p not), lie 5e-2 and 8e-3 away.
- MP2DF_PARAM with b3lyp has no parameters of the form to vary: no "PT2>g=" line, and "PT2>E=" is
  the peer's HF-MP2 E2 -0.2122299599.
- b3lyp on 2 processes gives the 1-process energy (1e-10).

Usage: mp2df_functionals.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
CATION = [" charge=1", " multiplicity=2"]
HF_MP2 = -76.2020257798  # psi4 1.3.2 conventional MP2, frozen core
HF_MP2_E2 = -0.2122299599
UHF_MP2_CATION = -75.7757268829
SLATER = -76.1495674837  # psi4 1.3.2 LDA_X matrix, MP2 over the semicanonical occupied orbitals
SLATER_FORM = "n=1 1 1 p=0.5 2.0 1.0"

# (label, theory, functional, charge, scf, peer energy, tolerance)
CASES = [
    ("b3lyp", "mp2df", "b3lyp", (), "", HF_MP2, 1e-9),
    ("blyp", "mp2df", "blyp", (), "", HF_MP2, 1e-9),
    ("pbe", "mp2df", "pbe", (), "", HF_MP2, 1e-9),
    ("b3lyp, cation unrestricted", "mp2df", "b3lyp", CATION, " restrict=0", UHF_MP2_CATION, 1e-9),
    ("vgga Slater form", "mp2df", "vgga " + SLATER_FORM, (), "", SLATER, 5e-9),
    ("pbe with the Slater form", "mp2df", "pbe " + SLATER_FORM, (), "", SLATER, 5e-9),
]


def deck(theory, functional, charge=(), scf=""):
    lines = ["$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule"] + list(charge)
    lines += [" units=b cartesian", " set = cc-pVDZ"] + WATER + ["$end"]
    lines += ["$scf convergence=1e-10%s $end" % scf, "$dft functional=%s $end" % functional]
    return lines


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvmdf.") as (work, env):
        run = lambda lines, argv=(binary,): deck_script.run_in(list(argv), work, env, lines, required=" E2     =")
        energies = {}
        for label, theory, functional, charge, scf, peer, tol in CASES:
            energies[label] = deck_script.energy(run(deck(theory, functional, charge, scf)))
            check("%s against the peer" % label, energies[label], peer, tol)
        report = run(deck("mp2df_param", "b3lyp"))
        lines = len(re.findall(r"PT2>g=", report))
        print("b3lyp MP2DF_PARAM: %d PT2>g= lines %s" % (lines, "ok" if lines == 0 else "FAIL"))
        failures += lines != 0
        check("b3lyp PT2>E against the peer's E2", float(re.search(r"PT2>E=\s*(\S+)", report).group(1)), HF_MP2_E2,
              1e-9)
        if args.mpiexec:
            two = deck_script.energy(run(deck("mp2df", "b3lyp"), argv=(args.mpiexec, "-n", "2", binary)))
            check("b3lyp on 2 processes", two, energies["b3lyp"], 1e-10)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
