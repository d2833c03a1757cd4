#!/usr/bin/env python3
# deck test: deck.ks_scf_identities timeout=600 release -- --binary {binary} --data {source}/data
"""Identities of the fitted-density Kohn-Sham SCF, each between two or more runs of the program.

- The quasi-Newton and the second-order procedure reach the same energy (1e-8 Eh): closed shell,
  unrestricted and restricted open shell (the water cation).
- With "vcut" 1e-14 the three inversions of the fit metric ("invert" 0, 1, 2) give the same
  energy (1e-9 Eh).
- The unrestricted SCF of a closed shell equals the restricted one (1e-9 Eh), and for the
  hydrogen atom (no beta electron) the restricted open-shell SCF equals the unrestricted one.
- A uniform field along y (the axis of the planar water; along z or x its energy is even in the
  field and its dipole zero by symmetry, whatever the field term) changes the energy by f . mu to
  first order: (E(f) - E(-f)) / 2f is the y dipole printed at zero field (f = 1e-4 au, within
  1e-5 au; the second-order term cancels).
Water of the reference water geometry A in cc-pVDZ with cc-pVDZ-JKFIT, PBE; the grid has 28 radial
shells fewer than the default per element (every identity holds on any grid).

Usage: ks_scf_identities.py --binary PATH --data DIR
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
CATION = [" charge=1", " multiplicity=2"]


def run(binary, work, env, atoms, charge=(), scf="", integral=" invert=0", control=""):
    lines = ["$control task=energy theory=dft basis=basis.lib%s $end" % control, "$molecule"] + list(charge)
    lines += [" units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"] + atoms
    lines += ["$end", "$dft functional=pbe $end", "$grid nadd=-28 $end", "$scf convergence=1e-9%s $end" % scf,
              "$integral%s $end" % integral]
    return deck_script.energy_and_dipole([binary], work, env, lines)


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvksi.") as (work, env):
        e = lambda **kw: run(binary, work, env, WATER, **kw)[0]
        # The run with every default (the second-order procedure) serves as the closed shell's
        # second-order energy and as the dipole of the field check.
        plain, mu = run(binary, work, env, WATER)
        check("closed bfgs against nr", e(scf=" procedure=bfgs"), plain, 1e-8)
        for label, charge, scf in [("unrestricted", CATION, " restrict=0"), ("restricted open", CATION, " restrict=1")]:
            check(label + " bfgs against nr", e(charge=charge, scf=scf + " procedure=bfgs"),
                  e(charge=charge, scf=scf + " procedure=nr"), 1e-8)
        inv = [e(integral=" invert=%d vcut=1e-14" % k) for k in (0, 1, 2)]
        check("invert 1 against 0", inv[1], inv[0], 1e-9)
        check("invert 2 against 0", inv[2], inv[0], 1e-9)
        check("unrestricted closed shell", e(scf=" restrict=0"), inv[0], 1e-9)
        hydrogen = [" 1 0.0 0.0 0.0"]
        one = [" multiplicity=2"]
        check("hydrogen atom", run(binary, work, env, hydrogen, charge=one, scf=" restrict=1")[0],
              run(binary, work, env, hydrogen, charge=one, scf=" restrict=0")[0], 1e-9)
        f = 1e-4
        fy = run(binary, work, env, WATER, control=" field=0,%g,0" % f)[0]
        fym = run(binary, work, env, WATER, control=" field=0,%g,0" % -f)[0]
        check("field along y", (fy - fym) / (2 * f), mu[1], 1e-5)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
