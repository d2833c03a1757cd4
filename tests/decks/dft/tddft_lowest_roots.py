#!/usr/bin/env python3
# deck test: deck.tddft_lowest_roots timeout=300 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""TDDFT asked for n states gives the n lowest roots: n = 2..6 (CO2 5..7, SO2 6) against every root of the same run.

With as many states as occupied-virtual pairs the Davidson space is the whole space, so that run is a
full diagonalisation of the same squared response matrix on the same grid and fit; the states of
`state=1,n` must be its n lowest to 1e-6 Eh (printed with 8 decimals, converged to 1e-9 in w^2).
n = 1 is n = 2: the control reader makes at least two states of an excited-state word.
Molecules whose states differ in symmetry, where the solver used to skip roots: ethylene 6-31G
(closed shell: the pi-pi* singlet at 0.3111 Eh was skipped for n 1-4, its configuration in the
start space but its Ritz value above the n-th root) and N2 6-31G with restrict=0 (separate spins;
n 3-4 skipped the state at 0.2824 Eh, a symmetry no start vector had); N2's degenerate pairs are
whole at every n; and the water cation in STO-3G (separate spins), whose 22 pairs let the subspace
grow to the whole space; and linear CO2 6-31G (closed shell), whose Pi pairs and fourfold pi-pi*
differences filled a guard margin counted in roots: n 6 skipped the Sigma state at 0.45859 Eh (its
pi-pi* part in the start space, its Ritz value far up) and gave 0.46281 Eh. The nearest wrong answers
lie 1e-2 Eh off (CO2's 4e-3). Methane 6-31G at n = 4 grows its space to all 60 pairs, where the roots
are exact: the guard's check found no room for itself there and the run used to stop with no result;
at n = 2 its 42 vectors (14 iterations) leave no room for the check once the roots converge, and the
space restarts from the start and Ritz vectors (the run used to stop there too). SO2 6-31G with restrict=0
(a closed shell over separate spins: singlets and triplets) at n = 6 skipped the singlet at 0.23672728 Eh
(its leading pairs in the start space, its Ritz value near 0.31 Eh, whose interval cleared the sixth root
after one refinement; NWChem 7.0.2, exact density, has it at 0.23681 Eh, its third singlet) and gave
0.25360518 Eh, 1.7e-2 Eh off. And `state=0,2` puts the ground
state's energy in the result block (the first state's total less its excitation, printed to 1e-6).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script

ETHYLENE = [" 6  0.0  0.0  0.6695", " 6  0.0  0.0 -0.6695", " 1  0.0  0.9289  1.2321", " 1  0.0 -0.9289  1.2321",
            " 1  0.0  0.9289 -1.2321", " 1  0.0 -0.9289 -1.2321"]
N2 = [" 7  0.0 0.0  0.54885", " 7  0.0 0.0 -0.54885"]
CATION = [" charge=1", " multiplicity=2"]
CO2 = [" 6  0.0  0.0  0.0", " 8  0.0  0.0  1.160", " 8  0.0  0.0 -1.160"]
CH4 = [" 6  0.0  0.0  0.0", " 1  0.62757974  0.62757974  0.62757974", " 1  0.62757974 -0.62757974 -0.62757974",
       " 1 -0.62757974  0.62757974 -0.62757974", " 1 -0.62757974 -0.62757974  0.62757974"]
SO2 = [" 16  0.0  0.0  0.0", " 8  1.2349  0.0  0.7226", " 8 -1.2349  0.0  0.7226"]
WATER = [" 8  0.0  -0.0757914  0.0264589", " 1  0.8668142  0.6014327  0.0", " 1 -0.8668142  0.6543505 -0.0529177"]
# name, atoms, $scf keys, occupied-virtual pairs (alpha plus beta with restrict=0), orbital set, molecule
# lines, the counts n asked. The water cation in STO-3G has 22 pairs, so that the subspace may grow to the whole space:
# the solver used to stop a block short of it and take roots far from converged for exact (at n = 6
# the first 1.7e-3 Eh high, 0.11118021 against 0.10944969).
CASES = [("ethylene", ETHYLENE, "", 144, "6-31G", [], range(2, 7)),
         ("N2 restrict=0", N2, " restrict=0", 126, "6-31G", [], range(2, 7)),
         ("water cation STO-3G", WATER, " restrict=0", 22, "STO-3G", CATION, range(2, 7)),
         ("CO2", CO2, "", 176, "6-31G", [], range(5, 8)),
         ("methane iterations=14", CH4, " iterations=14", 60, "6-31G", [], [2, 4]),
         ("SO2 restrict=0", SO2, " restrict=0", 480, "6-31G", [], [6])]
STATE = re.compile(r"^ state +\d+: E = +(\S+)$", re.M)
TOL = 1e-6


def deck(atoms, scf, n, orbital="6-31G", molecule=()):
    return ["TDDFT lowest roots", "$control task=energy theory=tddft basis=basis.lib state=1,%d $end" % n,
            "$molecule"] + list(molecule) + [" cartesian", " set = %s&def2-universal-jkfit" % orbital] + atoms + [
            "$end", "$dft functional=pbe $end", "$grid accuracy=1e-6 nadd=-28 $end",
            "$scf convergence=1e-9" + scf + " $end", "$integral invert=0 $end"]


def main():
    args = deck_script.arguments()
    failed = 0
    for name, atoms, scf, pairs, orbital, molecule, counts in CASES:
        every = [float(v) for v in STATE.findall(deck_script.run(args, deck(atoms, scf, pairs, orbital, molecule),
                                                                 "tdroots"))]
        if len(every) != pairs:
            print("%s: %d roots of %d FAIL" % (name, len(every), pairs))
            failed += 1
            continue
        for n in counts:
            got = [float(v) for v in STATE.findall(deck_script.run(args, deck(atoms, scf, n, orbital, molecule),
                                                                   "tdroots"))]
            gap = max(abs(a - b) for a, b in zip(got, every)) if len(got) == n else float("inf")
            ok = gap <= TOL
            failed += 0 if ok else 1
            print("%s n=%d: %s against %s %s" % (name, n, " ".join("%.8f" % v for v in got),
                                                 " ".join("%.8f" % v for v in every[:n]), "ok" if ok else "FAIL"))
    # State 0 is the ground state: its result-block energy is the state line's E less its DE.
    ground = [line.replace("state=1,2", "state=0,2") for line in deck(N2, "", 2)]
    report = deck_script.run(args, ground, "tdroots")
    m = re.search(r"state +1: E = +(\S+), DE = +(\S+),", report)
    failed += deck_script.near("N2 state 0: result block against the ground state", deck_script.energy(report),
                               float(m.group(1)) - float(m.group(2)), 2e-6)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
