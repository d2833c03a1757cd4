#!/usr/bin/env python3
# deck test: deck.model_refusals processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The model and fit readers refuse what they cannot use, one row each, with the runner of
input/refusals.py: status 1, the row's line exactly once, before any result, nothing left in TMPDIR.
An element missing from a parameter set is named with its symbol and the group; a bad weight with
its molecule (or setting) and value; a missing group by name; a hybrid under a word without exact
exchange with the words that run one; a count without meaning and a matrix given in part with the
key and the values given; a field, or a task that differentiates by one, under theory MM (no field
terms), named with the value or task.

  model_refusals.py --binary quorvel --mpiexec mpiexec [--only WORD]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "input"))
import refusals  # noqa: E402

AMMONIA = """$molecule
 units=b cartesian
 7  0.0  0.0  0.0
 1  1.9  0.0  0.0
 1 -0.6  1.8  0.0
 1 -0.6 -0.9  1.6
$end
"""
PHOSPHINE = AMMONIA.replace(" 7  0.0  0.0  0.0", "15  0.0  0.0  0.0")
WATER = """$molecule
 cartesian
 8  0.000  0.000  0.117
 1  0.000  0.757 -0.467
 1  0.000 -0.757 -0.467
$end
"""


def text(*path):
    with open(os.path.join(HERE, *path)) as f:
        return f.read()


# The BM fit of bm_fit.in over its molecule files, with the list and settings of the row.
BM_FILES = {"bm.lib": text("bm_fit_start.lib"), "h2": text("bm_fit", "h2"), "ch4": text("bm_fit", "ch4")}


def bm_fit(items, optimize="iter=4 print=-1"):
    return ("$control task=bm theory=bm_1 basis=./bm.lib $end\n$file\n&path=.\n" + items + "\n$end\n"
            "$optimize " + optimize + " $end\n$parameter\nea:e:1\nea:e:6\n$end\n")


# The QM fit of qm_fit_minimal_basis.in with its minimal-basis reference cut short.
QM_MBF = text("qm_fit", "water_mbf")
QM_FIT = ("$control task=qm theory=qm basis=./qm.qm $end\n$file\n&path=.\n&w=0*e,1*f\nwater_mbf\n$end\n"
          "$optimize iter=0 $end\n$parameter\nfa:8:0\n$end\n")
QM_FILES = {"qm.qm": text("..", "..", "..", "examples", "qm_fixture.qm"),
            "water_mbf": QM_MBF.replace(" -0.28858264  0.24024369  0.00000000 -0.30528078  0.03242031\n", "", 1)}

# FMTEST on water's minimal basis (6 functions, 21 packed values), with a print code that selects a test
# (the default selects none and is refused before "$mbf" is read).
FMTEST = "$control task=fmtest theory=none $end\n$scf print=4 $end\n" + WATER
FA21 = " ".join("-1.0" if i in (0, 2, 5, 9, 14, 20) else "0.1" for i in range(21))

DFT = ("$control task=energy theory={word} basis=basis.lib $end\n" + WATER.replace(" cartesian", " cartesian\n set = "
                                                                                  "STO-3G&def2-universal-jkfit")
       + "$dft functional=b3lyp $end\n")
HYBRIDS = "theories RIDFT, DFT_N4 run hybrids"

# The two ethanes of mm_distributed_energy.in under theory MM.
ETHANES = text("mm_distributed_energy.in").split("\n", 2)[2].replace("basis=mm_distributed.lib", "basis=./mm.lib")
MM_FILES = {"mm.lib": text("..", "mm_distributed.lib")}
NO_FIELD = "theory MM has no field terms"

