#!/usr/bin/env python3
# deck test: deck.ledft_identities timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Identities of the local fitted-density Kohn-Sham SCF (theories LEDFT and LE1DFT), each between
two or more runs of the program.

- One atom: the pair fit keeps the potential of every product at its nucleus, so the fitted
  nuclear attraction of LEDFT equals the exact one of LE1DFT (neon, 1e-9 Eh).
- Against RIDFT on the same fit set (same functional, grid and orbitals' basis): the pair fit is
  first order in its fitting error, so LE1DFT lies within 1.5e-2 Eh of RIDFT on water and the
  triplet methylene (7.2e-3 and 3e-4 here), and the restricted and unrestricted open shells of
  methylene differ from each other as RIDFT's do (2.1e-3 Eh, to 1e-4).
- A uniform field along y (the water's axis) changes the LEDFT energy by f . mu to first order:
  (E(f) - E(-f)) / 2f is the y dipole printed at zero field (f = 1e-4 au, within 1e-5 au): the field stays in the
  one-electron matrix when the fit takes over the attraction.
- 1, 2 and 3 processes give the same LEDFT energy (1e-10 Eh).
Water of the reference geometry A, cc-pVDZ with cc-pVDZ-JKFIT, PBE, a grid of 28 radial shells fewer
than the default per element (every run on the same grid settings).

Usage: ledft_identities.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
CH2 = [" 6 0.0 0.0 0.19", " 1 0.0 1.88 -0.57", " 1 0.0 -1.88 -0.57"]
NEON = [" 10 0.0 0.0 0.0"]
TRIPLET = [" multiplicity=3"]


def run(launch, work, env, theory, atoms, charge=(), scf="", control=""):
    lines = ["$control task=energy theory=%s basis=basis.lib%s $end" % (theory, control), "$molecule"]
    lines += list(charge) + [" units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"] + atoms
    lines += ["$end", "$dft functional=pbe $end", "$grid nadd=-28 $end", "$scf convergence=1e-9%s $end" % scf,
              "$integral invert=0 $end"]
    return deck_script.energy_and_dipole(launch, work, env, lines)


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvledi.") as (work, env):
        e = lambda theory, atoms, **kw: run([binary], work, env, theory, atoms, **kw)[0]
        check("neon LEDFT against LE1DFT", e("ledft", NEON), e("le1dft", NEON), 1e-9)
        check("water LE1DFT against RIDFT", e("le1dft", WATER), e("ridft", WATER), 1.5e-2)
        ri_u = e("ridft", CH2, charge=TRIPLET, scf=" restrict=0")
        ri_r = e("ridft", CH2, charge=TRIPLET, scf=" restrict=1")
        le_u = e("le1dft", CH2, charge=TRIPLET, scf=" restrict=0")
        le_r = e("le1dft", CH2, charge=TRIPLET, scf=" restrict=1")
        check("methylene LE1DFT against RIDFT", le_u, ri_u, 1.5e-2)
        check("methylene UKS - ROKS against RIDFT's", le_u - le_r, ri_u - ri_r, 1e-4)
        f = 1e-4
        e0, mu = run([binary], work, env, "ledft", WATER)
        ep = e("ledft", WATER, control=" field=0,%g,0" % f)
        em = e("ledft", WATER, control=" field=0,%g,0" % -f)
        check("LEDFT field along y", (ep - em) / (2 * f), mu[1], 1e-5)
        if args.mpiexec:
            for n in (2, 3):
                en = run([args.mpiexec, "-n", str(n), binary], work, env, "ledft", WATER)[0]
                check("LEDFT on %d processes" % n, en, e0, 1e-10)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
