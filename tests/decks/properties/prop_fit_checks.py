#!/usr/bin/env python3
# deck test: deck.prop_fit_checks.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.prop_fit_checks.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""End-to-end check of the density-fit data that the print key DFIT prints.

Water in cc-pVDZ with the cc-pVDZ-JKFIT fit set (restricted Hartree-Fock): from the printed
"$dfit" groups (the Coulomb metric V, the charge integrals s of the fit functions and the
projections v of the SCF density) the best Coulomb fit c = V^-1 v must carry the ten
electrons (s . c within 5e-3; the Coulomb fit does not hold the charge exactly, 1e-3 here) and its Coulomb energy 1/2 v . c must lie below the SCF's
Coulomb energy J = 1/2 (rho|rho), by less than 1e-3 hartree (a fit's energy is a lower bound
of the exact one, since the metric is positive definite). V is solved by a Cholesky
factorisation here, in plain Python.
The print key AFIT then fits the same density over 26 penalty weights: its first fit (w = 0) is
the plain Coulomb fit, so its error e equals J - 1/2 v . c (1e-8: both differences of numbers near 45.8) and its total charge the ten
protons minus s . c (1e-7); as the penalty on the non-s functions grows, their share of the fit
(the printed v) falls.
D2F1 prints the uncoupled response kernel W and the energies a = tr(H D1) of every perturbation:
for a fit function's potential a_m is W_mm (1e-8, the printed a's last digit), and the fitted
responses to uniform fields hold no charge beyond the Coulomb fit's own charge error (1e-2; their
dipoles are near 7 and 3 au). The task D1FIT fits the SCF density and its central field
derivatives: the first carries the ten electrons (5e-3, as above), the derivatives none (1e-2).

Usage: prop_fit_checks.py --binary PATH --data DIR [--mpiexec PATH --np N]
"""
import math
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

DECK = """$control task=energy theory=hf basis=basis.lib print=-ENERGIES+DFIT+AFIT $end
$molecule
 units=b cartesian
 set = cc-pVDZ&cc-pVDZ-JKFIT
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
$scf convergence=1e-10 $end
"""


RESPONSE = DECK.replace("+DFIT+AFIT", "+D2F1")
D1FIT = DECK.replace("task=energy", "task=d1fit").replace("print=-ENERGIES+DFIT+AFIT", "print=-ENERGIES")


def groups(text):
    """Name -> values of the df> $dfit groups."""
    out = {}
    for m in re.finditer(r"df>\$dfit\ndf> N=(\d+)\ndf> (\w+)=\n((?:df> .*\n)*?)df>\$end", text):
        out[m.group(2)] = [float(v) for v in m.group(3).replace("df>", " ").split()]
        out["N"] = int(m.group(1))
    return out


def cholesky_solve(packed, b, n):
    L = [[0.0] * n for _ in range(n)]
    at = lambda i, j: packed[i * (i + 1) // 2 + j] if i >= j else packed[j * (j + 1) // 2 + i]
    for i in range(n):
        for j in range(i + 1):
            s = at(i, j) - sum(L[i][k] * L[j][k] for k in range(j))
            L[i][j] = math.sqrt(s) if i == j else s / L[j][j]
    y = [0.0] * n
    for i in range(n):
        y[i] = (b[i] - sum(L[i][k] * y[k] for k in range(i))) / L[i][i]
    x = [0.0] * n
    for i in reversed(range(n)):
        x[i] = (y[i] - sum(L[k][i] * x[k] for k in range(i + 1, n))) / L[i][i]
    return x


def main():
    args = deck_script.arguments()
    text = deck_script.run(args, DECK, "qvfit.")
    g = groups(text)
    n = g["N"]
    J = float(re.search(r"J  =\s*(\S+)", text).group(1))
    c = cholesky_solve(g["A"], g["v"], n)
    charge = sum(si * ci for si, ci in zip(g["s"], c))
    energy = 0.5 * sum(vi * ci for vi, ci in zip(g["v"], c))
    print(f"N={n} charge={charge:.8f} fit energy={energy:.8f} J={J:.8f} J-fit={J - energy:.3e}")
    ok = abs(charge - 10.0) < 5e-3 and 0.0 <= J - energy < 1e-3 and len(g["s"]) == n and len(g["v"]) == n
    fits = re.findall(r" w = (\S+): h = \S+, \S+; e = (\S+); v = (\S+), s = \S+", text)
    totals = [float(q) for q in re.findall(r" q =\s*(\S+)", text)]
    print(f"AFIT: {len(fits)} fits, e(0)={fits[0][1] if fits else None} q(0)={totals[0] if totals else None}")
    ok = ok and len(fits) == 26 and len(totals) == 26 and float(fits[0][0]) == 0.0
    if ok:
        ok = abs(float(fits[0][1]) - (J - energy)) < 1e-8
        ok = ok and abs(totals[0] - (10.0 - charge)) < 1e-7
        penalties = [float(f[2]) for f in fits]
        ok = ok and penalties[-1] < 0.1 * penalties[0] and all(b <= a * (1 + 1e-9) for a, b in zip(penalties, penalties[1:]))

    text = deck_script.run(args, RESPONSE, "qvfit.")
    a = [float(x) for x in re.findall(r" m = +\d+: a = +(\S+)", text)]
    g = groups(text)
    n = g["N"]
    W = g["W"]
    diag = [W[m * (m + 1) // 2 + m] for m in range(n)]
    worst = max(abs(x - y) for x, y in zip(a[:n], diag))
    charges = [sum(si * ci for si, ci in zip(g["s"], cholesky_solve(g["A"], g["v"][k::4], n))) for k in range(1, 4)]
    print(f"D2F1: {len(a)} energies, a against W_mm {worst:.2e}, field responses' charges {charges}")
    ok = ok and len(a) == n + 3 and worst < 1e-8 and all(abs(q) < 1e-2 for q in charges)

    g = groups(deck_script.run(args, D1FIT, "qvfit."))
    n = g["N"]
    charges = [sum(si * ci for si, ci in zip(g["s"], cholesky_solve(g["A"], g["v"][k::4], n))) for k in range(4)]
    print(f"D1FIT: fitted charges {charges}")
    ok = ok and abs(charges[0] - 10.0) < 5e-3 and all(abs(q) < 1e-2 for q in charges[1:])

    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
