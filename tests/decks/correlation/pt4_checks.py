#!/usr/bin/env python3
# deck test: deck.pt4_checks timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Checks of PT4SDTQ and PT4SDQ, the fourth-order series on zeroth-order orbitals (occupied ones
canonical for F + V_xc of the functional, virtual ones for F), each between runs of the program and
closed forms.

- Functional HF adds no potential, the zeroth-order orbitals are the canonical ones: PT4SDTQ is
  MP4SDTQ and PT4SDQ is MP4SDQ (1e-10 Eh), with the ladder through the AO integrals and with the
  four-virtual integrals, water in STO-3G of a geometry without symmetry.
- PT4SDQ with the parametrised functional is PT4SDTQ less its printed triples E(4)3 (2e-10).
- Print key PT4DOO: the derivatives of the series with respect to the occupied Fock block ("Doo")
  equal their central differences (1e-7; leaving the second-order doubles out of the density moves
  them by >1e-3), 1 and 3 processes, both ladders.
- Print key PT4YNO on H2 (STO-3G, the bond centred, the AO ladder): one "Yno" line per
  coefficient, and the derivatives keep the inversion symmetry: equal on the two atoms for the
  gerade column, opposite for the ungerade one (1e-9; a coefficient left moved after its step
  breaks it).
- PT4YNO with the four-virtual integrals, water (frozen core, 42 coefficients), 1 and 3 processes:
  dE/dC from the densities (the energy's derivatives in the integral and Fock blocks contracted
  with the blocks' derivatives) equals the central differences of the energy (1e-7; they agree to
  3e-9; leaving out the virtual Fock-block density moves them by >1e-3).
- Water with the parametrised functional: E(2) + the SCF energy equals the MP2DF energy, MP2 over
  the same zeroth-order orbitals and energies (1e-9; the pieces are printed to 1e-10).
- H2 in STO-3G is a two-level model (one occupied and one virtual orbital, singles and triples
  absent by symmetry): with K the coupling <D|H|0>, d = 2(e_u - e_g) and v = <D|H|D> - E_HF - d,
  E(2) = -K^2/d, E(3) = K^2 v/d^2, E(4) doubles = -K^2 v^2/d^3, the renormalisation K^4/d^3.
  K^2 and <D|H|D> - E_HF do not depend on the functional; the functional moves only e_g, so
  from the HF run and d of the functional's run the series predicts E(3) and E(4) of the
  functional's run (5e-9; the shift of e_g, 0.117 Eh, moves E(3) by 1e-3 if the occupied Fock
  departure were lost, by 5e-4 if halved).
- 3 processes give the same water energy (1e-10) in the PT4YNO run.

Usage: pt4_checks.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.1",
         " 1 -1.638036840407 1.136548822547 0.0"]
H2 = [" 1  0.0 0.0 0.0", " 1  0.0 0.0 1.4"]
H2C = [" 1  0.0 0.0 -0.7", " 1  0.0 0.0 0.7"]
VGGA = "vgga n=1 1 2 p=0.5 2.0 0.3 0.2"


# MP4SDQ and MP4SDTQ read no "$dft" (functional None): HF is the series' default.
def deck(theory, functional, atoms=WATER, v4=0, keys=""):
    return ["$control task=energy theory=%s basis=basis.lib%s $end" % (theory, keys), "$molecule",
            " units=b cartesian", " set = STO-3G"] + atoms + [
            "$end"] + (["$dft functional=%s $end" % functional] if functional else []) + [
            "$ci v4=%d $end" % v4, "$scf convergence=1e-11 $end"]


def piece(report, name):
    return float(re.search(r" %s\s*=\s*(\S+)" % re.escape(name), report).group(1))


