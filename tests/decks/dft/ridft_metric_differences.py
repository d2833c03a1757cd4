#!/usr/bin/env python3
# deck test: deck.ridft_metric_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the fitted gradients' term of the shifted metric inverse ("invert"=2): RIDFT, RIHF, RIMP2.

"invert"=2 fits with M = (V+s)^-1 (V+2s) (V+s)^-1 (s the default shift 2^-16), whose derivative
differs from that of V^-1 by a term of its own. For each case the same deck runs with "invert"=2
and with "invert"=0: the difference of the two printed gradients along a displacement d that
moves every coordinate (energy_differences.direction) must equal the difference of the two
central differences of the energy along d to 1e-6 Eh/bohr (they meet to 2e-7 in "closed pbe1",
to 1e-7 in the others; without the term the printed difference misses by 2e-5). The two runs share
every grid setting ("accuracy" 1e-11, 1e-9 for the C6 case, 28 radial shells fewer than the
default per element), so the quadrature's own error, which each difference by itself carries at about 1e-6, cancels, and so
does most of the truncation error of the step, 5e-3 bohr (1e-2 for the hybrid, 2e-2 for the C6
case): at 1e-3 the rounding of the shifted inverse (elements near 2/s) left up to 8e-6 in the
differences on 2 processes. The hybrid's energies carry a rough part of about 4e-9 hartree that
comes with the fit whatever the functional (the same with PBE and with exact exchange alone;
unchanged by the displaced runs' SCF threshold, the radial grid and the grid's screening): 7.7e-7
in the differences at 5e-3; at 1e-2 it is below 1e-7 and the truncation, left by the
exchange-correlation part, 1.7e-7. Water of the
reference geometry A bent out of its symmetry plane in cc-pVDZ with cc-pVDZ-JKFIT: a hybrid
closed shell on 1 process, a gradient-corrected open shell (the cation) on 2, a
long-range-corrected closed shell with the C6 term of the fitted density on 1; theory RIHF
closed shell on 1 and RIMP2 closed shell on 2, with the shift 2^-8 and the step 2.5e-3. (The
closed shell's Coulomb term is in the hybrid's, the division over processes in the cation's.)
Each displaced "invert"=2 SCF starts from the "invert"=0 orbitals of its structure (3 iterations
in place of 7 or 8 in the DFT cases; the gaps move by 3e-8 at most), the RIMP2 ones converged
tightly as well.

Usage: ridft_metric_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
# label, processes, charge lines, functional, $scf keys, step, theory, $integral keys. The
# long-range-corrected functional with the C6 term also fits with the inverse overlap metric,
# which gains the same term (2.8e-6 along d here); its exchange metric carries about 3e-8 hartree
# of rounding in each energy, which the wider step keeps below 3e-7 in the differences (the two
# differences meet to 8e-8). Theories RIHF and RIMP2 (no functional, no grid) fit through the same
# metric; at the default shift their term is 9e-7 along d (RIHF), below the tolerance, so they
# run with the shift 2^-8, where it is 2.8e-3 (RIHF) and the two differences meet to 2e-7.
# (A case's place k picks its displacement, energy_differences.direction(3, k).)
CASES = [("closed pbe1", 1, "", "pbe1", "", 1e-2, "ridft", ""),
         ("uks pbe", 2, CATION, "pbe", " restrict=0", 5e-3, "ridft", ""),
         ("closed rimp2", 2, "", None, "", 2.5e-3, "rimp2", " vcut=0.00390625"),
         ("closed lpbevv2a4", 1, "", "lpbevv2a4", "", 2e-2, "ridft", ""),
         ("closed rihf", 1, "", None, "", 2.5e-3, "rihf", " vcut=0.00390625")]
TOL = 1e-6
GRID = "accuracy=1e-11 nadd=-28"
# The C6 case's two differences meet to 8.2e-8 at "accuracy" 1e-9 as at 1e-11 (its term of the
# overlap metric, 2.8e-6 along d, is missed by as much without it on either grid), at half the cost;
# the others' gaps grow on coarser grids (to 5e-7 at 1e-10, past the tolerance at 1e-9).
CASE_GRID = {"closed lpbevv2a4": "accuracy=1e-9 nadd=-28"}
# The gradient runs of the cases with a functional converge to 1e-7 (2.5 to 3 SCF iterations of 13
# to 16 fewer, 1 s of the check): the printed differences move by at most 4.5e-9 from those at
# 1e-9, against gaps of 8e-8 to 1.5e-7 and the tolerance 1e-6. MP2 and RIHF keep 1e-9.
GRADIENT_SCF = "1e-7"


def run(binary, work, env, case, invert, xyz, task, start=None, save=None):
    _, _, charge, functional, scf, _, theory, integral = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end"]
    if functional:
        lines += ["$dft functional=%s $end" % functional, "$grid %s $end" % CASE_GRID.get(case[0], GRID)]
    # MP2 is not stationary in the orbitals: its displaced energies need the tight SCF too.
    threshold = ed.scf_threshold("gradient" if theory == "rimp2" else task,
                                 tight=GRADIENT_SCF if functional else "1e-9")
    lines += ["$scf convergence=%s%s $end" % (threshold, scf),
              "$integral invert=%d%s $end" % (invert, integral)]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task, start, save))


def main():
    ed.metric_mode_main("qvrim.", CASES, run, ATOMS, lambda case: case[5], TOL, chain=True)


if __name__ == "__main__":
    main()
