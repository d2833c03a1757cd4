#!/usr/bin/env python3
# deck test: deck.cas_state_spin timeout=120 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The " Spin Squared" line of CASSCF and MCSCF runs on unrestricted SCF settings is the CI's own <S^2>.

A CI vector over a complete active space is an eigenvector of S^2 (the Hamiltonian commutes with
it), so every state's value is S(S+1) whatever the orbitals: 2 for the triplet of NH (4,4) on one
and two processes, CASSCF and MCSCF; 3/4 for the doublet of OH (3,3), CASSCF and MCSCF; 0 for
the singlet of water (2,2) with restrict=0; 2 for the Ms = 0 triplet O2 (2,2) reaches on the
string CI. The average of the four Ms = 0 states of O2 (2,2) (explicit CI, weights 1/4) holds
three singlets and the triplet: 0, 0, 0, 2 and the average 1/2. Each run prints the line once
(the figure of the orbitals is gone). The level-1 CI of the NH triplet in 6-31G (five active
orbitals) is not closed under the spin flip, so its state is not a spin eigenvector: CASSCF and
MCSCF give values above 2, and MCSCF's lower point (from its ROHF second start) is the CASSCF's from the
ROHF orbitals.

Usage: cas_state_spin.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402
import energy_differences as ed  # noqa: E402

NH = [" 7 0 0 0", " 1 0 0 1.96"]
OH = [" 8 0 0 0", " 1 0 0 1.83"]
WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
O2 = [" 8 0 0 1.14", " 8 0 0 -1.14"]
TOL = 1e-6  # the line's six decimals
LINE = re.compile(r"^ Spin Squared = +(-?[0-9.]+) \( *(-?[0-9.]+)\)$")
STATES = re.compile(r"^ Spin Squared of the states = (.*)$")


def deck(theory, multiplicity, basis, atoms, mcscf, control="", restrict=0):
    return ([f"$control task=energy theory={theory} basis=basis.lib {control} $end", "$molecule",
             f" units=b cartesian multiplicity={multiplicity}", f" set = {basis}"] + atoms +
            ["$end", f"$scf restrict={restrict} $end", f"$mcscf {mcscf} iterations=100 convergence=1e-8 $end"])


def spin(report):
    """The values of the run's one " Spin Squared" line, and the states' values where printed."""
    lines = [m.groups() for m in map(LINE.match, report.splitlines()) if m]
    states = [m.group(1).split() for m in map(STATES.match, report.splitlines()) if m]
    if len(lines) != 1:
        return None, None
    return float(lines[0][0]), [float(x) for x in states[0]] if states else None


def main():
    args = ds.arguments()
    binary = os.path.abspath(args.binary)
    cases = [  # label, deck, process count, <S^2>, <S^2> - Ms(Ms+1), each state's
        ("NH triplet CASSCF (4,4)", deck("casscf", 3, "STO-3G", NH, "occupied=3 virtual=1"), 1, 2.0, 0.0, None),
        ("NH triplet CASSCF (4,4)", deck("casscf", 3, "STO-3G", NH, "occupied=3 virtual=1"), 2, 2.0, 0.0, None),
        ("NH triplet MCSCF (4,4)", deck("mcscf", 3, "STO-3G", NH, "occupied=3 virtual=1"), 1, 2.0, 0.0, None),
        ("OH doublet CASSCF (3,3)", deck("casscf", 2, "STO-3G", OH, "occupied=2 virtual=1"), 1, 0.75, 0.0, None),
        ("OH doublet MCSCF (3,3)", deck("mcscf", 2, "STO-3G", OH, "occupied=2 virtual=1"), 1, 0.75, 0.0, None),
        ("water singlet CASSCF (2,2)", deck("casscf", 1, "STO-3G", WATER, "occupied=1 virtual=1"), 1, 0.0, 0.0,
         None),
        ("O2 Ms = 0 triplet CASSCF (2,2)",
         deck("casscf", 1, "STO-3G", O2, "occupied=1 virtual=1 program=1 diagonalize=0"), 1, 2.0, 2.0, None),
        ("O2 average of four CASSCF (2,2)",
         deck("casscf", 1, "STO-3G", O2, "occupied=1 virtual=1", "state=0,4 weight=0.25,0.25,0.25,0.25"), 1, 0.5,
         0.5, [0.0, 0.0, 0.0, 2.0]),
    ]
    failures = 0
    with ds.scratch(args.data, "qvspin.") as (work, env):
        for label, lines, np_, s2, excess, states in cases:
            report = ds.run_in([ed.launcher(work, binary, args.mpiexec, np_)], work, env, lines, timeout=60)
            got, got_states = spin(report)
            if got is None:
                print(f"{label}, {np_} process(es): not one ' Spin Squared' line  FAILED")
                failures += 1
                continue
            failures += ds.near(f"{label}, {np_} process(es), <S^2>", got, s2, TOL)
            m = LINE.match([l for l in report.splitlines() if LINE.match(l)][0])
            failures += ds.near(f"{label}, {np_} process(es), <S^2> - Ms(Ms+1)", float(m.group(2)), excess, TOL)
            if states is not None:
                bad = got_states is None or len(got_states) != len(states) or any(
                    abs(a - b) > TOL for a, b in zip(got_states, states))
                print(f"{label}: states {got_states} against {states}{'  FAILED' if bad else ' ok'}")
                failures += bad
        # The level-1 CI: the same CI, two drivers, a state that is not a spin eigenvector.
        # MCSCF goes on from the ROHF orbitals too and ends at a lower point (-54.9655009662
        # against -54.9654124815 from the guess, CASSCF's point), which the CASSCF from the
        # ROHF orbitals (restrict=1, no spin line) reaches: the two drivers agree there.
        level1 = "occupied=3 virtual=2 excitation=1"
        broken, reports = [], []
        for theory in ("casscf", "mcscf"):
            reports.append(ds.run_in([binary], work, env, deck(theory, 3, "6-31G", NH, level1), timeout=60))
            broken.append(spin(reports[-1])[0])
        if None in broken:
            print("NH triplet level 1: not one ' Spin Squared' line  FAILED")
            failures += 1
        else:
            for theory, got in zip(("CASSCF", "MCSCF"), broken):
                bad = got < 2.0 + 1e-3
                print(f"NH triplet level 1, {theory}: <S^2> = {got:.6f}, above 2{'  FAILED' if bad else ' ok'}")
                failures += bad
            rohf = ds.run_in([binary], work, env, deck("casscf", 3, "6-31G", NH, level1, restrict=1), timeout=60)
            failures += ds.near("NH triplet level 1, CASSCF from the ROHF orbitals against MCSCF, energy",
                                ds.energy(rohf), ds.energy(reports[1]), 1e-8)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
