#!/usr/bin/env python3
# deck test: deck.word_capabilities processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""What a theory word, a print key, a state or a launcher cannot serve, one row
each, refused before the work with one line: status 1, the row's line
exactly as often as it says (once; 0 for a second copy under another MPI's
launcher), none of the row's marks of work, nothing left in TMPDIR. The
classes: theory words no folder declares (with the word of a common name),
"$control state" on a word of one state, print keys that name nothing and
MOLDEN alone, hybrids under the fitted Kohn-Sham words, the tasks over
gradients on words without one (benches, models, energy-only words), and
another MPI's launcher. Rows marked "1 2" also run on two processes.

  word_capabilities.py --binary quorvel --mpiexec mpiexec.mpich [--only NAME]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = """$molecule
 units=b cartesian
 set = STO-3G&def2-universal-jkfit
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
"""
H2 = "$molecule units=b\n cartesian\n 1 0.0 0.0 -0.7\n 1 0.0 0.0 0.7\n$end\n"


def control(theory, task="energy", extra=""):
    return "$control task=%s theory=%s basis=basis.lib %s$end\n" % (task, theory, extra) + WATER


# What a report shows once the work has begun: the molecule read, the
# guess, an SCF iteration, a result block; the heading of a run at all.
ATOMS, GUESS, SCF, BLOCK, HEADING = " atoms, ", "Initial Guess", " it.       energy", "eng>", "Quorvel"
BEFORE_MOLECULE = (ATOMS, GUESS, SCF, BLOCK)
BEFORE_GUESS = (GUESS, SCF, BLOCK)
UNKNOWN = "*** error in '$control' : theory=%s names no method; %s"
KEYS = ("ENERGY, ENERGIES, VECTORS, MOLDEN, NATURAL, LOCALIZE, S2, BONDS, CHARGES, CHARGE_B, CHARGE_N, CHARGE_F,"
        " NEWCHARGE, DENSITY, ISODENSITY, PLOT, DMATRIX, FMATRIX, AFIT, DFIT, D2F1, D2EXC, D2EXCNN, MBF, MBF0, MBF1,"
        " MBF2, MOBF, MPBF, M0BF, MINIMAL, MINIMAL0, FIT, GRID, EFG, ESR, DIPOLE, HFERROR, PGMODEL, C6D, C6P, VDW,"
        " TEST_VA, TEST_V6, TEST_DF6, TEST_GRID2, TEST_PS, TEST_PS1, TEST_PS2, GUESS, ATOMIC, E2DIPOLE, LCCD_CHECKS,"
        " PT4DOO, PT4YNO")
NO_GRADIENT = " $control task=%s needs the nuclear gradient: theory %s has none (task energy only)"
ONE_STATE = " $control state=%s: theory %s computes the ground state alone (state=0 1)"
LAUNCHER = (" started by another MPI's launcher (%s): this program is built with MPICH; start it with"
            " mpiexec.mpich -n N")

