#!/usr/bin/env python3
# deck test: deck.tddft_lowest_roots timeout=300 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""TDDFT asked for n states gives the n lowest roots: n = 2..6 against every root of the same run.

With as many states as occupied-virtual pairs the Davidson space is the whole space, so that run is a
full diagonalisation of the same squared response matrix on the same grid and fit; the states of
`state=1,n` must be its n lowest to 1e-6 Eh (printed with 8 decimals, converged to 1e-9 in w^2).
n = 1 is n = 2: the control reader makes at least two states of an excited-state word.
Molecules whose states differ in symmetry, where the solver used to skip roots: ethylene 6-31G
(closed shell: the pi-pi* singlet at 0.3111 Eh was skipped for n 1-4, its configuration in the
start space but its Ritz value above the n-th root) and N2 6-31G with restrict=0 (separate spins;
n 3-4 skipped the state at 0.2824 Eh, a symmetry no start vector had); N2's degenerate pairs are
whole at every n. The nearest wrong answers lie 1e-2 Eh off. And `state=0,2` puts the ground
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
# name, atoms, $scf keys, occupied-virtual pairs of 6-31G (alpha plus beta with restrict=0)
CASES = [("ethylene", ETHYLENE, "", 144), ("N2 restrict=0", N2, " restrict=0", 126)]
STATE = re.compile(r"^ state +\d+: E = +(\S+)$", re.M)
TOL = 1e-6


def deck(atoms, scf, n):
    return ["TDDFT lowest roots", "$control task=energy theory=tddft basis=basis.lib state=1,%d $end" % n,
            "$molecule", " cartesian", " set = 6-31G&def2-universal-jkfit"] + atoms + [
            "$end", "$dft functional=pbe $end", "$grid accuracy=1e-6 nadd=-28 $end",
            "$scf convergence=1e-9" + scf + " $end", "$integral invert=0 $end"]


def main():
    args = deck_script.arguments()
    failed = 0
    for name, atoms, scf, pairs in CASES:
        every = [float(v) for v in STATE.findall(deck_script.run(args, deck(atoms, scf, pairs), "tdroots"))]
        if len(every) != pairs:
            print("%s: %d roots of %d FAIL" % (name, len(every), pairs))
            failed += 1
            continue
        for n in range(2, 7):
            got = [float(v) for v in STATE.findall(deck_script.run(args, deck(atoms, scf, n), "tdroots"))]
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
