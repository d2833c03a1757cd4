#!/usr/bin/env python3
# deck test: deck.bench_lowest_roots processors=2 timeout=300 release -- --binary {binary} --data {source}/data
"""The lowest roots of the several-state bench words for every count asked.

Each word runs on small molecules whose states differ in symmetry (STO-3G, the bench's frozen core),
"$control state = S n" for the counts of its row, and once for many states; every run must end with
status 0 and print, in its last block of " St." lines, the lowest states of the many-state run in
energy order, each within 2e-6 hartree (the states the words skipped lay 0.01 to 0.09 above their
places: correlation reorders the CIS roots and the holes they start from). The words' states:

  S_CISDSD            the ground state and n - 1 states, from the CIS roots (water; triplet methylene
                      for n = 5, 6, where its sixth state was skipped)
  S_CCSDSD            n - 1 excited states, from the CIS roots (water)
  U_CCSDSD            the same (water, N2, the water cation)
  S_, U_CCSDSDI       n - 1 ionised states, from the holes (S_ water, U_ N2, both the water cation)
  U_CISDI             n ionised states of CISD(I) (water)

The status rule: U_CCSDSD on the water cation with 6 states leaves its fifth unconverged at the pass
limit (residual 5e-4 and falling slowly, far above rounding): status 1 and the driver's line.

Usage: bench_lowest_roots.py --binary PATH --data DIR
"""
import concurrent.futures
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# Bohr for water (the decks' water A), Angstrom for the rest; charge and multiplicity.
WATER = ["8  0.0 -0.143225816552 0.0", "1  1.638036840407 1.136548822547 0.0", "1 -1.638036840407 1.136548822547 0.0"]
MOLECULES = {
    "water": ("b", "0 1", WATER),
    "water cation": ("b", "1 2", WATER),
    "N2": ("a", "0 1", ["7 0 0 0", "7 0 0 1.098"]),
    "methylene": ("a", "0 3", ["6 0 0 0", "1 0 0.9893 0.6203", "1 0 -0.9893 0.6203"]),
}
# word, first state, molecule, counts, the many-state count, states printed for count n
TABLE = [
    ("S_CISDSD", 0, "water", range(1, 7), 8, lambda n: n),
    ("S_CISDSD", 0, "methylene", range(5, 7), 8, lambda n: n),
    ("S_CCSDSD", 1, "water", range(2, 7), 10, lambda n: n - 1),
    ("U_CCSDSD", 1, "water", range(2, 7), 10, lambda n: n - 1),
    ("U_CCSDSD", 1, "N2", range(2, 7), 10, lambda n: n - 1),
    ("U_CCSDSD", 1, "water cation", range(2, 5), 5, lambda n: n - 1),
    ("S_CCSDSDI", 1, "water", range(2, 7), 7, lambda n: n - 1),
    ("S_CCSDSDI", 1, "water cation", range(2, 6), 6, lambda n: n - 1),
    ("U_CCSDSDI", 1, "N2", range(2, 7), 8, lambda n: n - 1),
    ("U_CCSDSDI", 1, "water cation", range(2, 6), 6, lambda n: n - 1),
    ("U_CISDI", 0, "water", range(1, 7), 8, lambda n: n),
]
TOL = 2e-6


def deck(word, first, molecule, n):
    units, cm, atoms = MOLECULES[molecule]
    charge, mult = cm.split()
    lines = ["lowest roots", "$control task=energy theory=%s basis=basis.lib state=%d %d $end" % (word, first, n),
             "$molecule", " units=%s cartesian%s" % (units, "" if cm == "0 1" else
                                                     " charge=%s multiplicity=%s" % (charge, mult)),
             " set = STO-3G"] + [" " + a for a in atoms] + ["$end", "$scf convergence=1e-10 $end"]
    return "\n".join(lines) + "\n"


def run(data, word, first, molecule, n):
    """(status, report) of one run in its own scratch folder."""
    with ds.scratch(data, "qvbenchroots.") as (work, env):
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(deck(word, first, molecule, n))
        out = subprocess.run([BINARY, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
        return out.returncode, out.stdout


def states(report, count):
    """The energies of the last `count` " St." lines."""
    found = [float(x) for x in re.findall(r"(?m)^ St\. *\d+: E= *(-?\d+\.\d+)", report)]
    return found[len(found) - count:] if count else []


def case(data, word, first, molecule, counts, many, printed):
    label = "%s %s" % (word, molecule)
    status, report = run(data, word, first, molecule, many)
    whole = states(report, printed(many))
    if status != 0 or len(whole) != printed(many) or whole != sorted(whole):
        return ["%s, %d states: status %d, %s  FAILED (the many-state run)" % (label, many, status, whole)], 1
    lines, failures = [], 0
    for n in counts:
        status, report = run(data, word, first, molecule, n)
        got = states(report, printed(n)) if status == 0 else []
        gap = max([abs(a - b) for a, b in zip(got, whole)] + [0.0])
        bad = status != 0 or len(got) != printed(n) or gap > TOL or got != sorted(got)
        failures += bad
        lines.append("%s, state=%d %d: %s (largest gap %.1e)%s" % (label, first, n, " ".join("%.8f" % x for x in got),
                                                                 gap, "  FAILED (status %d)" % status if bad else ""))
    return lines, failures


def status_rule(data):
    """A state left unconverged at the pass limit: status 1 and the driver's line."""
    status, report = run(data, "U_CCSDSD", 1, "water cation", 6)
    bad = status == 0 or " u_ECCSDSD: not converged" not in report
    return ["U_CCSDSD water cation, state=1 6: status %d%s" % (status, "  FAILED" if bad else "")], int(bad)


def main():
    global BINARY
    args = ds.arguments()
    BINARY = os.path.abspath(args.binary)
    failures, runs = 0, 1
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        jobs = [pool.submit(case, args.data, *row) for row in TABLE] + [pool.submit(status_rule, args.data)]
        for row, job in zip(TABLE + [None], jobs):
            lines, bad = job.result()
            print("\n".join(lines))
            failures += bad
            runs += len(row[3]) if row else 0
    print("%d of %d runs failed" % (failures, runs))
    sys.exit(1 if failures else 0)


BINARY = ""

if __name__ == "__main__":
    main()
