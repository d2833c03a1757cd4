#!/usr/bin/env python3
# deck test: deck.dirac_fit_checks timeout=300 -- --binary {binary} --data {source}/examples --mpiexec {mpiexec}
"""The Dirac-Coulomb integral self-tests of helium in s primitives and of the oxygen atom in s and p
primitives (examples/dirac_basis.lib).

TEST_VMNN: the stored three-index integrals against the fit Coulomb matrices computed anew, the same
integrals by another route, so " max=" is at the rounding scale (below 1e-12, He on 1 and 2
processes, O on 1; for O a dropped conjugation of the stored values gives ~1, its p functions make
them complex). TEST_VNNNN: the stored four-index integrals against their density fit; the He s set of
dirac-fit (exponents 0.1 2^k, k = 0..9) cannot follow the pair densities of the tight primitives (up
to 2 x 984), so the error is of the size of the integrals (~20 here); with the set extended to k = 16
(written into a copy of the library here) the error must shrink below 1e-4. Each on 1 and 2 processes
with the same figures, exit status 0, the usage report printed and no store file left.

Usage: dirac_fit_checks.py --binary PATH --data DIR(examples) [--mpiexec PATH]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

DECK = """Dirac-Coulomb integral test {theory}
$control task=energy theory={theory} basis=dirac_basis.lib four=2 nucleus=point $end
$guess type=old $end
$molecule
 units=b cartesian
 set = dirac-even-tempered&{fit}
 {Z} 0.0 0.0 0.0
$end
$integral invert=0 $end
"""
WIDE = [0.1 * 2 ** k for k in range(17)]


def library(data, work):
    """A copy of the library with the He fit set "he-wide-fit" (WIDE) in its fit group."""
    text = open(os.path.join(data, "dirac_basis.lib")).read()
    at = text.index("$end", text.index("$basis2"))
    block = "set = he-wide-fit\n2 %d\n" % len(WIDE) + "".join("0 1\n  %.6g 1.0\n" % e for e in WIDE)
    with open(os.path.join(work, "dirac_basis.lib"), "w") as f:
        f.write(text[:at] + block + text[at:])


def run(args, theory, fit, np, Z=2):
    with tempfile.TemporaryDirectory(prefix="dirac_fit_") as work:
        lib = os.path.join(work, "lib")
        os.mkdir(lib)
        library(args.data, lib)
        env = dict(os.environ, basis=lib, TMPDIR=work)
        cmd = [os.path.abspath(args.binary)]
        if np > 1:
            cmd = [args.mpiexec, "-n", str(np)] + cmd
        report = ds.run_in(cmd, work, env, DECK.format(theory=theory, fit=fit, Z=Z), timeout=300)
        left = [f for f in os.listdir(work) if f not in ("lib", "deck.in")]
    m = re.findall(r"^ max=\s*(\S+)", report, re.M)
    if len(m) != 1 or "Memory used" not in report:
        sys.exit("%s %s np=%d: no single max= line or no usage report:\n%s" % (theory, fit, np, report[-3000:]))
    return float(m[0]), left


def main():
    args = ds.arguments()
    failed = []
    got = {}
    for theory, fit in (("TEST_VMNN", "dirac-fit"), ("TEST_VNNNN", "dirac-fit"), ("TEST_VNNNN", "he-wide-fit")):
        for np in (1, 2):
            value, left = run(args, theory, fit, np)
            got[theory, fit, np] = value
            print("%-10s %-12s np=%d  max=%.5e" % (theory, fit, np, value))
            if left:
                failed.append("%s np=%d left %s" % (theory, np, left))
        if abs(got[theory, fit, 1] - got[theory, fit, 2]) > 1e-12 * max(1.0, got[theory, fit, 1]):
            failed.append("%s %s: 1 and 2 processes differ" % (theory, fit))
    oxygen, _ = run(args, "TEST_VMNN", "dirac-fit", 1, Z=8)
    print("TEST_VMNN  oxygen atom  np=1  max=%.5e" % oxygen)
    if max(oxygen, got["TEST_VMNN", "dirac-fit", 1]) > 1e-12:
        failed.append("TEST_VMNN: the stored three-index integrals are not the fit Coulomb matrices")
    narrow, wide = got["TEST_VNNNN", "dirac-fit", 1], got["TEST_VNNNN", "he-wide-fit", 1]
    if not (narrow > 1.0 and wide < 1e-4):
        failed.append("TEST_VNNNN: the fitting error does not shrink from the narrow to the wide set")
    if failed:
        sys.exit("failed:\n" + "\n".join(failed))


if __name__ == "__main__":
    main()
