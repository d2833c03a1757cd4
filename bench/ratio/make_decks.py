"""Alkane decks of the ratio table: integral-direct RHF and B3LYP of all-trans CnH2n+2 in cc-pVDZ.

Writes c<n>_direct_rhf.in, c<n>_direct_b3lyp.in and their psi4 peers psi4_c<n>_direct_*.in
(scf_type direct) into this folder. The chains are all-anti, C-C 1.54 and C-H 1.09 angstrom,
every angle tetrahedral, the carbons zig-zag in the xy plane.

  python3 make_decks.py --sizes 4 6 8 10 12 16
"""
import argparse
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SYMBOL = {1: "H", 6: "C"}
CC, CH = 1.54, 1.09


def alkane(n):
    """(Z, [x, y, z]) of CnH2n+2: carbons first, then each carbon's hydrogens."""
    spec = importlib.util.spec_from_file_location("alkanes", os.path.join(HERE, "..", "alkanes", "make_decks.py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.alkane(n, CC, CH)


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", type=int, nargs="+", default=[4, 6, 8, 10, 12, 16])
    args = ap.parse_args()
    for n in args.sizes:
        atoms = alkane(n)
        ours = "\n".join(" %d %14.8f %14.8f %14.8f" % (z, *x) for z, x in atoms)
        peer = "\n".join("%s %14.8f %14.8f %14.8f" % (SYMBOL[z], *x) for z, x in atoms)
        h = 2 * n + 2
        molecule = "$molecule\n cartesian\n set = cc-pVDZ\n%s\n$end\n" % ours
        write("c%d_direct_rhf.in" % n,
              "C%dH%d, all-trans, cc-pVDZ, integral-direct RHF converged to 1e-8 (no integral stored).\n"
              "Peer: psi4_c%d_direct_rhf.in. Made by make_decks.py.\n"
              "$control task=energy theory=hf basis=basis.lib $end\n$integral direct=1 $end\n%s"
              "$scf convergence=1e-8 $end\n" % (n, h, n, molecule))
        write("c%d_direct_b3lyp.in" % n,
              "C%dH%d, all-trans, cc-pVDZ, B3LYP with four-index Coulomb and exact exchange computed\n"
              "directly (theory DFT_N4), default grid, convergence 1e-6 (the default).\n"
              "Peer: psi4_c%d_direct_b3lyp.in. Made by make_decks.py.\n"
              "$control task=energy theory=dft_n4 basis=basis.lib $end\n%s$dft functional=b3lyp $end\n"
              % (n, h, n, molecule))
        head = ("memory 4 gb\nmolecule {\nunits angstrom\n0 1\n%s\nsymmetry c1\nno_reorient\nno_com\n}\n"
                "set basis cc-pvdz\nset puream true\nset scf_type direct\n" % peer)
        write("psi4_c%d_direct_rhf.in" % n,
              "# Peer of c%d_direct_rhf.in: integral-direct RHF. Made by make_decks.py.\n%s"
              "set e_convergence 1e-8\nset d_convergence 1e-8\nenergy('scf')\n" % (n, head))
        # psi4's direct SCF converges with density fitting first (df_scf_guess) and then takes
        # two or three direct passes; this peer makes every pass direct, as ours does.
        write("psi4_c%d_direct_rhf_full.in" % n,
              "# Peer of c%d_direct_rhf.in with every pass integral-direct (no fitted start).\n"
              "# Made by make_decks.py.\n%s"
              "set df_scf_guess false\nset e_convergence 1e-8\nset d_convergence 1e-8\nenergy('scf')\n" % (n, head))
        write("psi4_c%d_direct_b3lyp_full.in" % n,
              "# Peer of c%d_direct_b3lyp.in with every pass integral-direct (no fitted start).\n"
              "# Made by make_decks.py.\n%s"
              "set df_scf_guess false\nset e_convergence 1e-6\nset d_convergence 1e-6\nenergy('b3lyp')\n" % (n, head))
        write("psi4_c%d_direct_b3lyp.in" % n,
              "# Peer of c%d_direct_b3lyp.in: B3LYP (psi4's, RPA VWN), integral-direct.\n"
              "# Made by make_decks.py.\n%s"
              "set e_convergence 1e-6\nset d_convergence 1e-6\nenergy('b3lyp')\n" % (n, head))


if __name__ == "__main__":
    main()
