#!/usr/bin/env python3
# deck test: deck.usd_gradient_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the unrestricted singles-doubles gradients by central differences of
printed energies.

For each case the gradient printed by task GRADIENT must equal the central difference (step
5e-4 bohr) of the energy printed at displaced structures along one displacement that moves
every coordinate (energy_differences.direction), to 1e-6 Eh/bohr, and each Cartesian direction
must sum to zero over the atoms. The OH radical (a doublet: the spins have different orbitals
and occupations) off every axis in 6-31G, the smallest basis in which every density block and
the frozen-core response carry weight: CCSD, CCD and CID with the ladder through the AO
integrals (the default) and over the stored four-virtual integrals ("$ci v4=1"), CISD, CCD with
the fourth-order singles (CCD4S: its multipliers take the singles' feedback, its oo and vv
blocks are completed from their diagonals), CCD4ST and the three triples words after CCSD
(CCSD4T, CCSD4T#1, CCSD4T#2: the triples' derivatives by the integrals, amplitudes and orbital
energies, the latter again completed from diagonals), MP3, with all electrons correlated
("$scf core=0") or the O 1s frozen, the gradient on 1 or 2 processes, the displaced energies on
one; the energy the gradient run prints must lie within 1e-6 Eh of the displaced energies' mean
(energy_differences.check_gradient_split). Energies converged to 1e-11; truncation error of the
differences at this step below 1e-7 (a fourth of it at half the step).

Usage: usd_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, 0.05, -0.1]), (1, [0.3, 0.2, 1.83])]
# label, processes, theory word, $scf keys, $ci keys
CASES = [("ccsd", 1, "ccsd", "", ""),
         ("ccsd v4", 2, "ccsd", "", " v4=1"),
         ("ccd", 2, "ccd", "", ""),
         ("ccd v4", 1, "ccd", "", " v4=1"),
         ("cisd", 2, "cisd", "", ""),
         ("cid all electrons", 1, "cid", " core=0", ""),
         ("cid v4", 2, "cid", "", " v4=1"),
         ("ccd4s", 1, "ccd4s", "", ""),
         ("ccd4s v4 all electrons", 2, "ccd4s", " core=0", " v4=1"),
         ("ccd4st", 2, "ccd4st", "", ""),
         ("ccsd4t", 1, "ccsd4t", "", ""),
         ("ccsd4t v4 all electrons", 2, "ccsd4t", " core=0", " v4=1"),
         ("ccsd4t#1", 2, "ccsd4t#1", "", ""),
         ("ccsd4t#2 v4", 1, "ccsd4t#2", "", " v4=1"),
         ("mp3", 2, "mp3", "", ""),
         ("mp3 all electrons", 1, "mp3", " core=0", "")]
STEP = 5e-4
TOL = 1e-6


def run(binary, work, env, case, xyz, task):
    _, _, word, scf, ci = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " multiplicity=2", " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11 restrict=0%s $end" % scf]
    if ci:
        lines += ["$ci%s $end" % ci]
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_split_main("qvusd.", CASES, run, ATOMS, STEP, TOL)
