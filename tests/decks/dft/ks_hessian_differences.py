#!/usr/bin/env python3
# deck test: deck.ks_hessian_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the analytic Kohn-Sham Hessian of the fitted density (task HESSIAN,
"$control derivative=analytic", theory DFT) against independent numbers:

- the nuclear Hessian times one displacement d per case (energy_differences.direction) against
  central differences (step 1e-5 bohr) of the analytic gradients of task GRADIENT runs at the
  displaced structures, each SCF started afresh and converged to 1e-12, their grids built anew so
  that each atom's spheres turn with the molecule (grid_axes), to 1e-5 Eh/bohr^2 (3.6e-6,
  3.7e-6, 4.3e-6 here, the differences' rounding; the Hessian without the turn's terms misses by
  1.2e-4 to 2.6e-4), and "DipoleX" times d against the differences of the printed dipoles, to
  1e-5 au plus their rounding over the step (3.9e-4 to 5.7e-4 here; the strict dipole check is
  in n4_hessian_differences.py, over 1e-3 bohr). The step is that small because at 1e-4 bohr and
  above the structures' grids take other spheres (5044 against 5188 points at 1e-3);
- the translational sum rule: every row sums to zero over the atoms in each direction (1e-5);
- the field-field block ("A", the negative of the polarisability) against the finite-field
  polarisability of task DIPOLE1 (dipole differences, field +-2^-10 au), to 1e-4 au;
- separate spins with identical orbitals (neutral water, "restrict=0", one process) give the
  closed-shell Hessian of two processes, to 1e-8;
- every fit-metric inverse: the closed shell with the plain inverse ("invert" 0), with the
  default shifted one (2), whose derivative has a term of its own (1.1e-4 in H[0][0] without
  it, 1e-6 with it), and with "invert" -1, whose fit equations solve as that mode: its Hessian
  and "DipoleX" (one process) must equal those of the default inverse (two processes, checked
  against the differences) to 1e-8, which the term's absence misses by 1.1e-4 (and "DipoleX" by
  1.75e-4); the cation with the shifted inverse (A+s)^-1 ("invert" 1).

The analytic Hessians of the closed shell and of the cation run on two processes, the separate
spins and the differences on one. Water of the reference water geometry A bent out of its
symmetry plane (no entry vanishes by symmetry) in cc-pVDZ with cc-pVDZ-JKFIT; the open shell is
the water cation. At "accuracy" 1e-7 the grid has 28 radial shells fewer than the default per element; the
response equations are converged to 1e-7 (the default 1e-3 leaves 1e-4 in the dipole
derivatives).

Usage: ks_hessian_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
STEP = 1e-5
DIRECTION = {"closed pbe": 2, "closed pbe, default inverse": 0, "uks blyp cation, invert=1": 1}
TOL_H = 1e-5
TOL_DX = 1e-5
TOL_A = 1e-4
TOL_SAME = 1e-8


def deck(task, xyz, charge="", functional="pbe", scf="", control="", invert=0, convergence="1e-9,1e-7"):
    lines = ["$control task=%s theory=dft basis=basis.lib%s $end" % (task, control), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-7 nadd=-28 $end",
              "$scf convergence=%s%s $end" % (convergence, scf)]
    # invert None: the default inverse.
    return lines + ([] if invert is None else ["$integral invert=%d $end" % invert])


def run(program, work, env, lines):
    return ds.run_in([program], work, env, lines, timeout=300)


def hessian(program, work, env, **kw):
    x0 = [c for _, p in ATOMS for c in p]
    return ds.hessian_blocks(run(program, work, env, deck("hessian", x0, control=" derivative=analytic", **kw)),
                             len(x0))


def rows(label, program, work, env, H, Dx, **kw):
    """H and Dx along the case's displacement against central differences (step 1e-5 bohr) of
    the analytic gradients and dipoles of separate runs, whose grids are built anew, and the
    translational sum rule; failures."""
    x0 = [c for _, p in ATOMS for c in p]
    return ds.fresh_rows(label, H, Dx,
                         lambda x: run(program, work, env, deck("gradient", x, convergence="1e-12", **kw)), x0,
                         ed.direction(len(ATOMS), DIRECTION[label]), STEP, TOL_H, TOL_DX)


def polarisability(label, program, work, env, A):
    """The field-field block against task DIPOLE1 (differences of the dipole over fields of
    +-2^-10 au within one run, the grid definition kept): "A" must be the negative of the
    polarisability it prints; failures."""
    x0 = [c for _, p in ATOMS for c in p]
    return ds.polarisability_against(label, A, run(program, work, env, deck("dipole1", x0)), TOL_A)


def same(label, H1, H2):
    return ds.same_matrix(label, H1, H2, TOL_SAME)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvksh.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        two = ed.launcher(work, binary, args.mpiexec, 2)
        H, Dx, A = hessian(two, work, env)
        failures += rows("closed pbe", binary, work, env, H, Dx)
        failures += polarisability("closed pbe", binary, work, env, A)
        Hu, _, _ = hessian(binary, work, env, scf=" restrict=0")
        failures += same("separate spins of the closed shell on 1 process against 2", H, Hu)
        H2, Dx2, _ = hessian(two, work, env, invert=None)
        failures += rows("closed pbe, default inverse", binary, work, env, H2, Dx2, invert=None)
        Hm, Dxm, _ = hessian(binary, work, env, invert=-1)
        failures += same("closed pbe, invert=-1 on 1 process against the default inverse on 2", H2, Hm)
        failures += same("closed pbe, DipoleX of invert=-1 on 1 process against the default inverse on 2",
                         [Dx2], [Dxm])
        kw = dict(charge=CATION, functional="blyp", scf=" restrict=0", invert=1)
        Hc, Dxc, _ = hessian(two, work, env, **kw)
        failures += rows("uks blyp cation, invert=1", binary, work, env, Hc, Dxc, **kw)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
