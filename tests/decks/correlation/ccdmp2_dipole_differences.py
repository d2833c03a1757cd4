#!/usr/bin/env python3
# deck test: deck.ccdmp2_dipole_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The relaxed dipole of CCD&MP2 against central differences of its energy in a field.

The printed dipole ("eng> D=") comes from the relaxed density: the multipliers of the CCD&MP2
equations, the response of the split of the virtual orbitals by the second basis (the inner
space follows the canonical orbitals through the projection) and the Hartree-Fock orbital
response. It must equal (E(+F) - E(-F)) / 2F along a field direction with every component
(energy_differences.check_dipole_along) to 1e-6 au, the field energies on one process, whose mean
must lie within 1e-6 Eh of the energy printed with the dipole; step 2.5e-4 au (truncation about
2e-7). Leaving out the response of the split moves the dipole by 2e-3.

Water bent out of its symmetry plane in 6-31G with STO-3G as the second basis (2 inner of 8
virtual orbitals): every electron on 1 process, frozen O 1s on 3.

Usage: ccdmp2_dipole_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

WATER = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CASES = [("all electrons", 1, " core=0"), ("frozen core", 3, "")]
STEP = 2.5e-4
TOL = 1e-6


def deck(scf, field=""):
    return (["$control task=energy theory=CCD&MP2 basis=basis.lib%s $end" % field, "$molecule",
             " units=b cartesian", " set = 6-31G&STO-3G"]
            + ed.atom_lines(WATER, [c for _, p in WATER for c in p])
            + ["$end", "$scf convergence=1e-11%s $end" % scf])


def main():
    args = deck_script.arguments()
    failures = 0
    with deck_script.scratch(args.data, "qvccdmp2d.") as (work, env):
        for label, processes, scf in CASES:
            binary = os.path.abspath(args.binary)
            program = ed.launcher(work, binary, args.mpiexec, processes)
            e0, mu = deck_script.energy_and_dipole([program], work, env, deck(scf))
            failures += ed.check_dipole_along(f"{label} np {processes}",
                                              lambda keys: ed.run(binary, work, env, deck(scf, keys))[0], e0, mu,
                                              STEP, TOL, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
