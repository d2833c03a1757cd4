#!/usr/bin/env python3
# deck test: deck.word_refusals processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Task and theory words that would end with status 0 and a wrong result, or
with nothing done, one row each: the run must end with status 1 and print
the row's line exactly once, before the work the row names (its "absent"
marks), leaving nothing in TMPDIR. The rows cover every reader a rule
covers: the in-memory path's words (read whole, and refused when the path
does not run them), the states a bench word is asked for against those it
computes (the spin-orbital, unrestricted and restricted rows), the words
the four-component drivers do not run (stored and fitted, four=2 and 3), the
task words, the MM0 sub-models' levels and the FMTEST print codes. Rows marked
"1 2" also run on two processes.

  word_refusals.py --binary quorvel --mpiexec mpiexec [--only WORD]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
import refusals  # noqa: E402  the runner of the input readers' table
WATER = """$molecule
 units=b cartesian
 set = STO-3G
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
"""
HELIUM = """$molecule
 units=b cartesian
 set = dirac-even-tempered&dirac-fit
 2 0.0 0.0 0.0
$end
"""
METHANE = """$molecule
 cartesian
 6  0.000  0.000  0.000
 1  0.629  0.629  0.629
 1 -0.629 -0.629  0.629
 1 -0.629  0.629 -0.629
 1  0.629 -0.629 -0.629
$end
"""


def control(theory, task="energy", extra=""):
    return "$control task=%s theory=%s basis=basis.lib %s$end\n" % (task, theory, extra)


def in_memory(theory, restrict=0):
    return control(theory) + WATER + "$scf restrict=%d core=0 $end\n$integral direct=-2047 $end\n" % restrict


def bench(theory, state):
    return control(theory, extra="state=%s " % state) + WATER


def four(theory, code):
    return (control(theory, extra="four=%d nucleus=point " % code).replace("basis.lib", "./dirac.lib")
            + "$guess type=old $end\n" + HELIUM)


def mm0(task):
    return "$control task=%s theory=mm0 basis=./mm0.lib $end\n" % task + WATER.replace(" set = STO-3G\n", "")


def fmtest(scf):
    return "$control task=fmtest theory=none $end\n" + scf + METHANE + "$mbf n=8 fa=1 $end\n"


with open(os.path.join(HERE, "..", "mm0_model8.lib")) as f:
    MODEL8 = f.read()
MODELH = MODEL8.replace("model eq 8 nv 1", "model eq -2")
with open(os.path.join(HERE, "..", "..", "..", "examples", "dirac_basis.lib")) as f:
    DIRAC = {"dirac.lib": f.read()}

# What a report shows once the work has begun: the guess, an SCF iteration,
# a bench's counts, an energy block, the matrices of FMTEST, the molecule.
GUESS, SCF, BENCH, BLOCK = "Initial Guess", " it.       energy", " No=", "eng>"
ATOMS, MATRICES = " atoms, ", " Nr="
NO_TASK = " $control task=%s names no task (ENERGY, GRADIENT, OPTIMIZE, HESSIAN and the others of the README)"
IN_MEMORY = (' theory %s has no method on the in-memory path ("$integral direct=-2047"): HF, RIHF, RIMP2, CIS,'
             " CID, CCD, CISD, CISDT, CI(K) and UCI(K) run there")
FOUR_FIT = (" theory %s has no method with four=%d and fit functions: HF, RIHF, RIMP2, TEST_VNNNN and TEST_VMNN"
            " run there")
FOUR = " theory %s has no method with four=%d: HF, MP2 and the SN_ bench words run there, RIHF and RIMP2 with fit functions"
INTEGRALS = "S,T,V Integrals:"
MALFORMED = ' $control theory=%s: the level K of %s must be digits closed by ")" ending the word'
FM_CODES = "(3 to 6, or the orbital-model bench's 100 to 199, 300 to 1399, 1500 to 1599, 2000 to 2499)"

