#!/usr/bin/env python3
# deck test: deck.qm_gradient_differences timeout=300 -- --binary {binary} --data {source}/examples
"""End-to-end check of the theory QM gradient on one process: central differences of printed energies.

For each case the gradient printed by task GRADIENT must equal the central difference of the ENERGY
the program prints at displaced structures, to 1e-6 Eh/bohr, along one displacement per case that
moves every coordinate (energy_differences.direction), and sum to zero over the atoms without a
field. Formaldehyde bent out of its plane with the fixture set of examples/ (model kind 2 as
shipped, kind 3 by the case's own copy of the set): closed shell, closed shell in a field, the
cation unrestricted and restricted open shell. The fixture's test values make the forces steep
(gradients near 2e2 Eh/bohr), hence the short step 2.5e-5 bohr: truncation error along the
displacement about 3e-7 (5e-6 at 1e-4), rounding of the printed energies (14 digits of some
8e2 Eh) about 2e-7; the printed gradient carries nine digits, so its sums vanish to 1e-7.

Usage: qm_gradient_differences.py --binary PATH --data DIR (DIR: the folder of qm_fixture.qm)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(6, [0.0, 0.0, 0.0]), (8, [0.1, -0.05, 2.28]), (1, [1.77, 0.1, -1.02]), (1, [-1.75, -0.2, -1.1])]
CONTROL = "$control task={task} theory=qm basis={lib}%s $end"
CASES = [("closed", 1, "", "", "", "qm_fixture.qm"),
         ("field", 1, " field=0.02,-0.01,0.03", "", "", "qm_fixture.qm"),
         ("weighted unrestricted cation", 1, "", " charge=1\n multiplicity=2\n", " restrict=0", "kind3.qm"),
         ("restricted open-shell cation", 1, "", " charge=1\n multiplicity=2\n", " restrict=1", "qm_fixture.qm")]


def run(program, work, env, case, xyz, task):
    _, _, control, charge, scf, lib = case
    if lib == "kind3.qm" and not os.path.exists(os.path.join(work, lib)):
        with open(os.path.join(env["basis"], "qm_fixture.qm")) as f:
            text = f.read().replace("\nm 2 ", "\nm 3 ", 1)
        with open(os.path.join(work, lib), "w") as f:
            f.write(text)
    if lib == "kind3.qm":
        env = dict(env, basis=work)
    lines = [(CONTROL % control).format(task=task, lib=lib), "$molecule", charge + " units=b cartesian"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf iterations=64%s $end" % scf]
    return ed.run(program, work, env, lines)


if __name__ == "__main__":
    ed.gradient_main("qvqmd.", CASES, run, ATOMS, 2.5e-5, 1e-6, zero_sum=1e-7, along=True)
