#!/usr/bin/env python3
# deck test: deck.prop_four_checks.np1 timeout=300 -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec} --np 1
# deck test: deck.prop_four_checks.np2 processors=2 timeout=300 -- --binary {binary} --data {decks}/dft --mpiexec {mpiexec} --np 2
"""End-to-end check of the analyses with the scalar four-component Hamiltonian ("four"=1).

Water (geometry A) in the even-tempered sets of dft/four_ks.lib (small = large coefficient), RI-HF,
print keys EFG, DIPOLE, DFIT, D2F1 and AFIT:
- at c = 1e7 the relativistic terms fall below 1e-13: every printed number equals that of the
  non-relativistic Hamiltonian in the same functions (four_ks_plain.lib, "four"=0): the densities
  at the nuclei and the field-gradient tensors (1e-6, their last printed digit), the excitation
  table (energies 2e-6, dipoles 2e-8, up to the orbitals' signs), and every "df>" number of the
  fit data and of the fit response (relative 1e-10 of 12-digit prints), and the fit errors
  e = x - 1/2 v.c of AFIT (2e-8: the runs' own scatter is 5e-9);
- at c = 137.0359895: the response energies a_m of the fit functions equal the diagonal of the
  printed kernel W (1e-8; a = tr(H D1) with H from the four-component Coulomb matrices and W from
  the four-component fit vectors of D1); they differ from the c = 1e7 ones (the small component is
  seen); AFIT's fit errors are not negative (x, the self-energy of the density, comes from the
  four-component Coulomb matrix like v; the large component's alone made them negative); the
  excitation table does not change when the molecule is moved by (0.7, -1.1, 1.9) bohr
  (occupied and virtual orbitals are orthogonal in the four-component metric whose dipole the table
  uses; 2e-8).
Helium (s functions only) with four-component HF: the density at the nucleus from the field
gradient's Laplacian equals sum D_mn chi_m(0) chi_n(0) from the printed density matrix (no small
component term there: the gradients of s functions vanish at their centre), to 2e-6; its tensor
is zero.

Usage: prop_four_checks.py --binary PATH --data DIR(tests/decks/dft) [--mpiexec PATH --np N]
"""
import math
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = """$control task=energy theory=rihf basis=LIB four=FOUR nucleus=point SPEED print=-ENERGIES+KEYS $end
$molecule
 units=b cartesian
 set = even-tempered&even-fit
 8  X0 Y0 Z0
 1  X1 Y1 Z1
 1  X2 Y2 Z2
$end
$scf convergence=1e-11 $end
$integral invert=0 $end
"""
GEOMETRY = [(0.0, -0.143225816552, 0.0), (1.638036840407, 1.136548822547, 0.0),
            (-1.638036840407, 1.136548822547, 0.0)]
SHIFT = (0.7, -1.1, 1.9)
HELIUM = """$control task=energy theory=hf basis=four_ks.lib four=1 nucleus=point print=-ENERGIES+EFG+DMATRIX $end
$molecule
 units=b cartesian
 set = even-tempered&even-fit
 2 0.0 0.0 0.0
$end
$scf convergence=1e-11 $end
"""


def water(lib, four, speed, keys, shift=(0.0, 0.0, 0.0)):
    text = WATER.replace("LIB", lib).replace("FOUR", str(four)).replace("SPEED", speed).replace("KEYS", keys)
    for a, xyz in enumerate(GEOMETRY):
        for c, name in enumerate("XYZ"):
            text = text.replace("%s%d" % (name, a), repr(xyz[c] + shift[c]))
    return text


def nuclei(text):
    """The densities at the nuclei and the tensors' lines, as numbers."""
    block = text[text.index(" Total Density at the Nuclei:"):text.index("\n\n", text.index("Tensors:"))]
    return [float(x) for x in re.findall(r"-?\d+\.\d+", block)]


def table(text):
    """(io, iv) -> (ev - eo, |x|, |y|, |z|) of the excitation table."""
    rows = re.findall(r"^ +(\d+) +(\d+) +(-?\d+\.\d{6}) +(-?\d+\.\d{8}) +(-?\d+\.\d{8}) +(-?\d+\.\d{8})$",
                      text, re.M)
    return {(int(r[0]), int(r[1])): (float(r[2]), abs(float(r[3])), abs(float(r[4])), abs(float(r[5])))
            for r in rows}


def fit_numbers(text):
    return [float(x) for line in text.splitlines() if line.startswith("df> ")
            for x in line[4:].split() if re.fullmatch(r"[+-]\d\.\d+e[+-]\d+", x)]


