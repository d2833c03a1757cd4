#!/usr/bin/env python3
# deck test: deck.n4_peer_energies timeout=600 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Theory DFT_N4 energies against Psi4 1.3.2 (Debian), one table row per molecule and functional.

Psi4: scf_type pk, puream true, 250 radial x 974 angular points, e_convergence 1e-11,
d_convergence 1e-10. Its SVWN is Slater + VWN_RPA (the table's VWN), its B3LYP uses the RPA VWN
as the table's B3LYP does (not B3LYP5), its PBE0 is the table's PBE1. Ours: the default "$grid
accuracy" 1e-8 (at 1e-10 no energy moves by more than 1.1e-6 Eh; the largest gap to Psi4 is
4.1e-6 here, 5.2e-6 there, both formaldehyde BLYP), convergence 1e-7. Each energy must agree to
1e-5 Eh; the nearest wrong answers (VWN5 in place of VWN_RPA, a 20 % exchange share off by 1 %)
are mEh away. Water of the reference geometry A and formaldehyde, cc-pVDZ, bohr; formaldehyde
with BLYP, the largest gap, on 2 processes (its hybrids' terms are those of water's rows).

Usage: n4_peer_energies.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
FORMALDEHYDE = [" 6 0.0 0.0 0.0", " 8 0.0 0.0 2.2734", " 1 0.0 1.7696 -1.0976", " 1 0.0 -1.7696 -1.0976"]
# molecule, functional, processes, Psi4 energy (hartree)
CASES = [(WATER, "vwn", 1, -76.0296164852),
         (WATER, "blyp", 1, -76.3799176610),
         (WATER, "pbe", 1, -76.3137651312),
         (WATER, "b3lyp", 1, -76.3967828603),
         (WATER, "pbe1", 1, -76.3128320204),
         (FORMALDEHYDE, "blyp", 2, -114.4771338138)]
TOL = 1e-5


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    failures = 0
    with deck_script.scratch(args.data, "qvn4p.") as (work, env):
        for atoms, functional, processes, peer in CASES:
            lines = ["$control task=energy theory=dft_n4 basis=basis.lib $end", "$molecule",
                     " units=b cartesian", " set = cc-pVDZ"] + atoms
            lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-8 $end",
                      "$scf convergence=1e-7 $end"]
            energy, _ = ed.run(ed.launcher(work, binary, args.mpiexec, processes), work, env, lines)
            ok = abs(energy - peer) <= TOL
            failures += 0 if ok else 1
            print("%d atoms %-6s np %d: %.10f Psi4 %.10f %s" % (len(atoms), functional, processes, energy, peer,
                                                                "ok" if ok else "FAIL"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
