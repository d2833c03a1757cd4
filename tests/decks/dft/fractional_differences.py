#!/usr/bin/env python3
# deck test: deck.fractional_differences timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the fractional-occupation Kohn-Sham SCF ("$scf ttype" 1) by Janak's theorem.

With a fraction q of an electron removed from a closed shell with a gap, the narrow smearing leaves
the frontier orbital with 1 - q/2 electrons per spin and every other orbital full or empty, so
dE/dq = -e_frontier. For each case the central difference of the printed energies at q +- 1e-3
must equal minus the frontier orbital energy printed at q = 0.5 (" i=  5 e=..."), to 2e-6 Eh (the
difference's error is ~1e-8 here). The energy and the Fock matrix must come from one functional
of the occupations for the theorem to hold: exact exchange built from the occupied orbitals
scaled by o_i in place of sqrt(o_i), or a Fock matrix missing the exchange fraction, is 1e-3 and
more off. Water of the fractional decks (cc-pVDZ with cc-pVDZ-JKFIT).

Usage: fractional_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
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
# label, processes, functional: a hybrid (exact exchange with the grid term)
# and Hartree-Fock (exact exchange alone, no grid term) on two processes.
CASES = [("b3lyp", 1, "b3lyp"), ("hf", 2, "hf")]
Q = 0.5
STEP = 1e-3
TOL = 2e-6


def run(program, work, env, functional, q, restart):
    """One SCF at fraction q, saving its orbitals to w.orb; restart: starting from those of the last run."""
    lines = ["$control task=energy theory=ridft basis=basis.lib save=w.orb $end", "$molecule",
             " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, [c for _, p in ATOMS for c in p])
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-10 $end",
              "$integral invert=0 $end"] + (["$guess read=1 $end"] if restart else []) + [
              "$scf convergence=1e-10 ttype=1 temperature=0.001 fraction=%.6f iterations=80 $end" % q]
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines + [""]))
    out = subprocess.run([program, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    if "no convergence" in out.stdout:
        sys.exit("%s q=%g: the SCF did not converge" % (functional, q))
    energy = float(re.search(r"eng> E=\s*(\S+)", out.stdout).group(1))
    frontier = re.findall(r" i=\s*5 e=\s*(\S+) o=\s*(\S+)", out.stdout)
    return energy, frontier


def check(case, k, program, binary, work, env, x0):
    """Janak's theorem for the case on its processes; failures."""
    label, processes, functional = case
    _, frontier = run(program, work, env, functional, Q, False)
    if len(frontier) != 1 or abs(float(frontier[0][1]) - (1 - Q / 2)) > 1e-8:
        print(f"{label}: frontier occupations {frontier}, expected one of {1 - Q / 2}")
        return 1
    # The displaced SCFs start from the orbitals at q (each saves its own; the step is small).
    e_plus, _ = run(program, work, env, functional, Q + STEP, True)
    e_minus, _ = run(program, work, env, functional, Q - STEP, True)
    fd = (e_plus - e_minus) / (2 * STEP)
    expected = -float(frontier[0][0])
    ok = abs(fd - expected) <= TOL
    print(f"{label} ({processes} processes): dE/dq {fd: .10f}, -e_frontier {expected: .10f} "
          f"{'ok' if ok else 'FAIL'}")
    return 0 if ok else 1


if __name__ == "__main__":
    ed.cases_main("qvfo.", CASES, ATOMS, check)
