#!/usr/bin/env python3
# deck test: deck.ks_field_differences timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The $control field in the Kohn-Sham models that build their own one-electron operators: the
open-shell singlet model (theory OSDFT) and the fractional-occupation SCF ("$scf ttype").

Dipole cases: the printed dipole ("eng> D=", on the case's processes) must equal the 4-point
difference (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h of the energies in a field h FIELD_DIR
(a direction with every component, step 1e-3 au, energies on one process) to 1e-6 au. The
central difference alone is 1.3e-5 off for the singlet (its third field derivative is large).
A field that is left out gives a difference of zero, and a printed zero dipole would meet it:
the two energies at -+h must differ by more than 1e-5 Eh (they differ by 1.8e-4 and 1.2e-3).

Gradient case: the OSDFT gradient printed in a field of (0.02, -0.01, 0.015) au on 2 processes
against the central difference of the energies in the same field along a displacement that moves
every coordinate (energy_differences.check_gradient_split, step 1e-3 bohr, to 1e-5 Eh/bohr);
without the field's terms (Z_A F and the derivative of the dipole integrals) the gradient is
off by 1e-2.

Water bent out of its symmetry plane in 6-31G with cc-pVDZ-JKFIT, PBE: the singlet of its
HOMO-LUMO pair; the fractional SCF with half an electron removed (fraction 0.5, the frontier
orbital holds 0.75 per spin).

Usage: ks_field_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory, $scf keys
DIPOLES = [("osdft", 2, "osdft", ""),
           ("fractional", 1, "dft", " ttype=1 temperature=0.001 fraction=0.5")]
FIELD = " field=0.02,-0.01,0.015"
FIELD_DIR = (0.7, -0.5, 0.6)
STEP = 1e-3
TOL_DIPOLE = 1e-6
TOL_GRADIENT = 1e-5
GRID = "accuracy=1e-11 nadd=-28"


def deck(theory, scf, keys, xyz, task="energy", threshold="1e-10"):
    lines = ["$control task=%s theory=%s basis=basis.lib%s $end" % (task, theory, keys), "$molecule",
             " units=b cartesian", " set = 6-31G&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    return lines + ["$end", "$dft functional=pbe $end", "$grid %s $end" % GRID,
                    "$scf convergence=%s iterations=80%s $end" % (threshold, scf)]


def main():
    args = ds.arguments()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    failures = 0
    with ds.scratch(args.data, "qvksf.") as (work, env):
        for label, processes, theory, scf in DIPOLES:
            program = ed.launcher(work, binary, args.mpiexec, processes)
            report = ds.run_in([program], work, env, deck(theory, scf, "", x0), required="eng> D=")
            if "no convergence" in report:
                sys.exit("%s: the SCF did not converge" % label)
            mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
            e = {}
            for s in (-2, -1, 1, 2):
                keys = " field=%.10f,%.10f,%.10f" % tuple(s * STEP * f for f in FIELD_DIR)
                e[s] = ed.run(binary, work, env, deck(theory, scf, keys, x0))[0]
            fd = ds.four_point(e, STEP)
            printed = sum(m * f for m, f in zip(mu, FIELD_DIR))
            # A field left out would pass with a zero dipole: the energies must move.
            ok = abs(fd - printed) <= TOL_DIPOLE and abs(e[1] - e[-1]) > 1e-5
            failures += 0 if ok else 1
            print(f"{label} np {processes} dipole along the field: printed {printed: .10e} differences {fd: .10e} "
                  f"{'ok' if ok else 'FAIL'}", flush=True)

        def osdft_at(program):
            return lambda xyz, task: ed.run(program, work, env,
                                            deck("osdft", "", FIELD, xyz, task, ed.scf_threshold(task)))
        failures += ed.check_gradient_split("osdft in a field np 2", osdft_at(ed.launcher(work, binary, args.mpiexec, 2)),
                                            osdft_at(binary), x0, ed.direction(len(ATOMS), 0), STEP, TOL_GRADIENT,
                                            1e-6, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
