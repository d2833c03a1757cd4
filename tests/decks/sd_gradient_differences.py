#!/usr/bin/env python3
"""End-to-end check of the closed-shell singles-doubles gradients by central differences of
printed energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 5e-4
bohr) of the energy printed at displaced structures, to 1e-6 Eh/bohr, in two components (case k:
components k and k + 5 modulo 9), and each Cartesian direction must sum to zero over the atoms.
Water of the reference geometry A bent out of its symmetry plane (no component vanishes by
symmetry) in 6-31G, the smallest basis in which every density block and the frozen-core response
carry weight: the ladder through the AO integrals (the default) and over the stored four-virtual
integrals ("$ci v4=1"), frozen O 1s (the default) and all electrons ("$scf core=0"). Truncation
error of the differences at this step about 2e-7, the energies converged to 1e-11.

Usage: sd_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import sys

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory word, $scf keys, $ci keys
CASES = [("mp3", 1, "mp3", "", ""),
         ("mp3 v4", 2, "mp3", "", " v4=1"),
         ("mp3 all electrons", 1, "mp3", " core=0", ""),
         ("mp4dq", 2, "mp4dq", "", ""),
         ("mp4sdq", 1, "mp4sdq", "", ""),
         ("mp4d v4 all electrons", 1, "mp4d", " core=0", " v4=1")]
STEP = 5e-4
TOL = 1e-6


def run(binary, work, env, case, xyz, task):
    _, _, word, scf, ci = case
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    if ci:
        lines += ["$ci%s $end" % ci]
    return ed.run(binary, work, env, lines)


if __name__ == "__main__":
    ed.gradient_main("qvsdgd.", CASES, run, ATOMS, STEP, TOL)
