#!/usr/bin/env python3
"""The TDDFT excited-state gradient as the exact derivative of the state energy on one kept grid.

Task HESSIAN with "derivative" numeric builds the grid once, at the reference structure, and keeps
its spheres for every displaced structure (only the points move with their atoms and the weights
are rebuilt), so the central difference (E(x + h) - E(x - h)) / 2h of the printed state energies
"num> E=" over each Cartesian coordinate must equal the printed reference gradient to the
differences' own error. Water bent out of its symmetry plane, STO-3G with def2-universal-jkfit,
PBE, the first singlet of a closed shell (the first state of a separate-spin reference, a triplet,
with --cases); the default fine accuracy 1e-8 with 28 radial shells fewer per element.

The step is small, 2e-5 bohr: the state energy carries structure on a finer scale than the
ground-state energy. Where the fitted ground-state density passes through zero (here behind the
oxygen, down to -5e-5 at 4 bohr) the transition density does not, and there the kernel's density
derivatives reach 1e10: the excitation energy, smooth to 1e-12, bends within a few 1e-4 bohr, so
differences over 2.5e-4 bohr miss the printed gradient by up to 2e-6 at accuracy 1e-10 (3e-7 at
1e-8) while over 1e-5 bohr they meet it to 4e-8, the rounding of the printed energies (1e-12 Eh
over 2h). At 2e-5 that rounding is 2.5e-8 and the truncation below 1e-9; tolerance 1e-7. The SCF
converges to 1e-13, since the excitation energy, unlike the ground-state energy, is not stationary
in the orbitals. Two processes (the separate-spin case one). The "invert=2" cases take the
default shifted metric mode, whose fit M = (A+s)^-1 (A+2s) (A+s)^-1 is not A^-1 and moves the
gradient by up to 1.5e-5 here; the ground-state one checks theory DFT's gradient. Theory DFT's
fit equations solve "invert=-1" as the shifted mode too (no eigenvalue is dropped there), and its
gradient takes the same term (without it 1e-5 off).

Usage: tddft_kept_grid.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import argparse
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory, $scf keys, metric mode
CASES = [("closed pbe", 2, "tddft", "", 0), ("uks pbe", 1, "tddft", " restrict=0", 0),
         ("closed pbe invert=2", 2, "tddft", "", 2), ("ground pbe invert=2", 1, "dft", "", 2),
         ("uks pbe invert=2", 1, "tddft", " restrict=0", 2), ("ground uks pbe invert=2", 1, "dft", " restrict=0", 2),
         ("ground pbe invert=-1", 1, "dft", "", -1), ("closed pbe invert=-1", 2, "tddft", "", -1)]
DEFAULT_CASES = "closed pbe"
STEP = 2e-5
TOL = 1e-7
ZERO_SUM = 1e-8


def deck(case):
    lines = ["$control task=hessian theory=%s basis=basis.lib derivative=numeric $end" % case[2], "$molecule",
             " units=b cartesian", " set = STO-3G&def2-universal-jkfit"]
    lines += ed.atom_lines(ATOMS, [c for _, p in ATOMS for c in p])
    lines += ["$end", "$dft functional=pbe $end", "$grid accuracy=1e-8 nadd=-28 $end",
              "$scf convergence=1e-13%s $end" % case[3], "$integral invert=%d $end" % case[4],
              "$d2edr2 length=%g $end" % STEP]
    return lines


def steps(report):
    """Energy and gradient of every displacement step of the report: {step: (E, G)}."""
    out = {}
    for s, e, g in re.findall(r"num>\$Energy(\d+)\nnum> E=(\S+)\nnum> D=.*\nnum> G=((?:.*\n)(?:num>(?!\$).*\n)*)",
                              report):
        out[int(s)] = (float(e), [float(v) for v in g.replace("num>", " ").split()])
    return out


def check(label, report):
    table = steps(report)
    n = 3 * len(ATOMS)
    if sorted(table) != list(range(2 * n + 1)):
        print(f"{label}: steps {sorted(table)} printed, not 0 to {2 * n}")
        return 1
    grad = table[0][1]
    failures = 0
    for c in range(3):
        if abs(sum(grad[c::3])) > ZERO_SUM:
            print(f"{label}: components {c} sum to {sum(grad[c::3]):.3e}")
            failures += 1
    for k in range(n):
        fd = (table[k + 1][0] - table[n + k + 1][0]) / (2 * STEP)
        ok = abs(fd - grad[k]) <= TOL
        failures += 0 if ok else 1
        print(f"{label} {k}: printed {grad[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default=DEFAULT_CASES)
    args = ap.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvtdk.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for case in CASES:
            if case[0] not in args.cases.split(","):
                continue
            program = ed.launcher(work, os.path.abspath(args.binary), args.mpiexec, case[1])
            failures += check(case[0], deck_script.run_in([program], work, env, deck(case), required="num>$Energy"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
