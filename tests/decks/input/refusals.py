#!/usr/bin/env python3
# deck test: deck.input_refusals processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Values the input readers cannot use, one row each: the run must end with
status 1 and print the row's line exactly once, before any result ("eng>"
and the other marks of work in WORK absent), leaving nothing in TMPDIR. Rows marked 2 run on one
and on two processes. Each row is a deck fragment over a small base deck,
so that every refusal comes before the first SCF iteration.

  refusals.py --binary quorvel --mpiexec mpiexec [--only WORD]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = """$molecule
 units=b cartesian
 set = STO-3G
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
"""
HF = "$control task=energy theory=hf basis=basis.lib $end\n" + WATER
DFT = "$control task=energy theory=dft basis=basis.lib $end\n" + WATER
H2 = """$molecule units=b
 cartesian
 1  0.0  0.0 -0.7
 1  0.0  0.0  0.7
$end
"""
# The pair-repulsion model: energies without a basis or an outside program.
FREP = "$control task={task} theory=frep $end\n$frep p(1)=2.0 p(2)=2.5 $end\n" + H2
MM = "$control task=energy theory=mm_1 basis=./mm.lib $end\n"
MM_DATA = "$mmdata\nta 1 H\nea { e } H {e}\n$end\n"
MM_FRAG = """$mmfrag
 a 1 0.31 A
 a 6 0.76 A
 @ CH4 0 5 8 0
 6 2 3 4 5 0 : C 1 1 1 1
 1 1 0 : H 1
 1 1 0 : H 1
 1 1 0 : H 1
 1 1 0 : H 1
$end
"""

# The names of the functional table, as a refused name lists them.
XC_NAMES = ("HF, S, S_1, S_2, LSD, VWN, VWN5, B, A, BLYP, SLYP0, OLYP, PBEX0C, PBE, PBE_1, PBE_2, MPBE, BPBE, RPW86PBE,"
            " RPW86PBEVV, RPW86PBEVV2, RPW86PBEVV2A(...), RPW86PBEVV1(...), PBE1(...), PBE1_1, PBE1_2, AS(...),"
            " ASPBE(...), LPBE(...), LRPBE(...), APBE(...), A1PBE(...), PBEVV(...), LPBEVV(...), LPBEVV2(...),"
            " LPBEVV2A(...), LPBEVV2AC(...), LPBEVV2A1(...), LPBEVV2A3(...), LPBEVV2A4(...), LPBEVVV0, LPBEVV2A4C(...),"
            " LPBEVVV, LPBEVV1(...), LPBEVV2E(...), HF6(...), HFLSD, HFPBE, B2PBE, B3PBE, HFLYP, B1LYP, B2LYP, B3LYP,"
            " B3LYP_PW, VGGA, VGGA#1, VT2")

# What a report shows once work has begun: the guess, an energy or result
# block, a walk's point, a written structure's distance, the classes of UNIQ.
WORK = ("Initial Guess", "eng>", "Energy", "point ", "r = ", " unique")

