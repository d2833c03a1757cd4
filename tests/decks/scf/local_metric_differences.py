#!/usr/bin/env python3
# deck test: deck.local_metric_differences timeout=600 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the local fitted gradients' term of the shifted metric inverse ("invert"=2).

"invert"=2 fits with M = (V+s)^-1 (V+2s) (V+s)^-1 (s the shift "vcut"), whose derivative differs
from that of V^-1 by a term of its own. For each case the same deck runs with "invert"=2 and with
"invert"=0: the difference of the two printed gradients along a displacement d that moves every
coordinate (energy_differences.direction) must equal the difference of the two central
differences of the energy along d to 1e-6 Eh/bohr. At the default shift 2^-16 the term is below
that tolerance, so the decks shift by 2^-8, where it is 2.4e-3 to 2.6e-3 along d and the two
differences meet to 2e-7, and step 2.5e-3 bohr (the step's truncation error, 1e-5, cancels in
the difference of the two runs). RILHF fits its Coulomb and exchange through M; the pair-fit
words fit through their pair blocks and the plain metric, so for them (LE2MP2_N3: the SCF and
the relaxed MP2 density share the gradient tail of every pair-fit word) "invert" changes
neither the energy nor the gradient. Water of the reference geometry A bent out of its symmetry
plane in cc-pVDZ with cc-pVDZ-JKFIT, closed shells, on 1 and 2 processes (RILHF's code is the
same on 3).

Usage: local_metric_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory, $integral keys
CASES = [("rilhf closed", 1, "rilhf", ""),
         ("rilhf closed, nothing cut", 2, "rilhf", " cutij=1e-10,0"),
         ("le2mp2 closed", 2, "le2mp2_n3", "")]
SHIFT, STEP, TOL = 2.0 ** -8, 2.5e-3, 1e-6


def run(program, work, env, case, invert, xyz, task, start=None, save=None):
    _, _, theory, integral = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=%s $end" % ed.scf_threshold(task),
              "$integral invert=%d vcut=%.10g%s $end" % (invert, SHIFT, integral)]
    return ed.run(program, work, env, ed.from_reference(lines, work, task, start, save))


def main():
    ed.metric_mode_main("qvlmd.", CASES, run, ATOMS, lambda case: STEP, TOL)


if __name__ == "__main__":
    main()
