#!/usr/bin/env python3
# deck test: deck.dft4_scalar_gradient timeout=300 release -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec}
"""The nuclear gradient of the scalar four-component Kohn-Sham energy ("four"=2).

- Bent water at c = 137.0359895 (PBE, point nuclei, the even-tempered sets of dft4.lib): the
  gradient on one and on two processes equals the central difference (step 1e-3 bohr) of the
  energy along a displacement of every coordinate within 1e-6 Eh/bohr, each Cartesian direction
  sums to zero over the atoms, and the two gradients agree within 1e-8. Without the small-small
  metric term of the orthonormality derivative the gradient is 0.9 Eh/bohr off along the
  displacement. The displaced SCFs (one process) converge to 1e-5, the gradient runs to 1e-9
  (energy_differences.scf_threshold).
  The same for the water cation (doublet, "restrict=0": two spin densities and potential fits)
  on two processes; without the two-centre fit term the gradients are 2 Eh/bohr off, with the
  total instead of the spin fit in it the cation's 0.1.
- At c = 1e4 the gradient equals that of the non-relativistic fitted-density Kohn-Sham SCF
  ("four"=0, plain fit equations) in the same functions within 2e-7 Eh/bohr: the relativistic
  change, 3.3e-4 at c = 137, is 6e-8 there (1/c^2); without the small-small metric term the
  gradient is 0.44 off there, without the two-centre fit term 1.1. The SCF converges to 1e-7
  only: the -2c^2 of its small block leaves the residual to rounding at 2c^2 times 1e-16 (at
  c = 1e7 it does not converge at all).

Usage: dft4_scalar_gradient.py --binary PATH --data DIR [--mpiexec PATH]
(DIR holds dft4.lib and four_ks_plain.lib: tests/decks/dft.)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402
from dft4_checks import BENT, GRID, STEP, converged, deck  # noqa: E402

GRADIENT_TOL = 1e-6
PROCESS_TOL = 1e-8
LIMIT_TOL = 2e-7
# The limit's two gradients on a finer grid than the differences': on "accuracy" 1e-11 they
# differ by 1.1e-7, on 1e-12 by 4.7e-8.
LIMIT_GRID = "$grid accuracy=1e-12 nadd=-28 $end"


def cation(lines):
    """The deck as the unrestricted doublet of the cation."""
    out = []
    for line in lines:
        out.append(line.replace("$scf convergence=1e-9", "$scf convergence=1e-9 restrict=0"))
        if line == "$molecule":
            out += [" charge=1", " multiplicity=2"]
    return out


def main():
    args = deck_script.arguments()
    failures = []
    x0 = [c for _, p in BENT for c in p]
    with deck_script.scratch(args.data, "dft4_") as (work, env):
        binary = os.path.abspath(args.binary)

        def at(x):
            return [(z, x[3 * a:3 * a + 3]) for a, (z, _) in enumerate(BENT)]

        grads = []
        for k, (label, np, form) in enumerate((("water", 1, list), ("water", 2, list),
                                               ("water cation", 2, cation))):
            program = ed.launcher(work, binary, args.mpiexec, np)

            def run_at(x, task, program=program, form=form):
                result = ed.run(program if task == "gradient" else binary, work, env,
                                converged(form(deck(at(x), 2, task=task) + [GRID]), task))
                if task == "gradient":
                    grads.append(result[1])
                return result

            if ed.check_gradient_along("%s four=2 c=137 (%d processes)" % (label, np), run_at, x0,
                                       ed.direction(len(BENT), k), STEP, GRADIENT_TOL, 1e-6) != 0:
                failures.append("%s four=2 (%d processes): the gradient is not the difference of the"
                                " energies" % (label, np))
        gap = max(abs(a - b) for a, b in zip(grads[0], grads[1]))
        print("water four=2: 1 and 2 processes differ by %.1e" % gap)
        if gap > PROCESS_TOL:
            failures.append("water four=2: 1 and 2 processes give gradients %.1e apart" % gap)
        near = [line.replace("convergence=1e-9", "convergence=1e-7")
                for line in deck(BENT, 2, " a137=1e4", task="gradient") + [LIMIT_GRID]]
        _, g2 = ed.run(binary, work, env, near)
        _, g0 = ed.run(binary, work, env, deck(BENT, 0, task="gradient") + [LIMIT_GRID])
        gap = max(abs(a - b) for a, b in zip(g2, g0))
        shift = max(abs(a - b) for a, b in zip(grads[0], g0))
        print("water c=1e4: four=2 and four=0 gradients differ by %.1e (at c=137 by %.1e)" % (gap, shift))
        if len(g2) != 9 or len(g0) != 9 or gap > LIMIT_TOL:
            failures.append("water c=1e4: the four=2 gradient is not the non-relativistic one (%.1e)" % gap)
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
