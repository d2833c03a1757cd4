#!/usr/bin/env python3
"""The relaxed dipole of LMP2_N5 against central differences of its energy in a field.

The printed dipole ("eng> D=") comes from the relaxed density, which carries the response of
the Boys localisation of the occupied and of the virtual orbitals and the Hartree-Fock orbital
response; it must equal (E(+F) - E(-F)) / 2F along each axis ("$control field=", E(F) = E(0) +
mu . F + ...; step 2.5e-4 au, truncation about 2e-7) to 1e-6 au. Leaving out the localisation
response moves the dipole by more than 1e-3. Water bent out of its symmetry plane in 6-31G with
a domain threshold of 1e-4 (the domains of the O 2s-like orbitals lose a virtual orbital, so
the amplitudes are truly restricted): frozen O 1s on 1 process, all electrons on 3.

Usage: lmp2_dipole_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import argparse
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, $scf keys
CASES = [("frozen core", 1, ""), ("all electrons", 3, " core=0")]
STEP = 2.5e-4
TOL = 1e-6


def deck(scf, field=""):
    lines = ["$control task=energy theory=LMP2_N5 basis=basis.lib%s $end" % field, "$molecule",
             " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(ATOMS, [c for _, p in ATOMS for c in p])
    return lines + ["$end", "$scf convergence=1e-11%s $end" % scf, "$ci ecut=1e-4 $end"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvlmp2d.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for label, processes, scf in CASES:
            program = ed.launcher(work, binary, args.mpiexec, processes)
            report = ed.deck_script.run_in([program], work, env, deck(scf), required="eng> D=")
            mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]
            for k in range(3):
                e = {}
                for s in (-1, 1):
                    f = [0.0, 0.0, 0.0]
                    f[k] = s * STEP
                    e[s] = ed.run(program, work, env, deck(scf, " field=%.6f,%.6f,%.6f" % tuple(f)))[0]
                fd = (e[1] - e[-1]) / (2 * STEP)
                ok = abs(fd - mu[k]) <= TOL
                failures += 0 if ok else 1
                print(f"{label} dipole {k}: printed {mu[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
