#!/usr/bin/env python3
# deck test: deck.in_memory_size_consistency timeout=300 -- --binary {binary} --data {source}/data
"""Size consistency of the in-memory spin-orbital methods: two H2 molecules (STO-3G, 1.4 bohr) 100 bohr
apart. CCD of the pair equals twice CCD of one molecule (to 1e-8); CISD of the pair lies above twice
that of one molecule by more than 1e-4 (CISD is not size consistent: it lacks the product of the two
molecules' doubles); the full CI (CI(4) of the pair) equals twice the full CI of one molecule, which
for two electrons is CISD.

Usage: in_memory_size_consistency.py --binary PATH --data DIR
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402


def deck(theory, molecules):
    atoms = []
    for m in range(molecules):
        x = 100.0 * m
        atoms += [" 1 %.1f 0.0 0.0" % x, " 1 %.1f 0.0 1.4" % x]
    lines = ["H2 molecules 100 bohr apart on the in-memory path.",
             "$control task=energy theory=%s basis=basis.lib $end" % theory, "$molecule", " units=b cartesian",
             " set = STO-3G"] + atoms + ["$end", "$scf restrict=0 core=0 $end", "$integral direct=-2047 $end"]
    return "\n".join(lines) + "\n"


def main():
    args = ds.arguments()
    e = {}
    for theory in ("ccd", "cisd", "ci(4)"):
        for m in (1, 2):
            e[theory, m] = ds.energy(ds.run(args, deck(theory, m), "qv_size_"))
    faults = []
    d_ccd = e["ccd", 2] - 2 * e["ccd", 1]
    d_cisd = e["cisd", 2] - 2 * e["cisd", 1]
    d_fci = e["ci(4)", 2] - 2 * e["cisd", 1]
    print("CCD   pair - 2 x one: %.2e" % d_ccd)
    print("CISD  pair - 2 x one: %.2e" % d_cisd)
    print("CI(4) pair - 2 x one: %.2e" % d_fci)
    if abs(d_ccd) > 1e-8:
        faults.append("CCD is not size consistent")
    if not d_cisd > 1e-4:
        faults.append("CISD of the pair does not lie above twice that of one molecule")
    if abs(d_fci) > 1e-7:
        faults.append("the full CI of the pair is not twice that of one molecule")
    for f in faults:
        print("FAIL: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
