#!/usr/bin/env python3
# deck test: deck.prop_mbf_kohn_sham timeout=120 -- --binary {binary} --data {source}/data --decks {decks}
"""The projections onto molecular basis functions (print keys MBF, MOBF, MPBF) after the Kohn-Sham
words whose SCF keeps only the dipole integrals (DFT, TDDFT, OSDFT, with four=0 and 1): each run
ends with status 0 and prints its "mbf>" groups, and the numbers agree with an independent road:
- water in STO-3G with PBE: theory DFT (fitted Coulomb) against DFT_N4 (exact Coulomb, the same
  functional) in every Fock element and bond order of the groups, within 1e-3 (MBF, MPBF: the fit
  moves them by 4e-4) or 2e-2 (MOBF: 7e-3); Hartree-Fock's groups, the nearest wrong answer, lie
  more than three tolerances away, and the script checks that they do;
- TDDFT's ground state is DFT's: its groups equal DFT's to the printed digit;
- the scalar four-component Hamiltonian (four=1) at c = 1e7 in the even-tempered sets of
  dft/four_ks.lib is the non-relativistic one in the same functions (four_ks_plain.lib, four=0):
  the groups agree within 1e-7;
- OSDFT prints the groups (no second road computes its state).

Usage: prop_mbf_kohn_sham.py --binary PATH --data DIR(data) --decks DIR(tests/decks)
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

STO = """$molecule
 units=b cartesian
 set = STO-3G
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
$dft functional=pbe $end
"""
EVEN = STO.replace("STO-3G", "even-tempered&even-fit")
# Theory HF reads no "$dft".
STO_HF = STO.replace("$dft functional=pbe $end\n", "")


def control(theory, key, lib="basis.lib", extra=""):
    return "$control task=energy theory=%s basis=%s print=%s %s$end\n" % (theory, lib, key, extra)


def groups(args, deck, lib_dir):
    """The numbers of the "mbf>" lines of a run that must end with status 0."""
    with tempfile.TemporaryDirectory(prefix="qvmbf.") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(deck)
        env = dict(os.environ, TMPDIR=work, basis=os.path.abspath(lib_dir))
        out = subprocess.run([os.path.abspath(args.binary), "deck.in"], cwd=work, env=env, capture_output=True,
                             text=True, timeout=120, stdin=subprocess.DEVNULL)
    lines = [l for l in out.stdout.splitlines() if l.startswith("mbf>")]
    if out.returncode != 0 or "mbf>$bond" not in lines and "mbf>$mbf" not in lines:
        sys.exit("run failed (status %d):\n%s\n%s" % (out.returncode, out.stdout[-2000:], out.stderr[-1000:]))
    values = [float(v) for l in lines for v in re.findall(r"[-+]?\d+\.\d+", l)]
    return values, lines


def differ(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) if len(a) == len(b) else float("inf")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--decks", required=True)
    args = ap.parse_args()
    dft_dir = os.path.join(args.decks, "dft")
    failed = []
    # The MO-adapted functions of MOBF follow the orbitals more closely: the fit moves them by 7e-3.
    for key, tol in (("MBF", 1e-3), ("MOBF", 2e-2), ("MPBF", 1e-3)):
        dft, _ = groups(args, control("dft", key) + STO, args.data)
        n4, _ = groups(args, control("dft_n4", key) + STO, args.data)
        hf, _ = groups(args, control("hf", key) + STO_HF, args.data)
        d, gap = differ(dft, n4), differ(hf, n4)
        print("%-4s DFT against DFT_N4: %.2e (HF %.2e)" % (key, d, gap))
        if d > tol:
            failed.append("%s: DFT and DFT_N4 differ by %.2e" % (key, d))
        if gap < 3 * tol:
            failed.append("%s: the tolerance does not tell HF (%.2e away) from DFT_N4" % (key, gap))
    _, dft_lines = groups(args, control("dft", "MBF") + STO, args.data)
    _, td_lines = groups(args, control("tddft", "MBF") + STO, args.data)
    if td_lines != dft_lines:
        failed.append("TDDFT's groups are not DFT's")
    plain, _ = groups(args, control("dft", "MBF", "four_ks_plain.lib", "four=0 nucleus=point a137=1e7 ") + EVEN, dft_dir)
    four, _ = groups(args, control("dft", "MBF", "four_ks.lib", "four=1 nucleus=point a137=1e7 ") + EVEN, dft_dir)
    d = differ(plain, four)
    print("four=1 at c = 1e7 against four=0: %.2e" % d)
    if d > 1e-7:
        failed.append("four=1 at c = 1e7 differs from four=0 by %.2e" % d)
    groups(args, control("osdft", "MBF") + STO, args.data)
    for f in failed:
        print("FAIL:", f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
