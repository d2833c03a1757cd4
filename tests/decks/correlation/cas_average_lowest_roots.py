#!/usr/bin/env python3
# deck test: deck.cas_average_lowest_roots timeout=300 -- --binary {binary} --data {source}/data
"""The CI roots of a CASSCF state average are the lowest ones of the deck's spin, for averages of n = 1 .. 6 states.

Each average (equal weights, from the RHF orbitals, on the iterative complete-space route,
"diagonalize=0", and on the string CI, "program=1 diagonalize=0") is checked in the orbitals it
converged to against the full diagonalisation of the same active space there: a CASCI of one
iteration on the explicit route with every root (its report lists the lowest spin first, each spin
by energy). Every route averages the singlets alone (the iterative CIs with a spin penalty, the
explicit one over the level layout, "program=1", with its states of the deck's spin moved to the
front), so the reference is the first n of that list. The averaged states must be those n roots to
1e-6 Eh; a skipped root was 0.026 Eh or more away (a triplet averaged in place of a singlet, 0.019
to 0.39 Eh, when a route took the lowest roots of either spin: the string CI and the explicit route
over the level layout did until they averaged the deck's spin). Molecules whose roots differ in
symmetry: N2 in STO-3G, six electrons in six orbitals (degenerate pi pairs), and formaldehyde in
STO-3G, four electrons in four orbitals. From n start vectors alone the iterative CI skipped the
lowest triplet of N2 (averages of 2 and 3) and of formaldehyde (average of 3); the string CI, whose
solver guards its roots itself, is held to the same. One more average on the string CI alone:
trans-N2H2 in 6-31G, six electrons in six orbitals, five states (converged to 1e-4); restarted in
every iteration from the roots of the last, the string CI once never reached a root that crossed
below the last one during the orbital iterations. CH3F in 6-31G, six electrons in six orbitals,
three singlets, on the string CI and the iterative complete-space route, must reach the point of
the explicit route (POINT, 1e-7 Eh): the steps, whose products hold no CI response, stalled at
G = 1e-5 with the E pair split by 16 mEh (-139.0386 -138.6308 -138.6150) and reached the limit of
100 iterations (the string CI, which then averaged the ground state with the triplet E pair,
-138.64603788 x2, converged). On every route the roots of other spins below the last state,
counted in the full list, must be named in one line, and none where there are none; N2's average
of two holds Psi4's two singlets on every route (the iterative route once held a triplet,
-107.33081757, in the second singlet's place, 0.12 Eh from it; so did the string CI and the
explicit route over the level layout).

Usage: cas_average_lowest_roots.py --binary PATH --data DIR
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

MOLECULES = {
    "N2 STO-3G": ("STO-3G", [" 7 0 0 1.04", " 7 0 0 -1.04"], "occupied=3 virtual=3", 400),
    "H2CO STO-3G": ("STO-3G", [" 6 0 0 0", " 8 0 0 2.277", " 1 0 1.776 -1.105", " 1 0 -1.776 -1.105"],
                    "occupied=2 virtual=2", 36),
}
# The iterative CI routes; the explicit one (the default) holds every root.
ROUTES = {"complete space": "diagonalize=0", "strings": "program=1 diagonalize=0"}
# The explicit route, for the line on the roots of other spins (EXTRA_CASES), over the complete
# layout and over the level layout of the string CI ("program=1").
EXPLICIT = {"explicit": "", "levels": "program=1"}
# Averages beyond the table of every route and n = 1 .. 6 (Angstrom).
EXTRA = {"trans-N2H2 6-31G": ("6-31G", [" 7 0 0.6235 0", " 7 0 -0.6235 0", " 1 0.98360 0.92234 0",
                                         " 1 -0.98360 -0.92234 0"], "occupied=3 virtual=3", 400),
         "CH3F 6-31G": ("6-31G", [" 6 0 0 0", " 9 0 0 1.383", " 1 1.02806110 0 -0.34998055",
                                  " 1 -0.51403055 0.89032703 -0.34998055", " 1 -0.51403055 -0.89032703 -0.34998055"],
                        "occupied=3 virtual=3", 400)}
# Which roots are held does not depend on how far the orbitals converge (the reference is the
# CI of the orbitals the run ends in): this one converges to 1e-4 only, which still skips the root.
EXTRA_CASES = [("trans-N2H2 6-31G", "strings", 5), ("CH3F 6-31G", "strings", 3), ("N2 STO-3G", "explicit", 2),
               ("CH3F 6-31G", "complete space", 3), ("N2 STO-3G", "levels", 2)]
CONVERGENCE = {"trans-N2H2 6-31G": "1e-4"}
TOL = 1e-6
PLAIN_TOL = 1e-7
# The explicit route's point of CH3F's average (its own run from the same RHF orbitals, 37 iterations).
POINT = {("CH3F 6-31G", route, 3): [-139.05303033, -138.61616996, -138.61616996]
         for route in ("complete space", "strings")}
# Psi4 1.3.2 (C1, rhf, scf_type pk, restricted_docc [4], active [6], avg_states [0, 1]): its
# averaged states are the lowest of the even spin-flip parity, here two singlets.
PSI4 = {("N2 STO-3G", route, 2): [-107.627817043282, -107.222817542047]
        for route in ("complete space", "explicit", "levels", "strings")}
PSI4_TOL = 1e-7
# The line of the complete-space routes (iterative and explicit) naming the roots of other spins
# below the last state.
OTHERS = re.compile(r" CASSCF: the average holds singlets alone \(the spin of the deck\), and (\d+) roots? of"
                    r" (?:another spin|other spins) lies? below its last state")


def deck(basis_set, atoms, control, groups, read, units="b"):
    lines = [f"$control task=energy basis=basis.lib save=o.orb {control} $end", "$molecule",
             f" units={units} cartesian", f" set = {basis_set}"] + atoms + ["$end"]
    return lines + (["$guess read=1 $end"] if read else []) + groups


def energies(report):
    """The state energies of the last "E =" line of a CASSCF report."""
    lines = [line for line in report.splitlines() if line.startswith(" E = ")]
    return [float(x) for x in lines[-1].split()[2:-3]]


def main():
    args = ds.arguments()
    binary = [os.path.abspath(args.binary)]
    failures = 0
    with ds.scratch(args.data, "qvcasroots.") as (work, env):
        cases = [(m, r, n) for m in MOLECULES for r in ROUTES for n in range(1, 7)] + EXTRA_CASES
        for name, route, n in cases:
            basis_set, atoms, space, nt = MOLECULES[name] if name in MOLECULES else EXTRA[name]
            units = "b" if name in MOLECULES else "a"
            ds.run_in(binary, work, env, deck(basis_set, atoms, "theory=hf", ["$scf convergence=1e-10 $end"],
                                              False, units))
            weights = ",".join(["1"] * n)
            words = {**ROUTES, **EXPLICIT}[route]
            report = ds.run_in(
                binary, work, env,
                deck(basis_set, atoms, f"theory=casscf state=0,{n} weight={weights}",
                     [f"$mcscf {space} {words} iterations=100 convergence={CONVERGENCE.get(name, '1e-7')} $end"],
                     True, units),
                required=" converged.")
            average = energies(report)
            every = energies(ds.run_in(
                binary, work, env,
                deck(basis_set, atoms, f"theory=casscf state=0,{nt}", [f"$mcscf {space} iterations=1 $end"],
                     True, units)))
            lowest = every[:n]
            gap = max(abs(a - b) for a, b in zip(average, lowest))
            bad = len(average) != n or gap > TOL
            plain = ""
            if (name, route, n) in POINT:
                off = max(abs(a - b) for a, b in zip(average, POINT[(name, route, n)]))
                bad = bad or off > PLAIN_TOL
                plain += f"; explicit route {' '.join('%.8f' % e for e in POINT[(name, route, n)])}, largest gap {off:.1e}"
            if (name, route, n) in PSI4:
                off = max(abs(a - b) for a, b in zip(average, PSI4[(name, route, n)]))
                bad = bad or off > PSI4_TOL
                plain += f"; Psi4 {' '.join('%.8f' % e for e in PSI4[(name, route, n)])}, largest gap {off:.1e}"
            # Roots of every spin below the last state, less the states below it (the full list's).
            last = average[-1]
            want = sum(e < last - 1e-6 for e in every) - sum(e < last - 1e-6 for e in average[:-1])
            said = [int(m.group(1)) for m in OTHERS.finditer(report)]
            bad = bad or said != ([want] if want > 0 else [])
            plain += f"; roots of other spins below the last {want}, said {said}"
            print(f"{name}, {route}, average of {n}: {' '.join('%.8f' % e for e in average)}; lowest roots "
                  f"{' '.join('%.8f' % e for e in lowest)}; largest gap {gap:.1e}{plain}{'  FAILED' if bad else ''}")
            failures += bad
    print(f"{len(cases) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
