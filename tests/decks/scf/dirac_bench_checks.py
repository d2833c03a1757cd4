#!/usr/bin/env python3
# deck test: deck.dirac_bench_checks timeout=300 -- --binary {binary} --data {source}/examples
"""The Dirac-Coulomb test bench ("SN_" words: HF, MP2 and CISD from full arrays) against independent
values, on one process (examples/dirac_basis.lib, point nuclei).

- He, s primitives 0.05 3^k (k = 0..9), c = 137.0359895, word "SN_" alone: HF -2.861729708219 and E2
  -0.013476361126, the closed form of the model (tests/decks/scf/dirac_closed_form.py).
- He, c = 1e7: CISD -2.878918421171, Psi4 1.3.2's CISD and full CI in the same primitives (two electrons:
  CISD is the full CI).
- H2 (0, 0, 0), (0.3, 0.2, 1.4) bohr, H s 0.1 3^k (k = 0..3), c = 1e7, the SCF before the bench stopped
  after 2 iterations so that the bench's own rotations converge it: HF -1.116537899534, MP2
  -1.134904625669 and CISD -1.142967641877, Psi4's RHF, conventional MP2 and full CI (the two-centre
  spinors are complex: a conjugation fault in the CI terms moves the CISD by 3e-7).
- H2 at c = 137: bench HF and MP2 equal the stored drivers' (theory MP2 in the same run conditions).
Each to 1e-9.

Usage: dirac_bench_checks.py --binary PATH --data DIR(examples) [--mpiexec PATH]
"""
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

HE = """Helium, Dirac-Coulomb bench
$control task=energy theory={theory} basis=dirac_basis.lib four=2 nucleus=point a137={c} $end
$guess type=old $end
$molecule
 units=b cartesian
 set = dirac-even-tempered
 2 0.0 0.0 0.0
$end
$scf convergence=1e-10 core=0 $end
"""
H2 = """H2, Dirac-Coulomb bench
$control task=energy theory={theory} basis=dirac_basis.lib four=2 nucleus=point a137={c} $end
$guess type=old $end
$molecule
 units=b cartesian
 set = dirac-even-tempered
 1 0.0 0.0 0.0
 1 0.3 0.2 1.4
$end
$scf convergence=1e-10 iterations={iterations} $end
"""
C137 = 137.0359895


def bench(args, deck):
    report = ds.run(args, deck, "dirac_sn_")
    hf = [float(v) for v in re.findall(r"^iter=\s*\d+: E=\s*(\S+)", report, re.M)]
    e2 = float(re.search(r"^ E2=\s*(\S+)", report, re.M).group(1))
    cisd = float(re.findall(r"^ E =\s*(\S+)\s*$", report, re.M)[-1])
    if "CISD not converged" in report or not hf:
        sys.exit("bench did not converge:\n" + report[-3000:])
    return hf, e2, cisd


def main():
    args = ds.arguments()
    args.np = 1
    rows = []
    hf, e2, cisd = bench(args, HE.format(theory="sn_", c=C137))
    rows += [("He c=137 HF", hf[-1], -2.861729708219), ("He c=137 E2", e2, -0.013476361126)]
    hf, e2, cisd = bench(args, HE.format(theory="sn_hf", c=1e7))
    rows += [("He c=1e7 CISD", cisd, -2.878918421171)]
    hf, e2, cisd = bench(args, H2.format(theory="sn_hf", c=1e7, iterations=2))
    if len(hf) < 5:
        sys.exit("the bench's HF took its start converged (%d iterations)" % len(hf))
    rows += [("H2 c=1e7 HF", hf[-1], -1.116537899534), ("H2 c=1e7 MP2", hf[-1] + e2, -1.134904625669),
             ("H2 c=1e7 CISD", cisd, -1.142967641877)]
    hf, e2, cisd = bench(args, H2.format(theory="sn_hf", c=C137, iterations=2))
    stored = ds.run(args, H2.format(theory="mp2", c=C137, iterations=30), "dirac_sn_")
    e0 = float(re.search(r"^ it=\s*\d+: E=\s*(\S+)", stored.split(" converged!")[1], re.M).group(1))
    rows += [("H2 c=137 HF = stored", hf[-1], e0), ("H2 c=137 MP2 = stored", hf[-1] + e2, ds.energy(stored))]
    failed = []
    for name, got, ref in rows:
        line = "%-24s program %.12f  reference %.12f  diff %.1e" % (name, got, ref, got - ref)
        print(line)
        if abs(got - ref) > 1e-9:
            failed.append(line)
    if failed:
        sys.exit("failed:\n" + "\n".join(failed))


if __name__ == "__main__":
    main()
