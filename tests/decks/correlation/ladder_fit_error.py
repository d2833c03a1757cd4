#!/usr/bin/env python3
# deck test: deck.ladder_fit_error processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the correlation-potential ladder over fitted integrals against the four-index one.

Task VXC (the model energy: a fixed scaled Coulomb potential of the SCF density) on water of the
reference geometry A in STO-3G with "wv" 5 (weights 1 and 5), once with four-index integrals (theory
HF) and once density-fitted (theory RIHF, fit set cc-pVDZ-JKFIT, plain inverse), on 1 and on 2
processes. Both ladders must run the same weights, converge every step, and end each step with F,
E of the four-index run within the fit error, taken as ten times the difference of the two SCF
energies (at least 1e-7 Eh; here 2.6e-4 against deviations of 1.5e-4), and R (about 6e-4 and 9e-5)
within 1 % of its four-index value (deviations 0.07 %): the two runs differ only by the fitted
Coulomb matrices.

Usage: ladder_fit_error.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
STEP = re.compile(r"^ w=\s*(\S+) K=")
PASS = re.compile(r"^ It=\s*\d+ F=\s*(\S+) E=\s*(\S+) R=\s*(\S+) g=")


def run(argv, work, env, theory, fit):
    lines = ["$control task=VXC theory=%s basis=basis.lib $end" % theory, "$molecule", " units=b cartesian",
             " set = STO-3G" + fit] + WATER + ["$end", "$scf convergence=1e-8 wv=5 $end", "$integral invert=0 $end"]
    report = deck_script.run_in(argv, work, env, lines)
    if "not converged" in report:
        sys.exit("%s: a step did not converge\n%s" % (theory, report))
    scf = float(re.search(r"Total\s+Energy =\s*(\S+)", report).group(1))
    steps = []
    for line in report.splitlines():
        m = STEP.match(line)
        if m:
            steps.append([float(m.group(1)), None])
        m = PASS.match(line)
        if m and steps:
            steps[-1][1] = [float(x) for x in m.groups()]
    return scf, steps


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0
    with deck_script.scratch(args.data, "qvlfe.") as (work, env):
        for processes in (1, 2):
            argv = [binary] if processes == 1 or not args.mpiexec else [args.mpiexec, "-n", "2", binary]
            scf4, four = run(argv, work, env, "hf", "")
            scf3, fitted = run(argv, work, env, "rihf", "&cc-pVDZ-JKFIT")
            tol = max(10.0 * abs(scf3 - scf4), 1e-7)
            if [w for w, _ in four] != [1.0, 5.0] or [w for w, _ in fitted] != [1.0, 5.0]:
                print("np %d: weights %s and %s, not 1 and 5" % (processes, four, fitted))
                failures += 1
                continue
            for (w, a), (_, b) in zip(four, fitted):
                for name, x, y in zip("FER", a, b):
                    t = tol if name != "R" else max(1e-2 * abs(x), 1e-8)
                    ok = abs(x - y) <= t
                    print("np %d w %g %s: four-index %.10f fitted %.10f (tolerance %.1e)%s"
                          % (processes, w, name, x, y, t, "" if ok else "  FAILED"))
                    failures += 0 if ok else 1
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
