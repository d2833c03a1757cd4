#!/usr/bin/env python3
"""End-to-end check of the intrinsic atomic fragments (print keys CHARGE_N and NEWCHARGE).

Water in cc-pVDZ (restricted Hartree-Fock) and a neon atom:
- the fragment charges sum to the total charge (1e-6), the two hydrogens carry the same
  charge (1e-7) and, for one atom, the fragment is the whole density (charge 0, no dipole);
- the printed atomic dipoles are minus the first moments of the fragment densities about
  their nuclei, so the charges' dipole plus their sum is the molecule's dipole, which the
  SCF summary prints (its norm, 1e-5: the grid is refined to 1e-8 in the electron counts);
- NEWCHARGE prints the same tables as CHARGE_N;
- every "plot>" line holds the radius and three columns per atom.

Usage: prop_fragment_checks.py --binary PATH --data DIR [--mpiexec PATH --np N]
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

WATER = """$control task=energy theory=hf basis=basis.lib print=-ENERGIES+CHARGE_N+NEWCHARGE $end
$molecule
 units=b cartesian
 set = cc-pVDZ
 8  0.0 -0.143225816552 0.0
 1  1.638036840407 1.136548822547 0.0
 1 -1.638036840407 1.136548822547 0.0
$end
$scf convergence=1e-10 $end
"""

NEON = """$control task=energy theory=hf basis=basis.lib print=-ENERGIES+CHARGE_N $end
$molecule
 units=b cartesian
 set = cc-pVDZ
 10  0.0 0.0 0.0
$end
$scf convergence=1e-10 $end
"""

ROW = re.compile(r"^ +(\d+) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+)$")


def run(args, deck):
    with tempfile.TemporaryDirectory(prefix="qvfrag.") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(deck)
        cmd = [os.path.abspath(args.binary), "deck.in"]
        if args.np > 1:
            cmd = [args.mpiexec, "-n", str(args.np)] + cmd
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    return out.stdout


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
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--np", type=int, default=1)
    args = ap.parse_args()
    failures = []

    text = run(args, WATER)
    reports = tables(text, 3)
    dipole = float(re.search(r"dipole = +(\S+) au", text).group(1))
    if len(reports) != 2:
        failures.append(f"{len(reports)} fragment reports, not 2")
    for rows, total, dq, plots in reports:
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
        if len(plots) != 75 * len(reports) or any(len(p[5:].split()) != 10 for p in plots):
            failures.append("plot lines are not 75 lines per report of a radius and 9 columns")
    if len(reports) == 2 and reports[0][:3] != reports[1][:3]:
        failures.append("NEWCHARGE differs from CHARGE_N")

    rows, total, dq, _ = tables(run(args, NEON), 1)[0]
    print(f"neon charge {rows[0][0]} |dipole| {rows[0][1]}")
    if abs(rows[0][0]) > 1e-6 or rows[0][1] > 1e-8:
        failures.append(f"neon fragment: charge {rows[0][0]}, dipole {rows[0][1]}")

    for f in failures:
        print("FAILED:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
