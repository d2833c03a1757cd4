#!/usr/bin/env python3
# deck test: deck.rimp2df_checks timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Checks of RIMP2DF and RIMP2DF_PARAM (MP2 on the RI-HF reference with the active occupied
orbitals canonical for F + V_xc of the parametrised functional), each between runs of the program.

- Functional HF adds no potential: RIMP2DF is RIMP2 on the same orbitals (1e-10 Eh), closed shell
  and the unrestricted water cation.
- The closed shell through the unrestricted path (restrict=0) gives the same energy (1e-10 Eh).
- The "PT2>g=" of p(3) and p(4) along the direction u = (1, -0.6) in them equal the central
  difference of the "PT2>E=" second-order energy along u (step 1e-3 p(k) u(k) in each; the
  reference does not move with p, so the quotient carries no SCF noise), to 1e-8, closed shell and
  unrestricted cation: the derivatives of 0.054 and 0.027 enter with weights of different size
  and sign, so a lost factor in either shows by orders of magnitude and the two cannot cancel.
  "PT2>E=" is the " E2   =" of the report.
- The four-index MP2DF_PARAM on the same functional and orbital basis differs only by the fit:
  the derivatives agree to 1e-4 (1.2e-5 here) and E2 to 2e-4 (4.5e-5 here).
- 2 processes give the same "PT2>" lines (1e-10).
Water of the reference geometry A in cc-pVDZ with cc-pVDZ-JKFIT, the parametrised functional of
tests/decks/correlation/mp2df_param_water.in.

Usage: rimp2df_checks.py --binary PATH --data DIR [--mpiexec PATH]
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
P = [0.5, 2.0, 0.3, 0.2]
U = (1.0, -0.6)  # the direction in p(3), p(4) of the parameter difference
VGGA = "vgga n=1 1 2 p=%s"


def deck(theory, functional, charge=(), scf="", fit="&cc-pVDZ-JKFIT"):
    lines = ["$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule"] + list(charge)
    lines += [" units=b cartesian", " set = cc-pVDZ%s" % fit] + WATER
    # RIMP2 reads no "$dft": the default functional HF is RIMP2DF's of none.
    lines += ["$end"] + (["$dft functional=%s $end" % functional] if functional else [])
    lines += ["$scf convergence=1e-10%s $end" % scf, "$integral invert=0 $end"]
    return lines


def vgga(p):
    return VGGA % " ".join("%.17g" % v for v in p)


def pt2(report):
    e2 = float(re.search(r"PT2>E=\s*(\S+)", report).group(1))
    return e2, [float(v) for v in re.findall(r"PT2>g=\s*(\S+)", report)]


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvrdf.") as (work, env):
        run = lambda lines, argv=(binary,): deck_script.run_in(list(argv), work, env, lines, required=" E2")
        energy = lambda lines: deck_script.energy(run(lines))
        for label, charge, scf in [("closed", (), ""), ("cation", CATION, " restrict=0")]:
            check("HF functional %s: RIMP2DF against RIMP2" % label,
                  energy(deck("rimp2df", "hf", charge, scf)), energy(deck("rimp2", None, charge, scf)), 1e-10)
        check("closed shell through the unrestricted path", energy(deck("rimp2df", vgga(P), scf=" restrict=0")),
              energy(deck("rimp2df", vgga(P))), 1e-10)
        for label, charge, scf in [("closed", (), ""), ("cation", CATION, " restrict=0")]:
            report = run(deck("rimp2df_param", vgga(P), charge, scf))
            e2, g = pt2(report)
            check("%s PT2>E against E2" % label, e2, float(re.search(r" E2   =\s*(\S+)", report).group(1)), 5e-9)
            # One difference along u in p(3), p(4) sees both derivatives (step t in units of u).
            t = 1e-3
            h = {2: t * P[2] * U[0], 3: t * P[3] * U[1]}
            up, down = list(P), list(P)
            for k, hk in h.items():
                up[k] += hk
                down[k] -= hk
            diff = (pt2(run(deck("rimp2df_param", vgga(up), charge, scf)))[0] -
                    pt2(run(deck("rimp2df_param", vgga(down), charge, scf)))[0]) / (2 * t)
            along = sum(g[k] * h[k] / t for k in h)
            check("%s PT2>g(2, 3) along u against differences" % label, along, diff, 1e-8)
            if label == "closed":
                conv_e2, conv_g = pt2(run(deck("mp2df_param", vgga(P), charge, scf, fit="")))
                check("E2 against the four-index MP2DF", e2, conv_e2, 2e-4)
                for k in (2, 3):
                    check("PT2>g(%d) against the four-index MP2DF" % k, g[k], conv_g[k], 1e-4)
                if args.mpiexec:
                    e2n, gn = pt2(run(deck("rimp2df_param", vgga(P), charge, scf),
                                      argv=(args.mpiexec, "-n", "2", binary)))
                    check("2 processes PT2>E", e2n, e2, 1e-10)
                    for k in (2, 3):
                        check("2 processes PT2>g(%d)" % k, gn[k], g[k], 1e-10)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
