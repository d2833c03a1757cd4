#!/usr/bin/env python3
# deck test: deck.ci_k_gradient_differences processors=3 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the determinant-CI gradients (theory CI(K)) by central differences of
printed energies, and of CI(2) against the CISD gradient.

For each case the gradient printed by task GRADIENT, projected on a fixed direction that moves
every coordinate of every atom (energy_differences.direction), must equal the five-point central
difference of the state's energy along it, (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h, to 1e-6
Eh/bohr; each Cartesian direction must sum to zero over the atoms. Water of the reference
geometry A bent out of its symmetry plane in STO-3G, energies converged to 1e-11, h = 1e-3 bohr
along d (|d| about 2; the two-point difference is 2-3e-6 off by its truncation, the five-point
one about 1e-9): CI(2) with the O 1s frozen on 1 process (the occupied-virtual and core-occupied
response both carry weight), the full CI of all ten electrons, CI(10) with core=0, on 2
processes (invariant to every rotation), CI(3) with the O 1s frozen on 3 processes and its second
state on 2. CI(2) is CISD over the same orbitals: its printed gradient must equal the program's
CISD gradient component by component to 1e-9 (the case "ci(2) against cisd").

Usage: ci_k_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, $control keys, $scf keys
CASES = [("ci(2) frozen core", 1, "theory=ci(2)", ""),
         ("ci(10) all electrons", 2, "theory=ci(10)", " core=0"),
         ("ci(3) frozen core", 3, "theory=ci(3)", ""),
         # Three roots: the subspace of two (48 vectors) cannot bring the second root to 1e-11.
         ("ci(3) state 1", 2, "theory=ci(3) state=1 3", ""),
         ("ci(2) against cisd", 1, "", "")]
# the last case: the CI(2) and CISD gradients at the reference structure
CISD = CASES[-1][0]
STEP = 1e-3
TOL = 1e-6
SAME = 1e-9


def run(binary, work, env, case, xyz, task):
    _, _, keys, scf = case
    lines = ["$control task=%s %s basis=basis.lib $end" % (task, keys), "$molecule",
             " units=b cartesian", " set = STO-3G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    return ed.run(binary, work, env, lines)


def along_d(label, run_at, x0, d):
    """The printed gradient at x0 against the five-point difference along d; failures."""
    _, grad = run_at(x0, "gradient")
    failures = ed.zero_sum_failures(label, grad, 1e-6)
    e = {s: run_at([x + s * STEP * dx for x, dx in zip(x0, d)], "energy")[0] for s in (-2, -1, 1, 2)}
    fd = (8 * (e[1] - e[-1]) - (e[2] - e[-2])) / (12 * STEP)
    printed = sum(g * dx for g, dx in zip(grad, d))
    ok = abs(fd - printed) <= TOL
    print(f"{label} along d: printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures + (0 if ok else 1)


def same_as_cisd(program, work, env, x0):
    """CI(2) and CISD gradients at x0, component by component; failures."""
    g = {t: run(program, work, env, ("", 1, "theory=" + t, ""), x0, "gradient")[1] for t in ("ci(2)", "cisd")}
    worst = max(abs(a - b) for a, b in zip(g["ci(2)"], g["cisd"])) if g["cisd"] else float("inf")
    ok = len(g["ci(2)"]) == len(g["cisd"]) == 9 and worst <= SAME
    print(f"ci(2) against cisd: largest difference {worst:.3e} {'ok' if ok else 'FAIL'}")
    return 0 if ok else 1


def check(case, k, program, binary, work, env, x0):
    """Case k along direction k of energy_differences.direction on its processes; failures."""
    if case[0] == CISD:
        return same_as_cisd(program, work, env, x0)
    return along_d(case[0], lambda x, task: run(program, work, env, case, x, task), x0,
                   ed.direction(len(ATOMS), k))


if __name__ == "__main__":
    ed.cases_main("qvcikgd.", CASES, ATOMS, check)
