#!/usr/bin/env python3
# deck test: deck.ci_lowest_roots processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The lowest roots of the CI words for every count asked, on molecules whose states differ in symmetry.

Each word runs on each of its molecules (STO-3G) for n = 1..6 states as a chemist would ask for them,
and its roots are checked against a reference run asked for many roots: the same word (the
determinant CI is checked against the explicit Hamiltonian in tests/correlation/determinant_ci), the
in-memory CISD also against the in-memory CI(2) over the same space (HNO: only against it, and
it against the determinant CI(2) of every electron; BF3: only against the determinant CI(2) of
every electron, whose Ms = 0 roots begin with the same two levels), the in-memory UCI(2) and
UCI(3) of N2 and water also against the determinant CI(K) of every electron, the iterative full CI of
CASSCF against the determinant CI of the same full space (one state, the lowest root of either spin)
or, for several states, which are the lowest of the deck's spin, against the explicit CI of that
space, which lists them first (its roots of other spins after them). Every run must end with status 0 and
give the n lowest roots of the reference, each within 1e-6 hartree (the roots the solvers skipped
lay 2e-3 to 5e-2 above, a degenerate pair of N2 cut in two). The GCI of P2 is checked against the
CAS-CI over the same eight orbitals, whose space holds its own: by the interlacing of the roots of a
matrix and of its projection, its root k lies at or above the CAS-CI's root k and, unless a lower one
was skipped, below the CAS-CI's next level. The table:

  CI(2), determinant CI over a frozen core, "state=0 n"   N2 (degenerate pairs), ethylene,
                                                          formaldehyde, triplet CH2 and H2O+ (ROHF),
                                                          singlet CH2 (n = 1..3: its triplet lies next),
                                                          BF3 (n = 2, 3: a lone root, then a pair skipped),
                                                          C2 and triplet B2 (ROHF; one root: a Pi state
                                                          of singles below the reference came out,
                                                          0.115 and 0.023 Eh above the ground state,
                                                          whose symmetry no start vector had), BN (one
                                                          root: the same Pi state, 0.066 Eh high, though
                                                          the subspace held a little of the reference),
                                                          CS with C-S 2.60 A (one root, against two:
                                                          a member of a Pi pair came out, 8.8e-3 Eh
                                                          above the Sigma ground state, whose part
                                                          neither start vector nor any check reached)
  CI(3), determinant CI, "state=0 1"                      doublet N2+ at 1.60 A (ROHF: the one root's
                                                          check ran it to the iteration limit)
  CI(3), determinant CI, "state=0 2" (against three)      CS with C-S 2.60 A (converged at it. 122,
                                                          past the old limit of 96)
  CISD, CI(2), UCI(2) of the in-memory path, "state=n-1"  N2, water, formaldehyde; UCI(2) also
                                                          triplet CH2 and H2O+ (UHF); CISD also
                                                          HNO (a closed-shell double sixth) and BF3
                                                          (n = 2: its lowest triplet, from the
                                                          thirteenth CIS root, came out as the next
                                                          one, an E' triplet 1.9e-3 above), CO+ and
                                                          triplet B2 (UHF; n = 3, 4: a root led by a
                                                          CIS root past the start candidates, 1.4e-3
                                                          and 3.1e-2 Eh); CI(2) and
                                                          UCI(2) also singlet CH2 (n = 1..3, its UHF
                                                          reference unstable: a triplet lies below it);
                                                          UCI(2) also CH3+ (n = 7: its root, led by
                                                          doubles of a symmetry no CIS root carried
                                                          has, was skipped, 0.107 Eh; n = 9: three
                                                          roots skipped, 0.051 Eh, their leading
                                                          diagonals 0.016 and 0.15 Eh above the root
                                                          given); CI(2) also CH3+ (n = 13, against 20
                                                          roots whose levels are the determinant
                                                          CI(2)'s: the level of doubles at 0.52 Eh
                                                          and the next skipped, 0.107 Eh); UCI(2)
                                                          also singlet B2 (UHF, n = 1, against the
                                                          determinant CI(2) of every electron, its
                                                          RHF the same: a root of a symmetry
                                                          neither start vector has, 1.4e-3 Eh); CISD
                                                          also CS at 2.15 A (UHF, its RHF the same,
                                                          n = 2, against the determinant CI(2) of every
                                                          electron: ten roots below the level its CIS
                                                          starts lead rose one at a time, the
                                                          iteration ending at its limit, status 1);
                                                          CISD also N2+ at 1.60 A (UHF, n = 6, against
                                                          the in-memory CI(2): 158 start candidates
                                                          below the retry bound, tried fourteen a
                                                          round past the round that found root 4,
                                                          the limit of 256 iterations, status 1);
                                                          CISD and CI(2) also triplet CHCl (UHF,
                                                          n = 3: the lowest root of the Ms = -1
                                                          part, which no start vector has, skipped,
                                                          2.6e-2 Eh; CI(2) also n = 7: the checks'
                                                          cap, status 1); CISD also triplet HCl at
                                                          2.30 A (UHF, n = 1, against UCI(2): the
                                                          reference's root in a five-fold level,
                                                          the limit of 256 iterations, status 1)
  CI(3), UCI(3) of the in-memory path                     N2, water; UCI(3) also triplet CH2; CI(3)
                                                          also triplet B2 (UHF, n = 7: its root, led by
                                                          a triple whose Ritz value lay above the roots
                                                          carried until corrected, was skipped, 1.5e-2)
                                                          and triplet BN (UHF, n = 1: a root of a
                                                          symmetry neither start vector has was
                                                          skipped, 2.3e-3 Eh) and triplet C2 (UHF,
                                                          n = 1: the same, 1.3e-2 Eh, its probe's
                                                          pair coming down dropped for a higher one)
                                                          and doublet SH at 2.40 A (UHF, n = 3: two
                                                          members of the four-fold ground level, its
                                                          Ms = -1/2 pair, left out, 1.7e-2 Eh)
  CISD of the in-memory path, "state=1 n": the n roots    N2, formaldehyde, HNO
  asked are printed and converged
  CI(2), UCI(2) of the in-memory path, "state=1 4": the   water (k + 1 roots were solved, n unread)
  4 roots asked are printed and converged
  CASSCF iterative full CI, diagonalize=0, "state=0 n"    N2, formaldehyde (against program=1)
                                                          and singlet CH2 (one state, on one and on
                                                          two processes: its start, the closed shell,
                                                          reaches only singlets, and the triplet lies
                                                          0.03 Eh below); CS with C-S 2.60 A (one
                                                          state: it came out as the Ms = 0 triplet
                                                          9.0e-3 Eh above the singlet, led by
                                                          determinants of a symmetry neither start
                                                          has) and HCP with C-P 2.10 A (n = 2: its
                                                          Ms = 0 triplet skipped for a quintet
                                                          3.4e-2 Eh above), CAS(6,6); doublet N2+
                                                          at 1.60 A (one state: a quartet 5.4e-2 Eh
                                                          above the doublet) and at 2.00 A (n = 2:
                                                          the quartet root 1 skipped), CAS(5,6)
  GCI, "state=0 n" (against nine roots)                   N2 (degenerate pairs)
  GCI, "state=0 3" (against GCI_DISK, three roots)        HCP with C-P 2.50 A, core=7 occupied=2
                                                          virtual=2 (root 1 skipped, 1.4e-2 Eh: its part
                                                          none of the reference-space roots carried had)
  GCI, "state=0 6" (against GCI_DISK, six roots)          distorted ketene, core=7 occupied=2 virtual=2
                                                          (its six roots not converged: a small correction
                                                          that left the subspace was taken for none)
  GCI, GCI_DISK, "state=0 5" (against the CAS-CI of      P2 (roots 5 and 6 a pair of no weight in the
  the same orbitals, ten roots); GCI_DISK also n = 6      reference space, so no start vector: the
                                                          lone state 1.1e-2 above came out, 1.2e-3
                                                          above the CAS-CI's seventh root)
  GCI_DISK, "state=0 7" (against nine roots)              CF2 (C2v: the seventh root, led by one
                                                          combination of a pair of equal diagonals,
                                                          came out as the eighth, 3.0e-2 above)
  GCI_DISK, "state=0 2" (against three roots)             C3 (D*h: its pair, led by configurations of
                                                          one hole in o, lies below the lone root that
                                                          came out, 7.4e-2 above, while the final check
                                                          added configurations once)
  GCI_DISK, "state=0 n", n = 1, 4 (against nine roots     C2 (D*h: the fourth root, 5.2e-2 Eh high,
  of GCI)                                                 and one root not converged: the roots
                                                          carried held no guard root)

Usage: ci_lowest_roots.py --binary PATH --data DIR [--mpiexec PATH]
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
    "HNO": ("a", "0 1", ["7 0 0 0", "8 0 0 1.212", "1 0 1.00750 -0.33901"]),
    "singlet methylene": ("a", "0 1", ["6 0 0 0", "1 0 0.86270 0.69360", "1 0 -0.86270 0.69360"]),
    "BF3": ("a", "0 1", ["5 0 0 0", "9 1.31 0 0", "9 -0.655 1.13449328 0", "9 -0.655 -1.13449328 0"]),
    "P2": ("a", "0 1", ["15 0 0 0.945", "15 0 0 -0.945"]),
    "methyl cation": ("a", "1 1", ["6 0 0 0", "1 1.09 0 0", "1 -0.545 0.94396769 0", "1 -0.545 -0.94396769 0"]),
    "CF2": ("a", "0 1", ["6 0 0 0", "9 0 1.02997654 0.79318871", "9 0 -1.02997654 0.79318871"]),
    "C3": ("a", "0 1", ["6 0 0 -1.29", "6 0 0 0", "6 0 0 1.29"]),
    "C2": ("a", "0 1", ["6 0 0 0.62125", "6 0 0 -0.62125"]),
    "B2": ("a", "0 3", ["5 0 0 0.795", "5 0 0 -0.795"]),
    "CO+": ("a", "1 2", ["6 0 0 0", "8 0 0 1.115"]),
    "BN": ("a", "0 1", ["5 0 0 0", "7 0 0 1.281"]),
    "BN triplet": ("a", "0 3", ["5 0 0 0", "7 0 0 1.329"]),
    "B2 singlet": ("a", "0 1", ["5 0 0 0.795", "5 0 0 -0.795"]),
    "C2 triplet": ("a", "0 3", ["6 0 0 0.656", "6 0 0 -0.656"]),
    "CS at 2.60 A": ("a", "0 1", ["6 0 0 0", "16 0 0 2.600"]),
    "HCP at 2.10 A": ("a", "0 1", ["1 0 0 -1.069", "6 0 0 0", "15 0 0 2.100"]),
    "CS at 2.15 A": ("a", "0 1", ["6 0 0 0", "16 0 0 2.150"]),
    "HCP at 2.50 A": ("a", "0 1", ["1 0 0 -1.069", "6 0 0 0", "15 0 0 2.500"]),
    "N2+ at 1.60 A": ("a", "1 2", ["7 0 0 0", "7 0 0 1.600"]),
    "distorted ketene": ("a", "0 1", ["6 0.03 -0.02 0", "6 0 0.05 1.334", "8 0.04 0 2.454", "1 0.06 0.960 -0.540",
                                      "1 -0.05 -0.900 -0.580"]),
    "N2+ at 2.00 A": ("a", "1 2", ["7 0 0 0", "7 0 0 2.000"]),
    "CHCl triplet": ("a", "0 3", ["6 0 0 0", "17 0 0 1.690", "1 0 0.8737 -0.6348"]),
    "HCl at 2.30 A": ("a", "0 3", ["17 0 0 0", "1 0 0 2.300"]),
    "SH at 2.40 A": ("a", "0 2", ["16 0 0 0", "1 0 0 2.400"]),
}
# The active space of the CASSCF and GCI runs ($mcscf core occupied virtual): the valence.
ACTIVE = {"N2": "core=2 occupied=5 virtual=3", "formaldehyde": "core=2 occupied=4 virtual=4",
          "singlet methylene": "core=1 occupied=3 virtual=3", "P2": "core=10 occupied=5 virtual=3",
          "CS at 2.60 A": "core=8 occupied=3 virtual=3", "HCP at 2.10 A": "core=8 occupied=3 virtual=3",
          "N2+ at 1.60 A": "core=3 occupied=3 virtual=3", "N2+ at 2.00 A": "core=3 occupied=3 virtual=3"}
GCI_ACTIVE = {"N2": "core=2 occupied=1 virtual=2", "P2": "core=10 occupied=2 virtual=2",
              "CF2": "core=8 occupied=2 virtual=2", "C3": "core=5 occupied=2 virtual=2",
              "C2": "core=2 occupied=2 virtual=2", "HCP at 2.50 A": "core=7 occupied=2 virtual=2",
              "distorted ketene": "core=7 occupied=2 virtual=2"}
# kind, word, molecules: "det" the determinant CI, "mem" the in-memory path ("state=n-1"), "count" the
# in-memory CISD with "state=1 n", "mcount" the in-memory CI(K) and UCI(K) with "state=1 n", "fci" the iterative full CI of CASSCF ("fci2" on two processes), "gci" the
# configuration-list CI.
TABLE = [
    ("det", "ci(2)", ["N2", "ethylene", "formaldehyde", "methylene", "water cation", "singlet methylene", "BF3",
                      "C2", "B2", "BN", "CS at 2.60 A"]),
    ("det", "ci(3)", ["N2+ at 1.60 A", "CS at 2.60 A"]),
    ("mem", "cisd", ["N2", "water", "formaldehyde", "HNO", "BF3", "B2", "CO+", "CS at 2.15 A", "N2+ at 1.60 A",
                     "CHCl triplet", "HCl at 2.30 A"]),
    ("mem", "ci(2)", ["N2", "water", "formaldehyde", "singlet methylene", "methyl cation", "CHCl triplet"]),
    ("mem", "uci(2)", ["N2", "water", "formaldehyde", "methylene", "water cation", "singlet methylene",
                       "methyl cation", "B2 singlet"]),
    ("mem", "ci(3)", ["N2", "water", "B2", "BN triplet", "C2 triplet", "SH at 2.40 A"]),
    ("mem", "uci(3)", ["N2", "water", "methylene"]),
    ("count", "cisd", ["N2", "formaldehyde", "HNO"]),
    ("mcount", "ci(2)", ["water"]),
    ("mcount", "uci(2)", ["water"]),
    ("fci", "casscf", ["N2", "formaldehyde", "singlet methylene", "CS at 2.60 A", "HCP at 2.10 A", "N2+ at 1.60 A",
                       "N2+ at 2.00 A"]),
    ("fci2", "casscf", ["singlet methylene"]),
    ("gci", "gci", ["N2", "P2", "HCP at 2.50 A", "distorted ketene"]),
    ("gci", "gci_disk", ["P2", "CF2", "C3", "C2"]),
]
COUNTS = {"count": range(2, 7), "mcount": [4]}
# Molecules whose rows need only the first counts: singlet CH2, whose one root came out as the state of
# the other spin (its Ms = 0 triplet and singlet lie 1e-3 apart in CISD).
# BF3 (D3h): n = 2 and 3, where the second root's symmetry and then a degenerate pair had no start vector among
# those carried and their model-space energies lay 0.1 Eh above the roots.
FEW = {"singlet methylene": range(1, 4), "BF3": range(2, 4)}
# Rows of one word on a molecule with counts of their own: the in-memory CISD of BF3 at n = 2 alone (13 s;
# its 12-state run takes 45), where the start vectors carried, the lowest CIS roots (an E' triplet), hold
# nothing of the triplet below it.
# The GCI of P2 at n = 5 alone (4.5 s), the first count whose last root is a member of the pair; its
# stored-matrix form (0.3 s) also at n = 6, the pair whole.
# CH3+ (D3h) in UCI(2) at n = 7, whose root is led by a pair of doubles of a symmetry no CIS root carried has,
# and n = 9, whose skipped roots' leading determinants lay above the root given (so a check below it missed them);
# in the spin-orbital CI(2) at n = 13 alone, the first count whose root is that level of doubles (a triplet, 13 to 15).
# The iterative full CI of CS at 2.60 A at n = 1 and of HCP at 2.10 A at n = 2 alone (0.2 and 0.3 s), the counts
# whose roots skipped a part the starts lacked.
# The iterative full CI of doublet N2+ (RHF orbitals of N2, CAS(5,6)) at 1.60 A, n = 1, and at 2.00 A, n = 2
# (0.1 s each): with more alpha than beta electrons the flip combinations do not exist, and its one root came out
# as a quartet 5.4e-2 Eh above the doublet ground state, its two skipped the quartet root 1 (1.2e-2 Eh) until the
# part probe took a model of single determinants. Both counts of two now hold the deck's spin: HCP's second
# singlet is root 8 of the roots of either spin, N2+'s two doublets lie above the quartet.
# GCI_DISK of CF2 at n = 7 alone (0.1 s): its seventh root leads with one combination of a pair of equal
# diagonals whose other combination the subspace held, each member above the final check's threshold.
# GCI_DISK of C3 at n = 2 alone (1.4 s): its first check takes four reference configurations, the second
# the pair's.
ROW_COUNTS = {("mem", "BF3"): range(2, 3), ("mem", "methyl cation"): [7, 9], ("mem", "ci(2)", "methyl cation"): [13],
              ("gci", "P2"): range(5, 6),
              ("gci", "gci_disk", "P2"): range(5, 7), ("gci", "gci_disk", "CF2"): range(7, 8),
              ("gci", "gci_disk", "C3"): range(2, 3),
              ("mem", "cisd", "B2"): [4], ("mem", "cisd", "CO+"): [3], ("mem", "ci(3)", "B2"): [7],
              ("mem", "ci(3)", "BN triplet"): [1], ("mem", "uci(2)", "B2 singlet"): [1],
              ("mem", "ci(3)", "C2 triplet"): [1], ("mem", "cisd", "CS at 2.15 A"): [2],
              ("mem", "cisd", "N2+ at 1.60 A"): [6], ("mem", "cisd", "CHCl triplet"): [3],
              ("mem", "ci(2)", "CHCl triplet"): [3, 7], ("mem", "cisd", "HCl at 2.30 A"): [1],
              ("mem", "ci(3)", "SH at 2.40 A"): [3],
              ("gci", "gci_disk", "C2"): [1, 4], ("gci", "gci", "HCP at 2.50 A"): [3],
              ("gci", "gci", "distorted ketene"): [6],
              ("fci", "CS at 2.60 A"): [1], ("fci", "HCP at 2.10 A"): [2], ("det", "CS at 2.60 A"): [1],
              ("det", "ci(3)", "CS at 2.60 A"): [2],
              ("fci", "N2+ at 1.60 A"): [1], ("fci", "N2+ at 2.00 A"): [2], ("det", "N2+ at 1.60 A"): [1]}
# The determinant CI(2) of CS at 2.60 A at n = 1 against its own two roots (0.06 s and 0.13 s; its fourteen
# agree): the one root's Pi state stood until the part probe's wider model reached the Sigma ground state.
# The determinant CI(3) of doublet N2+ at 1.60 A (ROHF) at n = 1 against its own two roots (0.3 s and 0.2 s): its
# root stood converged at it. 69 while the one root's check tried determinants it had reached before one at a
# time, each subspace restart dropping them, to the limit (then 96 iterations; status 1).
# The determinant CI(3) of CS at 2.60 A at n = 2 against its own three roots (1.0 s and 0.8 s; its four agree):
# the part probe's 18 model vectors at it. 27 leave the ground state's residual falling slowly from 1e-8; it
# converges at it. 122, past the old limit of 96 iterations (status 1).
DET_REFERENCE = {"CS at 2.60 A": 2, "N2+ at 1.60 A": 2, ("ci(3)", "CS at 2.60 A"): 3}
# The explicit CI's states of the deck's spin, the reference of the iterative full CI's several states
# (one more than the largest count; formaldehyde's 3.5 s).
EXP_ROOTS = 7
# GCI_DISK of C2 against nine roots of the in-core GCI, n = 1 and 4: its four roots, started from those of the
# reference space alone, had their final checks take other configurations first, and two idle passes ended
# them with the fourth 5.2e-2 Eh high; its one root ran out of subspace vectors on its way down (status 1).
GCI_BY_IN_CORE = {"C2": 9}
# GCI of HCP at 2.50 A against three roots of GCI_DISK (0.4 s; GCI's own four and twelve agree, 2.9 s and more),
# n = 3 alone (3.4 s): its second root, of a part none of the seven reference-space roots carried held, was
# skipped (1.4e-2 Eh) until the part probe took the reference-space vectors past them.
# GCI of distorted ketene (Cs, core=7 occupied=2 virtual=2) against six roots of GCI_DISK (1.0 s), n = 6 alone
# (4.2 s, the only known case): near convergence (residuals 1e-7) the combined correction's part outside the
# subspace fell below 0.1 of the threshold in absolute terms, though a tenth of it lay outside, and the run
# ended "not converged" at 115 vectors with the right roots.
GCI_BY_DISK = {"HCP at 2.50 A": 3, "distorted ketene": 6}
# The in-memory CISD of CO+ and of triplet B2 (UHF) against fewer roots of their own (CO+'s twelve end with
# a guard root not converged): n = 3 and 4, whose root (a pair of CO+, a lone root of B2) is led by a CIS root
# far past the start candidates, 1.4e-3 and 3.1e-2 Eh below the root that came out. The in-memory CI(3) of
# triplet B2 against its own eight roots (they agree with its fourteen to 2e-9, and those of them that are
# Ms = 1 states, roots 1, 2 and 7, with UCI(3)'s to 1e-8): n = 7 alone (6 s), whose root is led by a triple.
# The in-memory CI(3) of triplet BN (UHF) at n = 1 against its own two roots (its fourteen agree): its one root came
# out as the Ms = 1 ground state, 2.3e-3 Eh above a root of a symmetry neither start vector has, whose part only the
# third probe reached (2.0 s with its seventeen probes, the reference 2.5 s).
# The in-memory UCI(2) of singlet B2 (UHF, its RHF the same) at n = 1 against the determinant CI(2) of every
# electron: its one root came out 1.4e-3 Eh above a root of a symmetry neither start vector has (the second
# root of the determinant CI); probing the parts never reached finds it (0.1 s, the reference 0.1 s).
# The in-memory CISD of CS at 2.15 A (UHF, its RHF the same) at n = 2 against the same: its five CIS starts lead a
# level 0.134 Eh above the ground state, and the ten roots between, never started, rose from rounding one at a time
# while the subspace collapsed every iteration: the limit of 256 iterations (2 s, the reference 0.5 s).
MEM_BY_DET = {("uci(2)", "B2 singlet"): 2, ("cisd", "CS at 2.15 A"): 2}
# The in-memory CISD of N2+ at 1.60 A (UHF) at n = 6 against the in-memory CI(2) of the same space, its sixth
# root (its roots 0 to 4 are CISD's states 0 to 4 to 1e-8): after the round of start candidates that found
# root 4, the check tried the 158 candidates below its retry bound fourteen a round, each round a restart, and
# the iteration ended at its limit; a round that moves no asked root now ends the rounds.
# Triplet CHCl (UHF) at n = 3 in the in-memory CISD and CI(2), against the in-memory CI(2) of eight roots (they
# agree with its fourteen to 1.2e-8): root 2 is the lowest of the Ms = -1 part (two electrons flipped), which no start
# vector holds and which lies 0.38 Eh below its lowest diagonal; the check's unit determinants of that part never
# brought it down, and both words gave root 3, 2.6e-2 Eh above it (1.1 and 1.0 s, the reference 1.5 s).
MEM_BY_CI2 = {("cisd", "N2+ at 1.60 A"): 6, ("cisd", "CHCl triplet"): 8}
# Triplet HCl at 2.30 A (UHF, its ten alpha electrons filling every orbital) in the in-memory CISD at n = 1 against
# the in-memory UCI(2) of the same space of its Ms: the reference's root lies in a five-fold level, and a guard root
# converging onto the level stalled over the collapses to the limit of 256 iterations (status 1; 0.03 s, UCI(2) 0.03 s).
MEM_BY_UCI2 = {("cisd", "HCl at 2.30 A"): 1}
# The in-memory CI(3) of triplet C2 (UHF) at n = 1 against its own three roots (its six agree; its two miss the
# root too): its one root came out 1.3e-2 Eh above a root led by a spin-flip single, whose part a probe reached
# but whose pair coming down was dropped for a higher one of the probe's determinant (1.9 s, the reference 2.9 s).
# Triplet CHCl CI(2) also at n = 7 against the same eight roots: its roots
# were found at the first checks, and the retry bound, 1.15 Eh as the Ms = -1 root lies 0.38 Eh below its leading
# diagonal, left 286 determinants to try, none moving a root, into the checks' cap (status 1; 1.3 s, the eight 1.5 s).
# Doublet SH at 2.40 A (UHF, all electrons: CI(3) is the full CI of its three virtual spin orbitals) at n = 3 against
# its own five roots (its fourteen agree; Psi4's FCI, ROHF orbitals: -393.6126011369 twice, -393.5957352575): its
# ground level is four-fold, and the Ms = -1/2 pair, opened at level 2 where it lies 0.027 Eh up and dropped by the
# restart to level 3, was left out, root 2 coming out 1.7e-2 Eh high (0.6 s, the five 0.4 s).
MEM_REFERENCE = {("cisd", "CO+"): 8, ("cisd", "B2"): 6, ("ci(3)", "B2"): 8, ("ci(3)", "BN triplet"): 2,
                 ("ci(3)", "C2 triplet"): 3, ("ci(2)", "CHCl triplet"): 8, ("ci(3)", "SH at 2.40 A"): 5}
# Rows checked against a larger space holding theirs (the roots interlace): molecule, the reference.
BRACKETED = {"P2": ("ref", "casscf", 10)}
# GCI rows against fewer roots of their own word than nine: C3, whose CAS-CI over the ten orbitals takes 12 s for
# four roots (three roots of GCI_DISK take 3 s).
GCI_REFERENCE = {"C3": 3}
# Rows of one state alone: the iterative full CI of singlet CH2, whose one state came out as the singlet
# (two states and more gave the triplet).
ONE = {("fci", "singlet methylene"), ("fci2", "singlet methylene")}
# The in-memory UCI(K) against the determinant CI(K) over every electron.
CROSS = [("ci(2)", "N2"), ("ci(2)", "water"), ("ci(3)", "N2"), ("ci(3)", "water")]
# Molecules whose CISD rows are checked against the in-memory CI(2) over the same space, itself
# checked against the determinant CI(2) over every electron (HNO: a closed-shell double lies sixth).
CISD_BY_CI2 = ["HNO"]
# Molecules whose CISD rows are checked against the determinant CI(2) of every electron alone (four states,
# 6.5 s where ten take 12.6), at counts whose roots lie in its lowest levels (BF3 at n = 2: root 1 is the
# triplet whose Ms = 0 member is its root 1).
CISD_BY_DET = ["BF3"]
# The in-memory CI(2) of CH3+ against a run of its own of 20 roots (the usual 12 end below its root 13), whose
# levels are checked against the determinant CI(2) over every electron.
CI2_BY_MORE = {"methyl cation": 20}
TOL = 1e-6


def counts(kind, molecule=None, word=None):
    if (kind, molecule) in ONE:
        return range(1, 2)
    if (kind, word, molecule) in ROW_COUNTS:
        return ROW_COUNTS[(kind, word, molecule)]
    if (kind, molecule) in ROW_COUNTS:
        return ROW_COUNTS[(kind, molecule)]
    return FEW.get(molecule, COUNTS.get(kind, range(1, 7)))


def reference(kind, word, molecule=None):
    """The run whose lowest roots are the answer: kind, word, roots asked."""
    if kind in ("mem", "count") and word == "cisd" and molecule in CISD_BY_CI2:
        return "mem", "ci(2)", 12
    if kind == "mem" and word == "cisd" and molecule in CISD_BY_DET:
        return "det0", "ci(2)", 4
    if kind in ("count", "mcount"):
        return "mem", word, 12
    if kind == "mem" and (word, molecule) in MEM_BY_DET:
        return "det0", "ci(2)", MEM_BY_DET[(word, molecule)]
    if kind == "mem" and (word, molecule) in MEM_BY_CI2:
        return "mem", "ci(2)", MEM_BY_CI2[(word, molecule)]
    if kind == "mem" and (word, molecule) in MEM_BY_UCI2:
        return "mem", "uci(2)", MEM_BY_UCI2[(word, molecule)]
    if kind == "mem" and (word, molecule) in MEM_REFERENCE:
        return "mem", word, MEM_REFERENCE[(word, molecule)]
    if kind == "mem" and word == "ci(2)" and molecule in CI2_BY_MORE:
        return "mem", word, CI2_BY_MORE[molecule]
    if kind in ("fci", "fci2"):
        return "ref", word, 10
    if kind == "det" and (word, molecule) in DET_REFERENCE:
        return kind, word, DET_REFERENCE[(word, molecule)]
    if kind == "det" and molecule in DET_REFERENCE:
        return kind, word, DET_REFERENCE[molecule]
    # GCI: its reference space of N2 holds nine determinants, at most nine roots.
    if kind == "gci" and molecule in BRACKETED:
        return BRACKETED[molecule]
    if kind == "gci" and word == "gci_disk" and molecule in GCI_BY_IN_CORE:
        return kind, "gci", GCI_BY_IN_CORE[molecule]
    if kind == "gci" and word == "gci" and molecule in GCI_BY_DISK:
        return kind, "gci_disk", GCI_BY_DISK[molecule]
    if kind == "gci" and molecule in GCI_REFERENCE:
        return kind, word, GCI_REFERENCE[molecule]
    return kind, word, {"mem": 12, "gci": 9}.get(kind, 10)


def deck(kind, word, molecule, n):
    units, cm, atoms = MOLECULES[molecule]
    charge, mult = cm.split()
    state = {"mem": "%d" % (n - 1), "count": "1 %d" % n, "mcount": "1 %d" % n}.get(kind, "0 %d" % n)
    save = " save=x.orb" if kind in ("fci", "fci2", "ref", "exp", "gci") else ""
    lines = ["lowest roots",
             "$control task=energy theory=%s basis=basis.lib state=%s%s $end" % (word, state, save), "$molecule"]
    if kind == "exp":
        # The complete layout's lowest roots over H c products (formaldehyde's 4900 determinants): the
        # room the explicit route asks for is the matrix's, which it does not build.
        lines.insert(1, "$system memory=1024 $end")
    if cm != "0 1":
        lines.append(" charge=%s multiplicity=%s" % (charge, mult))
    lines += [" units=%s cartesian" % units, " set = STO-3G"] + [" " + a for a in atoms] + ["$end"]
    if kind in ("mem", "count", "mcount"):
        lines += ["$scf restrict=0 core=0 convergence=1e-10 $end", "$integral direct=-2047 $end"]
    elif kind in ("fci", "fci2", "ref"):
        lines += ["$guess read=1 $end", "$mcscf %s iterations=1 diagonalize=0%s $end"
                  % (ACTIVE[molecule], " program=1" if kind == "ref" else "")]
    elif kind == "exp":
        lines += ["$guess read=1 $end", "$mcscf %s iterations=1 $end" % ACTIVE[molecule]]
    elif kind == "gci":
        lines += ["$guess read=1 $end", "$mcscf %s iterations=1 convergence=1e-8 1e-8 $end" % GCI_ACTIVE[molecule]]
    elif kind == "det0":
        lines.append("$scf core=0 convergence=1e-10 $end")
    else:
        lines.append("$scf convergence=1e-10%s $end" % ("" if cm == "0 1" else " restrict=1"))
    return "\n".join(lines) + "\n"


def orbitals(molecule):
    """The RHF run that saves the orbitals the CASSCF and GCI runs read."""
    units, _, atoms = MOLECULES[molecule]
    return "\n".join(["orbitals", "$control task=energy theory=hf basis=basis.lib save=x.orb $end", "$molecule",
                      " units=%s cartesian" % units, " set = STO-3G"] + [" " + a for a in atoms] +
                     ["$end", "$scf convergence=1e-10 $end"]) + "\n"


def answer(report):
    m = re.search(r"eng> E=\s*(\S+)", report)
    return float(m.group(1)) if m else None


def roots(kind, word, report):
    """Every root the run reports, in its order (total energies)."""
    if kind in ("det", "det0", "ref"):
        return [float(x) for x in re.findall(r"(?m)^ CI State +\d+: E = +(\S+)", report)]
    if kind in ("fci", "fci2", "exp"):
        # The states of the last CASSCF iteration (total energies), in their order.
        last = re.findall(r"(?m)^ E = ((?: +-?[0-9.]+)+)  G = ", report)
        return [float(x) for x in last[-1].split()] if last else []
    if kind == "gci":
        last = re.findall(r"(?m)^ it\. +\d+, N= *\d+: E=((?: +-?[0-9.]+)+),", report)
        return [float(x) for x in last[-1].split()] if last else []
    if word == "cisd":
        last = report.split(" CISD state")[0].split("ITERATION")[-1]
        return [float(x) for x in re.findall(r"(?m)^ E = +(-?[0-9.]+)$", last)]
    # CI(K) prints its roots after every level: the last level's.
    last = report.split(" excitation level =")[-1]
    return [float(x) for x in re.findall(r"(?m)^   E = +(\S+), dE", last)]


def levels(e):
    """The distinct levels of the ascending roots e: a degenerate set (within TOL) once."""
    out = []
    for x in e:
        if not out or x - out[-1] > TOL:
            out.append(x)
    return out


def run(data, kind, word, molecule, n):
    with ds.scratch(data, "qvciroots.") as (work, env):
        decks = [orbitals(molecule)] if kind in ("fci", "fci2", "ref", "exp", "gci") else []
        decks.append(deck(kind, word, molecule, n))
        for i, text in enumerate(decks):
            with open(os.path.join(work, "deck.in"), "w") as f:
                f.write(text)
            # "fci2": the CASSCF run on two processes, after the orbitals on one.
            two = kind == "fci2" and i == len(decks) - 1
            argv = ([MPIEXEC, "-n", "2"] if two else []) + [BINARY, "deck.in"]
            out = subprocess.run(argv, cwd=work, env=env, capture_output=True, text=True, timeout=300)
            if out.returncode != 0:
                break
        return out.returncode, out.stdout


def main():
    global BINARY, MPIEXEC
    a = ds.arguments()
    BINARY = a.binary
    MPIEXEC = a.mpiexec or "mpiexec"
    cases = set()
    for kind, word, mols in TABLE:
        for mol in mols:
            cases.add(reference(kind, word, mol) + (mol,))
            cases.update((kind, word, n, mol) for n in counts(kind, mol, word))
            if kind in ("fci", "fci2") and max(counts(kind, mol, word)) > 1:
                cases.add(("exp", word, EXP_ROOTS, mol))
    cases.update(("det0", w, 10, mol) for w, mol in CROSS)
    cases.update(("mem", "cisd", 12, mol) for mol in CISD_BY_CI2)
    cases.update(("det0", "ci(2)", 10, mol) for mol in CISD_BY_CI2 + list(CI2_BY_MORE))
    cases = sorted(cases, key=lambda c: (c[0], c[1], c[3], c[2]))
    with concurrent.futures.ThreadPoolExecutor(2) as ex:
        done = dict(zip(cases, ex.map(lambda c: run(a.data, c[0], c[1], c[3], c[2]), cases)))
    failed = 0
    for kind, word, mols in TABLE:
        for mol in mols:
            rk, rw, rn = reference(kind, word, mol)
            status, report = done[(rk, rw, rn, mol)]
            ref = roots(rk, rw, report)
            label = "%s %s %s" % (kind, word.upper(), mol)
            # A bracketed row needs the level above its last root too.
            need = max(counts(kind, mol, word)) + (kind == "gci" and mol in BRACKETED)
            if status != 0 or len(ref) < need:
                print("%s: the reference run ended with status %d, %d roots FAIL" % (label, status, len(ref)))
                failed += 1
                continue
            for n in counts(kind, mol, word):
                status, report = done[(kind, word, n, mol)]
                if kind == "mem":
                    got, want = [answer(report)], [ref[n - 1]]
                elif kind in ("fci", "fci2") and n > 1:
                    # Several states are the lowest of the deck's spin: the explicit CI's first ones.
                    es, er = done[("exp", word, EXP_ROOTS, mol)]
                    got, want = roots(kind, word, report)[:n], (roots("exp", word, er) if es == 0 else [])[:n]
                else:
                    got, want = roots(kind, word, report)[:n], ref[:n]
                ok = status == 0 and len(got) == len(want) and all(
                    g is not None and abs(g - w) <= TOL for g, w in zip(got, want))
                if kind == "gci" and mol in BRACKETED:
                    # Root k at or above the larger space's root k, below its next level.
                    above = [min([x for x in ref if x > ref[k] + TOL], default=-float("inf")) for k in range(n)]
                    ok = status == 0 and len(got) == n and all(
                        w - TOL <= g < u for g, w, u in zip(got, want, above))
                    want = ["[%.8f, %.8f)" % (w, u) for w, u in zip(want, above)]
                if kind in ("count", "mcount"):
                    # The answer is state 1, and no root asked for is left open.
                    ok = ok and answer(report) is not None and abs(answer(report) - ref[1]) <= TOL
                    ok = ok and "not converged" not in report
                print("%s n=%d: status %d, %s %s" % (label, n, status, " ".join("%.8f" % g for g in got if g is not None),
                                                     "ok" if ok else "FAIL (want %s)" % " ".join(
                                                         w if isinstance(w, str) else "%.8f" % w for w in want)))
                failed += not ok
    # The in-memory CISD and CI(2) span the same space: the same roots.
    for mol in ["N2", "water", "formaldehyde"] + CISD_BY_CI2:
        a1 = roots("mem", "cisd", done[("mem", "cisd", 12, mol)][1])[:6]
        a2 = roots("mem", "ci(2)", done[("mem", "ci(2)", 12, mol)][1])[:6]
        ok = len(a1) == len(a2) == 6 and all(abs(x - y) <= TOL for x, y in zip(a1, a2))
        print("in-memory CISD and CI(2) %s: %s" % (mol, "ok" if ok else "FAIL %s %s" % (a1, a2)))
        failed += not ok
    # UCI(K) over the Ms = 0 determinants of the RHF reference is the determinant CI(K) without a frozen core.
    for word, mol in CROSS:
        a1 = roots("mem", "u" + word, done[("mem", "u" + word, 12, mol)][1])[:6]
        a2 = roots("det0", word, done[("det0", word, 10, mol)][1])[:6]
        ok = len(a1) == len(a2) == 6 and all(abs(x - y) <= TOL for x, y in zip(a1, a2))
        print("in-memory U%s and the determinant %s %s: %s" % (word.upper(), word.upper(), mol,
                                                              "ok" if ok else "FAIL %s %s" % (a1, a2)))
        failed += not ok
    # The in-memory CI(2) that those CISD rows are checked against, and CH3+'s reference: the determinant CI(2)
    # without a frozen core. That one holds the Ms = 0 determinants alone, a triplet once where the spin orbitals hold it three
    # times: the distinct levels agree.
    for mol in CISD_BY_CI2 + list(CI2_BY_MORE):
        a1 = levels(roots("mem", "ci(2)", done[("mem", "ci(2)", CI2_BY_MORE.get(mol, 12), mol)][1]))[:6]
        a2 = levels(roots("det0", "ci(2)", done[("det0", "ci(2)", 10, mol)][1]))[:6]
        ok = len(a1) == len(a2) == 6 and all(abs(x - y) <= TOL for x, y in zip(a1, a2))
        print("in-memory CI(2) and the determinant CI(2) %s: %s" % (mol, "ok" if ok else "FAIL %s %s" % (a1, a2)))
        failed += not ok
    print("all cases hold" if failed == 0 else "%d cases FAIL" % failed)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
