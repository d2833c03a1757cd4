#!/usr/bin/env python3
# deck test: deck.density_bench_rows processors=2 timeout=300 -- --binary {binary} --mpiexec {mpiexec}
"""The rows of the density-matrix test (task FMTEST, "$scf print" 1000 + t) that no deck of
model_energies/ runs, and those whose decks run on one process only: each on one and on two
processes, with the same printed numbers on both.

Matrices, from the decks of model_energies/: methane's (four two-level problems: the exact
density is the a1 model's), ammonia's (no coupling between the atoms: every model reaches the
exact projector, E0 = -3.25) and the four hydrogens' (weak couplings). Where a row has a known
value it is checked: a known minimum (no energy change, occupations 1 1 0 0), a kept trace
(dN = 0), derivative checks whose printed differences vanish.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECKS = {"methane": "fmtest_bench.in", "ammonia": "fmtest_bench_projector.in",
         "hydrogens": "fmtest_bench_masked.in"}

MINIMUM = [(r" dE =\s+(\S+)", 0.0, 1e-8), (r"oD:\s+\S+\s+\S+\s+\S+\s+\S+\n(?:.|\n)*oD:\s+(\S+)", 1.0, 1e-8),
           (r"oD:(?:.|\n)*oD:\s+\S+\s+\S+\s+(\S+)", 0.0, 1e-8)]
# t, matrix, status, checks (regex of one number, value, tolerance), lines that must appear
ROWS = [
    (8, "methane", 0, [], [(36, r"\.00000000\)  h =")]),
    (9, "methane", 0, [], [(36, r"\.00000000\)  h =")]),
    (10, "methane", 0, [], [(36, r"\.00000000\)  h =")]),
    (12, "hydrogens", 0, [], [(1, r"^ dN = ")]),
    (13, "hydrogens", 0, [], [(1, r"^ dN = ")]),
    (33, "methane", 0, [(r"max = \s*(\S+)\n", 0.0, 1e-7)], [(14, r"ux:")]),
    (37, "ammonia", 0, MINIMUM, [(2, r"^oD:")]),
    (38, "ammonia", 0, MINIMUM, [(2, r"^oD:")]),
    (48, "ammonia", 0, [(r" dN =\s+(\S+)", 0.0, 1e-10)], [(2, r"^oD:")]),
    (50, "methane", 0, [(r" dN =\s+(\S+)", 0.0, 1e-10)], [(6, r"^oD:")]),
    (55, "ammonia", 0, [(r" dN =\s+(\S+)", 0.0, 1e-10)], [(2, r"^oD:")]),
    (67, "hydrogens", 0, [(r"q: sum =\s*(\S+)", 2.0, 1e-10)], []),
    (73, "methane", 0, [(r" dE =\s+(\S+)", 0.0, 1e-8)], [(16, r"^gg =")]),
    (81, "methane", 1, [], [(1, r"^ QM bench: density-matrix test t = 81: the weighted a1 energy has no first "
                                r"optimiser")]),
    (83, "hydrogens", 0, [], [(1, r"^ dE =")]),
    (85, "methane", 0, [], [(1, r"^ dE =")]),
    (87, "methane", 0, [], [(1, r"^ dE =")]),
    # Rows whose decks check their values on one process: the same numbers on two.
    (0, "methane", 0, [], []),
    (1, "methane", 0, [], []),
    (11, "methane", 0, [], []),
    (32, "methane", 0, [], []),
    (39, "ammonia", 0, [], []),
    (72, "methane", 0, [], []),
]
SAME = re.compile(r"^( E0 =|  E =| dE =| dN =|  N =|oD:|max =|q: sum|IT=|It=|gg =|gmax =|hmax =|.*\)  h =)")


def report(args, t, matrix, np):
    text = open(os.path.join(HERE, DECKS[matrix])).read()
    text = re.sub(r"print=10\d\d", "print=%d" % (1000 + t), text)
    with tempfile.TemporaryDirectory(prefix="qv_dbrows") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(text)
        cmd = [args.binary, "deck.in"]
        if np > 1:
            cmd = [args.mpiexec, "-n", str(np)] + cmd
        out = subprocess.run(cmd, cwd=work, env=dict(os.environ, TMPDIR=work), capture_output=True, text=True,
                             timeout=240)
    return out.returncode, out.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--mpiexec", required=True)
    args = ap.parse_args()
    failures = []
    for t, matrix, status, checks, lines in ROWS:
        runs = {np: report(args, t, matrix, np) for np in (1, 2)}
        for np, (rc, out) in runs.items():
            where = "t = %d (%s, %d process%s)" % (t, matrix, np, "es" if np > 1 else "")
            if rc != status:
                failures.append("%s: status %d, not %d\n%s" % (where, rc, status, out[-2000:]))
                continue
            if " t = %d" % t not in out.splitlines():
                failures.append("%s: no line ' t = %d'" % (where, t))
            for regex, value, tol in checks:
                m = re.search(regex, out)
                if not m:
                    failures.append("%s: nothing matches %s" % (where, regex))
                elif abs(float(m.group(1)) - value) > tol:
                    failures.append("%s: %s gives %s, not %g within %g" % (where, regex, m.group(1), value, tol))
            for count, regex in lines:
                found = len(re.findall(regex, out, re.M))
                if found != count:
                    failures.append("%s: %d lines match %s, not %d" % (where, found, regex, count))
        same = [[line for line in out.splitlines() if SAME.match(line)] for _, out in (runs[1], runs[2])]
        if same[0] != same[1]:
            diff = [(a, b) for a, b in zip(*same) if a != b][:3]
            failures.append("t = %d (%s): 1 and 2 processes differ (%d and %d lines), first %s" %
                            (t, matrix, len(same[0]), len(same[1]), diff))
    for f in failures:
        print(f)
    print("%d rows, %d failures" % (len(ROWS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