# (name, processes, deck, expected line ({work}: the working directory), files {name: text})
ROWS = [
    # An element missing from a parameter set: its symbol, the atom, the set's own entries.
    ("MM0 nitrogen", "1 2", "$control task=energy theory=mm0 basis=./mm0.lib $end\n" + AMMONIA,
     " $mm0data has no type for atom 1 (N, Z = 7): its types are @1, @8", {"mm0.lib": text("..", "mm0_model8.lib")}),
    ("MM0_N2 phosphorus", "1 2", "$control task=energy theory=mm0_n2 basis=./mm0.lib $end\n" + PHOSPHINE,
     " $mm0data has no type for atom 1 (P, Z = 15): its types are @8, @1",
     {"mm0.lib": text("..", "mm0_n2_water.lib")}),
    ("MM_1 phosphorus", "1", "$control task=energy theory=mm_1 basis=./mm.lib $end\n" + PHOSPHINE,
     " $mmdata has no type for atom 1 (P, Z = 15): its types are @C, C, @H, H", {"mm.lib": text("..", "mm_test.lib")}),
    ("MM phosphorus", "1 2", "$control task=energy theory=mm basis=./mm.lib $end\n" + PHOSPHINE,
     " $mmdata has no type for atom 1 (P, Z = 15): its types are @C, C, @H, H", {"mm.lib": text("..", "mm_test.lib")}),
    # the DM fit: the training molecule that holds it, and the element
    ("DM fit sulphur", "1 2", "$control task=dm theory=dm_1 basis=./dm.lib $end\n$file\n&path=.\n&w=1*e\nw1\n$end\n"
     "$optimize iter=2 print=-1 $end\n$parameter\nea:e:8\n$end\n",
     " w1: $dmdata has no element S (Z = 16) for atom 1: its elements are H, C, N, O",
     {"dm.lib": text("dm_fit_start.lib"), "w1": text("dm_fit", "w1").replace(" 8  0.01", " 16  0.01", 1)}),
    ("DM_1 phosphorus", "1 2", "$control task=energy theory=dm_1 basis=./dm.lib $end\n" + PHOSPHINE,
     " $dmdata of './dm.lib' has no element P (Z = 15) for atom 1: its elements are H, C, N, O",
     {"dm.lib": text("dm_test.lib")}),
    ("QM phosphorus", "1", "$control task=energy theory=qm basis=./qm.qm $end\n" + PHOSPHINE,
     " $qmdata of './qm.qm' has no element P (Z = 15) for atom 1: its elements are H, C, N, O",
     {"qm.qm": QM_FILES["qm.qm"]}),
    ("QM_N2 phosphorus", "1 2", "$control task=energy theory=qm_n2 basis=./qm.qm $end\n" + PHOSPHINE,
     " $qmdata of './qm.qm' has no element P (Z = 15) for atom 1: its elements are H, C, N, O",
     {"qm.qm": QM_FILES["qm.qm"]}),
    ("QM_N3 phosphorus", "1 2", "$control task=gradient theory=qm_n3 basis=./qm.qm $end\n" + PHOSPHINE,
     " $qmdata of './qm.qm' has no element P (Z = 15) for atom 1: its elements are H, C, N, O",
     {"qm.qm": QM_FILES["qm.qm"]}),
    ("BM_1 nitrogen", "1", "$control task=energy theory=bm_1 basis=./bm.lib $end\n" + AMMONIA,
     " $bmdata has no element N (Z = 7) for atom 1: its elements are H, C, O", {"bm.lib": text("bm_test.lib")}),
    # A missing group, a pair form the model does not have.
    ("MMA no group", "1", "$control task=energy theory=mma basis=./mma.lib $end\n" + AMMONIA,
     " mm file './mma.lib' holds no $mm group: theory MMA reads its model from one",
     {"mma.lib": "$mmdata\n$end\n"}),
    ("MMA no type", "1", "$control task=energy theory=mma basis=./mma.lib $end\n" + AMMONIA,
     " $mm type='': no type given; it names the pair form (r52_n2_1, r52_n1_1, p4_n2_1, p4_n1_1, p7_n2_1,"
     " p7_n1_1)", {"mma.lib": "$mm q=1 $end\n"}),
    ("MMA unknown type", "1", "$control task=energy theory=mma basis=./mma.lib $end\n" + AMMONIA,
     " $mm type='r53_n2_1': names no pair form (r52_n2_1, r52_n1_1, p4_n2_1, p4_n1_1, p7_n2_1, p7_n1_1)",
     {"mma.lib": "$mm type=r53_n2_1 $end\n"}),
    # Weights: the setting or molecule and the value.
    ("BM fit NaN weight", "1 2", bm_fit("&w=nan*e\nh2\nch4"),
     " $file: setting &w, weight 'nan*e': not a finite number", BM_FILES),
    ("BM fit molecule weight", "1", bm_fit("h2 w=1*e,1e999*g\nch4"),
     " $file: molecule 'h2', weight '1e999*g': not a finite number", BM_FILES),
    ("BM fit weight factor", "1", bm_fit("&w=1*e\nh2 w*inf\nch4"),
     " $file: molecule 'h2', weight factor 'inf': not a finite number", BM_FILES),
    ("BM fit list-file factor", "1", bm_fit("&w=1*e\n@pair"),
     " $file: list file 'pair', molecule 'ch4', weight factor 'nan': not a finite number",
     dict(BM_FILES, pair="h2\nch4 w=nan\n")),
    # Counts without meaning in a fit.
    ("BM fit negative iterations", "1", bm_fit("&w=1*e\nh2\nch4", "iter=-2"),
     " $optimize iter=-2,16: a fit makes 0 or more Newton iterations (0: none) and 0 or more line-search trials"
     " after the first; a negative first value is for task ABT only", BM_FILES),
    ("BM fit negative trials", "1", bm_fit("&w=1*e\nh2\nch4", "iter=4,-1"),
     " $optimize iter=4,-1: a fit makes 0 or more Newton iterations (0: none) and 0 or more line-search trials"
     " after the first; a negative first value is for task ABT only", BM_FILES),
    # Matrices without a default, given in part.
    ("FMTEST fa in part", "1 2", FMTEST + "$mbf n=6 fa=" + " ".join(FA21.split()[:10]) + " $end\n",
     " $mbf fa: 10 of its 21 values given; a matrix without a default is given whole", {}),
    ("FMTEST fb in part", "1", FMTEST + "$mbf n=6 fa=" + FA21 + " fb=-1 0 -1 $end\n",
     " $mbf fb: 3 of its 21 values given; a matrix without a default is given whole", {}),
    ("QM fit reference fa in part", "1", QM_FIT,
     " ./water_mbf: $mbf fa: 16 of its 21 values given; a matrix without a default is given whole", QM_FILES),
    # A field theory MM would leave out, given or asked for by the task.
    ("MM field", "1 2", ETHANES.replace("theory=mm ", "theory=mm field=0.01,0,-0.02 "),
     " $control field=0.01,0,-0.02: " + NO_FIELD + " (theory MM_1 applies a field)", MM_FILES),
    ("MM task dipole", "1", ETHANES.replace("task=energy", "task=dipole"),
     " task DIPOLE: " + NO_FIELD + " to differentiate (theory MM_1 applies a field)", MM_FILES),
    ("MM task dipole1", "1 2", ETHANES.replace("task=energy", "task=dipole1"),
     " task DIPOLE1: " + NO_FIELD + " to differentiate (theory MM_1 applies a field)", MM_FILES),
    # A hybrid under a word without exact exchange: the words that run one.
    ("DFT hybrid", "1", DFT.format(word="dft"),
     " functional 'B3LYP' has exact exchange: not with theory DFT; " + HYBRIDS, {}),
    ("DFCIS hybrid", "1", DFT.format(word="dfcis"),
     " functional 'B3LYP' has exact exchange: not with theory DFCIS; the excited states of hybrids are not computed"
     " (theory DFCIS takes functionals without exact exchange)", {}),
]


if __name__ == "__main__":
    sys.exit(refusals.main(ROWS))
