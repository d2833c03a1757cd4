#!/usr/bin/env python3
# deck test: deck.four_ri_checks processors=2 timeout=600 release -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec}
"""Checks of RI-HF, RI-MP2 and RIDFT with the scalar-relativistic Hamiltonian ("four"=1) between runs.

Water of the reference geometry A in the even-tempered sets of dft/four_ks.lib (small = large
coefficient), point nuclei:
- at c = 1e7 the relativistic terms fall below 1e-13: RIHF, RIMP2 and RIDFT (PBE) give the energies of
  the non-relativistic Hamiltonian in the same functions (four_ks_plain.lib, "four"=0) to 1e-10;
  at c = 137.0359895 RIHF lies 5e-2 below that (the small component is seen);
- RIDFT with the functional HF (on the loose grid: no point carries a term) is RIHF (1e-10): both take the fitted Coulomb and exchange of the
  same three-index integrals; RIDFT with PBE is the fitted-density model of theory DFT with PBE
  ("four"=1 both, 1e-9 on the fine grid "$grid accuracy=1e-12", where the two drivers' final grids
  no longer differ; 1e-10 seen; the plain three-index integrals in place of the four-component
  ones are 5e-2 off);
- the stored and the recomputed three-index integrals ("$integral direct=1") give the same
  energy (1e-9 Eh), and so do one and two processes;
- the gradient of task GRADIENT equals central differences (step 1e-3 bohr) of the energy at
  displaced structures, water bent out of its plane, and each Cartesian direction sums to zero
  over the atoms: RIHF closed shell stored (1 process), the unrestricted cation recomputed (2
  processes), RIMP2 closed shell stored (1 process), two components per case, to 2e-6 Eh/bohr
  (9e-7 is seen, as with "four"=0: the integral screening moves the energies by 1e-9 between
  structures; along a displacement of every coordinate the step's truncation error alone comes
  to 2e-6); RIDFT PBE1 closed shell stored (1 process), the unrestricted cation with PBE
  recomputed (2 processes), fine grid rebuilt at every structure, along one displacement per case
  that moves every coordinate (energy_differences.direction), to 1e-5 Eh/bohr (2e-6 seen; 5e-6
  in single components, as with "four"=0). The non-relativistic three-index
  derivatives in place of the four-component ones are 1e-5 to 5e-4 off. The displaced SCFs of
  RIHF and RIMP2 start from the reference structure's orbitals, those of RIHF converge to 1e-5 (its
  energy's error is second order in it; the MP2 energy is not stationary in the orbitals). The
  displaced energies run on one process; the energy each gradient run prints must lie within 1e-6
  Eh (2e-6 along a displacement) of their mean, so that an energy wrong on two processes alone
  still fails (energy_differences.check_gradient_split).

Usage: four_ri_checks.py --binary PATH --data DIR(tests/decks/dft) [--mpiexec PATH]
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

PLANAR = [(8, [0.0, -0.143225816552, 0.0]), (1, [1.638036840407, 1.136548822547, 0.0]),
          (1, [-1.638036840407, 1.136548822547, 0.0])]
BENT = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
        (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, theory, processes, charge lines, functional, $scf keys, $integral keys, components (None:
# along a displacement of every coordinate), tolerance
GRADIENT_CASES = [("rihf closed stored", "rihf", 1, "", "", "", "", (0, 5), 2e-6),
                  ("rihf uhf direct", "rihf", 2, CATION, "", " restrict=0", " direct=1", (2, 7), 2e-6),
                  ("rimp2 closed stored", "rimp2", 1, "", "", "", "", (4, 0), 2e-6),
                  ("ridft closed stored pbe1", "ridft", 1, "", "pbe1", "", "", None, 1e-5),
                  ("ridft uks direct pbe", "ridft", 2, CATION, "pbe", " restrict=0", " direct=1", None, 1e-5)]
STEP = 1e-3
# The grid of the identities between runs on one structure: both sides of each take the same points,
# so the gap is that of the integrals and the processes whatever the grid.
LOOSE = "1e-7"


def deck(theory, task, atoms, xyz, lib="four_ks.lib", four=1, control="", charge="", functional="", scf="",
         integral="", grid="1e-10", threshold="1e-10"):
    lines = ["$control task=%s theory=%s basis=%s four=%d nucleus=point%s $end" % (task, theory, lib, four, control),
             "$molecule", charge + " units=b cartesian", " set = even-tempered&even-fit"]
    lines += ed.atom_lines(atoms, xyz)
    lines += ["$end"]
    if functional:
        lines += ["$dft functional=%s $end" % functional, "$grid accuracy=%s $end" % grid]
    lines += ["$scf convergence=%s%s $end" % (threshold, scf), "$integral invert=0%s $end" % integral]
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in PLANAR for c in p]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvri4.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        two = ed.launcher(work, binary, args.mpiexec, 2)

        def energy(lines, program=binary):
            return ed.run(program, work, env, lines)[0]

        def same(label, a, b, tol):
            nonlocal failures
            ok = abs(a - b) <= tol
            failures += 0 if ok else 1
            print(f"{label}: {a:.13f} {b:.13f} differ by {abs(a - b):.2e} {'ok' if ok else 'FAIL'}")

        rihf = energy(deck("rihf", "energy", PLANAR, x0))
        plain = energy(deck("rihf", "energy", PLANAR, x0, lib="four_ks_plain.lib", four=0))
        same("rihf c=1e7 against four=0", energy(deck("rihf", "energy", PLANAR, x0, control=" a137=1e7")), plain,
             1e-10)
        seen = plain - rihf > 1e-2
        failures += 0 if seen else 1
        print(f"rihf four=1 below four=0 by {plain - rihf:.6f} {'ok' if seen else 'FAIL'}")
        same("rimp2 c=1e7 against four=0", energy(deck("rimp2", "energy", PLANAR, x0, control=" a137=1e7")),
             energy(deck("rimp2", "energy", PLANAR, x0, lib="four_ks_plain.lib", four=0)), 1e-10)
        same("ridft pbe c=1e7 against four=0",
             energy(deck("ridft", "energy", PLANAR, x0, control=" a137=1e7", functional="pbe", grid=LOOSE)),
             energy(deck("ridft", "energy", PLANAR, x0, lib="four_ks_plain.lib", four=0, functional="pbe", grid=LOOSE)),
             1e-10)
        same("ridft hf against rihf", energy(deck("ridft", "energy", PLANAR, x0, functional="hf", grid=LOOSE)), rihf,
             1e-10)
        same("ridft pbe against dft pbe", energy(deck("ridft", "energy", PLANAR, x0, functional="pbe", grid="1e-12")),
             energy(deck("dft", "energy", PLANAR, x0, functional="pbe", grid="1e-12")), 1e-9)
        same("rihf direct against stored", energy(deck("rihf", "energy", PLANAR, x0, integral=" direct=1")), rihf,
             1e-9)
        same("rihf 2 processes against 1", energy(deck("rihf", "energy", PLANAR, x0), two), rihf, 1e-9)
        pbe1 = energy(deck("ridft", "energy", PLANAR, x0, functional="pbe1", grid=LOOSE))
        same("ridft pbe1 direct against stored",
             energy(deck("ridft", "energy", PLANAR, x0, functional="pbe1", integral=" direct=1", grid=LOOSE)), pbe1,
             1e-9)
        same("ridft pbe1 2 processes against 1",
             energy(deck("ridft", "energy", PLANAR, x0, functional="pbe1", grid=LOOSE), two), pbe1, 1e-9)

        xb = [c for _, p in BENT for c in p]
        for k, (label, theory, np, charge, functional, scf, integral, components, tol) in enumerate(GRADIENT_CASES):
            program = two if np == 2 else binary

            def run_at(x, task, program=program):
                lines = deck(theory, task, BENT, x, charge=charge, functional=functional, scf=scf, integral=integral,
                             threshold=ed.scf_threshold(task, "1e-10") if theory == "rihf" else "1e-10")
                # On the RIDFT cases' grid (accuracy 1e-10) a start from the reference orbitals at
                # the loose threshold moved a difference by 4e-5: those runs start afresh.
                return ed.run(program, work, env, lines if theory == "ridft" else ed.from_reference(lines, work, task))

            # The displaced energies on one process; the gradient run's energy on its processes must
            # lie within 1e-6 of their means (2e-6 along d, where step^2 d.H.d / 2 comes to 7e-7).
            run_one = lambda x, task: run_at(x, task, binary)
            if components is None:
                failures += ed.check_gradient_split(label, run_at, run_one, xb, ed.direction(len(BENT), k), STEP, tol,
                                                    1e-6, 2e-6)
            else:
                failures += ed.check_gradient_components_split(label, run_at, run_one, xb, components, STEP, tol,
                                                               1e-6, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
