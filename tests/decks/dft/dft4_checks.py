#!/usr/bin/env python3
# deck test: deck.dft4_checks timeout=300 release -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec}
"""Checks of the four-component Kohn-Sham SCFs ("four"=2 and 3) between runs of the program.

- The non-relativistic limit: with "a137" 1e7 the energy of helium and of water equals that of
  the non-relativistic fitted-density Kohn-Sham SCF (theory DFT, "four"=0, real orbitals and
  quasi-Newton steps) in the same orbital and fit functions with the plain fit equations
  ("$integral invert=0"), within 1e-9 Eh. The nearest wrong answers: the regularised fit of the
  default inversion mode is 1.4e-6 Eh off for helium, the relativistic shift at c = 137 is
  1.4e-4 Eh (helium) and 5.2e-2 Eh (water).
- The gradient of bent water at c = 137.0359895 on two processes equals the central difference
  (step 1e-3 bohr) of the energy along a displacement of every coordinate within 1e-6 Eh/bohr,
  and each Cartesian direction sums to zero over the atoms. The displaced SCFs (one process)
  converge to 1e-5 only (energy_differences.scf_threshold: the energy is stationary in the
  orbitals; the difference moves by 1e-9 from that at 1e-9).
- Helium has no spin-orbit coupling in its s functions: at c = 137.0359895 the scalar
  four-component SCF ("four"=2) gives the four-spinor energy within 1e-7 Eh (the relativistic
  shift is 1.4e-4 Eh). The two models differ by construction at order 1/c^4: "four"=2 gives each
  orbital small-component coefficients of its own over the kinetic-balance functions, "four"=3
  ties the small component of every spinor function to sigma.p/(2c) of its large one, and the
  energy's error in a small component wrong by O(1/c^3) is 2c^2 times its square. So four=3 lies
  below four=2 (-3.4e-8 Eh on any grid) and the difference at c = 137.0359895 is
  (500/137.0359895)^4 = 177.2 times that at c = 500 (within 2%; a 1/c^2 term would give 13.3).
  Water's scalar SCF gives one energy on one and two processes (1e-10 Eh).
- At c = 137.0359895 (spin-orbit coupling in the p shells of oxygen) every spinor energy of the
  last diagonalisation of water comes twice (Kramers pairs, within two units of the printed
  last digit), the relativistic shift of water lies below zero, and one and two processes give
  the same energy (1e-10 Eh).
  The two-process four-spinor SCF starts from the one-process run's orbitals (4 iterations, not
  15) and converges to the same threshold of its own, so that its energy is still the
  stationary point of the two-process Fock matrices (and of the grid, chosen anew from each
  iteration's density). The scalar SCF ("four"=2) keeps no orbitals and starts afresh.
PBE, point nuclei, water of the reference geometry A in the even-tempered sets of dft4.lib
(four_ks_plain.lib for "four"=0).

Usage: dft4_checks.py --binary PATH --data DIR [--mpiexec PATH]
(DIR holds dft4.lib and four_ks_plain.lib: tests/decks/dft.)
"""
import os
import re
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

HE = [(2, [0.0, 0.0, 0.0])]
WATER = [(8, [0.0, -0.143225816552, 0.0]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.136548822547, 0.0])]
BENT = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
        (1, [-1.638036840407, 1.236548822547, -0.1])]
STEP = 1e-3
# Right: within 3e-8 by components, 8e-9 along the displacement (3.3e-7 on "accuracy" 1e-12,
# for 1.6 times the cost; 4.2e-6 on 1e-10); without the fit-metric term the gradient is 0.1 or
# more off.
GRADIENT_TOL = 1e-6
GRID = "$grid accuracy=1e-11 nadd=-28 $end"
LIMIT_TOL = 1e-9
# The two helium energies differ by 3.4e-8 whatever the grid; the relativistic shift is 1.4e-4.
SCALAR_TOL = 1e-7
C4_RATIO = (500.0 / 137.0359895) ** 4
PROCESS_TOL = 1e-10


def deck(atoms, four, a137="", task="energy"):
    """A PBE deck: four=2 or 3 (the guess the four-component start), or four=0 with the plain fit."""
    lib = "dft4.lib" if four >= 2 else "four_ks_plain.lib"
    lines = ["$control task=%s theory=dft basis=%s four=%d nucleus=point%s $end" % (task, lib, four, a137)]
    if four >= 2:
        lines.append("$guess type=old $end")
    lines += ["$molecule", " units=b cartesian", " set = even-tempered&even-fit"]
    lines += [" %d %.12f %.12f %.12f" % (z, *xyz) for z, xyz in atoms]
    lines += ["$end", "$dft functional=pbe $end", "$scf convergence=1e-9 $end"]
    if four == 0:
        lines.append("$integral invert=0 $end")
    return lines


def converged(lines, task):
    """The deck lines with the SCF threshold of a run of a gradient check (energy_differences.scf_threshold)."""
    return [line.replace("convergence=1e-9", "convergence=" + ed.scf_threshold(task)) for line in lines]


def report(args, lines, np=1):
    a = deck_script.argparse.Namespace(**vars(args))
    a.np = np
    text = deck_script.run(a, lines, "dft4_")
    if " converged!" not in text:
        sys.exit("not converged:\n" + text[-3000:])
    return text


