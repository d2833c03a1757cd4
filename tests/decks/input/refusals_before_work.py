#!/usr/bin/env python3
# deck test: deck.refusals_before_work.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.refusals_before_work.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""Input that cannot run, refused before any work: one line naming the group, key and value (or the
task and theory), status 1, no SCF iteration, no result block, nothing left behind. Water of
examples/first.in (STO-3G: 5 doubly occupied orbitals of 7, 10 single excitations) and the oxygen
atom with multiplicity 7 (7 alpha electrons for 5 functions) on every road of the SCF.

Usage: refusals_before_work.py --binary PATH --data DIR [--mpiexec PATH] [--np N]
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
OXYGEN = [" 8  0.0 0.0 0.0"]
FIT = "STO-3G&def2-universal-jkfit"
# A "$dft" group under a word whose run reads none of it (the energy would be
# that of the run without it): the words that read it, as their rows say.
NO_FUNCTIONAL = ("*** error in '$dft' : theory %s takes no functional: $dft is read by the Kohn-Sham words (DFT, TDDFT,"
                 " RIDFT, DFT_N4, OSDFT, DFCIS, LE1DFT, LEDFT), by MP2DF, MP2DF_PARAM, PT4SDQ, PT4SDTQ, R_..., RIHFDF,"
                 " RIMP2DF, RIMP2DF_PARAM, DFT_CNO, GUESS and by the model words")
SEPTET = ' $molecule charge=0 multiplicity=7: 7 alpha and 1 beta electrons do not fit in the 5 functions of the basis'