# (name, processes, deck, expected line ({work}: the working directory),
#  files {name: text, or None for a FIFO})
ROWS = [
    # Grid: counts and cut-offs.
    ("grid_radial_zero", "1 2", DFT + "$grid nradial(8)=0 $end\n",
     "*** error in '$grid' : nradial(8) = 0; allowed 1 <= nradial <= 10000, or -1 (the table)", {}),
    ("grid_cutoff_large", "1", DFT + "$grid cutoff=1e10 $end\n",
     "*** error in '$grid' : cutoff(1) = 1e10; allowed 0 <= cutoff < 1, or -1 (from the accuracy)", {}),
    ("grid_accuracy_negative", "1", DFT + "$grid accuracy=-1 $end\n",
     "*** error in '$grid' : accuracy(1) = -1; allowed 0 < accuracy(1) < 1 (the fine accuracy has no default)", {}),
    # SCF: occupations and smearing.
    ("scf_temperature_negative", "1", DFT + "$scf ttype=1 temperature=-0.001 $end\n",
     "*** error in '$scf' : temperature = -0.001; allowed temperature >= 0", {}),
    ("scf_fraction_beyond", "1 2", DFT + "$scf ttype=1 temperature=0.001 fraction=12 $end\n",
     "*** error in '$scf' : fraction = 12; allowed -4 <= fraction <= 10 (of 10 electrons in 7 functions)", {}),
    ("scf_occupation", "1", HF + "$scf occupation(5) = 3 $end\n",
     "*** error in '$scf' : occupation(5) = 3; allowed 0 <= occupation <= 2", {}),
    # Control: speed of light and wavelengths beyond double precision or range.
    ("control_light_tiny", "1", HF.replace("theory=hf", "theory=hf a137=1e-320"),
     "*** error in '$control' : a137 = 1E-320; allowed 1 <= a137 <= 1e+10, OLD or NEW", {}),
    ("control_wavelength_tiny", "1 2", HF.replace("theory=hf", "theory=hf wavelength=1e-320"),
     "*** error in '$control' reading variable 'wavelength(1)' : 1e-320 is beyond the range of double precision",
     {}),
    # State weights of the averaged methods.
    ("casscf_weight_negative", "1 2", HF.replace("theory=hf", "theory=casscf state=0,2 weight=1,-1"),
     "*** error in '$control' : weight(2) = -1; allowed weight >= 0", {}),
    ("casscf_weights_beyond", "1", HF.replace("theory=hf", "theory=casscf state=0,2 weight=0.5,0.3,0.2"),
     "*** error in '$control' : weight(3) = 0.2, but state=0,2 gives 2 states; allowed one weight per state", {}),
    # The four-component roads run no projection onto molecular basis functions.
    ("control_mbf_four", "1 2", DFT.replace("theory=dft", "theory=dft four=3 print=mbf"),
     "*** error in '$control' : print key MBF with theory DFT and four=3: the projections onto molecular basis"
     " functions follow the SCF of four=0 or 1 only", {}),
    ("control_mobf_four", "1", HF.replace("theory=hf", "theory=hf four=2 print=energies+mobf"),
     "*** error in '$control' : print key MOBF with theory HF and four=2: the projections onto molecular basis"
     " functions follow the SCF of four=0 or 1 only", {}),
    ("control_wavelength_short", "1", HF.replace("theory=hf", "theory=hf wavelength=1e-300"),
     "*** error in '$control' : wavelength(1) = 1e-300; allowed 0 (static), 0.001 nm or more, or a negative number"
     " ending the list", {}),
    # Random walk and dynamics.
    ("walk_energy_negative", "1", FREP.format(task="walk") + "$walk n=4 0 0 e=-0.001 $end\n",
     "*** error in '$walk' : e = -0.001; allowed e >= 0", {}),
    ("walk_step_negative", "1", FREP.format(task="walk") + "$walk n=4 0 0 dx=-0.01 $end\n",
     "*** error in '$walk' : dx = -0.01; allowed dx > 0", {}),
    ("dynamic_energy_huge", "1 2", FREP.format(task="dynamic") + "$dynamic t=1 1 e=1e308 0 0 dt=0.5 $end\n",
     "*** error in '$dynamic' : e(1) = 1e308; allowed 0 <= e <= 1", {}),
    ("thermostat_energy_huge", "1", FREP.format(task="thermostat") + "$dynamic n=4 0 0 i=7 e=1e308 $end\n",
     "*** error in '$dynamic' : e = 1e308; allowed 0 < e <= 1", {}),
    ("thermostat_pattern", "1", FREP.format(task="thermostat") + "$dynamic n=4 0 0 i=7 file=th_%s.xyz $end\n",
     ' $dynamic file="th_%s.xyz": a name takes at most one integer conversion (%d, %04d, ...)', {}),
    # Parameter files: opened as the deck is, numbers finite, typing never skipped.
    ("mm_fifo", "1 2", MM + H2, " mm file './mm.lib': not a regular file (relative to {work})", {"mm.lib": None}),
    ("mm_nan", "1", MM + H2, "mm data error: 0 'nan': column e takes a finite number",
     {"mm.lib": MM_DATA.replace("{e}", "nan")}),
    ("mm_overflow", "1", MM + H2, "mm data error: 0 '1e400': column e takes a finite number",
     {"mm.lib": MM_DATA.replace("{e}", "1e400")}),
    ("mm_fragment_radius", "1", MM + H2,
     "*** error in '$mmfrag' : a entry: length inf; allowed a finite number >= 0 (bohr, or A behind it)",
     {"mm.lib": MM_DATA.replace("{e}", "0.5") + "$mmfrag\n a 1 inf\n$end\n"}),
    ("mm_no_fragments", "1", MM + H2.replace("units=b", "connect=3 units=b"),
     " mmtype: the molecule asks for atom typing (connect = 3), but the library has no fragments ($mmfrag)",
     {"mm.lib": MM_DATA.replace("{e}", "0.5")}),
    ("mm_untyped", "1 2", MM + H2.replace("units=b", "connect=3 units=b"),
     " mmtype: atom 1 (Z = 1) matches no fragment of the library; 2 of 2 atoms have no type",
     {"mm.lib": MM_DATA.replace("{e}", "0.5") + MM_FRAG}),
    ("frep_fifo", "1", "$control task=energy theory=frep basis=./frep.lib $end\n" + H2,
     " FREP: cannot open the library file ./frep.lib: not a regular file (relative to {work})", {"frep.lib": None}),
    ("basis_exponent_tiny", "1", "$control task=energy theory=hf basis=./lib.lib $end\n" + H2.replace(
        "cartesian", "cartesian\n set = tiny"),
     "'basis' Z = 1: shell 1: primitive 3 needs a line of 2 finite numbers",
     {"lib.lib": "$basis\nset = tiny\n1 1\n0 3\n 3.42525091 0.15432897\n 0.62391373 0.53532814\n"
                 " 1e-320 0.44463454\n$end\n"}),
    ("functional_overflow", "1", DFT.replace("theory=dft", "theory=ridft") + "$dft functional=pbe1(1e400) $end\n",
     "*** error in '$dft' : functional = PBE1(1E400) is no name of the table, with finite numbers in parentheses where"
     " it takes them; allowed " + XC_NAMES, {}),
    # Fits over molecule lists: weights.
    ("molbf_weight_negative", "1", "$control task=molbf $end\n$file\n w1 * -1\n$end\n",
     "*** error in '$file' : weight of w1 = -1; allowed 0 <= weight <= 1e+06", {}),
    ("molbf_weight_overflow", "1 2", "$control task=molbf $end\n$file\n * 1e400 w1\n$end\n",
     "*** error in '$file' : weight = 1e400; allowed 0 <= weight <= 1e+06", {}),
    ("thermostat_pattern_n", "1 2", FREP.format(task="thermostat") + "$dynamic n=4 0 0 i=7 file=th_%n.xyz $end\n",
     ' $dynamic file="th_%n.xyz": a name takes at most one integer conversion (%d, %04d, ...)', {}),
    ("uniq_pattern", "1", "$control task=uniq $end\n" + H2 + H2.replace("0.7", "0.8") + "$uniq file=u_%s.xyz $end\n",
     ' $uniq file="u_%s.xyz": a name takes at most one integer conversion (%d, %03d, ...)', {}),
    ("r_n_pattern", "1", "$control task=r_n theory=frep $end\n" + H2 + "$r_n file=%s.xyz $end\n",
     ' $r_n file="%s.xyz": a name takes at most 1 integer conversions (%d, %03d, ...)', {}),
]


def run(args, row, np_):
    """The faults of one row on np_ processes: (name, processes, deck, line, files), or with the marks
    of the work it must not reach before files (name, processes, deck, line, absent, files)."""
    name, _, deck, line = row[:4]
    absent, files = (WORK, row[4]) if len(row) == 5 else (row[4], row[5])
    with deck_script.refusal_scratch("qvrefuse.", args.data) as (work, tmp, env):
        line = line.replace("{work}", os.path.realpath(work))
        for fname, text in files.items():
            path = os.path.join(work, fname)
            if text is None:
                os.mkfifo(path)
            else:
                with open(path, "w") as f:
                    f.write(text)
        return deck_script.refused(args, np_, work, tmp, env, deck, f"{name} np={np_}", line, absent, tail=15,
                                   tail_err=1000)


def main(rows=None):
    """Runs a table of rows (this file's by default) on each of their process counts; status 1 on a fault."""
    rows = ROWS if rows is None else rows
    args = deck_script.table_arguments()
    return deck_script.refusal_table([(args, row, int(n)) for row in rows if args.only in row[0]
                                      for n in row[1].split()], run)


if __name__ == "__main__":
    sys.exit(main())
