#!/usr/bin/env python3
# deck test: deck.tddft_sum_rules timeout=300 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""TDDFT with every root of a small case against the analytic Kohn-Sham Hessian.

With all roots of the squared problem, sum_n 2 R_n,c^2 / w_n is the static
polarisability alpha_cc of the same fitted model (the sum over states of the
linear response), which the analytic second derivatives of theory DFT print
as "Dipole Polarizability". Water/STO-3G (closed shell, 10 roots) and its
cation (separate spins, 22 roots) with the def2-universal-jkfit set. The
printed R and w carry six decimals, so the sums agree to about 1e-6; a
missing sqrt 2 of the singlet moments or a wrong kernel changes them by more
than 1e-2. The TDDFT runs are repeated on the second process count, whose
state lines must be the same to 1e-8. The sum rule holds on any grid: it
has 28 radial shells fewer than the default per element.
"""
import copy
import re
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script

GEOMETRY = [" units=b cartesian",
            " set = STO-3G&def2-universal-jkfit",
            " 8  0.0 -0.143225816552 0.0",
            " 1  1.638036840407 1.136548822547 0.0",
            " 1 -1.638036840407 1.136548822547 0.0"]
CASES = [("water", [], "", 10), ("cation", [" charge=1", " multiplicity=2"], " restrict=0", 22)]
STATE = re.compile(r" state\s+\d+: E =\s*(\S+), DE =\s*(\S+), R =\s*(\S+),\s*(\S+),\s*(\S+)")


def deck(task, extra, scf):
    return ["TDDFT sum rule check", "$control " + task + " basis=basis.lib $end", "$molecule"] + extra + GEOMETRY + [
        "$end", "$dft functional=pbe $end", "$grid accuracy=1e-8 nadd=-28 $end",
        "$scf convergence=1e-9" + scf + " $end", "$integral invert=0 $end"]


def states(report):
    return [[float(m.group(i)) for i in range(1, 6)] for m in STATE.finditer(report)]


def main():
    args = deck_script.arguments()
    failed = []
    for name, extra, scf, roots in CASES:
        td = deck("task=energy theory=tddft state=1,%d" % roots, extra, scf)
        report = deck_script.run(args, td, "tdsum")
        rows = states(report)
        if len(rows) != roots:
            failed.append("%s: %d state lines, %d expected" % (name, len(rows), roots))
            continue
        alpha = [sum(2.0 * r[2 + c] ** 2 / r[1] for r in rows) for c in range(3)]
        hess = deck_script.run(args, deck("task=hessian theory=dft derivative=analytic", extra, scf), "tdsum")
        m = re.search(r"Dipole Polarizability:\n\s*(\S+)\n\s*\S+\s+(\S+)\n\s*\S+\s+\S+\s+(\S+)", hess)
        if m is None:
            failed.append("%s: no polarisability in the Hessian report" % name)
            continue
        ref = [float(m.group(i)) for i in (1, 2, 3)]
        for c in range(3):
            if abs(alpha[c] - ref[c]) > 1e-5:
                failed.append("%s alpha_%s: sum over states %.8f, Hessian %.8f" % (name, "xyz"[c], alpha[c], ref[c]))
        if args.mpiexec:
            other = argparse_np(args)
            rows2 = states(deck_script.run(other, td, "tdsum"))
            if len(rows2) != len(rows) or any(abs(a - b) > 1e-8 for r, s in zip(rows, rows2) for a, b in zip(r, s)):
                failed.append("%s: the state lines differ on %d processes" % (name, other.np))
        print("%s: alpha %s, Hessian %s" % (name, " ".join("%.7f" % a for a in alpha), " ".join("%.7f" % a for a in ref)))
    for f in failed:
        print("FAILED:", f)
    return 1 if failed else 0


def argparse_np(args):
    """The same arguments on 2 processes (1 when args asked for more)."""
    other = copy.copy(args)
    other.np = 2 if args.np == 1 else 1
    return other


if __name__ == "__main__":
    sys.exit(main())