def process_pair(args, lines, name):
    """The reports of the deck on one process, which leaves its orbitals in name, and on two,
    which start from a copy of them ("$guess read=1" reads the run's own save= file)."""
    with deck_script.scratch(args.data, "dft4_") as (work, env):
        binary = os.path.abspath(args.binary)
        reports = []
        for np, save, extra in ((1, name, []), (2, name + ".2", ["$guess read=1 $end"])):
            if extra:
                shutil.copyfile(os.path.join(work, name), os.path.join(work, save))
            deck_lines = [lines[0][:-len(" $end")] + " save=%s $end" % save] + lines[1:] + extra
            text = deck_script.run_in([ed.launcher(work, binary, args.mpiexec, np)], work, env, deck_lines,
                                      timeout=300)
            if " converged!" not in text:
                sys.exit("not converged:\n" + text[-3000:])
            reports.append(text)
        return reports


def last_spinor_energies(text):
    """The spinor energies of the last "e:" block of a report."""
    block = text.rsplit("\ne:\n", 1)[1]
    values = []
    for line in block.splitlines():
        if not re.fullmatch(r"\s*-?\d+\.\d+", line):
            break
        values.append(line.strip())
    return values


def pair(a, b):
    """Two printed values equal within two units of their last printed digit."""
    unit = 10.0 ** -min(len(a.split(".")[1]), len(b.split(".")[1]))
    return abs(float(a) - float(b)) <= 2 * unit


def main():
    args = deck_script.arguments()
    failures = []
    for name, atoms in (("helium", HE), ("water", WATER)):
        e4 = deck_script.energy(report(args, deck(atoms, 3, " a137=1e7")))
        e0 = deck_script.energy(report(args, deck(atoms, 0)))
        print("%s limit: four=3 %.13f four=0 %.13f diff %.1e" % (name, e4, e0, e4 - e0))
        if abs(e4 - e0) > LIMIT_TOL:
            failures.append("%s: the limit %.13f is not the non-relativistic %.13f" % (name, e4, e0))
        if name == "water":
            e_limit = e4
    # Helium's s functions have no spin-orbit coupling: the scalar four-component SCF (four=2, real
    # large and small components) gives the four-spinor energy up to the 1/c^4 term of the tied
    # small components.
    gaps = []
    for a137 in ("", " a137=500"):
        he3 = deck_script.energy(report(args, deck(HE, 3, a137)))
        he2 = deck_script.energy(report(args, deck(HE, 2, a137)))
        print("helium%s: four=3 %.13f four=2 %.13f diff %.3e" % (a137 or " c=137", he3, he2, he3 - he2))
        gaps.append(he3 - he2)
    if abs(gaps[0]) > SCALAR_TOL:
        failures.append("helium: four=2 and four=3 differ by %.1e" % gaps[0])
    if not (gaps[0] < 0.0 and gaps[1] < 0.0 and abs(gaps[0] / gaps[1] / C4_RATIO - 1.0) < 0.02):
        failures.append("helium: the four=3 - four=2 gaps %.3e, %.3e do not scale as 1/c^4" % tuple(gaps))
    w1, w2 = (deck_script.energy(report(args, deck(WATER, 2), np)) for np in (1, 2))
    print("water c=137 four=2: %.13f (1 process) %.13f (2)" % (w1, w2))
    if abs(w1 - w2) > PROCESS_TOL:
        failures.append("water four=2: 1 and 2 processes differ by %.1e" % (w1 - w2))
    one, two = process_pair(args, deck(WATER, 3), "four3.orb")
    e1, e2 = deck_script.energy(one), deck_script.energy(two)
    print("water c=137: %.13f (1 process) %.13f (2) shift %.6f" % (e1, e2, e1 - e_limit))
    if abs(e1 - e2) > PROCESS_TOL:
        failures.append("water: 1 and 2 processes differ by %.1e" % (e1 - e2))
    if not e1 < e_limit:
        failures.append("water: no relativistic lowering (%.13f against %.13f)" % (e1, e_limit))
    e = last_spinor_energies(one)
    if len(e) == 0 or len(e) % 2 != 0 or any(not pair(e[k], e[k + 1]) for k in range(0, len(e), 2)):
        failures.append("water: the spinor energies are not Kramers pairs: %s" % " ".join(e[:12]))
    else:
        print("water: %d spinor energies in %d Kramers pairs" % (len(e), len(e) // 2))
    # The gradient (two processes) against the central difference of the energy along a
    # displacement of every coordinate, at c = 137 on a fine grid rebuilt at each structure.
    with deck_script.scratch(args.data, "dft4_") as (work, env):
        two = ed.launcher(work, os.path.abspath(args.binary), args.mpiexec, 2)
        one = os.path.abspath(args.binary)

        def run_at(x, task):
            lines = deck([(z, x[3 * a:3 * a + 3]) for a, (z, _) in enumerate(BENT)], 3, task=task) + [GRID]
            return ed.run(two if task == "gradient" else one, work, env, converged(lines, task))

        x0 = [c for _, p in BENT for c in p]
        if ed.check_gradient_along("water c=137", run_at, x0, ed.direction(len(BENT), 0), STEP, GRADIENT_TOL,
                                   1e-6) != 0:
            failures.append("water: the gradient is not the difference of the energies")
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
