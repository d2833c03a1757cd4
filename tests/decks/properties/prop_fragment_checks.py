#!/usr/bin/env python3
# deck test: deck.prop_fragment_checks.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""End-to-end check of the atomic fragments (print keys CHARGE_N, NEWCHARGE, CHARGE_B, CHARGE_F).

Water in cc-pVDZ with the cc-pVDZ-JKFIT fit set (restricted Hartree-Fock) and a neon atom:
- the fragment charges sum to the total charge (1e-6), the two hydrogens carry the same
  charge (1e-7) and, for one atom, the fragment is the whole density (charge 0, no dipole);
- the printed atomic dipoles are minus the first moments of the fragment densities about
  their nuclei, so the charges' dipole plus their sum is the molecule's dipole, which the
  SCF summary prints (its norm, 1e-5: the grid is refined to 1e-8 in the electron counts);
- NEWCHARGE prints the same tables as CHARGE_N;
- every "plot>" line holds the radius and three columns per atom;
- CHARGE_B: the shares of a fitted model density sum to one, so the fragment charges of the
  s-only model sum to the electrons the grid misses (10 - the printed " charge=", 1e-7), and
  the whole fit set, fitted with zero fragment dipoles, prints dipoles below 1e-6;
- CHARGE_F on neon: the Laguerre fit converges (its last " It=" line below 1e-7), the grid holds
  the ten electrons (1e-6), and CHARGE_B gives the atom the nuclear charge minus them.

Usage: prop_fragment_checks.py --binary PATH --data DIR [--mpiexec PATH --np N]
"""
import math
import re
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

WATER = """$control task=energy theory=hf basis=basis.lib print=-ENERGIES+CHARGE_N+NEWCHARGE+CHARGE_B $end
$molecule
 units=b cartesian
 set = cc-pVDZ&cc-pVDZ-JKFIT
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
$scf convergence=1e-10 $end
"""

NEON = """$control task=energy theory=hf basis=basis.lib print=-ENERGIES+CHARGE_B+CHARGE_N+CHARGE_F $end
$molecule
 units=b cartesian
 set = cc-pVDZ&cc-pVDZ-JKFIT
 10  0.0 0.0 0.0
$end
$scf convergence=1e-10 $end
"""

ROW = re.compile(r"^ +(\d+) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+)$")


def tables(text, atoms):
    """Per report: (rows of charge, |d|, x, y, z; sum row; charges dipole x, y, z)."""
    out = []
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if not line.startswith(" Atom  Charge"):
            continue
        rows = [[float(v) for v in ROW.match(lines[i + 1 + a]).groups()[1:]] for a in range(atoms)]
        total = [float(v) for v in lines[i + 1 + atoms].split()[1:]]
        dq = [float(v) for v in lines[i + 2 + atoms].split("=")[1].split()]
        plots = [l for l in lines if l.startswith("plot>") and not l.startswith("plot>#")]
        out.append((rows, total, dq, plots))
    return out


def main():
    args = deck_script.arguments()
    failures = []

    text = deck_script.run(args, WATER, "qvfrag.")
    reports = tables(text, 3)
    dipole = float(re.search(r"dipole = +(\S+) au", text).group(1))
    if len(reports) != 5:
        sys.exit(f"{len(reports)} fragment reports, not 5 (3 CHARGE_B, CHARGE_N, NEWCHARGE)")
    numeric = reports[3:]
    for rows, total, dq, plots in numeric:
        charges = [r[0] for r in rows]
        molecular = [dq[k + 1] + total[2 + k] for k in range(3)]
        norm = math.sqrt(sum(v * v for v in molecular))
        print(f"charges {charges} sum {sum(charges):.2e} dipole {norm:.8f} (SCF {dipole:.6f})")
        if abs(sum(charges)) > 1e-6 or abs(total[0]) > 1e-6:
            failures.append(f"water charges sum to {sum(charges)}")
        if abs(charges[1] - charges[2]) > 1e-7:
            failures.append(f"hydrogen charges differ: {charges[1]} {charges[2]}")
        if abs(norm - dipole) > 1e-5:
            failures.append(f"charge dipole plus atomic dipoles {norm} against the SCF dipole {dipole}")
        if len(plots) != 75 * len(numeric) or any(len(p[5:].split()) != 10 for p in plots):
            failures.append("plot lines are not 75 lines per report of a radius and 9 columns")
    if numeric[0][:3] != numeric[1][:3]:
        failures.append("NEWCHARGE differs from CHARGE_N")
    missing = 10.0 - float(re.search(r" charge= *(\S+)", text).group(1))
    s_only, _, whole = reports[0], reports[1], reports[2]
    total_s = sum(r[0] for r in s_only[0])
    print(f"CHARGE_B: s-only charges sum {total_s:.3e}, grid misses {missing:.3e}; "
          f"constrained dipoles {[r[1] for r in whole[0]]}")
    if abs(total_s - missing) > 1e-7:
        failures.append(f"CHARGE_B s-only charges sum to {total_s}, not {missing}")
    if any(r[1] > 1e-6 for r in whole[0]):
        failures.append("CHARGE_B constrained fit leaves fragment dipoles")

    text = deck_script.run(args, NEON, "qvfrag.")
    neon = tables(text, 1)
    if len(neon) != 4:
        sys.exit(f"{len(neon)} neon fragment reports, not 4")
    for rows, _, _, _ in neon:
        print(f"neon charge {rows[0][0]} |dipole| {rows[0][1]}")
        if abs(rows[0][0]) > 1e-6 or rows[0][1] > 1e-8:
            failures.append(f"neon fragment: charge {rows[0][0]}, dipole {rows[0][1]}")
    laguerre = [float(g) for g in re.findall(r" It=\d+ E=\S+ g=(\S+)", text.split(" charge=")[-1])]
    charges = [float(q) for q in re.findall(r" charge= *(\S+)", text)]
    print(f"CHARGE_F: last g {laguerre[-1] if laguerre else None}, grid charges {charges}")
    if not laguerre or laguerre[-1] > 1e-7 or len(charges) != 2 or any(abs(q - 10.0) > 1e-6 for q in charges):
        failures.append("CHARGE_F on neon: fit not converged or grid charge off")

    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
