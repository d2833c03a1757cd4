#!/usr/bin/env python3
# deck test: deck.qm_scf_refusals processors=2 timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""Values of "$scf" that theory QM_N2 or QM_N3 cannot use, one row each: the run must end with
status 1 and print the row's line exactly once, before any work (no integral blocks, "time: R",
no SCF iteration, "na=" or "it=", no result, "eng>"), leaving nothing in TMPDIR. Rows marked
"1 2" run on one process and on two. Water and its dication with the fixture set
examples/qm_fixture.qm (4 and 3 doubly occupied orbitals of 6), the second QM_N3 driver with
model kind 4 (model_energies/qm_n3_kind4.qm).

QM_N2 keeps the pairs closer than the density range distance(1) and switches their blocks off over
the last distance(2) of it: a range of 0 or less keeps no block, not even an atom's own (the SCF
then ran on an empty density and ended with "0 electrons"), and a width beyond the range cuts
into the atoms' own blocks. Its energy has a minimum only with an idempotency penalty above 0 and
a truncation penalty of 0 or more. QM_N3 mixes the orbitals ijmix names by the angle amix: an
orbital outside the 6 is refused as soon as the counts are known, before the tensors.

  qm_scf_refusals.py --binary quorvel --data DIR --mpiexec mpiexec (DIR: the examples folder)
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = """$molecule
 charge={charge}
 units=b cartesian
 8  0.0    0.0   0.22
 1  0.0    1.43 -0.89
 1  0.0   -1.38 -0.95
$end
"""
N2 = "$control task=energy theory=qm_n2 basis=qm_fixture.qm print=energy $end\n" + WATER.format(charge=2)
N3 = "$control task=energy theory=qm_n3 basis=qm_fixture.qm print=energy $end\n" + WATER.format(charge=0)
# The kind-4 set lies beside this script: its runs look up their library here.
N3_KIND4 = "here:" + N3.replace("qm_fixture.qm", "qm_n3_kind4.qm")

WORK = (" time: R", "na=", "it=", "eng>")

# (name, processes, deck, "$scf" keys, expected line)
ROWS = [
    ("n2_range_negative", "1 2", N2, "distance=-5",
     "*** error in '$scf' : distance(1) = -5: theory QM_N2 needs a density range above 0 bohr"),
    ("n2_range_zero", "1", N2, "distance=0",
     "*** error in '$scf' : distance(1) = 0: theory QM_N2 needs a density range above 0 bohr"),
    ("n2_width_negative", "1", N2, "distance=5,-1",
     "*** error in '$scf' : distance(2) = -1: theory QM_N2 needs a switching width from 0 to the density range,"
     " 5 bohr"),
    ("n2_width_beyond_range", "1 2", N2, "distance=2,3",
     "*** error in '$scf' : distance(2) = 3: theory QM_N2 needs a switching width from 0 to the density range,"
     " 2 bohr"),
    ("n2_penalty_negative", "1", N2, "penalty=-1",
     "*** error in '$scf' : penalty(1) = -1: theory QM_N2 needs an idempotency penalty above 0 and at most 1e+06"
     " hartree"),
    ("n2_penalty_zero", "1", N2, "penalty=0",
     "*** error in '$scf' : penalty(1) = 0: theory QM_N2 needs an idempotency penalty above 0 and at most 1e+06"
     " hartree"),
    ("n2_truncation_penalty_negative", "1", N2, "penalty=5,-1",
     "*** error in '$scf' : penalty(2) = -1: theory QM_N2 needs a truncation penalty from 0 to 1e+06 hartree"),
    ("n2_penalty_overflow", "1", N2, "penalty=1e400",
     "*** error in '$scf' reading variable 'penalty(1)' : 1e400 is beyond the range of double precision"),
    ("n3_occupied_below", "1 2", N3, "amix=0.25 ijmix=9,0",
     "scf ijmix 9 0: mixes orbitals -6 and 4, outside 0..5 or the same"),
    ("n3_beta_virtual_beyond", "1", N3, "restrict=0 amix=0,0.25 ijmix=0,0,0,9",
     "scf ijmix 0 9: mixes orbitals 3 and 13, outside 0..5 or the same"),
    ("n3_kind4_virtual_beyond", "1 2", N3_KIND4, "amix=0.25 ijmix=0,2",
     "scf ijmix 0 2: mixes orbitals 3 and 6, outside 0..5 or the same"),
]


def run(args, row, np_):
    name, _, deck, keys, line = row
    folder = args.data
    if deck.startswith("here:"):
        deck, folder = deck[len("here:"):], os.path.dirname(os.path.abspath(__file__))
    with deck_script.refusal_scratch("qvqmscf.", os.path.abspath(folder)) as (work, tmp, env):
        return deck_script.refused(args, np_, work, tmp, env,
                                   "A deck that cannot run.\n" + deck + "$scf iterations=100 %s $end\n" % keys,
                                   f"{name} np={np_}", line, WORK)


def main():
    args = deck_script.table_arguments(data=None)
    return deck_script.refusal_table([(args, row, int(n)) for row in ROWS if args.only in row[0]
                                      for n in row[1].split()], run, workers=1)


if __name__ == "__main__":
    sys.exit(main())
