#!/usr/bin/env python3
# deck test: deck.n4_hessian_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the analytic DFT_N4 Hessian (task HESSIAN, "$control derivative=analytic",
theory DFT_N4) against independent numbers:

- the nuclear Hessian against central differences (step 1e-3 bohr) of the analytic gradients,
  and "DipoleX" against differences of the dipole, that task HESSIAN with
  "derivative=numeric" forms within one run (the grid definition kept, its points and weights
  moving with the atoms), to 1e-5 Eh/bohr^2 and 1e-5 au;
- the translational sum rule: every row sums to zero over the atoms in each direction (1e-5);
- the field-field block ("A", the negative of the polarisability) against the finite-field
  polarisability of task DIPOLE1 (dipole differences, field +-2^-10 au), to 1e-4 au;
- separate spins with identical orbitals (neutral water, "restrict=0") give the closed-shell
  Hessian, and two processes give the one-process Hessian, to 1e-8.

Cases: B3LYP (exact exchange) on the closed shell, PBE on the water cation with separate spins
on two processes. (The nonlocal C6 term's builders are checked against differences in
tests/dft/ks; a PBEVV Hessian of this water takes minutes: its pair sums grow as the square of the
points and a coarse grid's function cut-off spoils the differences.) Water of the reference geometry bent out of its symmetry plane (no entry
vanishes by symmetry) in STO-3G: the smallest basis in which every term is there; the
differences of the published runs agree to 5e-7.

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
TOL_DX = 1e-5
TOL_A = 1e-4
TOL_SAME = 1e-8


def deck(task, charge="", functional="b3lyp", scf="", control=""):
    x0 = [c for _, p in ATOMS for c in p]
    lines = ["$control task=%s theory=dft_n4 basis=basis.lib%s $end" % (task, control), "$molecule",
             charge + " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, x0)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-7 $end",
              "$scf convergence=1e-9,1e-7%s $end" % scf]
    return lines


def run(program, work, env, lines):
    return ds.run_in([program], work, env, lines, timeout=300)


def hessian(program, work, env, **kw):
    out = run(program, work, env, deck("hessian", control=" derivative=analytic", **kw))
    if " no convergence" in out:
        sys.exit("the response equations did not converge:\n" + out[-3000:])
    return ds.hessian_blocks(out, 3 * len(ATOMS))


def rows(label, program, work, env, H, Dx, **kw):
    """H and Dx against task HESSIAN with "derivative=numeric" and the translational sum rule;
    failures."""
    lines = deck("hessian", control=" derivative=numeric", **kw) + ["$d2edr2 displace=2 length=%g $end" % STEP]
    return ds.hessian_rows(label, H, Dx, run(program, work, env, lines), TOL_H, TOL_DX)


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
