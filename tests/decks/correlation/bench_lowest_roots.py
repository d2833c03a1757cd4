#!/usr/bin/env python3
# deck test: deck.bench_lowest_roots processors=2 timeout=300 release -- --binary {binary} --data {source}/data --share rest
# deck test: deck.bench_lowest_roots.hcn processors=2 timeout=300 release -- --binary {binary} --data {source}/data --share hcn
"""The lowest roots of the several-state bench words for every count asked.

Each word runs on small molecules whose states differ in symmetry (STO-3G, the bench's frozen core),
"$control state = S n" for the counts of its row, and once for many states; every run must end with
status 0 and print, in its last block of " St." lines, the lowest states of the many-state run in
energy order, each within 2e-6 hartree (the states the words skipped lay 0.01 to 0.09 above their
places: correlation reorders the CIS roots and the holes they start from). The words' states:

  S_CISDSD            the ground state and n - 1 states, from the CIS roots (water, N2; triplet
                      methylene for n = 5, 6, where its sixth state was skipped, its 8 states
                      against a full diagonalisation: they skipped the third, -0.02527, of doubles
                      alone, which only the lowest doubles lead to; HCN, whose sixfold
                      set at 0.17282 was skipped for n = 5, 6: its CIS roots lie two levels, 10
                      roots, past those of the asked)
  S_CISDSD_T          the same cut after triples (triplet methylene's 5 states against a full
                      diagonalisation: they skipped the fourth, 0.00697, of mostly doubles)
  S_CCSDSD            n - 1 excited states, from the CIS roots (water, N2, formaldehyde; HCN, its
                      sixfold set at 0.17054 skipped for n = 5 to 7 the same way; C2, whose sixfold
                      set of mostly doubles at -0.07962 its 17 states skipped, against a full
                      diagonalisation; triplet methylene's 15 states, against a full diagonalisation:
                      they skipped the fifteenth, 0.41500, which the joint subspace's lowest roots
                      left in a Ritz vector past them)
  U_CCSDSD            the same (water, N2, formaldehyde, the water cation, triplet methylene, whose
                      8 states stopped not converged, its seventh needing a DIIS ring of more than 5,
                      the water cation, whose 8 states skipped the seventh, 0.49832 (against a full
                      diagonalisation),
                      and whose 10 printed one state twice: its sixth and ninth CIS roots lead to it;
                      against full diagonalisations: C2, whose states of mostly doubles at -0.07962 (a
                      pair), -0.07795, -0.05615 and -0.03099 it skipped from n = 7 on, triplet
                      methylene's 0.59904 and 0.66365 (12 and 14 states) and vinylidene's sixth,
                      0.09251, of doubles alone (n = 7): no CIS root within the margin leads to them, one
                      subspace over the states found and the lowest doubles does; triplet BN's fifth,
                      0.08962897 of singles 0.73 and doubles 0.68, once skipped for n = 6, its 0.10711
                      printed as the fifth: its 7 states are the lowest of its 13; N2+ at 1.60 A
                      over its unstable UHF, whose 12 states printed first -0.44294, a root of the
                      same-spin doubles' redundant elements alone 0.19 below the word's lowest, and
                      which, that mended, skipped the 0.12248 of doubles alone: it came in only
                      when the joint subspace was solved again after states had replaced some; at
                      1.80 A, whose 7 skipped the 0.27082, its CIS root past the guard's levels, and
                      whose 13 stopped not converged: CIS root 12 leads to the 61st root, 0.02136,
                      its E settled, its residual jittering above the threshold (then held its
                      place with no converged vector) until the subspace took the refined vector;
                      triplet
                      HCl at 2.30 A, whose 0.50990 of doubles alone, 4.5e-5 below a state of singles
                      alone, 4 and 6 states skipped: the joint subspace's two Ritz vectors of the pair
                      each overlapped the state found; SiH at 2.30 A over a UHF of <S^2> 1.42, whose
                      ground state crept and stopped not converged, no state printed for any count:
                      against full diagonalisations)
  S_, U_CCSDSDI       n - 1 ionised states, from the holes (water, N2, formaldehyde, the cation;
                      BH3's six with state=1 7, once refused)
  U_CISDI, R_CISDI    n ionised states of CISD(I) (water, N2, formaldehyde; HOCl and the NO
                      doublet, whose states from holes past the asked were skipped, and S_CISDI
                      on HOCl, its 10 states once not converged at the pass limit and its quartet
                      at 0.44729, which no hole leads to, once left out for n = 9 and 10; the NO
                      doublet's 0.48815 once skipped for n = 5 to 9; HCN by R_CISDI; S_CISDI on CS
                      stretched to 2.15 A, whose 10 states, every hole, once printed E = 0 ten
                      times: the check's space grew past the whole and lost its basis; N2+ at
                      1.60 A over its unstable UHF, whose lowest state, 2h1p led, lies 0.5 Eh below
                      its cells' diagonals: once skipped for n = 1 by both words (the check's rounds
                      stopped at the first that found none lower), and U_CISDI's six once stopped
                      not converged, the sixth entering by rounding alone)
  S_CISDTI            n ionised states of CISDT(I) (HCN, NO, planar NH3+), each row's many-state
                      run also against a full diagonalisation where FULL holds it (the NO doublet's
                      fifth and sixth, 0.40115 and 0.40869, which no hole leads to, once skipped for
                      n = 5, 6; NH3+'s fifth once stopped 4.7e-6 high for n = 4, then 4e-8 high, and
                      the NO doublet's third 4e-8 high for n = 3)
  S_CISDTQI           n ionised states of CISDTQ(I) (the water cation, whose third, 0.86110, no
                      hole leads to, once skipped for n = 3 to 6 and 0.96833 for n = 5; planar
                      NH3+, whose fifth state stopped 3e-8 high for n = 4)

  CISDI (theory)      n ionised CISD doublets of the closed shell's sd path, "state=n n", against
                      R_CISDI's lowest n: its n states and its state n (trans-glyoxal, whose second,
                      from its third hole, was skipped for n = 2; CS stretched to 2.60 A, whose
                      lowest, from its second hole, was skipped for n = 1 and its 2h1p pair at
                      0.13388, of a symmetry no hole has, for n = 3: the states of the top n holes
                      were printed; LiF with every hole, whose space grew past the whole and lost its
                      basis: five states of energy 0; linear FCNO with every hole, whose basis lost its
                      orthonormality within 16 passes and which stopped not converged at 696 vectors)

The ionised CI rows (CISD(I), CISDT(I), CISDTQ(I)) and the coupled-cluster rows (CCSDSD, CCSDSDI,
their one-state words against the many-state runs and the full diagonalisations) hold each state to
its eighth decimal: within DIGITS, one unit of it, which two values rounded on either side of a half
may differ by. The coupled-cluster states' energies err to first order in their residuals: at 1e-6
they were off by one or two units of it.
  R_CISDSD_T          the ground state and n - 1 singlets, from the singlet CIS roots (water,
                      formaldehyde, N2, whose Pi pair it skipped for n = 2, 3; C2, whose pair of
                      mostly doubles at -0.01160 it skipped for n = 5 and up, its many-state run
                      too, against a full diagonalisation: no CIS root within the margin leads
                      to it, its lowest doubles do)

The one-state words print state k alone; state k of each, k = 1 to 8 at most, must be the k-th lowest of
the states the word gives for every k up to a larger count (a degenerate partner counted), and where
another solver gives the same states, the k-th of those:

  R_CCSDSD            the k-th singlet (N2, formaldehyde, CO): also the k-th singlet of S_CCSDSD over
                      spin orbitals (its states of one component, a triplet's come in threes; on CO
                      it missed the Sigma- singlet at 0.28077, whose CIS root is degenerate with the
                      triplet's three, and printed a triplet component twice; on HNO, whose second
                      and third CIS roots lead to its second singlet, it took the third singlet's
                      place from CIS root 5 at 0.32770 for the one at 0.23115, and its fourth to
                      sixth singlets stopped not converged at 128 passes, residuals near 1e-8 and
                      falling: they need 200 to 850). The singlets of mostly doubles count: no CIS
                      root leads to HNO's 0.07722 (T2 0.9995), which S_CCSDSD's 16 states hold, and
                      its second singlet was the 0.10860 from the CIS roots alone. HNO's singlets
                      above the third of S_CCSDSD, which stops not converged past 18 states (its
                      0.32770 stalls at 1.2e-6), are eigenvalues of the restricted CCSD Jacobian by
                      full diagonalisation (its 342 columns by the sigma kernels, LAPACK dgeev), each
                      to 1e-7, and the 0.23115 of the spin-orbital one (1062 columns); two more below
                      the seventh no CIS root leads to (0.35180, 0.39696, mostly doubles: planar
                      HNO's deck r_bench_hno_planar_ccsdsd holds the like one against the peer)
  R_CCSDSDI           the k-th ionised state (N2, formaldehyde; H2O2, whose holes 2 and 3 lead to one
                      state: its state 5 was its state 4 again, from hole 5, its fifth hidden)

A one-state word's state from the start that holds the most of it, against a full diagonalisation of the
word's matrix (its sigma on every configuration, LAPACK dgeev): R_CCSDSDI from the inner-valence holes,
whose DIIS steps drifted among the 2h1p satellites (LiF's fifth stopped not converged, g 3e-3 at 128
passes; N2's fifth stopped on the satellite at 1.02230, hole weight 0.22, for the root at 1.33097 of
weight 0.66; formaldehyde's sixth stopped not converged). R_CCSDSD's eighth singlet of vinylidene against
the peer's (Psi4 EOM-CCSD): its CIS roots 4 and 6 lead to two singlets of nearly one direction in
singles and hid the third, which no root leads to; it printed the next instead. R_CCSDSD's seventh
singlet of H2O2 against the peer's: its CIS root 7 heads for a root at 0.58423 and stopped the run not
converged before the check found the seventh from CIS root 8; then the check held that open state,
no eigenvector, in its joint subspace, which missed the 0.48257 of mostly doubles (the peer's fifth)
and gave the peer's eighth, 0.57881.
  S_CC2               the k-th CC2 state (N2, formaldehyde: its lowest singlet also the peer's, on
                      N2 states 10 and 11, which it skipped for 0.38764 past a margin counted in
                      roots; HCN,
                      whose sixfold set at 0.34242 it skipped for k = 4 to 9, giving the 0.34802
                      of k = 10: its CIS roots lie past a margin counted in roots. States 4 and 10
                      of one energy would make one level of seven, and a spin-orbital level of a
                      closed shell holds at most six: state 10 must lie above state 4)

The status rule: a run ends non-zero only for a state not converged. Water's 8 states of
S_CCSDSDI (its seventh, a 2h1p satellite, stalled at 5e-6), the 5 of R_CISDI and 3 to 8 of
R_CISDSD_T with every electron correlated (residuals held at 2e-6 by rounding the doubles
lost), and the 10 of U_CCSDSD and 8 of U_CISDI used to stop not converged: their rows above
must end with status 0; so must U_CISDI's 12 states of the HO2 doublet, which stopped not converged
with every residual printed as 0.00000000 (its twelfth crept at 2.6e-12, squared). So must U_CCSDSD on the water cation with 6 states and on triplet methylene
with 12, whose fifth and eleventh stalled at the DIIS pass limit (residual 5e-4, falling slowly) and
stopped not converged: the subspace iteration from the same start converges them, the states of the
runs with two more. R_CCSDSDI for the sixth hole of H2O2, whose weight four roots share (0.21, 0.22,
0.17, 0.15 by the full diagonalisation), none of them its state, ends with status 1 and the line that
says so.

HCN's rows, whose CISDSD runs are the longest (10 to 30 s each), are a share of their own, with its
CC2 level row, and its CISDSD counts are those the sixfold set was skipped for (n = 5, 6).

Usage: bench_lowest_roots.py --binary PATH --data DIR [--share rest|hcn]
"""
import argparse
import concurrent.futures
import os
import re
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
    "C2": ("a", "0 1", ["6 0 0 0.62125", "6 0 0 -0.62125"]),
    "CO": ("a", "0 1", ["6 0 0 0", "8 0 0 1.128"]),
    "methylene": ("a", "0 3", ["6 0 0 0", "1 0 0.9893 0.6203", "1 0 -0.9893 0.6203"]),
    "formaldehyde": ("a", "0 1", ["6 0 0 0", "8 0 0 1.205", "1 0 0.940 -0.585", "1 0 -0.940 -0.585"]),
    "HCN": ("a", "0 1", ["6 0 0 0", "7 0 0 1.156", "1 0 0 -1.066"]),
    "water, all electrons": ("b", "0 1", WATER),
    "HNO": ("a", "0 1", ["7 0 0 0", "8 0 0 1.212", "1 0 1.00750 -0.33901"]),
    "HOCl": ("a", "0 1", ["8 0 0 0", "1 0.964 0 0", "17 -0.36580 1.64990 0"]),
    "NO": ("a", "0 2", ["7 0 0 0", "8 0 0 1.1508"]),
    "NH3+": ("a", "1 2", ["7 0 0 0", "1 1.02 0 0", "1 -0.51 0.88334591 0", "1 -0.51 -0.88334591 0"]),
    "BN triplet": ("a", "0 3", ["5 0 0 0", "7 0 0 1.329"]),
    "BH3": ("a", "0 1", ["5 0 0 0", "1 1.190 0 0", "1 -0.595 1.03057 0", "1 -0.595 -1.03057 0"]),
    "LiF": ("a", "0 1", ["3 0 0 0", "9 0 0 1.564"]),
    "F2": ("a", "0 1", ["9 0 0 0.706", "9 0 0 -0.706"]),
    "H2O2": ("a", "0 1", ["8 0 0.7375 0", "8 0 -0.7375 0", "1 0.47476 0.81699 0.81901", "1 0.47476 -0.81699 -0.81901"]),
    # C=C 1.30, C-H 1.09 A, HCH 118 degrees; O-O 1.33, O-H 0.97 A, OOH 104 degrees.
    "vinylidene": ("a", "0 1", ["6 0 0 0", "6 0 0 1.30", "1 0 0.9343123577653025 -0.5613915016519591",
                                "1 0 -0.9343123577653025 -0.5613915016519591"]),
    # C-S stretched to 2.15 A, where a quartet of 2h1p alone (0.16729519) lies among the holes' states.
    "CS stretched": ("a", "0 1", ["6 0 0 0", "16 0 0 2.150"]),
    "HO2": ("a", "0 2", ["8 0 0 0", "8 0 0 1.33", "1 0 0.9411868544877166 -0.2346642387316779"]),
    "glyoxal": ("a", "0 1", ["6 0 0.760 0", "6 0 -0.760 0", "8 1.040 1.380 0", "8 -1.040 -1.380 0",
                             "1 -0.970 1.300 0", "1 0.970 -1.300 0"]),
    # C-S at 2.60 A: the lowest ionised state comes from the second hole, and three 2h1p states of a
    # symmetry no hole has (0.13388 a pair, 0.13409) lie below the first hole pair's 0.13615.
    "CS at 2.60 A": ("a", "0 1", ["6 0 0 0", "16 0 0 2.600"]),
    "N2+ at 1.60 A": ("a", "1 2", ["7 0 0 0", "7 0 0 1.600"]),
    "FCNO": ("a", "0 1", ["9 0 0 0", "6 0 0 1.270", "7 0 0 2.430", "8 0 0 3.630"]),
    "N2+ at 1.80 A": ("a", "1 2", ["7 0 0 0", "7 0 0 1.800"]),
    "HCl triplet at 2.30 A": ("a", "0 3", ["17 0 0 0", "1 0 0 2.300"]),
    "SiH at 2.30 A": ("a", "0 2", ["14 0 0 0", "1 0 0 2.300"]),
}
# The lowest roots of the explicit matrices, from a full diagonalisation (each word's sigma on every
# configuration, its images signed; the closed shell's by its metric): spin-orbital CISD(I) of HOCl,
# whose quartet at 0.44729 (four components, 2h1p alone) no hole leads to; unrestricted CISD(I) of
# the NO doublet; the closed shell's CISD(I) of HCN, whose lowest state comes from its second hole
# pair; spin-orbital CISDT(I) of NO and of HCN, CISDTQ(I) of the water cation (its explicit matrix the
# same by the level kernels before and after they were made faster); the closed shell's CISDSD cut
# after triples of C2 (the word's metric and sigma images on the reference, 16 singles and the 136
# pairs of doubles x(a,b;i,j) = x(b,a;j,i), 153 columns, canonical orthogonalisation), whose pair at
# -0.01160392 (mostly pi^2 -> 3sigma_g^2) its CIS roots past the margin alone reached; the CCSDSD
# states (the word's sigma g and its C = (X1, X2 + T1^X1) on every configuration, the same-spin pairs
# a < b, i < j once, eigenvalues of C^-1 g by LAPACK): unrestricted of C2 (360 columns), triplet
# methylene (92), vinylidene (875), the water cation (104), triplet HCl at 2.30 A (9), SiH at 2.30 A (54) and N2+ at
# 1.60 and 1.80 A
# (337; over all 752 elements, the redundant same-spin ones too, 1.60 A's -0.4429385777 is a root), spin orbitals of
# C2 (848) and triplet methylene (261), whose states of mostly doubles no CIS root of the margin leads to; the
# spin-orbital CISDSD of triplet methylene, and its cut after triples (its metric and sigma images on the reference,
# singles and pairs, 262 columns; symmetric, canonical orthogonalisation).
FULL = {
    ("S_CISDSD", "methylene"): (-0.0436488289, -0.0435589530, -0.0252667094, 0.0006027387, 0.0622788539,
                                0.1805241302, 0.2600712288, 0.2705227275),
    ("S_CISDSD_T", "methylene"): (-0.0436130435, -0.0432871703, 0.0010248698, 0.0069694129, 0.0627165957,
                                  0.1816119278, 0.2617827418, 0.2711802105),
    ("S_CCSDSD", "methylene"): (-0.0438194404, -0.0259787358, 0.0000693898, 0.0621443248, 0.1803986789, 0.2603374003,
                                0.2685399174, 0.2784878761, 0.3238628104, 0.3356743145, 0.3380294966, 0.3395553431,
                                0.3961259709, 0.4122746826, 0.4150038001, 0.4195463932),
    ("U_CCSDSD", "water cation"): (0.0482756373, 0.2038684212, 0.3715199028, 0.4195313746, 0.4391922135,
                                   0.4649017205, 0.4983205488),
    ("U_CCSDSD", "C2"): (-0.2175527140, -0.1950180741, -0.1950180741, -0.1314118615, -0.1314118615, -0.0796242233,
                         -0.0796242233, -0.0779507745, -0.0561525569, -0.0523757497, -0.0523757497, -0.0309906454,
                         0.0222325072),
    ("U_CCSDSD", "methylene"): (0.2603374003, 0.3238628104, 0.3961259709, 0.4474760922, 0.4608711707, 0.4911315624,
                                0.5031073415, 0.5153577201, 0.5357257777, 0.5661620237, 0.5990397671, 0.6373086084,
                                0.6636482893),
    ("U_CCSDSD", "vinylidene"): (-0.0908117753, -0.0009469131, 0.0102036230, 0.0240987896, 0.0889229549, 0.0925054198,
                                 0.1178594353, 0.1748789760, 0.1983409954, 0.1987642944, 0.2406549148, 0.2499279350),
    ("U_CCSDSD", "N2+ at 1.60 A"): (-0.2548949100, -0.2540284968, -0.1931710848, -0.1923465868, -0.1751404849,
                                    -0.1444696297, -0.1376073250, -0.1319167846, -0.1224835486, -0.1099664946,
                                    -0.0849427419, -0.0801884998),
    ("U_CCSDSD", "N2+ at 1.80 A"): (-0.3202307328, -0.3195459792, -0.3169303227, -0.2875089985, -0.2708192834,
                                    -0.2475270780, -0.2456624957, -0.2306658384, -0.2270748860, -0.2139501982,
                                    -0.1951198411, -0.1758211880),
    # Every state the word has (6 singles, 3 pairs of beta doubles: 9 columns).
    ("U_CCSDSD", "HCl triplet at 2.30 A"): (0.0000528678, 0.0050852994, 0.5098992007, 0.5099443015, 0.5290862650,
                                            0.5687167670),
    ("U_CCSDSD", "SiH at 2.30 A"): (-0.0409037135, 0.0150509401, 0.0410927050, 0.0445627245, 0.0676934365,
                                    0.0833404138, 0.0882608203, 0.1055577894, 0.1155938425, 0.2024165938,
                                    0.2652892682),
    ("S_CCSDSD", "C2"): (-0.2175527140, -0.2175527140, -0.2175527140, -0.1950180741, -0.1950180741, -0.1950180741,
                         -0.1950180741, -0.1950180741, -0.1950180741, -0.1314118615, -0.1314118615, -0.0796242233,
                         -0.0796242233, -0.0796242233, -0.0796242233, -0.0796242233, -0.0796242233),
    ("R_CISDSD_T", "C2"): (-0.21535168, -0.12804460, -0.12804460, -0.01549192, -0.01160392, -0.01160392,
                           0.04847407, 0.06172273, 0.06172273, 0.13103045, 0.13465527, 0.15548687),
    ("S_CISDI", "HOCl"): (0.2837332637, 0.2837332637, 0.3495195512, 0.3495195512, 0.4212312637, 0.4212312637,
                          0.4371875568, 0.4371875568, 0.4472946178, 0.4472946178),
    ("U_CISDI", "NO"): (0.2354574429, 0.4595040776, 0.4708374820, 0.4835687382, 0.4881526888, 0.5150785599,
                        0.5154981444, 0.5181775943, 0.5182558453),
    ("R_CISDI", "HCN"): (0.3797208687, 0.4144978985, 0.4144978985, 0.6704169365, 0.6862021659),
    ("S_CISDTI", "NO"): (0.1462058842, 0.3787074394, 0.3935582299, 0.3981015996, 0.4011542254, 0.4086898495),
    ("S_CISDTI", "HCN"): (0.2870954232, 0.2870954232),
    ("S_CISDTQI", "water cation"): (0.8583413883, 0.8595370963, 0.8610978698, 0.9232921970, 0.9683321715,
                                    0.9996867672),
}
# The ionised CI and coupled-cluster rows' tolerance: one unit of the eighth decimal.
DIGITS = 1.5e-8
# word, first state, molecule, counts, the many-state count, states printed for count n; a seventh: the
# tolerance. Where FULL holds the word and molecule, the many-state run must give those roots too.
TABLE = [
    # HCN: the counts about its sixfold set (its runs are the longest, 10 to 40 s each; n = 1..6 on
    # the other molecules).
    ("S_CISDSD", 0, "HCN", range(5, 7), 12, lambda n: n),
    ("S_CISDSD", 0, "water", range(1, 7), 8, lambda n: n),
    ("S_CISDSD", 0, "methylene", range(5, 7), 8, lambda n: n),
    ("S_CISDSD_T", 0, "methylene", (), 5, lambda n: n),
    ("S_CCSDSD", 1, "water", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "water", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "N2", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "water cation", range(2, 5), 5, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "water cation", (6,), 8, lambda n: n - 1, DIGITS),
    ("S_CCSDSDI", 1, "water", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("S_CCSDSDI", 1, "water cation", range(2, 6), 6, lambda n: n - 1, DIGITS),
    ("U_CCSDSDI", 1, "N2", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("U_CCSDSDI", 1, "water cation", range(2, 6), 6, lambda n: n - 1, DIGITS),
    ("U_CISDI", 0, "water", range(1, 7), 8, lambda n: n, DIGITS),
    ("S_CISDSD", 0, "N2", range(1, 7), 8, lambda n: n),
    ("S_CCSDSD", 1, "N2", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("S_CCSDSD", 1, "formaldehyde", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("S_CCSDSD", 1, "HCN", range(2, 8), 13, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "formaldehyde", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "methylene", range(2, 7), 10, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "methylene", (12,), 14, lambda n: n - 1, DIGITS),
    # C2's pair of mostly doubles at -0.07962 was skipped for n = 7 and up (0.02974 printed as state 6);
    # vinylidene's 0.09251 (doubles alone) for n = 7 (its sixth state); C2's sixfold -0.07962 by S_CCSDSD.
    ("U_CCSDSD", 1, "C2", (7,), 14, lambda n: n - 1, DIGITS),
    ("U_CCSDSD", 1, "vinylidene", (), 7, lambda n: n - 1, DIGITS),
    # Triplet BN's fifth state (singles 0.73, doubles 0.68) was skipped for n = 6 (0.8 s a run).
    ("U_CCSDSD", 1, "BN triplet", (6,), 8, lambda n: n - 1, DIGITS),
    # N2+ over its unstable UHF: at 1.60 A its 12 states printed a root of the redundant doubles elements
    # first (-0.44294) and, that mended, still skipped the 0.12248 of doubles alone; at 1.80 A its 7
    # skipped the 0.27082, whose CIS root lies past the guard's levels, and its 13 stopped not converged
    # at CIS root 12's 0.02136, far above the twelfth, then held its place unconverged, its Ritz vector
    # never settling: every state of these runs is converged (2, 1 and 4 s). A state of singles 0.72 (1.60 A)
    # and one of 1.80 A stop at their residuals 2.0e-8 and 1.7e-8 off the full diagonalisation.
    ("U_CCSDSD", 1, "N2+ at 1.60 A", (), 12, lambda n: n - 1, 3e-8),
    ("U_CCSDSD", 1, "N2+ at 1.80 A", (7,), 13, lambda n: n - 1, 3e-8),
    # Triplet HCl at 2.30 A: its 0.50990 of doubles alone, 4.5e-5 below the 0.50994 of singles alone, was
    # skipped for n = 4 and 6 (both Ritz vectors of the pair overlapped the singles state; 0.02 s a run).
    ("U_CCSDSD", 1, "HCl triplet at 2.30 A", (4, 6), 7, lambda n: n - 1, DIGITS),
    # SiH at 2.30 A (UHF <S^2> 1.42): its ground state's passes crept (0.94 a pass) and stopped not converged
    # at 128, so no state was printed for any count (0.1 s). Its lowest two stop at their residuals 1.7e-8 and
    # 2.0e-8 off the full diagonalisation.
    ("U_CCSDSD", 1, "SiH at 2.30 A", (4,), 12, lambda n: n - 1, 3e-8),
    ("S_CCSDSD", 1, "C2", (), 18, lambda n: n - 1, DIGITS),
    # Triplet methylene's fifteenth, 0.41500 (doubles 0.79), was skipped for 0.41955.
    ("S_CCSDSD", 1, "methylene", (), 16, lambda n: n - 1, DIGITS),
    ("S_CCSDSDI", 1, "N2", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("S_CCSDSDI", 1, "formaldehyde", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("U_CCSDSDI", 1, "formaldehyde", range(2, 7), 8, lambda n: n - 1, DIGITS),
    ("U_CISDI", 0, "N2", range(1, 7), 8, lambda n: n, DIGITS),
    ("U_CISDI", 0, "formaldehyde", range(1, 7), 8, lambda n: n, DIGITS),
    # HOCl: its third hole pair leads to the doublet 0.42123 below the second pair's 0.43719 (skipped for
    # n = 5, 6); 10 states used to stop at the pass limit. NO: its 0.48357, 0.51550, 0.51818 lie past
    # holes beyond the asked for n = 4 to 6. BH3's S_CCSDSDI: 1 7 asks for all six holes.
    ("S_CISDI", 0, "HOCl", (5, 6, 9), 10, lambda n: n, DIGITS),
    ("U_CISDI", 0, "HOCl", range(5, 7), 10, lambda n: n, DIGITS),
    # Stretched CS, every hole (10): the check's space grew past its 280 configurations, lost its
    # basis and printed ten states of energy 0 (zero vectors) with status 0; its 9 states are the lowest
    # 9 of the 10 (the unrestricted word's 10, two components of the quartet, agree).
    ("S_CISDI", 0, "CS stretched", (9,), 10, lambda n: n, DIGITS),
    ("U_CISDI", 0, "NO", range(4, 7), 9, lambda n: n, DIGITS),
    # N2+ at 1.60 A: its lowest state (0.74840, 2h1p led) was skipped for n = 1 (0.75779 printed;
    # S_CISDI 0.73034 for 0.72920), and U_CISDI's six stopped not converged (0.2 s a run or less).
    ("U_CISDI", 0, "N2+ at 1.60 A", (1, 6), 8, lambda n: n, DIGITS),
    ("S_CISDI", 0, "N2+ at 1.60 A", (1,), 6, lambda n: n, DIGITS),
    ("S_CCSDSDI", 1, "BH3", range(6, 7), 7, lambda n: n - 1, DIGITS),
    ("R_CISDI", 1, "N2", range(1, 6), 5, lambda n: n, DIGITS),
    ("R_CISDI", 1, "formaldehyde", range(1, 7), 6, lambda n: n, DIGITS),
    ("R_CISDI", 1, "water, all electrons", range(1, 6), 5, lambda n: n, DIGITS),
    # HCN: R_CISDI's lowest state comes from its second hole pair, missed for n = 1, 2; HCN's CISDT(I)
    # the same for n = 1. NO's CISDT(I) third state stopped not converged at 32 passes; its fifth and
    # sixth (2h1p and 3h2p alone) were skipped for n = 5, 6.
    ("R_CISDI", 1, "HCN", range(1, 3), 5, lambda n: n, DIGITS),
    # LiF's fourth state and F2's fifth and sixth are 2h1p states of a symmetry no hole has: they enter
    # through rounding alone and converge slowly; asking every hole stopped at the pass limit with the
    # residuals printed as 0.00000000.
    ("R_CISDI", 1, "LiF", (4,), 5, lambda n: n, DIGITS),
    ("R_CISDI", 1, "F2", (6,), 7, lambda n: n, DIGITS),
    ("S_CISDTI", 0, "HCN", (1,), 2, lambda n: n, DIGITS),
    ("S_CISDTI", 0, "NO", (3, 5), 6, lambda n: n, DIGITS),
    # Planar NH3+ (the doublet): its fifth CISDT(I) state converges slowly and for n = 4 stopped 4.7e-6
    # high, its squared residual below the old threshold of 1e-6.
    ("S_CISDTI", 0, "NH3+", (4,), 7, lambda n: n, DIGITS),
    # The water cation's CISDTQ(I) third state (2h1p and up) was skipped with no check for n = 3 to 6.
    ("S_CISDTQI", 0, "water cation", (3,), 6, lambda n: n, DIGITS),
    # The HO2 doublet's 12 states stopped not converged, every " g:" printed 0.00000000: its twelfth
    # crept at 2.6e-12 (squared) after 1024 passes in a space of 24 that collapsed every pass.
    ("U_CISDI", 0, "HO2", (11,), 12, lambda n: n, DIGITS),
    # Planar NH3+'s fifth CISDTQ(I) state, as slow as its CISDT(I) one, stopped 3e-8 high for n = 4.
    ("S_CISDTQI", 0, "NH3+", (4,), 7, lambda n: n, DIGITS),
    ("R_CISDSD_T", 0, "water", range(1, 7), 8, lambda n: n),
    ("R_CISDSD_T", 0, "water, all electrons", range(2, 7), 8, lambda n: n),
    ("R_CISDSD_T", 0, "N2", range(1, 7), 8, lambda n: n),
    ("R_CISDSD_T", 0, "formaldehyde", range(1, 7), 8, lambda n: n),
    # C2's pair of mostly doubles at -0.01160 was skipped for n = 5 to 12 (its 0.04847 printed as state 4).
    ("R_CISDSD_T", 0, "C2", (5,), 12, lambda n: n),
]
# Theory CISDI, the ionised CISD doublets of the closed shell's sd path, against R_CISDI, the same
# states by the bench (both print them to 1e-8 alike): molecule, the counts n, each run as
# "state=n n", and the count of the R_CISDI run whose lowest n its n states and its state n must be.
# Trans-glyoxal's second state (0.27245, from its third hole) was skipped for n = 2, 0.34254 printed;
# stretched CS's lowest (0.13071, from its second hole) for n = 1, 0.13615 printed, and its 2h1p pair
# at 0.13388 for n = 3. LiF, every hole: its space grew to 113 vectors in 105 configurations, lost
# its basis and printed five states of energy 0. Linear FCNO, every hole: its basis lost its
# orthonormality pass by pass (a pair's corrections orthogonalised once), a Ritz value fell below
# the lowest state and the run stopped not converged at 696 vectors (66 s; now 24 passes, 1 s). A
# fourth element: the deck's $ci group; HCN's five in a space of 36 vectors (six passes' worth) used
# to stop not converged at 25; the space starts again from the Ritz vectors of its five lowest roots.
THEORY_CISDI = [
    ("glyoxal", (2,), 3),
    ("CS at 2.60 A", (1, 3), 5),
    ("LiF", (5,), 5),
    ("FCNO", (11,), 11),
    ("HCN", (5,), 5, "$ci iterations=6 $end"),
]
# The one-state words: word, molecule, the states k tested, the largest k run, the deck's "state"
# for k, and the reference: another solver's run (word, count) whose one-component states are the
# k-th ones, or a peer's lowest singlet, the first one-component state (Psi4 1.3.2 EOM-CC2, frozen
# core, "puream true": formaldehyde 0.1730940070, its 1A2 state, below the 1B1 at 0.3772810272), or
# the peer's state for k (a dict; the same peer: N2's lowest singlet pair, 0.3577700716, states 10
# and 11 after its triplets' 6 and 3 components).
# A third element of the run: the solver's next one-component states above those the run gives (full
# diagonalisation); a seventh of the row: its tolerance.
ONE_STATE = [
    ("R_CCSDSD", "N2", range(1, 6), 6, lambda k: "%d %d" % (k, k + 1), ("S_CCSDSD", 31), DIGITS),
    ("R_CCSDSD", "formaldehyde", range(1, 4), 5, lambda k: "%d %d" % (k, k + 1), ("S_CCSDSD", 17), DIGITS),
    ("R_CCSDSD", "CO", range(1, 6), 6, lambda k: "%d %d" % (k, k + 1), ("S_CCSDSD", 31), DIGITS),
    ("R_CCSDSD", "HNO", range(1, 6), 5, lambda k: "%d %d" % (k, k + 1),
     ("S_CCSDSD", 17, (0.2311532634, 0.3276963481)), 1e-7),
    ("R_CCSDSDI", "N2", range(1, 6), 5, lambda k: "%d %d" % (k, k), None),
    ("R_CCSDSDI", "formaldehyde", range(1, 6), 5, lambda k: "%d %d" % (k, k), None),
    ("S_CC2", "N2", range(1, 11), 10, lambda k: "%d" % k, {10: 0.3577700716}),
    ("S_CC2", "formaldehyde", range(1, 7), 8, lambda k: "%d" % k, 0.1730940070),
]
# The one-state words' states k and m > k that cannot share a level, a closed shell's spin-orbital
# level holding at most six roots: word, molecule, k, m (m - k >= 6), the deck's "state" for k. A
# molecule of C2 symmetry alone has no degenerate states: over spatial orbitals a level holds one
# (H2O2, m = k + 1).
LEVELS = [
    ("S_CC2", "HCN", 4, 10, lambda k: "%d" % k),
    ("R_CCSDSDI", "H2O2", 4, 5, lambda k: "%d %d" % (k, k)),
]
# A one-state word's state against the full diagonalisation's root: word, molecule, the deck's
# "state", the root (for an ionised state the one that holds the most of the hole); a fifth: the tolerance.
FULL_STATE = [
    ("R_CCSDSDI", "LiF", "5 5", 2.2762581456, DIGITS),
    ("R_CCSDSDI", "N2", "5 5", 1.3309746925, DIGITS),
    ("R_CCSDSDI", "formaldehyde", "6 6", 1.1496981507, DIGITS),
]
# A one-state word's state against the peer's: word, molecule, the deck's "state", the peer's excitation
# energy and its CCSD correlation energy (the words print their sum). Psi4 1.3.2 EOM-CCSD, RHF, C1,
# 12 roots, frozen core, "puream true", STO-3G: vinylidene's singlets 0.14662743, 0.16052263,
# 0.31130280, 0.38635177, 0.39207707, 0.39648422, 0.40797387, 0.50950354, 0.51508725, 0.52176033,
# 0.54194239, 0.57154611, of which the fifth, sixth, tenth and twelfth are doubles (singles 0.13 to 0.16), the states no CIS
# root leads to. Its CIS roots 4 and 6 lead to 0.38635 and 0.40797, both mixes of 5a->8a and 7a->9a
# of one sign, and hid the other sign's 0.50950: R_CCSDSD's sixth state (then of the states from CIS
# roots alone) was the 0.51509 and its seventh the 0.54194. Its eighth in energy order, the doubles
# 0.39207707 and 0.39648422 counted, is the 0.50950. (U_CCSDSD's states of vinylidene are a TABLE row against a full
# diagonalisation: the peer's UHF EOM-CCSD, 16 roots from its singles guess, has no 0.22893, of
# doubles alone, the full diagonalisation's sixth.)
# H2O2, the same but in C2 with 6 roots of each irrep: its singlets 0.2554207757, 0.3068750090,
# 0.4651844394, 0.4738910069, 0.4825699471 (T2 0.95 with us), 0.4947907361, 0.5234819681, 0.5788148292.
PEER_STATE = [
    ("R_CCSDSD", "vinylidene", "8 9", (0.5095035442,), -0.1364238639),
    ("R_CCSDSD", "H2O2", "7 8", (0.5234819681,), -0.1106327267),
]
TOL = 2e-6


def deck(word, first, molecule, n):
    return deck_of(word, "%d %d" % (first, n), molecule)


def deck_of(word, state, molecule):
    units, cm, atoms = MOLECULES[molecule]
    charge, mult = cm.split()
    lines = ["lowest roots", "$control task=energy theory=%s basis=basis.lib state=%s $end" % (word, state),
             "$molecule", " units=%s cartesian%s" % (units, "" if cm == "0 1" else
                                                     " charge=%s multiplicity=%s" % (charge, mult)),
             " set = STO-3G"] + [" " + a for a in atoms] + ["$end", "$scf convergence=1e-10%s $end" % (
                 " core=0" if molecule.endswith("all electrons") else "")]
    return "\n".join(lines) + "\n"


def run(data, word, first, molecule, n):
    """(status, report) of one run in its own scratch folder."""
    return run_deck(data, deck(word, first, molecule, n))


def run_deck(data, text):
    with ds.scratch(data, "qvbenchroots.") as (work, env):
        return ds.status_in([BINARY], work, env, text, timeout=300)[:2]


def states(report, count):
    """The energies of the last `count` " St." lines."""
    found = [float(x) for x in re.findall(r"(?m)^ St\. *\d+: E= *(-?\d+\.\d+)", report)]
    return found[len(found) - count:] if count else []


def case(data, word, first, molecule, counts, many, printed, tol=TOL):
    label = "%s %s" % (word, molecule)
    status, report = run(data, word, first, molecule, many)
    whole = states(report, printed(many))
    # Every state of the CCSDSD benches converged: none holds a place at its residual.
    unsettled = word in ("S_CCSDSD", "U_CCSDSD") and "not converged" in report
    if status != 0 or unsettled or len(whole) != printed(many) or whole != sorted(whole):
        return ["%s, %d states: status %d%s, %s  FAILED (the many-state run)" % (
            label, many, status, ", a state not converged" if unsettled else "", whole)], 1
    full = FULL.get((word, molecule))
    if full and max(abs(a - b) for a, b in zip(whole, full)) > tol:
        return ["%s, %d states: %s, full diagonalisation %s  FAILED (the many-state run)" % (
            label, many, " ".join("%.8f" % x for x in whole), " ".join("%.8f" % x for x in full))], 1
    lines, failures = [], 0
    for n in counts:
        status, report = run(data, word, first, molecule, n)
        got = states(report, printed(n)) if status == 0 else []
        gap = max([abs(a - b) for a, b in zip(got, whole)] + [0.0])
        bad = status != 0 or len(got) != printed(n) or gap > tol or got != sorted(got)
        failures += bad
        lines.append("%s, state=%d %d: %s (largest gap %.1e)%s" % (label, first, n, " ".join("%.8f" % x for x in got),
                                                                 gap, "  FAILED (status %d)" % status if bad else ""))
    return lines, failures


def one_state(report, word):
    """The energy of the one state a one-state word reports: its last " St." line, or for S_CC2 the
    last line of its excitation-energy iteration."""
    pattern = r"(?m)^ E= *(-?\d+\.\d+) g=" if word == "S_CC2" else r"(?m)^ St\. *\d+: E= *(-?\d+\.\d+)"
    found = re.findall(pattern, report)
    return float(found[-1]) if found else None


def one_component(energies):
    """The states of one component among spin-orbital states from a closed shell (a singlet or a
    spatially degenerate pair, not a triplet's three or six), the last set left out: it may be cut."""
    sets, out = [], []
    for e in energies:
        if sets and abs(e - sets[-1][0]) < TOL:
            sets[-1].append(e)
        else:
            sets.append([e])
    for s in sets[:-1]:
        if len(s) % 3:
            out += s
    return out


def single(data, word, molecule, ks, top, state, other, tol=TOL):
    label = "%s %s" % (word, molecule)
    runs = {k: run_deck(data, deck_of(word, state(k), molecule)) for k in range(1, top + 1)}
    got = {k: one_state(r, word) if s == 0 else None for k, (s, r) in runs.items()}
    whole = sorted(e for e in got.values() if e is not None)
    reference, given = None, 0
    peer = other if isinstance(other, dict) else {}
    if peer:
        other = None
    if other and not isinstance(other, float):
        status, report = run_deck(data, deck_of(other[0], "1 %d" % other[1], molecule))
        reference = one_component(states(report, other[1] - 1)) if status == 0 else []
        given = len(reference)
        if len(other) > 2 and reference:
            reference += [e for e in other[2] if e > reference[-1] + tol]
    lines, failures = [], 0
    if isinstance(other, float):
        first = (one_component(whole) or [None])[0]
        bad = first is None or abs(first - other) > TOL
        failures += bad
        lines.append("%s: lowest singlet %s, the peer's %.10f%s" % (
            label, "%.8f" % first if first is not None else "none", other, "  FAILED" if bad else ""))
        other = None
    for k in ks:
        e = got[k]
        bad = e is None or len(whole) < k or abs(e - whole[k - 1]) > tol
        note = ""
        if reference is not None:
            bad = bad or len(reference) < k or e is None or abs(e - reference[k - 1]) > tol
            note = ", %s %s" % ("%s's" % other[0] if k <= given else "full diagonalisation's",
                                "%.8f" % reference[k - 1] if len(reference) >= k else "none")
        if k in peer:
            bad = bad or e is None or abs(e - peer[k]) > tol
            note += ", the peer's %.10f" % peer[k]
        failures += bad
        lines.append("%s, state=%s: %s (k-th of its states %s%s)%s" % (
            label, state(k), "%.8f" % e if e is not None else "status %d" % runs[k][0],
            "%.8f" % whole[k - 1] if len(whole) >= k else "none", note, "  FAILED" if bad else ""))
    return lines, failures


def levels(data, word, molecule, k, m, state):
    """States k and m of a one-state word, m - k >= 6: state m lies above state k."""
    (sk, rk), (sm, rm) = (run_deck(data, deck_of(word, state(j), molecule)) for j in (k, m))
    ek = one_state(rk, word) if sk == 0 else None
    em = one_state(rm, word) if sm == 0 else None
    bad = ek is None or em is None or not em > ek + TOL
    return ["%s %s, states %d and %d: %s and %s (not one level)%s" % (
        word, molecule, k, m, "%.8f" % ek if ek is not None else "status %d" % sk,
        "%.8f" % em if em is not None else "status %d" % sm, "  FAILED" if bad else "")], int(bad)


def full_state(data, word, molecule, state, root, tol=TOL):
    status, report = run_deck(data, deck_of(word, state, molecule))
    e = one_state(report, word) if status == 0 else None
    bad = e is None or abs(e - root) > tol
    return ["%s %s, state=%s: %s, full diagonalisation %.10f%s" % (
        word, molecule, state, "%.8f" % e if e is not None else "status %d" % status, root,
        "  FAILED" if bad else "")], int(bad)


def peer_state(data, word, molecule, state, excitations, correlation):
    """The last len(excitations) " St." lines against the peer's excitations plus its correlation energy."""
    status, report = run_deck(data, deck_of(word, state, molecule))
    got = states(report, len(excitations)) if status == 0 else []
    want = [x + correlation for x in excitations]
    bad = len(got) != len(want) or max(abs(a - b) for a, b in zip(got, want)) > TOL
    return ["%s %s, state=%s: %s, the peer's %s%s" % (
        word, molecule, state, " ".join("%.8f" % x for x in got) if got else "status %d" % status,
        " ".join("%.10f" % x for x in want), "  FAILED" if bad else "")], int(bad)


def theory_cisdi(data, molecule, counts, many, ci=""):
    """Theory CISDI's last n " st." lines and its state n (its total energy less the SCF's) against the
    lowest n of R_CISDI's run of `many` states; `ci` a $ci group for the CISDI decks."""
    label = "CISDI %s" % molecule
    status, report = run(data, "R_CISDI", 1, molecule, many)
    whole = states(report, many) if status == 0 else []
    if len(whole) != many:
        return ["%s: R_CISDI, %d states: status %d  FAILED (the reference)" % (label, many, status)], 1
    lines, failures = [], 0
    for n in counts:
        status, report = run_deck(data, deck_of("CISDI", "%d %d" % (n, n), molecule) + (ci + "\n" if ci else ""))
        found = [float(x) for x in re.findall(r"(?m)^ st\. *\d+: e= *(-?\d+\.\d+)", report)]
        got = found[len(found) - n:] if status == 0 and len(found) >= n else []
        scf = re.findall(r"(?m)^ SCF Total Energy = *(-?\d+\.\d+)", report)
        total = re.findall(r"(?m)^ State *%d: Total Energy = *(-?\d+\.\d+)" % n, report)
        state = float(total[-1]) - float(scf[-1]) if scf and total else None
        bad = (status != 0 or len(got) != n or state is None or abs(state - whole[n - 1]) > 2 * DIGITS or
               max(abs(a - b) for a, b in zip(got, whole)) > DIGITS)
        failures += bad
        lines.append("%s, state=%d %d%s: %s, state %d %s, R_CISDI's %s%s" % (
            label, n, n, ", " + ci if ci else "", " ".join("%.8f" % x for x in got), n, "%.8f" % state if state is not None else "none",
            " ".join("%.8f" % x for x in whole[:n]), "  FAILED (status %d)" % status if bad else ""))
    return lines, failures


def status_rule(data):
    """A state the run cannot give: status 1 and the line that says why."""
    lines, failures = [], 0
    for word, state, molecule, line in (("R_CCSDSDI", "6 6", "H2O2",
                                         " r_ECCSDSDI: the weight of hole 6 is shared among several roots"),):
        status, report = run_deck(data, deck_of(word, state, molecule))
        bad = status == 0 or line not in report
        failures += bad
        lines.append("%s %s, state=%s: status %d%s" % (word, molecule, state, status, "  FAILED" if bad else ""))
    return lines, failures


# The shares of the rows, by molecule (the level rows too); the one-state rows, those against a full
# diagonalisation and the status rule are the rest's.
SHARES = {"hcn": lambda molecule: molecule == "HCN", "rest": lambda molecule: molecule != "HCN"}


def arguments():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--share", choices=sorted(SHARES), help="run one share of the rows (default: all)")
    return ap.parse_args()


def main():
    global BINARY
    args = arguments()
    BINARY = os.path.abspath(args.binary)
    failures, runs = 0, 0
    take = SHARES[args.share] if args.share else (lambda molecule: True)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        jobs = [pool.submit(case, args.data, *row) for row in TABLE if take(row[2])]
        jobs += [pool.submit(theory_cisdi, args.data, *row) for row in THEORY_CISDI if take(row[0])]
        if args.share != "hcn":
            jobs += [pool.submit(single, args.data, *row) for row in ONE_STATE] + [pool.submit(status_rule, args.data)]
            jobs += [pool.submit(full_state, args.data, *row) for row in FULL_STATE]
            jobs += [pool.submit(peer_state, args.data, *row) for row in PEER_STATE]
        jobs += [pool.submit(levels, args.data, *row) for row in LEVELS if take(row[1])]
        for job in jobs:
            lines, bad = job.result()
            print("\n".join(lines))
            failures += bad
            runs += len(lines)
    print("%d of %d runs failed" % (failures, runs))
    sys.exit(1 if failures else 0)


BINARY = ""

if __name__ == "__main__":
    main()
