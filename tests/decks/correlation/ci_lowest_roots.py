#!/usr/bin/env python3
# deck test: deck.ci_lowest_roots processors=2 timeout=300 -- --binary {binary} --data {source}/data
"""The lowest roots of the CI words for every count asked, on molecules whose states differ in symmetry.

Each word runs on each of its molecules (STO-3G) for n = 1..6 states as a chemist would ask for them,
and once for twelve (n = 10 for the determinant CI) as the reference: its roots must be the lowest
ones (the determinant CI against the explicit Hamiltonian in tests/correlation/determinant_ci, the
in-memory CISD against the in-memory CI(2) over the same space here). Every run must end with status 0
and give the n lowest roots of the reference, each within 1e-6 hartree (the roots the solvers skipped
lay 2e-3 to 5e-2 above, a degenerate pair of N2 cut in two). The table:

  CI(2), determinant CI over a frozen core, "state=0 n"   N2 (degenerate pairs), ethylene,
                                                          formaldehyde, triplet CH2 and H2O+ (ROHF)
  CISD, CI(2), UCI(2) of the in-memory path, "state=n-1"  N2, water; UCI(2) also triplet CH2 and
                                                          H2O+ (UHF)

Usage: ci_lowest_roots.py --binary PATH --data DIR
"""
import concurrent.futures
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# Units, charge and multiplicity, atoms.
MOLECULES = {
    "N2": ("a", "0 1", ["7 0 0 0", "7 0 0 1.098"]),
    "ethylene": ("a", "0 1", ["6 0 0 0.6695", "6 0 0 -0.6695", "1 0 0.9289 1.2321", "1 0 -0.9289 1.2321",
                              "1 0 0.9289 -1.2321", "1 0 -0.9289 -1.2321"]),
    "formaldehyde": ("a", "0 1", ["6 0 0 0", "8 0 0 1.205", "1 0 0.940 -0.585", "1 0 -0.940 -0.585"]),
    "water": ("b", "0 1", ["8 0 -0.143225816552 0", "1 1.638036840407 1.136548822547 0",
                           "1 -1.638036840407 1.136548822547 0"]),
    "methylene": ("b", "0 3", ["6 0 0 0.19", "1 1.88 0 -0.57", "1 -1.88 0 -0.57"]),
    "water cation": ("b", "1 2", ["8 0 -0.143225816552 0", "1 1.638036840407 1.136548822547 0",
                                  "1 -1.638036840407 1.136548822547 0"]),
}
# word, in memory, molecules
TABLE = [
    ("ci(2)", False, ["N2", "ethylene", "formaldehyde", "methylene", "water cation"]),
    ("cisd", True, ["N2", "water"]),
    ("ci(2)", True, ["N2", "water"]),
    ("uci(2)", True, ["N2", "water", "methylene", "water cation"]),
]
COUNTS = range(1, 7)
TOL = 1e-6


def many(memory):
    return 12 if memory else 10


def deck(word, memory, molecule, n):
    units, cm, atoms = MOLECULES[molecule]
    charge, mult = cm.split()
    state = "%d" % (n - 1) if memory else "0 %d" % n
    lines = ["lowest roots", "$control task=energy theory=%s basis=basis.lib state=%s $end" % (word, state),
             "$molecule"]
    if cm != "0 1":
        lines.append(" charge=%s multiplicity=%s" % (charge, mult))
    lines += [" units=%s cartesian" % units, " set = STO-3G"] + [" " + a for a in atoms] + ["$end"]
    if memory:
        lines += ["$scf restrict=0 core=0 convergence=1e-10 $end", "$integral direct=-2047 $end"]
    else:
        lines.append("$scf convergence=1e-10%s $end" % ("" if cm == "0 1" else " restrict=1"))
    return "\n".join(lines) + "\n"


def roots(word, memory, report):
    """Every root the run reports, in its order."""
    if not memory:
        return [float(x) for x in re.findall(r"(?m)^ CI State +\d+: E = +(\S+)", report)]
    if word == "cisd":
        last = report.split(" CISD state")[0].split("ITERATION")[-1]
        return [float(x) for x in re.findall(r"(?m)^ E = +(-?[0-9.]+)$", last)]
    return [float(x) for x in re.findall(r"(?m)^   E = +(\S+), dE", report)]


def answer(report):
    m = re.search(r"eng> E=\s*(\S+)", report)
    return float(m.group(1)) if m else None


def run(data, word, memory, molecule, n):
    with ds.scratch(data, "qvciroots.") as (work, env):
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(deck(word, memory, molecule, n))
        out = subprocess.run([BINARY, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
        return out.returncode, out.stdout


def main():
    global BINARY
    a = ds.arguments()
    BINARY = a.binary
    cases = [(w, m, mol, n) for w, m, mols in TABLE for mol in mols for n in list(COUNTS) + [many(m)]]
    with concurrent.futures.ThreadPoolExecutor(2) as ex:
        done = dict(zip(cases, ex.map(lambda c: run(a.data, *c), cases)))
    failed = 0
    for word, memory, mols in TABLE:
        for mol in mols:
            status, report = done[(word, memory, mol, many(memory))]
            ref = roots(word, memory, report)
            label = "%s%s %s" % ("in-memory " if memory else "", word.upper(), mol)
            if status != 0 or len(ref) < max(COUNTS):
                print("%s: the reference run ended with status %d, %d roots FAIL" % (label, status, len(ref)))
                failed += 1
                continue
            for n in COUNTS:
                status, report = done[(word, memory, mol, n)]
                got = [answer(report)] if memory else roots(word, memory, report)
                want = [ref[n - 1]] if memory else ref[:n]
                ok = status == 0 and len(got) == len(want) and all(
                    g is not None and abs(g - w) <= TOL for g, w in zip(got, want))
                print("%s n=%d: status %d, %s %s" % (label, n, status, " ".join("%.8f" % g for g in got if g is not None),
                                                     "ok" if ok else "FAIL (want %s)" % " ".join("%.8f" % w for w in want)))
                failed += not ok
    # The in-memory CISD and CI(2) span the same space: the same roots.
    for mol in ("N2", "water"):
        a1 = roots("cisd", True, done[("cisd", True, mol, 12)][1])[:max(COUNTS)]
        a2 = roots("ci(2)", True, done[("ci(2)", True, mol, 12)][1])[:max(COUNTS)]
        ok = len(a1) == len(a2) == max(COUNTS) and all(abs(x - y) <= TOL for x, y in zip(a1, a2))
        print("in-memory CISD and CI(2) %s: %s" % (mol, "ok" if ok else "FAIL %s %s" % (a1, a2)))
        failed += not ok
    print("all cases hold" if failed == 0 else "%d cases FAIL" % failed)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