# name, task, theory, control extras, molecule lines before the atoms, basis set, atoms, groups, line
CASES = [
    ("septet HF", "energy", "hf", "", ["multiplicity=7"], "STO-3G", OXYGEN, ["$scf restrict=0 $end"], SEPTET),
    ("septet DFT", "energy", "dft", "", ["multiplicity=7"], FIT, OXYGEN, ["$dft functional=pbe $end"], SEPTET),
    ("septet RIDFT", "energy", "ridft", "", ["multiplicity=7"], FIT, OXYGEN, [], SEPTET),
    ("septet LEDFT", "energy", "ledft", "", ["multiplicity=7"], FIT, OXYGEN, [], SEPTET),
    ("septet RIHF", "energy", "rihf", "", ["multiplicity=7"], FIT, OXYGEN, [], SEPTET),
    ("core above occupied", "energy", "ccsd", "", [], "STO-3G", WATER, ["$scf core=6 $end"],
     " $scf core=6: the frozen core takes 0 to 5 orbitals, the doubly occupied ones"),
    ("negative core", "energy", "mp2", "", [], "STO-3G", WATER, ["$scf core=-1 $end"],
     " $scf core=-1: the frozen core takes 0 to 5 orbitals, the doubly occupied ones"),
    ("CI level not a number", "energy", "ci(two)", "", [], "STO-3G", WATER, [],
     " $control theory=CI(TWO): the excitation level of CI(K) is a whole number K from 0, as in CI(2)"),
    ("CI level unclosed", "energy", "ci(2", "", [], "STO-3G", WATER, [],
     " $control theory=CI(2: the excitation level of CI(K) is a whole number K from 0, as in CI(2)"),
    ("CIS beyond singles", "energy", "cis", "state=1 11", [], "STO-3G", WATER, [],
     " $control state=1 11: theory CIS has 10 single excitations"),
    ("CISM beyond singles", "energy", "cism", "state=1 11", [], "STO-3G", WATER, [],
     " $control state=1 11: theory CISM has 10 single excitations"),
    ("CIS gradient of state 11", "gradient", "cis", "state=11", [], "STO-3G", WATER, [],
     " $control state=11 12: theory CIS has 10 single excitations"),
    ("polarisability HF", "polarizability", "hf", "", [], "STO-3G", WATER, [],
     " task POLARIZABILITY: theory HF computes no polarisabilities; use theory DFT"),
    ("NMR MP2", "nmr", "mp2", "", [], "STO-3G", WATER, [],
     " task NMR: theory MP2 computes no shieldings; use theory DFT"),
    ("NMR HF open shell", "nmr", "hf", "", ["charge=1", "multiplicity=2"], "STO-3G", WATER, [],
     " task NMR: theory HF computes no shieldings; use theory DFT"),
    ("polarisability open shell", "polarizability", "dft", "", ["charge=1", "multiplicity=2"], FIT, WATER, [],
     " task POLARIZABILITY: theory DFT computes it for a restricted closed shell only, not 5 alpha and 4 beta"
     " electrons"),
    ("NMR open shell", "nmr", "dft", "", ["charge=1", "multiplicity=2"], FIT, WATER, [],
     " task NMR: theory DFT computes it for a restricted closed shell only, not 5 alpha and 4 beta electrons"),
    ("active space beyond the basis", "energy", "casscf", "", [], "STO-3G", WATER,
     ["$mcscf occupied=2 virtual=12 $end"],
     " $mcscf virtual=12: 5 occupied orbitals leave 0 to 2 virtual ones in 7 functions (-1: one)"),
    ("negative excitation level", "energy", "casscf", "", [], "STO-3G", WATER,
     ["$mcscf occupied=2 virtual=2 excitation=-3 $end"],
     " $mcscf excitation=-3: the level lies in 0 to 4 (-1: the full level)"),
    ("negative active core", "energy", "casscf", "", [], "STO-3G", WATER, ["$mcscf core=-1 $end"],
     " $mcscf core=-1: the core takes 0 to 5 orbitals"),
    ("unknown four-component level", "energy", "hf", "four=7", [], "STO-3G", WATER, [],
     " $control four=7: the Hamiltonian is 0 (non-relativistic), 1 (scalar relativistic), 2 (four-component),"
     " 3 (four-spinor) or 4 (four-component with spin-orbit)"),
    ("DFCIS fit inverse", "energy", "dfcis", "state=1 2", [], FIT, WATER, ["$integral invert=1 $end"],
     " $integral invert=1: theory DFCIS needs the plain metric inverse, invert=0"),
    ("DFCIS no iteration", "energy", "dfcis", "state=1 2", [], FIT, WATER,
     ["$integral invert=0 $end", "$scf iterations=0 $end"], " $scf iterations=0: theory DFCIS needs at least 1"),
    ("TDDFT hybrid", "energy", "tddft", "state=1 2", [], FIT, WATER, ["$dft functional=b3lyp $end"],
     " functional 'B3LYP' has exact exchange: not with theory TDDFT; the excited states of hybrids are not computed"
     " (theory TDDFT takes functionals without exact exchange)"),
    ("HF with $dft", "energy", "hf", "", [], FIT, WATER, ["$dft functional=b3lyp $end"], NO_FUNCTIONAL % "HF"),
    ("MP2 with $dft", "energy", "mp2", "", [], FIT, WATER, ["$dft functional=b3lyp $end"], NO_FUNCTIONAL % "MP2"),
    ("CCSD with $dft", "gradient", "ccsd", "", [], FIT, WATER, ["$dft functional=pbe $end"], NO_FUNCTIONAL % "CCSD"),
    ("RIHF with $dft", "energy", "rihf", "", [], FIT, WATER, ["$dft zero=1e-10 $end"], NO_FUNCTIONAL % "RIHF"),
    # Values outside a key's documented range: a negative second threshold, switches (0 or 1) given
    # other values, a count of no states, a read kind that is none, saved orbitals without a file.
    ("MCSCF second threshold negative", "energy", "casscf", "", [], "STO-3G", WATER,
     ["$mcscf occupied=2 virtual=2 convergence=1e-8 -1 $end"],
     "*** error in '$mcscf' : convergence(2) = -1; allowed convergence > 0"),
    ("MCSCF diagonalize 3", "energy", "casscf", "", [], "STO-3G", WATER,
     ["$mcscf occupied=2 virtual=2 diagonalize=3 $end"],
     "*** error in '$mcscf' : diagonalize = 3; allowed 0 <= diagonalize <= 1"),
    ("optimize cartesian 5", "optimize", "hf", "", [], "STO-3G", WATER, ["$optimize cartesian=5 $end"],
     "*** error in '$optimize' : cartesian = 5; allowed 0 <= cartesian <= 1"),
    ("optimize exact -1", "optimize", "hf", "", [], "STO-3G", WATER, ["$optimize exact=-1 $end"],
     "*** error in '$optimize' : exact = -1; allowed 0 <= exact <= 1"),
    ("guess localize 2", "energy", "hf", "", [], "STO-3G", WATER, ["$guess localize=2 $end"],
     "*** error in '$guess' : localize = 2; allowed 0 <= localize <= 1"),
    ("CIS count of no states", "energy", "cis", "state=1 0", [], "STO-3G", WATER, [],
     "*** error in '$control' : state = 1 0; allowed a count of 1 or more states, or -1 (as many as the theory"
     " takes)"),
    ("guess read 2", "energy", "hf", "", [], "STO-3G", WATER, ["$guess read=2 $end"],
     "*** error in '$guess' : read = 2; allowed -1 <= read <= 1"),
    ("guess read with no file", "energy", "hf", "", [], "STO-3G", WATER, ["$guess read=1 $end"],
     "*** error in '$guess' : read = 1: no file is named to read the orbitals from (the file is $control save ="
     " ...)"),
    ("functional given no value", "energy", "dft_n4", "", [], "STO-3G", WATER, ["$dft functional= $end"],
     "*** error in '$dft' : functional is given no value ('$end' follows it)"),
    ("theory given no value", "energy", "", "", [], "STO-3G", WATER, [],
     "*** error in '$control' : theory is given no value ('basis=basis.lib' follows it, a key of this group)"),
]


