#!/usr/bin/env python3
# deck test: deck.cis_lowest_roots processors=2 timeout=300 -- --binary {binary} --data {source}/data
"""The lowest roots of the CIS words for every count asked, on molecules whose states differ in symmetry.

Each word runs on each of its molecules (6-31G) as a chemist would, "$control state = 1 n" for n = 1..6
excited states (CIS0, CIS2 and CIS2X count the reference: "state = 1 n+1"; CIS computes two for n = 1),
and once for its whole spectrum: the count of its single excitations (read from the program's own
refusal of one more), where the start set is the whole space, so the roots are those of the dense
matrix built from the unit vectors (a full diagonalisation). Every run must end with status 0 and
print the n lowest roots of the whole spectrum in energy order, each within 1e-6 hartree (the roots
the solvers skipped lay 1e-3 to 0.26 above; degenerate pairs of N2 must come whole). The table:

  CIS (closed shell)      formaldehyde, N2 (degenerate pairs), ethylene
  CIS (restrict=0, UHF)   triplet methylene, the water cation, N2 (singlets and triplets together),
                          methane (at n = 6 a space of 119 of its 120 pairs lost its orthogonality
                          and gave zero roots, then no result)
  CISM (exchange only)    formaldehyde, N2, triplet methylene, CO and methane (one root inside a
                          degenerate set of two and of three), NF3 (n = 4 and 5 skipped a lone
                          state while the diagonal was the orbital-energy differences alone)
  CIS0 (singles-doubles road, CIS singlets)  formaldehyde, N2, ethylene, methane
  CIS2 and CIS2X (CIS(2), the reference coupled and not)  formaldehyde, N2, ethylene

Five counts alone, against the whole spectrum too: CIS (closed shell) CH2F2 n = 4, whose fourth singlet
lies 0.098 hartree below its leading pair's diagonal, in a symmetry whose one start vector was never
corrected (the fifth singlet, 5.2e-3 above, was printed), CIS (UHF) AlH3 n = 8 (3.2e-2) and CH3+ n = 7
(4.5e-2 without the retry of configurations above the n-th root: its fifth root, 0.108 hartree below its
leading diagonal), and CIS2 and CIS2X NO2+ n = 6 (3.8e-2: its sixth state grows from CIS state 11,
which the dressing lowers below the dressed state of CIS state 6).
For CIS2 and CIS2X the whole spectrum is the reference and every single excitation (its roots are
those of the whole dressed matrix), compared state by state from the reference's.
Usage: cis_lowest_roots.py --binary PATH --data DIR
"""
import concurrent.futures
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# Angstrom; charge and multiplicity.
MOLECULES = {
    "formaldehyde": ("0 1", ["6 0 0 0", "8 0 0 1.205", "1 0 0.940 -0.585", "1 0 -0.940 -0.585"]),
    "N2": ("0 1", ["7 0 0 0", "7 0 0 1.098"]),
    "ethylene": ("0 1", ["6 0 0 0.6695", "6 0 0 -0.6695", "1 0 0.9289 1.2321", "1 0 -0.9289 1.2321",
                         "1 0 0.9289 -1.2321", "1 0 -0.9289 -1.2321"]),
    "methylene": ("0 3", ["6 0 0 0", "1 0 0.9912 0.3624", "1 0 -0.9912 0.3624"]),
    "water cation": ("1 2", ["8 0 0 0.1173", "1 0 0.7572 -0.4692", "1 0 -0.7572 -0.4692"]),
    # Lowest triplet a degenerate pair, so one root ends inside a set.
    "CO": ("0 1", ["6 0 0 0", "8 0 0 1.128"]),
    # Lowest singlet and triplet triply degenerate.
    "methane": ("0 1", ["6 0 0 0", "1 0.6276 0.6276 0.6276", "1 -0.6276 -0.6276 0.6276",
                        "1 -0.6276 0.6276 -0.6276", "1 0.6276 -0.6276 -0.6276"]),
    # Its fourth triplet (a lone state, 1.7e-3 below a pair) sits on a configuration whose exchange
    # integral (0.55 hartree) is larger than any of the start vectors'.
    "NF3": ("0 1", ["7 0 0 0", "9 1.23113376 0 -0.60100720", "9 -0.61556688 1.06619311 -0.60100720",
                    "9 -0.61556688 -1.06619311 -0.60100720"]),
    # Exact C2v: the fourth singlet lies 0.098 hartree below the diagonal of its leading pair, in a
    # symmetry whose one start vector was never corrected (CIS n = 4 skipped it).
    "CH2F2": ("0 1", ["6 0 0 0", "9 0 1.09562488 0.78873705", "9 0 -1.09562488 0.78873705",
                      "1 0.90365095 0 -0.60952026", "1 -0.90365095 0 -0.60952026"]),
    # D3h: with restrict=0, n = 8..10 skipped the 8th root (3.2e-2 below the 9th).
    "AlH3": ("0 1", ["13 0 0 0", "1 1.58 0 0", "1 -0.79 1.36832014 0", "1 -0.79 -1.36832014 0"]),
    # D3h cation, C-H 1.087 A: with restrict=0, n = 7 skipped the 5th root (0.47739, 5.9e-2 below the 7th) until the
    # retry, whose bound must reach 0.048 hartree above the 7th root found.
    "CH3+": ("1 1", ["6 0 0 0", "1 1.087 0 0", "1 -0.5435 0.94136961 0", "1 -0.5435 -0.94136961 0"]),
    # C-H 1.087 A: at n = 6 UHF CIS grew a space of 119 of its 120 pairs.
    # Linear cation: the dressed state 0.00294245 (Ec) grows from CIS state 11 (0.036 hartree above the sixth).
    "NO2+": ("1 1", ["8 0 0 -1.12", "7 0 0 0", "8 0 0 1.12"]),
    "methane 1.087": ("0 1", ["6 0 0 0", "1 0.62757974 0.62757974 0.62757974", "1 0.62757974 -0.62757974 -0.62757974",
                              "1 -0.62757974 0.62757974 -0.62757974", "1 -0.62757974 -0.62757974 0.62757974"]),
}
# word, restrict=0, molecules
TABLE = [
    ("cis", False, ["formaldehyde", "N2", "ethylene"]),
    ("cis", True, ["methylene", "water cation", "N2", "methane 1.087"]),
    ("cism", False, ["formaldehyde", "N2", "methylene", "CO", "methane", "NF3"]),
    ("cis0", False, ["formaldehyde", "N2", "ethylene", "methane"]),
    ("cis2", False, ["formaldehyde", "N2", "ethylene"]),
    ("cis2x", False, ["formaldehyde", "N2", "ethylene"]),
]
COUNTS = range(1, 7)
# word, restrict=0, molecule, the counts alone (beyond COUNTS, or where a count once failed).
SINGLE = [
    ("cis", False, "CH2F2", [4]),
    ("cis", True, "AlH3", [8]),
    ("cis", True, "CH3+", [7]),
    ("cis2", False, "NO2+", [6]),
    ("cis2x", False, "NO2+", [6]),
]
TOL = 1e-6


