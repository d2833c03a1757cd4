#!/usr/bin/env python3
# deck test: deck.lmp2_lccd_mp2_dipole_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The relaxed dipoles of the local words LMP2_N5 and LCCD+MP2 against central differences of
their energies in a field.

The printed dipole ("eng> D=") comes from the relaxed density, which carries the response of
the Boys localisation of the occupied and of the virtual orbitals and the Hartree-Fock orbital
response; it must equal (E(+F) - E(-F)) / 2F along a field direction with every component
(energy_differences.check_dipole_along; "$control field=", E(F) = E(0) + mu . F + ...) to 1e-6
au, the field energies on one process, whose mean must lie within 1e-6 Eh of the energy printed
with the dipole. Step 2.5e-4 au for LMP2_N5 (truncation about 2e-7), 1.25e-4 for
LCCD+MP2 (its z component has a truncation of 8e-7 at 2.5e-4, 2e-7 here; the Richardson value
of the two steps equals the printed dipole to 3e-9). Leaving out the virtual localisation
response moves the LMP2_N5 dipole by more than 0.1; giving the whole exchange block of
LCCD+MP2 the inner -<Z|T> T term moves its dipole by 2e-4.

Water bent out of its symmetry plane in 6-31G. LMP2_N5 with a domain threshold of 1e-4 (the
domain of each occupied orbital loses one or two of the 8 virtual ones, so the amplitudes are
truly restricted): frozen O 1s on 1 process, all electrons on 3. LCCD+MP2 with an H2 molecule 4
bohr from the water as the first fragment (inner space 1 occupied and 3 virtual orbitals),
frozen O 1s on 1 and on 3 processes.

Usage: lmp2_lccd_mp2_dipole_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import argparse
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

WATER = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
H2 = [(1, [0.3, 0.2, 4.0]), (1, [0.1, -0.1, 5.4])]
# label, processes, word, fragments, $scf keys, $ci group, field step
CASES = [("lmp2_n5 frozen core", 1, "LMP2_N5", [WATER], "", "$ci ecut=1e-4 $end", 2.5e-4),
         ("lmp2_n5 all electrons", 3, "LMP2_N5", [WATER], " core=0", "$ci ecut=1e-4 $end", 2.5e-4),
         ("lccd+mp2", 1, "LCCD+MP2", [H2, WATER], "", "", 1.25e-4),
         ("lccd+mp2", 3, "LCCD+MP2", [H2, WATER], "", "", 1.25e-4)]
TOL = 1e-6


def deck(case, field=""):
    _, _, word, fragments, scf, ci, _ = case
    lines = ["$control task=energy theory=%s basis=basis.lib%s $end" % (word, field), "$molecule",
             " units=b cartesian", " set = 6-31G"]
    for k, atoms in enumerate(fragments):
        if k > 0:
            lines.append("/")
        lines += ed.atom_lines(atoms, [c for _, p in atoms for c in p])
    return lines + ["$end", "$scf convergence=1e-11%s $end" % scf] + ([ci] if ci else [])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvlocd.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for case in CASES:
            label, processes, step = case[0], case[1], case[6]
            program = ed.launcher(work, binary, args.mpiexec, processes)
            report = ed.deck_script.run_in([program], work, env, deck(case), required="eng> D=")
            mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
            failures += ed.check_dipole_along(f"{label} np {processes}",
                                              lambda keys: ed.run(binary, work, env, deck(case, keys))[0],
                                              ed.deck_script.energy(report), mu, step, TOL, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