def lines(report, key, title):
    """{(i, j): value} of the key's lines after the title."""
    text = report[report.index(title):]
    out = {}
    for m in re.finditer(r"%s\(\s*(\d+),\s*(\d+)\)=\s*(\S+)" % key, text):
        if (int(m.group(1)), int(m.group(2))) in out:
            break
        out[(int(m.group(1)), int(m.group(2)))] = float(m.group(3))
    return out


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvpt4.") as (work, env):
        run = lambda lines, argv=(binary,), need=" E(4)": deck_script.run_in(list(argv), work, env, lines,
                                                                               required=need)
        energy = lambda lines, need=" E(4)": deck_script.energy(run(lines, need=need))
        for v4 in (0, 1):
            check("HF functional, v4=%d: PT4SDTQ against MP4SDTQ" % v4, energy(deck("pt4sdtq", "hf", v4=v4)),
                  energy(deck("mp4sdtq", None, v4=v4)), 1e-10)
            check("HF functional, v4=%d: PT4SDQ against MP4SDQ" % v4, energy(deck("pt4sdq", "hf", v4=v4)),
                  energy(deck("mp4sdq", None, v4=v4)), 1e-10)
        sdq = energy(deck("pt4sdq", VGGA))
        for v4, argv in ((0, (binary,)), (1, (args.mpiexec, "-n", "3", binary) if args.mpiexec else (binary,))):
            report = run(deck("pt4sdtq", VGGA, v4=v4, keys=" print=+PT4DOO"), argv=argv)
            if v4 == 0:
                check("PT4SDQ against PT4SDTQ less E(4)3", sdq,
                      deck_script.energy(report) - piece(report, "E(4)3"), 2e-10)
            analytic = lines(report, "Doo", "dE/dFoo of the series")
            numeric = lines(report, "Doo", "Doo, central differences")
            same = len(analytic) == 10 and sorted(analytic) == sorted(numeric)
            failures += 0 if same else 1
            print("Doo elements: %d and %d, the same in both blocks: %s" % (len(analytic), len(numeric), same))
            worst = max(abs(analytic[k] - numeric[k]) for k in analytic)
            check("Doo, v4=%d, %s: largest difference" % (v4, "3 processes" if len(argv) > 1 else "1 process"),
                  worst, 0.0, 1e-7)
        yno = lines(run(deck("pt4sdtq", VGGA, H2C, keys=" print=+PT4YNO")), "Yno", "Yno, central differences")
        failures += 0 if sorted(yno) == [(0, 0), (0, 1), (1, 0), (1, 1)] else 1
        print("Yno lines:", sorted(yno))
        check("Yno gerade column, both atoms", yno[(0, 0)], yno[(1, 0)], 1e-9)
        check("Yno ungerade column, both atoms", yno[(0, 1)], -yno[(1, 1)], 1e-9)
        yno_energies = []
        for argv in ((binary,), (args.mpiexec, "-n", "3", binary) if args.mpiexec else (binary,)):
            report = run(deck("pt4sdtq", VGGA, v4=1, keys=" print=+PT4YNO"), argv=argv)
            yno_energies.append(deck_script.energy(report))
            analytic = lines(report, "Yno", "the densities over the integrals' derivatives")
            numeric = lines(report, "Yno", "Yno, central differences")
            same = len(analytic) == 42 and sorted(analytic) == sorted(numeric)
            failures += 0 if same else 1
            print("Yno elements: %d and %d, the same in both blocks: %s" % (len(analytic), len(numeric), same))
            check("Yno from the densities, %d process(es): largest difference" % (1 if len(argv) == 1 else 3),
                  max(abs(analytic[k] - numeric[k]) for k in analytic), 0.0, 1e-7)
        report = run(deck("pt4sdtq", VGGA))
        e = deck_script.energy(report)
        escf = e - piece(report, "E(c)")
        check("water E(2) against MP2DF", escf + piece(report, "E(2)"), energy(deck("mp2df", VGGA), " E2"), 1e-9)
        if args.mpiexec:
            check("3 processes, the PT4YNO run", yno_energies[1], yno_energies[0], 1e-10)
        hf, xc = run(deck("pt4sdtq", "hf", H2)), run(deck("pt4sdtq", VGGA, H2))
        e2c, e3c, e2, = piece(hf, "E(2)"), piece(hf, "E(3)"), piece(xc, "E(2)")
        dc = e2c ** 2 / piece(hf, "E(4)4")
        k2 = -e2c * dc
        shift = e3c * dc ** 2 / k2 + dc  # <D|H|D> - E_HF
        d = -k2 / e2
        v = shift - d
        check("H2 closed form E(3)", piece(xc, "E(3)"), k2 * v / d ** 2, 5e-9)
        check("H2 closed form E(4)", piece(xc, "E(4)"), -k2 * v * v / d ** 3 + k2 * k2 / d ** 3, 5e-9)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
