#!/usr/bin/env python3
"""End-to-end check of the local density-fitted Hartree-Fock gradient (theory RILHF: the
exchange over localised orbitals from sparse per-orbital blocks): central differences of
energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-4
bohr) of the ENERGY printed at displaced structures, to 1e-6 Eh/bohr, in two components per case
(case k: components k and k + 5 modulo 9), and each Cartesian direction must sum to zero over the
atoms. Water bent out of its symmetry plane (no component vanishes by symmetry) in cc-pVDZ with
def2-universal-jfit (a well-conditioned metric, as in rihf_gradient_differences.py), the plain
inverse of the metric, closed shell, on 1 to 3 processes; the default sparsity threshold and
thresholds at 0 (the local transforms then drop nothing).

Usage: local_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import sys

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory, $integral keys
CASES = [("rilhf closed", 1, "rilhf", ""),
         ("rilhf closed, nothing cut", 2, "rilhf", " cutij=1e-10,0"),
         ("rilhf closed, three processes", 3, "rilhf", "")]


def run(program, work, env, case, xyz, task):
    _, _, theory, integral = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, theory), "$molecule",
             " units=b cartesian", " set = cc-pVDZ&def2-universal-jfit"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11 $end", "$integral invert=0%s $end" % integral]
    return ed.run(program, work, env, lines)


if __name__ == "__main__":
    ed.gradient_main("qvlocal.", CASES, run, ATOMS, 1e-4, 1e-6)