# (name, processes, deck, expected line, absent marks, files {name: text})
ROWS = [
    # The in-memory path: CI(K) and UCI(K) read whole.
    ("uci_open", "1", in_memory("uci(2"), MALFORMED % ("UCI(2", "UCI(K)"), (GUESS, SCF), {}),
    ("uci_trailing", "1", in_memory("uci(2)x"), MALFORMED % ("UCI(2)X", "UCI(K)"), (GUESS, SCF), {}),
    ("uci_empty", "1", in_memory("uci()"), MALFORMED % ("UCI()", "UCI(K)"), (GUESS, SCF), {}),
    ("ci_open", "1", in_memory("ci(3"), MALFORMED % ("CI(3", "CI(K)"), (GUESS, SCF), {}),
    ("ci_bare", "1", in_memory("ci("), MALFORMED % ("CI(", "CI(K)"), (GUESS, SCF), {}),
    ("ci_sign", "1", in_memory("ci(+3)"), MALFORMED % ("CI(+3)", "CI(K)"), (GUESS, SCF), {}),
    # ... and a word it does not run is no plain Hartree-Fock.
    ("mem_mp2", "1", in_memory("mp2", 1), IN_MEMORY % "MP2", (GUESS, SCF, BLOCK), {}),
    ("mem_rimp3", "1", in_memory("rimp3", 1), IN_MEMORY % "RIMP3", (GUESS, SCF, BLOCK), {}),
    ("mem_ccsd", "1", in_memory("ccsd"), IN_MEMORY % "CCSD", (GUESS, SCF, BLOCK), {}),
    ("mem_dual", "1", in_memory("sn_ccd&mp2", 1), IN_MEMORY % "SN_CCD&MP2", (GUESS, SCF, BLOCK), {}),
    ("mem_hf2", "1", in_memory("hf2", 1), IN_MEMORY % "HF2", (GUESS, SCF, BLOCK), {}),
    ("empty_slot", "1", control("hf") + WATER + "$integral direct=-255 $end\n",
     " $integral direct=-255: this code runs no method (theory HF); direct=0 (stored), 1 (direct) or -2047"
     " (in memory) do", (GUESS, SCF, BLOCK), {}),
    # The benches: a state asked for is one the word computes.
    ("s_ccsdsd_index", "1", bench("s_ccsdsd", "50,3"),
     " $control state=50 3: theory S_CCSDSD reports state 0 to 2 of its 3 states", (SCF, BENCH, BLOCK), {}),
    ("s_cisd_index", "1", bench("s_cisd", "3,3"),
     " $control state=3 3: theory S_CISD reports state 0 to 2 of its 3 states", (SCF, BENCH, BLOCK), {}),
    ("s_cisdi_index", "1", bench("s_cisdi", "2,2"),
     " $control state=2 2: theory S_CISDI reports state 0 to 1 of its 2 states", (SCF, BENCH, BLOCK), {}),
    ("s_cis2dt_index", "1", bench("s_cis2dt", "4,3"),
     " $control state=4 3: theory S_CIS2DT reports state 0 to 2 of its 3 states", (SCF, BENCH, BLOCK), {}),
    ("s_cis_count", "1", bench("s_cis", "0,33"),
     " $control state=0 33: theory S_CIS has 32 single excitations", (SCF, BENCH, BLOCK), {}),
    ("s_mp2_state", "1", bench("s_mp2", "2"),
     " $control state=2 1: theory S_MP2 computes the ground state alone (state=0 1)", (SCF, BENCH, BLOCK), {}),
    ("s_ccd_states", "1", bench("s_ccd", "0,3"),
     " $control state=0 3: theory S_CCD computes the ground state alone (state=0 1)", (SCF, BENCH, BLOCK), {}),
    ("u_cid_index", "1", bench("u_cid", "2,2"),
     " $control state=2 2: theory U_CID reports state 0 to 1 of its 2 states", (SCF, BENCH, BLOCK), {}),
    ("u_ccsdsdi_index", "1", bench("u_ccsdsdi", "3,3"),
     " $control state=3 3: theory U_CCSDSDI reports state 0 to 2 of its 3 states", (SCF, BENCH, BLOCK), {}),
    ("r_mp2_state", "1", bench("r_mp2", "1"),
     " $control state=1 1: theory R_MP2 computes the ground state alone (state=0 1)", (SCF, BENCH, BLOCK), {}),
    ("r_ccsd_states", "1", bench("r_ccsd", "0,2"),
     " $control state=0 2: theory R_CCSD computes the ground state alone (state=0 1)", (SCF, BENCH, BLOCK), {}),
    # The four-component drivers would answer a word they do not know with
    # their Hartree-Fock energy: no local fit, no correlation.
    ("four_lehf", "1", four("lehf", 2), FOUR_FIT % ("LEHF", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_lehf_n3", "1", four("lehf_n3", 3), FOUR_FIT % ("LEHF_N3", 3), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_le2hf", "1", four("le2hf", 2), FOUR_FIT % ("LE2HF", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_le2hf_n3", "1", four("le2hf_n3", 3), FOUR_FIT % ("LE2HF_N3", 3), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_lemp2_n3", "1 2", four("lemp2_n3", 2), FOUR_FIT % ("LEMP2_N3", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_le2mp2_n3", "1", four("le2mp2_n3", 3), FOUR_FIT % ("LE2MP2_N3", 3), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_rilhf", "1", four("rilhf", 2), FOUR_FIT % ("RILHF", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_rilmp2", "1", four("rilmp2", 3), FOUR_FIT % ("RILMP2", 3), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_rimp3", "1", four("rimp3", 2), FOUR_FIT % ("RIMP3", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_ccsd", "1 2", four("ccsd", 2), FOUR % ("CCSD", 2), (GUESS, INTEGRALS, BLOCK), DIRAC),
    ("four_hf2", "1", four("hf2", 3), FOUR % ("HF2", 3), (GUESS, INTEGRALS, BLOCK), DIRAC),
    # Task words: refused before the molecule is read.
    ("task_misspelt", "1 2", control("hf", task="frequencies") + WATER,
     NO_TASK % "FREQUENCIES" + "; the vibrational frequencies follow task HESSIAN", (ATOMS,), {}),
    ("task_other_program", "1", control("hf", task="opt") + WATER, NO_TASK % "OPT" + "; the task word is OPTIMIZE",
     (ATOMS,), {}),
    ("task_british", "1", control("hf", task="optimise") + WATER,
     NO_TASK % "OPTIMISE" + "; the nearest task word is OPTIMIZE", (ATOMS,), {}),
    ("task_test_word", "1 2", control("hf", task="test_vnnnn") + WATER, NO_TASK % "TEST_VNNNN", (ATOMS,), {}),
    # MM0 sub-models: a level they would answer with zeros.
    ("mm0_8_gradient", "1 2", mm0("gradient"),
     " theory MM0: sub-model 8 (charges, no forces) has no gradient: task energy only", (BLOCK,),
     {"mm0.lib": MODEL8}),
    ("mm0_8_optimize", "1", mm0("optimize"),
     " theory MM0: sub-model 8 (charges, no forces) has no gradient: task energy only", (BLOCK,),
     {"mm0.lib": MODEL8}),
    ("mm0_h_energy", "1", mm0("energy"),
     " theory MM0: sub-model h (the H0 model Hessian, no energy, no forces) has no energy: task hessian only",
     (BLOCK,), {"mm0.lib": MODELH}),
    # FMTEST: a print code that selects no test.
    ("fmtest_default", "1 2", fmtest(""), " task FMTEST: $scf print = 1 selects no test " + FM_CODES,
     (MATRICES,), {}),
    ("fmtest_seven", "1", fmtest("$scf print=7 $end\n"), " task FMTEST: $scf print = 7 selects no test " + FM_CODES,
     (MATRICES,), {}),
    ("fmtest_gap", "1", fmtest("$scf print=250 $end\n"),
     " task FMTEST: $scf print = 250 selects no test " + FM_CODES, (MATRICES,), {}),
]


if __name__ == "__main__":
    sys.exit(refusals.main(ROWS))
