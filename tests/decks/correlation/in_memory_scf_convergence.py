#!/usr/bin/env python3
# deck test: deck.in_memory_scf_convergence timeout=300 -- --binary {binary} --data {source}/data
"""The in-memory SCF under "$scf convergence": the NH2 doublet in STO-3G, CID and CCD over the spin
orbitals of the UHF reference (no singles absorb the rest of the SCF), with and without convergence=1e-10.

Without the key the SCF ends at the first iteration whose DIIS gradient is below its own 1e-6; with it
the SCF goes on (its last gradient prints as zero in eight decimals), and the energies then agree with an independent spin-orbital CID and CCD (dense
antisymmetrised integrals, every term, amplitudes to 1e-12) on psi4 1.3.2 UHF orbitals and integrals
(scf_type pk, puream, e_convergence 1e-13, d_convergence 1e-11): SCF -54.827413714442, CID
-54.868149639173, CCD -54.868587422925. At the SCF's own 1e-6 they lie 4.1e-9 and 4.6e-9 from these.
The CCD tolerance leaves room for its amplitudes' own residual of 1e-8 (4e-10 here).

Usage: in_memory_scf_convergence.py --binary PATH --data DIR
"""
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# theory, independent energy, tolerance at convergence=1e-10
CASES = [("cid", -54.868149639173, 2e-10),
         ("ccd", -54.868587422925, 1.5e-9)]


def deck(theory, convergence):
    key = " convergence=%s" % convergence if convergence else ""
    return "\n".join([
        "NH2 in STO-3G on the in-memory path.",
        "$control task=energy theory=%s basis=basis.lib $end" % theory,
        "$molecule", " units=b cartesian multiplicity=2", " set = STO-3G",
        " 7 0.0 0.0 -0.2", " 1 0.0  1.5 0.9", " 1 0.0 -1.5 0.9", "$end",
        "$scf restrict=0 core=0%s $end" % key, "$integral direct=-2047 $end", ""])


def gradients(report):
    """The DIIS gradients of the SCF's iteration lines, in order."""
    body = report.split(" it.       energy", 1)[1].split(" time: SCF Equations", 1)[0]
    return [float(m.group(1)) for m in re.finditer(r"^\s+\d+\s+\S+\s+\S+\s+(\S+)\s+\S+$", body, re.M)]


def ends_at(label, g, threshold):
    """1 unless the SCF ended at the first gradient below threshold."""
    ok = len(g) >= 2 and g[-1] < threshold and all(x >= threshold for x in g[1:-1])
    print("%s: %d iterations, last gradients %s, threshold %.0e %s"
          % (label, len(g), " ".join("%.2e" % x for x in g[-2:]), threshold, "ok" if ok else "FAIL"))
    return 0 if ok else 1


def main():
    args = ds.arguments()
    faults = 0
    for theory, reference, tol in CASES:
        plain = ds.run(args, deck(theory, None), "qv_conv_")
        tight = ds.run(args, deck(theory, "1e-10"), "qv_conv_")
        faults += ends_at(theory + " default", gradients(plain), 1e-6)
        g, g0 = gradients(tight), gradients(plain)
        ok = len(g) > len(g0) and g[-1] < 1e-8
        print("%s convergence=1e-10: %d iterations, last gradient %.2e %s"
              % (theory, len(g), g[-1], "ok" if ok else "FAIL"))
        faults += 0 if ok else 1
        faults += ds.near(theory + " convergence=1e-10 against the independent value", ds.energy(tight), reference,
                          tol)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
