#!/usr/bin/env python3
# deck test: deck.n4_hessian_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the analytic DFT_N4 Hessian (task HESSIAN, "$control derivative=analytic",
theory DFT_N4) against independent numbers:

- the nuclear Hessian times one displacement d (energy_differences.direction) against central
  differences (step 1e-3 bohr) of the analytic gradients of task GRADIENT on grids built anew at
  each structure, so that each atom's spheres turn with the molecule (grid_axes), and "DipoleX"
  times d against the differences of the printed dipoles, to 1e-5 Eh/bohr^2 and 1e-5 au. The
  grid is the coarse one of "accuracy" 1e-6, on which the turn counts most and the structures
  take the same points (closed shell 15028, along direction 0; cation 14644, along direction 1):
  2.7e-6 and 3.4e-6 off, against 1.4e-3 and 1.9e-3 with no turn in the Hessian (1.2e-4 with its
  fixed-density terms alone); the rest is the differences' noise (it grows as 1/step: 6.6e-6 over
  5e-4 bohr, 1.7e-5 over 1e-4). Each SCF starts afresh and converges to 1e-12. The dipoles'
  tolerance widens by their printed rounding over the step (3e-6);
- the translational sum rule: every row sums to zero over the atoms in each direction (1e-5);
- the field-field block ("A", the negative of the polarisability) against the finite-field
  polarisability of task DIPOLE1 (dipole differences, field +-2^-10 au), to 1e-4 au;
- separate spins with identical orbitals (neutral water, "restrict=0") give the closed-shell
  Hessian, and two processes give the one-process Hessian, to 1e-8.

Cases: B3LYP (exact exchange) on the closed shell, PBE on the water cation with separate spins
on two processes. (The nonlocal C6 term's builders, with the turn of the spheres, are checked
against differences on rebuilt axes in tests/dft/ks. A PBEVV Hessian of this water meets these
differences to 2.75e-6 along direction 0 (6.5e-6 over 5e-4 bohr; 3.3e-5 and 2.7e-5 without the
turn), its C6 response on the first point set as B3LYP's (8.4e-6 and 4.8e-6 with the response on
the coarser second set); it costs about 94 processor s, its pair sums growing as the square of
the points, so it is not a case here.) Water of the
reference geometry bent out of its symmetry plane (no entry vanishes by symmetry) in STO-3G: the
smallest basis in which every term is there; the differences of the published runs agree to 5e-7.

Usage: n4_hessian_differences.py --binary PATH --data DIR [--mpiexec PATH]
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
STEP = 1e-3
TOL_H = 1e-5
DIRECTION = {"closed b3lyp": 0, "uks pbe cation": 1}
TOL_DX = 1e-5
TOL_A = 1e-4
TOL_SAME = 1e-8


def deck(task, charge="", functional="b3lyp", scf="", control="", xyz=None, convergence="1e-9,1e-7"):
    x0 = xyz or [c for _, p in ATOMS for c in p]
    lines = ["$control task=%s theory=dft_n4 basis=basis.lib%s $end" % (task, control), "$molecule",
             charge + " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, x0)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-6 $end",
              "$scf convergence=%s%s $end" % (convergence, scf)]
    return lines


def run(program, work, env, lines):
    return ds.run_in([program], work, env, lines, timeout=300)


def hessian(program, work, env, **kw):
    out = run(program, work, env, deck("hessian", control=" derivative=analytic", **kw))
    if " no convergence" in out:
        sys.exit("the response equations did not converge:\n" + out[-3000:])
    return ds.hessian_blocks(out, 3 * len(ATOMS))


def rows(label, program, work, env, H, Dx, **kw):
    """H and Dx along d against differences of fresh-grid gradients and dipoles, and the
    translational sum rule; failures."""
    x0 = [c for _, p in ATOMS for c in p]
    return ds.fresh_rows(label, H, Dx, lambda x: run(program, work, env, deck("gradient", xyz=x, convergence="1e-12", **kw)),
                         x0, ed.direction(len(ATOMS), DIRECTION[label]), STEP, TOL_H, TOL_DX)


def polarisability(label, program, work, env, A, **kw):
    """The field-field block against task DIPOLE1; failures."""
    return ds.polarisability_against(label, A, run(program, work, env, deck("dipole1", **kw)), TOL_A)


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
    with tempfile.TemporaryDirectory(prefix="qvn4h.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        two = ed.launcher(work, binary, args.mpiexec, 2)
        H, Dx, A = hessian(binary, work, env)
        failures += rows("closed b3lyp", binary, work, env, H, Dx)
        failures += polarisability("closed b3lyp", binary, work, env, A)
        Hu, _, _ = hessian(binary, work, env, scf=" restrict=0")
        failures += same("separate spins of the closed shell", H, Hu)
        if args.mpiexec:
            H2, _, _ = hessian(two, work, env)
            failures += same("closed b3lyp on 2 processes", H, H2)
        kw = dict(charge=CATION, functional="pbe", scf=" restrict=0")
        Hc, Dxc, _ = hessian(two, work, env, **kw)
        failures += rows("uks pbe cation", two, work, env, Hc, Dxc, **kw)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
