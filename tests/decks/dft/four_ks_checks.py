#!/usr/bin/env python3
# deck test: deck.four_ks_checks timeout=600 release -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec}
"""Checks of the scalar-relativistic ("four"=1) Kohn-Sham models between runs of the program.

- DFT_N4: the gradient printed by task GRADIENT equals central differences (step 1e-3 bohr) of
  the ENERGY at displaced structures to 1e-5 Eh/bohr along one displacement per case that moves
  every coordinate (energy_differences.direction), and each
  Cartesian direction sums to zero over the atoms to 1e-6: closed shell PBE, the unrestricted
  cation with B3LYP on two processes (grid "accuracy" 1e-11 with 28 radial shells fewer than the
  default per element, rebuilt at each structure; each displaced SCF starts from the reference orbitals and
  converges to 1e-5, the gradient runs to 1e-9: energy_differences.scf_threshold).
- The same check (step 5e-4 bohr) of H2 off the axes: the fitted-density gradient without a
  field (one process), of the unrestricted cation (two processes) and in a uniform field (two
  processes), and the DFT_N4 gradient in the field (two processes), to 1e-6 Eh/bohr (grid 1e-12); the neutral
  molecule's components sum to zero in the field as well. The displaced energies of every
  gradient check run on one process.
- DFT (fitted density): the quasi-Newton and the second-order procedure reach the same energy
  (1e-8 Eh); a uniform field along y changes the energy by f . mu to first order, so
  (E(f) - E(-f)) / 2f is the y dipole printed at zero field (f = 1e-4 au, within 1e-5 au): the
  dipole and field terms take the small-component dipole matrices; one and two processes give
  the same energy (1e-9 Eh).
Water of the reference geometry A (bent out of its plane for the gradients) in the even-tempered
sets of four_ks.lib, point nuclei, c = 137.0359895.

Usage: four_ks_checks.py --binary PATH --data DIR [--mpiexec PATH]
(DIR holds four_ks.lib: tests/decks/dft.)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

PLANAR = [(8, [0.0, -0.143225816552, 0.0]), (1, [1.638036840407, 1.136548822547, 0.0]),
          (1, [-1.638036840407, 1.136548822547, 0.0])]
BENT = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
        (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, charge lines, functional, $scf keys
GRADIENT_CASES = [("n4 closed pbe", 1, "", "pbe", ""),
                  ("n4 uks b3lyp", 2, CATION, "b3lyp", " restrict=0")]
# H2 off the axes: the fitted-density gradient without and with a field and of the
# unrestricted cation, and the DFT_N4 gradient in a field (theory, processes, field,
# charge lines, $scf keys), each along energy_differences.direction(2, k).
H2 = [(1, [0.0, 0.0, 0.0]), (1, [0.3, 0.2, 1.4])]
H2_FIELD = " field=0.02,-0.03,0.01"
H2_CASES = [("dft h2 pbe", "dft", 1, "", "", ""),
            ("dft h2+ uks pbe", "dft", 2, "", CATION, " restrict=0"),
            ("dft h2 pbe field", "dft", 2, H2_FIELD, "", ""),
            ("n4 h2 pbe field", "dft_n4", 2, H2_FIELD, "", "")]
# Right: within 1.5e-7 along the displacement at step 5e-4 bohr (the step's
# error, h^2: 5.5e-7 at 1e-3); the non-relativistic three-index derivative in
# place of the four-component one is 2e-6 to 1e-5 off.
H2_TOL = 1e-6
H2_STEP = 5e-4
STEP = 1e-3
TOL = 1e-5
# The water cases' grid: 1e-12 took 1.3 times the time for gaps of 4.6e-7 and 2.2e-7 (1.2e-7 and
# 1.4e-6 here; without the weight derivatives 1.65 against 0.17); H2's, cheap, stays on 1e-12.
GRID = "accuracy=1e-11 nadd=-28"
H2_GRID = "accuracy=1e-12 nadd=-28"


def deck(theory, task, atoms, xyz, charge="", functional="pbe", scf="", control="", grid="", threshold="1e-9"):
    lines = ["$control task=%s theory=%s basis=four_ks.lib four=1 nucleus=point%s $end" % (task, theory, control),
             "$molecule", charge + " units=b cartesian", " set = even-tempered&even-fit"]
    lines += ed.atom_lines(atoms, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$scf convergence=%s%s $end" % (threshold, scf)]
    if grid:
        lines += ["$grid %s $end" % grid]
    return lines


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0

    def check(label, a, b, tol):
        nonlocal failures
        failures += deck_script.near(label, a, b, tol)

    with deck_script.scratch(args.data, "qvfks.") as (work, env):
        x0 = [c for _, p in BENT for c in p]
        for k, (label, procs, charge, functional, scf) in enumerate(GRADIENT_CASES):
            program = ed.launcher(work, binary, args.mpiexec, procs)
            run_at = lambda x, task: ed.run(program if task == "gradient" else binary, work, env, ed.from_reference(
                deck("dft_n4", task, BENT, x, charge, functional, scf, grid=GRID, threshold=ed.scf_threshold(task)),
                work, task))
            failures += ed.check_gradient_along(label, run_at, x0, ed.direction(len(BENT), k), STEP, TOL, 1e-6)

        h2 = [c for _, p in H2 for c in p]
        for k, (label, theory, procs, field, charge, scf) in enumerate(H2_CASES):
            program = ed.launcher(work, binary, args.mpiexec, procs)
            run_at = lambda x, task: ed.run(program if task == "gradient" else binary, work, env, ed.from_reference(
                deck(theory, task, H2, x, charge, scf=scf, control=field, grid=H2_GRID, threshold=ed.scf_threshold(task)),
                work, task))
            failures += ed.check_gradient_along(label, run_at, h2, ed.direction(len(H2), k), H2_STEP, H2_TOL, 1e-6)

        planar = [c for _, p in PLANAR for c in p]
        e = lambda program=binary, **kw: deck_script.energy_and_dipole([program], work, env, deck("dft", "energy", PLANAR, planar, **kw))
        # The field-free run keeps its orbitals: the two fields' SCFs start from them (the energy
        # is stationary in the orbitals; each still converges to 1e-9).
        zero = ed.START_ORBITALS + ".zero"
        bfgs, mu = deck_script.energy_and_dipole([binary], work, env, ed.from_reference(
            deck("dft", "energy", PLANAR, planar, scf=" procedure=bfgs"), work, "gradient", save=zero))
        check("dft bfgs against nr", bfgs, e(scf=" procedure=nr")[0], 1e-8)
        f = 1e-4
        fielded = lambda g: deck_script.energy_and_dipole([binary], work, env, ed.from_reference(
            deck("dft", "energy", PLANAR, planar, control=" field=0,%g,0" % g), work, "energy",
            start=zero))[0]
        ep = fielded(f)
        em = fielded(-f)
        check("dft field along y", (ep - em) / (2 * f), mu[1], 1e-5)
        if args.mpiexec:
            two = ed.launcher(work, binary, args.mpiexec, 2)
            check("dft two processes", e(program=two, scf=" procedure=bfgs")[0], bfgs, 1e-9)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
