"""Decks of the linear alkane series for the local density-fitted methods.

All-trans CnH2n+2 (C-C 1.53, C-H 1.09 angstrom, tetrahedral angles), cc-pVDZ with the
cc-pVDZ-JKFIT fit set; for each n of --sizes one deck per theory of --theories
(c<n>_<theory>.in) and a psi4 1.3.2 DF-MP2 peer input (c<n>_psi4_dfmp2.in), written into
the folder of this script. Run from that folder after a build, e.g.

  python3 make_decks.py --sizes 10 20
  mpiexec.mpich -n 8 ../../build/quorvel c20_rilmp2.in

The theory dm_1 writes a DM_1 gradient deck (c<n>_dm_1.in, no basis set, no peer input):

  python3 make_decks.py --sizes 30 100 200 400 --theories dm_1

The theory dm_dd1 writes the same deck for model code 1 (the dd1 variant) on the test set
dm_dd1_alkanes.lib of this folder (c<n>_dm_dd1.in), and the theory dm_ddb1 the deck for model
code -8 (the DDb1 variant) on dm_ddb1_alkanes.lib (c<n>_dm_ddb1.in).

The time per SCF iteration is the SCF's wall time over its iteration count; the MP2's is
the run's wall time less the SCF's.
"""
import argparse
import math
import os

CC, CH = 1.53, 1.09
TETRA = math.acos(-1.0 / 3.0)


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def alkane(n, cc=CC, ch=CH):
    """(Z, [x, y, z]) of CnH2n+2 with bonds cc and ch: carbons first, then each carbon's hydrogens."""
    CH = ch
    a, b = cc * math.sin(TETRA / 2), cc * math.cos(TETRA / 2)
    carbon = lambda k: [k * a, (k % 2) * b, 0.0]
    atoms = [(6, carbon(k)) for k in range(n)]
    half = TETRA / 2
    for k in range(n):
        c = carbon(k)
        left, right = carbon(k - 1), carbon(k + 1)
        u = unit([2 * c[i] - left[i] - right[i] for i in range(3)])
        for s in (1.0, -1.0):
            atoms.append((1, [c[0] + CH * math.cos(half) * u[0], c[1] + CH * math.cos(half) * u[1],
                              s * CH * math.sin(half)]))
        # The ends carry a third hydrogen where the chain would go on.
        for end, other in ((0, left), (n - 1, right)):
            if k == end:
                d = unit([other[i] - c[i] for i in range(3)])
                atoms.append((1, [c[i] + CH * d[i] for i in range(3)]))
    return atoms


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", type=int, nargs="+", default=[10, 20, 40])
    ap.add_argument("--theories", nargs="+", default=["rihf", "le2hf_n3", "rilhf", "rimp2", "le2mp2_n3", "rilmp2"])
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    for n in args.sizes:
        atoms = alkane(n)
        lines = [" %d %14.8f %14.8f %14.8f" % (z, *x) for z, x in atoms]
        for t in args.theories:
            if t == "dm_1":
                # The DM model's energy and gradient on its test parameter set.
                with open(os.path.join(here, "c%d_dm_1.in" % n), "w") as f:
                    f.write("C%dH%d, all-trans, theory DM_1 (energy and gradient) on the test parameter set of\n"
                            "tests/decks/model_energies/dm_test.lib; made by make_decks.py.\n" % (n, 2 * n + 2))
                    f.write("$control task=gradient theory=dm_1 basis=../../tests/decks/model_energies/dm_test.lib "
                            "$end\n$system memory=1500 $end\n$molecule\n cartesian\n")
                    f.write("\n".join(lines) + "\n$end\n")
                continue
            if t == "dm_dd1":
                # The dd1 variant's energy and gradient on the alkane test set of this folder.
                with open(os.path.join(here, "c%d_dm_dd1.in" % n), "w") as f:
                    f.write("C%dH%d, all-trans, theory DM_1 with model code 1 (energy and gradient) on the test\n"
                            "parameter set dm_dd1_alkanes.lib; made by make_decks.py.\n" % (n, 2 * n + 2))
                    f.write("$control task=gradient theory=dm_1 basis=dm_dd1_alkanes.lib $end\n"
                            "$system memory=1500 $end\n$molecule\n cartesian\n")
                    f.write("\n".join(lines) + "\n$end\n")
                continue
            if t == "dm_ddb1":
                # The DDb1 variant's energy and gradient on the same set under model code -8.
                with open(os.path.join(here, "c%d_dm_ddb1.in" % n), "w") as f:
                    f.write("C%dH%d, all-trans, theory DM_1 with model code -8 (energy and gradient) on the test\n"
                            "parameter set dm_ddb1_alkanes.lib; made by make_decks.py.\n" % (n, 2 * n + 2))
                    f.write("$control task=gradient theory=dm_1 basis=dm_ddb1_alkanes.lib $end\n"
                            "$system memory=1500 $end\n$molecule\n cartesian\n")
                    f.write("\n".join(lines) + "\n$end\n")
                continue
            with open(os.path.join(here, "c%d_%s.in" % (n, t)), "w") as f:
                f.write("C%dH%d, all-trans, cc-pVDZ with the cc-pVDZ-JKFIT fit set, theory %s (frozen core for\n"
                        "the MP2 words); made by make_decks.py.\n" % (n, 2 * n + 2, t.upper()))
                f.write("$control task=energy theory=%s basis=../../data/basis.lib $end\n" % t)
                f.write("$system disk=-1500,-1000 $end\n$molecule\n cartesian\n set = cc-pVDZ&cc-pVDZ-JKFIT\n")
                f.write("\n".join(lines) + "\n$end\n$scf convergence=1e-8 $end\n$integral invert=0 $end\n")
        if all(t in ("dm_1", "dm_dd1", "dm_ddb1") for t in args.theories):
            continue
        with open(os.path.join(here, "c%d_psi4_dfmp2.in" % n), "w") as f:
            f.write("memory 8 gb\nmolecule {\n0 1\n")
            f.write("\n".join(" %s %14.8f %14.8f %14.8f" % ("C" if z == 6 else "H", *x) for z, x in atoms))
            f.write("\nsymmetry c1\nno_reorient\nno_com\n}\nset {\n basis cc-pvdz\n puream true\n scf_type df\n"
                    " df_basis_scf cc-pvdz-jkfit\n df_basis_mp2 cc-pvdz-jkfit\n mp2_type df\n freeze_core true\n"
                    " e_convergence 1e-10\n d_convergence 1e-8\n}\nenergy('mp2')\n")


if __name__ == "__main__":
    main()
