#!/usr/bin/env python3
# deck test: deck.pair_fit_cut_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the pair-fit gradients with a raised eigenvalue cut of the pair metric:
central differences of energies.

"vcut" of $integral is the cut below which the eigenvalues of each atom pair's fit metric (and of
its constraint matrix) are dropped. Raised to 2^-8 it drops eigenvectors of the water pairs in
cc-pVDZ-JKFIT, and the fit's derivative must carry the terms of kept eigenvectors turning towards
dropped ones. The cut lies in a gap of every pair's spectrum (at the reference structure the
nearest eigenvalues are 2.98e-3 below it and 4.03e-3 above), so no eigenvalue crosses it between
the displaced structures and the energy is smooth. For each theory (LEHF_N3, LE2HF_N3, LEMP2_N3,
LE2MP2_N3, closed shell) the printed gradient must equal central differences (step 1e-4 bohr) of
the ENERGY to 1e-6 Eh/bohr along one displacement that moves every coordinate: the gradient of
LEHF_N3 on 1 process, LE2HF_N3 and LEMP2_N3 on 2, LE2MP2_N3 on 3 (each word's code is the same at
every process count; a second count per word repeated it), the displaced energies on one, whose
mean must lie within 1e-6 Eh of the energy the gradient run prints (they differ by
h^2 d.H.d / 2, below 1e-8; energy_differences.check_gradient_split). Water bent out of its
symmetry plane, cc-pVDZ&cc-pVDZ-JKFIT, the plain inverse of the global metric.

Usage: pair_fit_cut_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CUT = 2.0 ** -8
# label, processes, theory
CASES = [("lehf", 1, "lehf_n3"), ("le2hf", 2, "le2hf_n3"), ("lemp2", 2, "lemp2_n3"), ("le2mp2", 3, "le2mp2_n3")]


def run(program, work, env, case, xyz, task):
    theory = case[2]
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11 $end", "$integral invert=0 vcut=%.17g $end" % CUT]
    return ed.run(program, work, env, ed.from_reference(lines, work, task))


if __name__ == "__main__":
    ed.gradient_split_main("qvpfc.", CASES, run, ATOMS, 1e-4, 1e-6)