def deck(word, uhf, molecule, n):
    """The deck of "state = 1 n"."""
    cm, atoms = MOLECULES[molecule]
    charge, mult = cm.split()
    lines = ["lowest roots", "$control task=energy theory=%s basis=basis.lib state=1 %d $end" % (word, n),
             "$molecule"]
    if cm != "0 1":
        lines.append(" charge=%s multiplicity=%s" % (charge, mult))
    lines += [" units=a cartesian", " set = 6-31G"] + [" " + a for a in atoms] + ["$end"]
    lines.append("$scf convergence=1e-8%s $end" % (" restrict=0" if uhf else ""))
    return "\n".join(lines) + "\n"


def roots(word, report):
    """The excitation energies the word printed, in its order."""
    if word == "cis":
        table = report.split(" st.      Total")[1].split("dominant configurations")[0]
        return [float(x) for x in re.findall(r"(?m)^ +\d+ +-\d+\.\d{8} +(\S+) +\S+ +\S+ +\S+$", table)]
    if word in ("cis2", "cis2x"):  # the reference's state first
        return [float(x) for x in re.findall(r"(?m)^ state +\d+: E=\s*\S+ Ec=\s*(\S+)", report)]
    # CISM and CIS0: the last subspace step's energies.
    last = re.findall(r"(?m)^ K= *\d+: E=(.*?) g=", report)[-1]
    return [float(x) for x in last.split(",") if x]


def run(data, word, uhf, molecule, n):
    """(status, report) of one run in its own scratch folder."""
    with ds.scratch(data, "qvcisroots.") as (work, env):
        return ds.status_in([BINARY], work, env, deck(word, uhf, molecule, n), timeout=300)[:2]


def spectrum(data, word, uhf, molecule):
    """The word's whole spectrum: the count its refusal names, then the run for that count."""
    status, report = run(data, word, uhf, molecule, 1000)
    m = re.search(r"has (\d+) single excitations", report)
    if status == 0 or not m:
        sys.exit("no refusal naming the single excitations:\n" + report[-2000:])
    count = int(m.group(1))
    status, report = run(data, word, uhf, molecule, count + 1 if word == "cis0" else count)
    if status != 0:
        sys.exit("the whole spectrum did not run:\n" + report[-2000:])
    whole = roots(word, report)
    if len(whole) != count or whole != sorted(whole):  # CIS(2): the reference and count - 1 states
        sys.exit("the whole spectrum holds %d roots, not %d, or is not in order" % (len(whole), count))
    return whole


def case(data, word, uhf, molecule, counts=COUNTS):
    """The lines of one row of the table (or of the counts alone) and its failures."""
    label = "%s%s %s" % (word.upper(), " (UHF)" if uhf else "", molecule)
    whole = spectrum(data, word, uhf, molecule)
    lines, failures = [], 0
    for n in counts:
        status, report = run(data, word, uhf, molecule, n if word in ("cis", "cism") else n + 1)
        got = roots(word, report) if status == 0 else []
        gap = max([abs(a - b) for a, b in zip(got, whole)] + [0.0])
        # "state=1 1" asks CIS for two states, as "state=1 2" does.
        want = {"cis": max(n, 2), "cism": n, "cis0": n}.get(word, n + 1)
        bad = status != 0 or len(got) != want or gap > TOL or got != sorted(got)
        failures += bad
        lines.append("%s, %d roots: %s (largest gap %.1e)%s" % (label, n, " ".join("%.8f" % x for x in got), gap,
                                                                 "  FAILED (status %d)" % status if bad else ""))
    return lines, failures


def main():
    global BINARY
    args = ds.arguments()
    BINARY = os.path.abspath(args.binary)
    failures = 0
    cases = [(word, uhf, m, COUNTS) for word, uhf, mols in TABLE for m in mols] + SINGLE
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for lines, bad in pool.map(lambda c: case(args.data, *c), cases):
            print("\n".join(lines))
            failures += bad
    print("%d of %d runs failed" % (failures, sum(len(c[3]) for c in cases)))
    sys.exit(1 if failures else 0)


BINARY = ""

if __name__ == "__main__":
    main()