# (name, processes, deck, line, times, absent marks, environment)
ROWS = [
    # Theory words that name no method: each ran Hartree-Fock and ended with status 0.
    ("ccsd(t)", "1 2", control("ccsd(t)"), UNKNOWN % ("CCSD(T)", "CCSD(T) is theory CCSD4T"), 1, BEFORE_MOLECULE, {}),
    ("ccsdt", "1", control("ccsdt"), UNKNOWN % ("CCSDT", "CCSDT is the spin-orbital bench word S_CCSDT (one process,"
                                                " task energy); CCSD(T) is theory CCSD4T"), 1, BEFORE_MOLECULE, {}),
    ("ccsd_t", "1", control("ccsd_t"), UNKNOWN % ("CCSD_T", "CCSD(T) is theory CCSD4T"), 1, BEFORE_MOLECULE, {}),
    ("b3lyp", "1 2", control("b3lyp"),
     UNKNOWN % ("B3LYP", "B3LYP is theory RIDFT or DFT_N4 with $dft functional=B3LYP"), 1, BEFORE_MOLECULE, {}),
    ("pbe", "1", control("pbe"), UNKNOWN % ("PBE", "PBE is theory DFT with $dft functional=PBE"), 1,
     BEFORE_MOLECULE, {}),
    ("pbe0", "1", control("pbe0"),
     UNKNOWN % ("PBE0", "PBE0 is functional PBE1 (theory RIDFT or DFT_N4 with $dft functional=pbe1)"), 1,
     BEFORE_MOLECULE, {}),
    ("scf", "1", control("scf"), UNKNOWN % ("SCF", "SCF is theory HF"), 1, BEFORE_MOLECULE, {}),
    ("rhf", "1", control("rhf"), UNKNOWN % ("RHF", "RHF is theory HF"), 1, BEFORE_MOLECULE, {}),
    ("uhf", "1", control("uhf"), UNKNOWN % ("UHF", "UHF is theory HF with $scf restrict=0"), 1, BEFORE_MOLECULE, {}),
    ("eom-ccsd", "1", control("eom-ccsd"),
     UNKNOWN % ("EOM-CCSD", "the CCSD excited state is theory CCSDSD (state=k n)"), 1, BEFORE_MOLECULE, {}),
    ("mp2.5", "1", control("mp2.5"),
     "*** error in '$control' : theory=MP2.5 names no method (the theory words are those of the README)", 1,
     BEFORE_MOLECULE, {}),
    # ... and a word beginning with RI that the fitted driver does not run
    # ("with density fitting is not available yet" said it would come).
    ("ri-mp2", "1 2", control("ri-mp2"), UNKNOWN % ("RI-MP2", "RI-MP2 is theory RIMP2"), 1, BEFORE_MOLECULE, {}),
    ("rihfx", "1", control("rihfx"),
     "*** error in '$control' : theory=RIHFX names no method (the theory words are those of the README)", 1,
     BEFORE_MOLECULE, {}),
    # ... or one of the fitted drivers sent without its fit functions to the
    # Hartree-Fock driver, which ran its SCF for it.
    ("fit0_lehf", "1 2", control("lehf", extra="fit=0 "),
     "*** error in '$control' : fit=0: theory LEHF runs with fit functions only", 1, BEFORE_MOLECULE, {}),
    ("fit0_test_vnnnn", "1", control("test_vnnnn", extra="fit=0 "),
     "*** error in '$control' : fit=0: theory TEST_VNNNN runs with fit functions only", 1, BEFORE_MOLECULE, {}),
    # A state asked of a word of one state: the ground state was reported as it.
    ("state_hf", "1 2", control("hf", extra="state=1,5 "), ONE_STATE % ("1 5", "HF"), 1, BEFORE_GUESS, {}),
    ("state_ridft", "1", control("ridft", extra="state=1,5 "), ONE_STATE % ("1 5", "RIDFT"), 1, BEFORE_GUESS, {}),
    ("state_ccsd", "1", control("ccsd", extra="state=0,3 "), ONE_STATE % ("0 3", "CCSD"), 1, BEFORE_GUESS, {}),
    ("state_in_memory_hf", "1", control("hf", extra="state=2 ") + "$integral direct=-2047 $end\n",
     ONE_STATE % ("2 1", "HF") + " on the in-memory path", 1, BEFORE_GUESS, {}),
    ("state_model", "1", "$control task=energy theory=frep state=1 $end\n$frep p(1)=2.0 p(2)=2.5 $end\n" + H2,
     "*** error in '$control' : state=1 -1: theory FREP computes the ground state alone (state=0 1)", 1,
     BEFORE_MOLECULE, {}),
    # Print keys: one that names nothing, and MOLDEN with nothing to write.
    ("print_moldn", "1 2", control("hf", extra="print=moldn "),
     "*** error in '$control' : print=MOLDN: key MOLDN names nothing; the keys are " + KEYS, 1, BEFORE_MOLECULE, {}),
    ("print_off_unknown", "1", control("hf", extra="print=vectors-energis "),
     "*** error in '$control' : print=VECTORS-ENERGIS: key ENERGIS names nothing; the keys are " + KEYS, 1,
     BEFORE_MOLECULE, {}),
    ("print_molden_alone", "1", control("hf", extra="print=molden "),
     "*** error in '$control' : print=MOLDEN: MOLDEN alone writes nothing; it writes the orbitals with VECTORS"
     " (print=vectors+molden), NATURAL or LOCALIZE, or the modes of task HESSIAN", 1, BEFORE_MOLECULE, {}),
    # A hybrid under the excited states of the fitted Kohn-Sham SCF: no word
    # named runs them (RIDFT and DFT_N4 compute no excited states).
    ("hybrid_tddft", "1 2", control("tddft") + "$dft functional=b3lyp $end\n",
     " functional 'B3LYP' has exact exchange: not with theory TDDFT; the excited states of hybrids are not computed"
     " (theory TDDFT takes functionals without exact exchange)", 1, BEFORE_GUESS, {}),
    # Tasks over gradients on words that have none: zeros, or the SCF's
    # gradient, ended with status 0 ("OPTIMIZATION CONVERGED in 0 steps").
    ("gradient_r_mmp2j", "1 2", control("r_mmp2j", "gradient"), NO_GRADIENT % ("GRADIENT", "R_MMP2J"), 1,
     BEFORE_MOLECULE, {}),
    ("optimize_r_mmp2j", "1", control("r_mmp2j", "optimize"), NO_GRADIENT % ("OPTIMIZE", "R_MMP2J"), 1,
     BEFORE_MOLECULE, {}),
    ("hessian_r_mp2", "1", control("r_mp2", "hessian"), NO_GRADIENT % ("HESSIAN", "R_MP2"), 1, BEFORE_MOLECULE, {}),
    ("dipole_r_ccsd", "1", control("r_ccsd", "dipole"), NO_GRADIENT % ("DIPOLE", "R_CCSD"), 1, BEFORE_MOLECULE, {}),
    ("optimize_cis01", "1", control("cis01", "optimize"), NO_GRADIENT % ("OPTIMIZE", "CIS01"), 1, BEFORE_MOLECULE, {}),
    ("gradient_cc2", "1", control("cc2", "gradient"), NO_GRADIENT % ("GRADIENT", "CC2"), 1, BEFORE_MOLECULE, {}),
    ("irc_rn_cis", "1", control("rn_cis", "irc"), NO_GRADIENT % ("IRC", "RN_CIS"), 1, BEFORE_MOLECULE, {}),
    ("scan_s_mp2", "1", control("s_mp2", "scan"), NO_GRADIENT % ("SCAN", "S_MP2"), 1, BEFORE_MOLECULE, {}),
    ("gradient_ps_hf", "1", control("ps_hf", "gradient"), NO_GRADIENT % ("GRADIENT", "PS_HF"), 1,
     BEFORE_MOLECULE, {}),
    ("dynamic_guess", "1", control("guess", "dynamic"), NO_GRADIENT % ("DYNAMIC", "GUESS"), 1, BEFORE_MOLECULE, {}),
    ("gradient_rimp3", "1 2", control("rimp3", "gradient"), NO_GRADIENT % ("GRADIENT", "RIMP3"), 1,
     BEFORE_MOLECULE, {}),
    ("gradient_dfcis", "1", control("dfcis", "gradient"), NO_GRADIENT % ("GRADIENT", "DFCIS"), 1,
     BEFORE_MOLECULE, {}),
    ("gradient_lehf", "1", control("lehf", "gradient"), NO_GRADIENT % ("GRADIENT", "LEHF"), 1, BEFORE_MOLECULE, {}),
    ("gradient_gci", "1", control("gci", "gradient"), NO_GRADIENT % ("GRADIENT", "GCI"), 1, BEFORE_MOLECULE, {}),
    ("optimize_am", "1", control("am", "optimize"), NO_GRADIENT % ("OPTIMIZE", "AM"), 1, BEFORE_MOLECULE, {}),
    ("dimer_r_mp2", "1", control("r_mp2", "dimer"), NO_GRADIENT % ("DIMER", "R_MP2"), 1, BEFORE_MOLECULE, {}),
    ("gradient_qm_n2f", "1 2", control("qm_n2f", "gradient"), NO_GRADIENT % ("GRADIENT", "QM_N2F"), 1,
     BEFORE_MOLECULE, {}),
    # Another MPI's launcher: its N copies each ran the whole job with status 0.
    ("launcher_open_mpi", "1", control("hf"), LAUNCHER % "OMPI_COMM_WORLD_SIZE=2", 1, (HEADING,),
     {"OMPI_COMM_WORLD_SIZE": "2", "OMPI_COMM_WORLD_RANK": "0"}),
    ("launcher_second_copy", "1", control("hf"), LAUNCHER % "OMPI_COMM_WORLD_SIZE=2", 0, (HEADING,),
     {"OMPI_COMM_WORLD_SIZE": "2", "OMPI_COMM_WORLD_RANK": "1"}),
    ("launcher_pmix", "1", control("hf"), LAUNCHER % "PMIX_RANK=0", 1, (HEADING,), {"PMIX_RANK": "0"}),
]


def run(args, row, np_):
    """The faults of one row on np_ processes."""
    name, _, deck, line, times, absent, extra = row
    with deck_script.refusal_scratch("qvwords.", args.data, **extra) as (work, tmp, env):
        return deck_script.refused(args, np_, work, tmp, env, deck, f"{name} np={np_}", line, absent, times=times,
                                   tail_err=600)


def main():
    args = deck_script.table_arguments()
    runs = [(args, row, int(n)) for row in ROWS if args.only in row[0] for n in row[1].split()]
    return deck_script.refusal_table(runs, run)


if __name__ == "__main__":
    sys.exit(main())
