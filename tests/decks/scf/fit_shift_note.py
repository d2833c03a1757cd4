#!/usr/bin/env python3
# deck test: deck.fit_shift_note.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.fit_shift_note.np2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""The note on a fit-metric eigenvalue within a factor 100 of the shift of the regularised inverse (the
default invert=2, v = 2^-16 = 1.526e-5), one table of fitted SCF runs.

The smallest eigenvalues are psi4 1.3.2's (puream) of the fit metric (P|Q) with every function scaled to
(P|P) = 1, the program's normalisation of fit functions: water (geometry A) in cc-pVDZ-JKFIT 9.85263e-5
(6.5 v: the note, on the RIHF and the Kohn-Sham road alike), He in cc-pVDZ-RI 5.75533e-2 (3772 v: none).
With invert=0 the fit is exact and no note is given.

Usage: fit_shift_note.py --binary PATH --data DIR
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = ["set = cc-pVDZ&cc-pVDZ-JKFIT", "8  0.0 -0.143225816552 0.0", "1  1.638036840407 1.136548822547 0.0",
         "1 -1.638036840407 1.136548822547 0.0"]
HELIUM = ["set = cc-pVDZ&cc-pVDZ-RI", "2  0.0 0.0 0.0"]

# label, theory, atoms, "$integral" keys, the smallest eigenvalue where the note is due (None: no note)
CASES = [("RIHF water, default inverse", "rihf", WATER, "", 9.85263e-5),
         ("DFT water, default inverse", "dft", WATER, "", 9.85263e-5),
         ("RIHF water, invert=0", "rihf", WATER, "invert=0", None),
         ("RIHF He, default inverse", "rihf", HELIUM, "", None)]

NOTE = re.compile(r"^ invert=2: the smallest fit-metric eigenvalue (\S+) is within a factor 100 of the shift "
                  r"1\.526e-05, which moves fitted energies from the exact fit's; invert=0 fits exactly$", re.M)


def deck(theory, atoms, keys):
    lines = ["A fitted SCF.", "$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule",
             " units=b cartesian"] + [" " + a for a in atoms] + ["$end"]
    if keys:
        lines.append("$integral %s $end" % keys)
    return "\n".join(lines) + "\n"


def main():
    args = ds.arguments()
    faults = 0
    for label, theory, atoms, keys, lowest in CASES:
        report = ds.run(args, deck(theory, atoms, keys), "qv_note_")
        notes = NOTE.findall(report)
        if lowest is None:
            ok = not notes and "fits exactly" not in report
            print("%s: %s" % (label, "no note ok" if ok else "FAIL: a note"))
            faults += 0 if ok else 1
        elif len(notes) != 1:
            print("%s: FAIL: %d notes" % (label, len(notes)))
            faults += 1
        else:
            faults += ds.near(label + ", the smallest eigenvalue", float(notes[0]), lowest, 5e-9)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
