#!/usr/bin/env python3
# deck test: deck.dirac_gradient_differences timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""End-to-end check of the Dirac-Coulomb ("four"=2) HF and MP2 gradients: central differences.

For each case the gradient printed by task GRADIENT must equal the central difference (step 2.5e-4
bohr) of the energy printed at displaced structures along a fixed direction that moves every
coordinate (energy_differences.direction), to 1e-6 Eh/bohr, and each Cartesian direction must sum
to zero over the atoms. The gradient runs on the case's processes, the displaced energies on one,
and the energy the gradient run prints must lie within 1e-6 Eh of their mean (it differs from it
by h^2 d.H.d / 2, 4e-8 here; energy_differences.check_gradient_split), so that an energy wrong on
several processes alone still fails. Water of geometry A bent out of its symmetry plane (no
component vanishes by symmetry) in the even-tempered Dirac-format set of examples/dirac_basis.lib
(O s and p, H s): the relativistic case (default speed of light): HF on 1 process, MP2 (relaxed
densities, the response converged to the SCF threshold) with the O 1s pair frozen on 2 and with
all electrons on 3 (the non-relativistic limit of HF is the deck scf/dirac_water_gradient_limit,
against the peer's RHF gradient). The step's truncation error is about 1e-7 here (1.6e-6 at a
step of 1e-3, falling as the step squared).

The HF case moves along the direction of the frozen-core MP2 case and takes its displaced HF
energies from that case's displaced runs, whose SCFs (to 1e-10, from the reference orbitals) print
them in their last iteration line to 1e-12 Eh: the same SCF at the same structures, converged
further than HF's own runs would be (1e-5 suffices there, the HF energy being stationary in the
orbitals). Chosen alone (--cases), the HF case runs its own displaced SCFs. Each gradient run
after the first starts from the orbitals of the one before at the same structure (the same SCF,
to 1e-10): the SCF of the three-process MP2 case and of the HF case takes 2 iterations in place
of 21, and every printed value is the same to the last digit.

Usage: dirac_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, $control keys, theory, $scf keys, direction (energy_differences.direction);
# the HF case last, along the frozen-core MP2 case's direction, so that its displaced HF
# energies are on hand.
CASES = [("dirac mp2 water np2", 2, "", "mp2", "", 1),
         ("dirac mp2 water all electrons np3", 3, "", "mp2", " core=0", 2),
         ("dirac water", 1, "", "hf", "", 1)]
STEP = 2.5e-4
TOL = 1e-6
# The displaced HF energies of the MP2 runs, by the deck's atom lines.
HF_ENERGIES = {}


def last_scf_energy(report):
    """The energy of the last SCF iteration line (" it=  n: E= ...") of a report."""
    values = re.findall(r"^ it=\s*\d+: E=\s*(\S+)", report, re.M)
    if not values:
        sys.exit("no SCF iteration line in:\n" + report[-3000:])
    return float(values[-1])


def run(program, work, env, case, xyz, task):
    atoms = ed.atom_lines(ATOMS, xyz)
    if case[3] == "hf" and task == "energy" and tuple(atoms) in HF_ENERGIES:
        return HF_ENERGIES[tuple(atoms)], []
    lines = ["$control task=%s theory=%s basis=dirac_basis.lib four=2 nucleus=point%s $end" % (task, case[3], case[2]),
             "$guess type=old $end", "$molecule", " units=b cartesian", " set = dirac-even-tempered"]
    lines += atoms
    # HF's energy is stationary in the orbitals (its displaced SCFs to the loose threshold), MP2's
    # is not (every SCF to 1e-10); the displaced SCFs start from the reference structure's orbitals.
    threshold = ed.scf_threshold(task, "1e-10") if case[3] == "hf" else "1e-10"
    lines += ["$end", "$scf convergence=%s%s $end" % (threshold, case[4])]
    # A gradient run after the first starts from the orbitals the one before left at the same
    # structure: the same Dirac-Coulomb SCF, converged to 1e-10.
    start = (ed.REFERENCE_ORBITALS
             if task == "gradient" and os.path.exists(os.path.join(work, ed.REFERENCE_ORBITALS)) else None)
    report = deck_script.run_in([program], work, env, ed.from_reference(lines, work, task, start))
    if case[3] == "mp2" and task == "energy":
        HF_ENERGIES[tuple(atoms)] = last_scf_energy(report)
    return ed.energy_gradient(report)


def check(case, k, program, binary, work, env, x0):
    return ed.check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task),
                                   lambda x, task: run(binary, work, env, case, x, task), x0,
                                   ed.direction(len(ATOMS), case[5]), STEP, TOL, 1e-6, 1e-6)


if __name__ == "__main__":
    ed.cases_main("qvdirac.", CASES, ATOMS, check)
