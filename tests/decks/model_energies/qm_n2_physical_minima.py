#!/usr/bin/env python3
# deck test: deck.qm_n2_physical_minima processors=2 timeout=300 -- --binary {binary} --data {decks}/model_energies --mpiexec {mpiexec}
"""Theory QM_N2 gives a result only for a physical density, on the set that holds only the terms it
shares with theory QM (qm_n2_water.qm), where theory QM on one process is the independent value.

Nothing in the QM_N2 SCF holds the electron count: a level of energy e and occupation p adds
2 e (3p^2 - 2p^3) + 2 a (p - p^2)^2 to the energy, whose curvature at p = 1 is 4a - 12e, so an
occupied level above a third of the idempotency penalty a is no minimum there; the SCF then settles
at a fractional density (the level's P beyond 1) or loses a pair. Each molecule is first run with
theory QM ($scf print=2): its energy and its highest occupied level e (the column marked "o").
Rows "physical": QM_N2 with the penalty the molecule needs, above 3e (the row's factor), must give
theory QM's energy to 1e-9 (the SCF runs to 1e-10; the fractional minima lie 1e-4 and more away).
Rows "refused": a penalty below 3e (5 % below: a fractional minimum that held the count to within
2e-3 of a pair and used to pass with status 0; the default 1: a lost pair) must end with status 1,
no result, and the one line naming QM_N2 with the count error and the idempotency error Q, the
figures of the last printed "na=" and "Q =" lines, and the advice of a larger "penalty".

Usage: qm_n2_physical_minima.py --binary PATH --data DIR --mpiexec PATH (DIR: the folder of qm_n2_water.qm)
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

MOLECULES = {
    "hydroxide": (-1, [(8, 0.0, 0.0, 0.0), (1, 0.0, 0.0, 1.83)]),
    "peroxide": (0, [(8, 0.0, 1.37, -0.1), (8, 0.0, -1.37, -0.1), (1, 1.6, 1.6, 0.8), (1, -1.6, -1.62, 0.82)]),
    "hydronium": (1, [(8, 0.0, 0.0, 0.2), (1, 0.0, 1.78, -0.4), (1, 1.54, -0.89, -0.4), (1, -1.54, -0.89, -0.42)]),
    "water dimer": (0, [(8, 0.0, 0.0, 0.22), (1, 0.0, 1.43, -0.89), (1, 0.0, -1.43, -0.89),
                        (8, 0.0, 0.0, 5.9), (1, 0.0, 1.43, 6.9), (1, 0.0, -1.43, 6.9)]),
}

# (molecule, penalty as (factor of 3e, added), processes, outcome)
ROWS = [
    ("peroxide", (1.05, 0.0), 1, "physical"),
    ("peroxide", (0.95, 0.0), 1, "refused"),
    ("peroxide", (0.0, 1.0), 1, "refused"),
    ("hydronium", (1.05, 0.0), 2, "physical"),
    ("hydronium", (0.95, 0.0), 2, "refused"),
    # Theory QM's minimum of the dimer (8.5765 Eh; its SCF used to stop at a
    # saddle, 11.4586 Eh): 5 % above 3e the SCF from the start density loses
    # a pair on its way.
    ("water dimer", (1.05, 0.0), 1, "refused"),
    ("water dimer", (0.95, 0.0), 1, "refused"),
    # 5 % above 3e the hydroxide's SCF still loses a pair on its way from the start density.
    ("hydroxide", (1.0, 1.0), 1, "physical"),
    ("hydroxide", (0.95, 0.0), 1, "refused"),
]

LINE = re.compile(r"^ QM_N2 SCF minimum is no physical density: electron-count error (\S+) of each spin \(of (\d+)\)"
                  r" and idempotency error Q = (\S+), over 1e-06 per electron: no energy is given as a result;"
                  r" a larger \"penalty\" in \$scf holds the count$", re.M)


def deck(theory, molecule, scf):
    charge, atoms = MOLECULES[molecule]
    lines = ["QM_N2 physical minima.",
             "$control task=energy theory=%s basis=qm_n2_water.qm print=energy $end" % theory,
             "$scf %s $end" % scf, "$molecule", " charge=%d" % charge, " units=b cartesian"]
    lines += [" %d %.6f %.6f %.6f" % a for a in atoms]
    return "\n".join(lines + ["$end", ""])


def run(args, text, np_=1):
    with tempfile.TemporaryDirectory(prefix="qvn2min.") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(text)
        cmd = [os.path.abspath(args.binary), "deck.in"]
        if np_ > 1:
            cmd = [args.mpiexec, "-n", str(np_)] + cmd
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=120)
        return out.returncode, out.stdout


def theory_qm(args, molecule):
    """Theory QM's energy and highest occupied level."""
    code, out = run(args, deck("qm", molecule, "print=2 iterations=100 convergence=1e-10"))
    if code != 0:
        sys.exit(f"{molecule}: theory QM failed\n{out[-2000:]}")
    energy = float(re.search(r"eng> E=\s*(\S+)", out).group(1))
    levels = [float(v) for v in re.search(r"^\s+e:(.*)$", out, re.M).group(1).split()]
    header = re.search(r"^\s+i at l  m(.*)$", out, re.M).group(1)
    occupied = [int(n) for n, mark in re.findall(r"(\d+)( [ov])?", header) if mark.strip() == "o"][0]
    return energy, levels[occupied - 1]


def same(line, printed):
    """A figure of the line (3 digits) is the printed one (8 decimals)."""
    return abs(float(line) - float(printed)) <= 5e-9 + 5e-3 * abs(float(printed))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="mpiexec")
    args = ap.parse_args()
    reference = {m: theory_qm(args, m) for m in sorted({r[0] for r in ROWS})}
    faults = []
    for molecule, (factor, added), np_, outcome in ROWS:
        energy, level = reference[molecule]
        penalty = factor * 3 * level + added
        name = f"{molecule}, penalty {penalty:.4f} (3e = {3 * level:.5f}), {np_} process(es)"
        code, out = run(args, deck("qm_n2", molecule, "direct=0 iterations=200 convergence=1e-10 penalty=%.4f,1"
                                   % penalty), np_)
        got = re.search(r"eng> E=\s*(\S+)", out)
        if outcome == "physical":
            if code != 0 or not got or abs(float(got.group(1)) - energy) > 1e-9:
                faults.append(f"{name}: status {code}, E {got.group(1) if got else None}, theory QM {energy:.13f}\n"
                              + out[-1500:])
            continue
        lines = LINE.findall(out)
        na = re.findall(r"^na=\s*(\S+)", out, re.M)
        q = re.findall(r"^Q =\s*(\S+)", out, re.M)
        fault = []
        if code != 1:
            fault.append(f"status {code}")
        if got:
            fault.append("a result")
        if len(lines) != 1:
            fault.append(f"{len(lines)} refusal lines")
        elif not na or not q or not same(lines[0][0], na[-1]) or not same(lines[0][2], q[-1]):
            fault.append(f"figures {lines[0]} not the last na= {na[-1:]} and Q = {q[-1:]}")
        if fault:
            faults.append(f"{name}: " + "; ".join(fault) + "\n" + out[-1500:])
    for f in faults:
        print("FAIL:", f)
    print(f"{len(ROWS)} rows, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
