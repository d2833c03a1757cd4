#!/usr/bin/env python3
# deck test: deck.osdft_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of theory OSDFT, the open-shell singlet Kohn-Sham model of the fitted density.

For each case the gradient printed by task GRADIENT must equal central differences (step 1e-3
bohr) of the ENERGY printed at displaced structures, to 1e-5 Eh/bohr, along one displacement
that moves every coordinate (energy_differences.direction: entries of 0.5 to 1.3 that sum to zero
in each Cartesian direction), and each Cartesian direction must sum to zero over the atoms to
1e-6; the printed energy must equal 2 E[M] - E[T] recomputed from the two printed determinant
energies (1e-9). Each displaced SCF starts from the reference structure's orbitals and converges
to its own threshold (1e-5: the energy's error is second order in it,
the gradient run's first order, so that one converges to 1e-9). The grid is fine ("accuracy" 1e-11 with 28 radial shells fewer than the
default per element, as for the closed-shell gradient check; the gap 6.8e-7, at 1e-12 1.0e-6) and
built anew at every structure;
without the grid-weight derivatives in the exchange-correlation gradient the check fails.
Water of the reference water geometry A bent out of its symmetry plane in cc-pVDZ with
cc-pVDZ-JKFIT: the singlet of its HOMO-LUMO pair; the gradient on 2 processes, the displaced energies
on one.

Usage: osdft_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, functional
# (PBE on one process passes the same check; one case keeps the run short.)
CASES = [("osdft blyp", 2, "blyp")]
STEP = 1e-3
TOL = 1e-5
FLOAT = r"[-+]?\d+\.\d+"
GRID = "accuracy=1e-11 nadd=-28"


def run(binary, work, env, case, xyz, task):
    _, _, functional = case
    lines = ["$control task=%s theory=osdft basis=basis.lib $end" % task, "$molecule",
             " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid %s $end" % GRID,
              "$scf convergence=%s iterations=80 $end" % ed.scf_threshold(task)]
    lines = ed.from_reference(lines, work, task)
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines + [""]))
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    energy = float(re.search(r"eng> E=\s*(\S+)", out.stdout).group(1))
    m = re.search(r"E\[M\] = +(%s) +E\[T\] = +(%s)" % (FLOAT, FLOAT), out.stdout)
    parts = 2.0 * float(m.group(1)) - float(m.group(2))
    if abs(parts - energy) > 1e-9:
        sys.exit("%s: E = %.10f, 2 E[M] - E[T] = %.10f" % (case[0], energy, parts))
    if "no convergence" in out.stdout:
        sys.exit("%s: the SCF did not converge" % case[0])
    block = re.search(r"eng> G=(.*\n(?:eng>(?!\$).*\n)*)", out.stdout)
    grad = [float(v) for v in block.group(1).replace("eng>", " ").split()] if block else []
    return energy, grad


def main():
    ed.gradient_split_main("qvosd.", CASES, run, ATOMS, STEP, TOL)


if __name__ == "__main__":
    main()
