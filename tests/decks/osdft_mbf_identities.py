#!/usr/bin/env python3
"""The molecular-basis-function block after theory OSDFT, the open-shell singlet Kohn-Sham model.

HeH+ in STO-3G (def2-universal-jkfit): two functions, one per atom, so the two molecular basis
functions span the orbital space and the Kohn-Sham matrix printed in them ("mbf> Fa=", an
orthonormal set) has the model's orbital energies as its eigenvalues (trace and determinant against
the printed "One-Electron Energies", 2e-6, their print's rounding); the block reads the state as its
determinant M, alpha core + a and beta core + b, so "E0=" is e_a + e_b (a reading of the orbitals
as a closed shell gives 2 e_a, 0.85 off) and "Fb" equals "Fa". Water in cc-pVDZ, task MBF2: "E0="
is 2 (sum of the core energies) + e_a + e_b (1e-5, ten printed energies), the R and Z groups hold
No(No+1)/2 rows. Each case on 1 and 2 processes: the "mbf>" lines agree to 2e-8.

Usage: osdft_mbf_identities.py --binary PATH --data DIR [--mpiexec PATH]
"""
import re
import sys

sys.dont_write_bytecode = True
import deck_script as ds  # noqa: E402

HEH = ["$control task=mbf theory=osdft basis=basis.lib $end", "$molecule", " charge=1 multiplicity=1",
       " units=b cartesian", " set = STO-3G&def2-universal-jkfit", " 1  0.0 0.0 0.0", " 2  0.0 0.2 1.45",
       "$end", "$dft functional=pbe $end", "$grid accuracy=1e-8 $end",
       "$scf convergence=1e-9 iterations=80 $end"]
WATER = ["$control task=mbf2 theory=osdft basis=basis.lib $end", "$molecule", " units=b cartesian",
         " set = cc-pVDZ&cc-pVDZ-JKFIT", " 8  0.0 -0.143225816552 0.05", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.236548822547 -0.1", "$end", "$dft functional=pbe $end",
         "$grid accuracy=1e-7 $end", "$scf convergence=1e-8 iterations=80 $end"]
NUMBER = r"[-+]?\d+\.\d+"


def report(args, deck, np):
    args.np = np
    text = ds.run(args, deck, "qvosm.")
    if "no convergence" in text or "not available" in text:
        sys.exit("the open-shell singlet SCF or its block did not run:\n" + text[-3000:])
    return text


def orbital_energies(text):
    m = re.search(r"One-Electron Energies \(alpha\)\n occupied:\n(.*?)\n virtual:\n(.*?)\n\n", text, re.S)
    occ = [float(v) for v in re.findall(r"\d+\s+(%s)" % NUMBER, m.group(1))]
    virt = [float(v) for v in re.findall(r"\d+\s+(%s)" % NUMBER, m.group(2))]
    return occ, virt


def mbf_group(text, key, count):
    """The packed numbers of "mbf> key=" up to the group's end."""
    m = re.search(r"mbf> %s=\n((?:mbf>(?!\$).*\n)*)" % key, text)
    if not m:
        sys.exit("no mbf> %s= group in:\n%s" % (key, text[-3000:]))
    values = [float(v) for v in re.findall(NUMBER, m.group(1))]
    if len(values) != count:
        sys.exit("mbf> %s= holds %d numbers, not %d" % (key, len(values), count))
    return values


def e0(text):
    return float(re.search(r"E0=\s*(%s)" % NUMBER, text).group(1))


def check(label, got, want, tol):
    bad = abs(got - want) > tol
    print(f"{label}: {got:.10f} against {want:.10f} ({abs(got - want):.1e}){'  FAILED' if bad else ''}")
    return int(bad)


def same_block(label, one, two):
    a = [float(v) for line in one.splitlines() if line.startswith("mbf>") for v in re.findall(NUMBER, line)]
    b = [float(v) for line in two.splitlines() if line.startswith("mbf>") for v in re.findall(NUMBER, line)]
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    bad = len(a) != len(b) or not a or worst > 2e-8
    print(f"{label}: {len(a)} mbf> numbers, 1 against 2 processes {worst:.1e}{'  FAILED' if bad else ''}")
    return int(bad)


def main():
    args = ds.arguments()
    failures = 0
    heh = [report(args, HEH, np) for np in (1, 2)]
    occ, virt = orbital_energies(heh[0])
    ea, eb = occ[-1], virt[0]
    Fa, Fb = mbf_group(heh[0], "Fa", 3), mbf_group(heh[0], "Fb", 3)
    failures += check("HeH+ trace Fa = e_a + e_b", Fa[0] + Fa[2], ea + eb, 2e-6)
    failures += check("HeH+ det Fa = e_a e_b", Fa[0] * Fa[2] - Fa[1] ** 2, ea * eb, 2e-6)
    failures += check("HeH+ E0 = e_a + e_b", e0(heh[0]), ea + eb, 2e-6)
    failures += check("HeH+ Fb - Fa", max(abs(x - y) for x, y in zip(Fa, Fb)), 0.0, 0.0)
    failures += same_block("HeH+", heh[0], heh[1])
    water = [report(args, WATER, np) for np in (1, 2)]
    occ, virt = orbital_energies(water[0])
    failures += check("water E0 = 2 core + e_a + e_b", e0(water[0]), 2 * sum(occ[:-1]) + occ[-1] + virt[0], 1e-5)
    no = int(re.search(r"mbf> N=(\d+)", water[0]).group(1))
    for key in ("Fa", "Fb"):
        mbf_group(water[0], key, no * (no + 1) // 2)
    t = no * (no + 1) // 2
    for key in ("R", "Z"):
        mbf_group(water[0], key, t * (t + 1) // 2)
    failures += same_block("water", water[0], water[1])
    if failures:
        sys.exit("%d failures" % failures)


if __name__ == "__main__":
    main()
