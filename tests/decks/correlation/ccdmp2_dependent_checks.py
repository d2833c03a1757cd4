#!/usr/bin/env python3
# deck test: deck.ccdmp2_dependent_checks timeout=300 -- --binary {binary} --data {decks}/correlation --mpiexec {mpiexec}
"""CCD&MP2 with a second basis that holds one of its functions twice.

The split of the virtual orbitals drops the direction of the repeated function, and with it one
inner direction, so the inner space, the energy and the gradient are those of the second basis
without the repeat: H2 (bent off its axis) in an uncontracted s,p basis with "repeated" (s, p, s
again on each atom; 2 of 10 functions dropped, 7 inner orbitals) against "distinct" (s, p):
energies and every gradient component equal to 1e-9, "repeated" on 1 and 3 processes, "distinct"
on 1. Taking f - nocc = 9
orbitals as inner moves the energy by 1.2e-3 (and the gradient by 1e10). The gradient with the repeat also equals the central
difference of its energy along a direction that moves every coordinate (1e-6 Eh/bohr, step
1.25e-4 bohr, 1 process, its gradient that of the first comparison).

Usage: ccdmp2_dependent_checks.py --binary PATH --data DIR [--mpiexec PATH]
(DIR holds ccdmp2_dependent.lib)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

H2 = [(1, [0.0, 0.0, 0.0]), (1, [0.1, 0.2, 1.4])]
DROPPED = " projCnv: 2 of 10 projection functions and 2 of 9 inner directions dropped"
SPLIT = " Nc=0 No=1 Nv=7+6 N=14,"
SAME_TOL = 1e-9
STEP = 1.25e-4
TOL = 1e-6


def deck(task, second, xyz):
    return (["$control task=%s theory=CCD&MP2 basis=ccdmp2_dependent.lib $end" % task, "$molecule",
             " units=b cartesian", " set = uncontracted&" + second]
            + ed.atom_lines(H2, xyz) + ["$end", "$scf convergence=1e-11 $end"])


def main():
    args = deck_script.arguments()
    x0 = [c for _, p in H2 for c in p]
    failures = 0
    with deck_script.scratch(args.data, "qvccdmp2r.") as (work, env):
        binary = os.path.abspath(args.binary)
        e2, g2 = ed.run(binary, work, env, deck("gradient", "distinct", x0))
        kept = {}
        for processes in (1, 3):
            program = ed.launcher(work, binary, args.mpiexec, processes)
            report = deck_script.run_in([program], work, env, deck("gradient", "repeated", x0))
            if DROPPED not in report or SPLIT not in report:
                sys.exit("the repeat was not dropped, or the split is not 7+6:\n" + report[-3000:])
            e1, g1 = ed.energy_gradient(report)
            kept.setdefault("gradient", (e1, g1))
            worst = max([abs(e1 - e2)] + [abs(a - b) for a, b in zip(g1, g2)]) if len(g1) == len(g2) == 6 \
                else float("inf")
            ok = worst <= SAME_TOL
            failures += 0 if ok else 1
            print(f"repeated against distinct np {processes}: E {e1:.12f} {e2:.12f}, "
                  f"largest difference {worst:.2e} {'ok' if ok else 'FAIL'}")
        run_at = lambda x, task: kept[task] if task in kept else ed.run(binary, work, env, deck(task, "repeated", x))
        failures += ed.check_gradient_along("repeated np 1", run_at, x0, ed.direction(len(H2), 0), STEP, TOL, 1e-8)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