def deck(task, theory, extra, head, basis, atoms, groups):
    lines = ["A deck that cannot run.", "$control task=%s theory=%s basis=basis.lib %s $end" % (task, theory, extra),
             "$molecule"] + [" " + h for h in head] + [" units=b cartesian", " set = %s" % basis]
    return "\n".join(lines + atoms + ["$end"] + groups) + "\n"


def main():
    args = ds.arguments()
    failed = []
    # On several processes (each stop waits a moment for the launcher) every
    # fourth case: the line once, from the master, on each road.
    for name, task, theory, extra, head, basis, atoms, groups, line in CASES if args.np == 1 else CASES[::4]:
        with tempfile.TemporaryDirectory(prefix="qv_refusals_") as work:
            tmp = os.path.join(work, "tmp")
            os.mkdir(tmp)
            env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=tmp)
            with open(os.path.join(work, "deck.in"), "w") as f:
                f.write(deck(task, theory, extra, head, basis, atoms, groups))
            cmd = [os.path.abspath(args.binary), "deck.in"]
            if args.np > 1:
                cmd = [args.mpiexec, "-n", str(args.np)] + cmd
            out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=300)
            lines = [l.rstrip() for l in out.stdout.splitlines()]
            faults = []
            if out.returncode == 0:
                faults.append("status 0")
            if lines.count(line) != 1:
                faults.append("not once: %r" % line)
            for work_done in (" converged!", "SCF Total Energy", " it=", "eng>"):
                if work_done in out.stdout:
                    faults.append("work done: %r" % work_done)
            if os.listdir(tmp):
                faults.append("files left: %s" % os.listdir(tmp))
            print("%-30s %s" % (name, "; ".join(faults) if faults else "ok"))
            if faults:
                failed.append(name)
                print(out.stdout[-1500:])
    if failed:
        sys.exit("failed: " + ", ".join(failed))


if __name__ == "__main__":
    main()