def responses(text):
    a = [float(x) for x in re.findall(r" m = +\d+: a = +(\S+)", text)]
    m = re.search(r"df>\$dfit\ndf> N=(\d+)\ndf> W=\n((?:df> .*\n)*?)df>\$end", text)
    n = int(m.group(1))
    W = [float(v) for v in m.group(2).replace("df>", " ").split()]
    return a, [W[k * (k + 1) // 2 + k] for k in range(n)]


def fit_errors(text):
    return [float(x) for x in re.findall(r"; e = +(\S+);", text)]


def table_gap(t0, t1):
    if set(t0) != set(t1) or not t0:
        return None, None
    de = max(abs(t0[k][0] - t1[k][0]) for k in t0)
    dx = max(abs(t0[k][c] - t1[k][c]) for k in t0 for c in (1, 2, 3))
    return de, dx


def main():
    args = deck_script.arguments()
    ok = True
    keys = "EFG+DIPOLE+DFIT+D2F1+AFIT"
    limit = deck_script.run(args, water("four_ks.lib", 1, "a137=1e7", keys), "qvp4.")
    plain = deck_script.run(args, water("four_ks_plain.lib", 0, "", keys), "qvp4.")
    n4, n0 = nuclei(limit), nuclei(plain)
    gap = max(abs(x - y) for x, y in zip(n4, n0)) if len(n4) == len(n0) and n4 else None
    de, dx = table_gap(table(limit), table(plain))
    f4, f0 = fit_numbers(limit), fit_numbers(plain)
    fit_gap = max(abs(x - y) / max(1.0, abs(y)) for x, y in zip(f4, f0)) if len(f4) == len(f0) and f4 else None
    print(f"c=1e7 against four=0: nuclei {gap}, table {de} {dx} ({len(table(plain))} rows), "
          f"fit data {fit_gap} ({len(f0)} numbers)")
    ok = gap is not None and gap <= 1e-6 and de is not None and de <= 2e-6 and dx <= 2e-8
    ok = ok and fit_gap is not None and fit_gap <= 1e-10 and len(f0) > 1000
    e4, e0 = fit_errors(limit), fit_errors(plain)
    e_gap = max(abs(x - y) for x, y in zip(e4, e0)) if len(e4) == len(e0) and e4 else None
    print(f"c=1e7 against four=0: AFIT fit errors {e_gap} ({len(e0)} weights)")
    ok = ok and e_gap is not None and e_gap <= 2e-8 and len(e0) > 10

    real = deck_script.run(args, water("four_ks.lib", 1, "", "DIPOLE+D2F1+AFIT"), "qvp4.")
    moved = deck_script.run(args, water("four_ks.lib", 1, "", "DIPOLE", SHIFT), "qvp4.")
    a, diag = responses(real)
    a_limit, _ = responses(limit)
    worst = max(abs(x - y) for x, y in zip(a, diag))
    shift = max(abs(x - y) for x, y in zip(a, a_limit))
    de, dx = table_gap(table(real), table(moved))
    print(f"c=137: a against W_mm {worst:.2e} ({len(a)} energies), a moved from c=1e7 by {shift:.2e}, "
          f"table moved by {SHIFT}: {de} {dx}")
    ok = ok and len(a) == len(diag) + 3 and worst <= 1e-8 and shift > 1e-5
    errors = fit_errors(real)
    print(f"c=137: AFIT fit errors from {min(errors) if errors else None} ({len(errors)} weights)")
    ok = ok and len(errors) == len(e0) and min(errors) >= 0.0
    ok = ok and de is not None and de <= 2e-6 and dx <= 2e-8

    text = deck_script.run(args, HELIUM, "qvp4.")
    m = re.search(r"dm> Da=\n((?:dm> [^$].*\n)*)", text)
    D = [float(x) for x in m.group(1).replace("dm>", " ").split()]
    alpha = [0.05 * 3 ** k for k in range(10)]
    chi = [(2 * x / math.pi) ** 0.75 for x in alpha]
    rho = 2.0 * sum((1 if i == j else 2) * D[i * (i + 1) // 2 + j] * chi[i] * chi[j]
                    for i in range(10) for j in range(i + 1))
    density = nuclei(text)[0]
    eigen = [float(x) for x in re.search(r"eigenvalues: +(\S+) +(\S+) +(\S+)", text).groups()]
    print(f"He: density at the nucleus {density:.6f} against {rho:.6f}; tensor eigenvalues {eigen}")
    ok = ok and len(D) == 55 and abs(density - rho) <= 2e-6 and all(abs(v) <= 1e-6 for v in eigen)

    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
