#!/usr/bin/env python3
# deck test: deck.le_fixed_orbitals timeout=120 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""The pair-fit Hartree-Fock energy (theories LEHF_N3, LE2HF_N3) at fixed orbitals, and the
stationarity of the plain pair-fit SCF's end point in its own energy.

Nitrogen molecule in cc-pVDZ with cc-pVDZ-JKFIT, the plain inverse of the metric. An energy at
fixed orbitals is the " it=  0:" line of a run that reads them ("$guess read=1",
"iterations=0": one pass, whose energy is that of the orbitals as read; the run then ends
with its not-converged status, which is expected here).
1. At RIHF's converged orbitals the plain pair fit lies within 3e-3 Eh of RIHF's energy
   (1.0e-3 here; a wrong fit block is off by hartrees) and the robust fit within 3e-5 (7.5e-6,
   second order in the fit error).
2. From the atomic guess the plain pair-fit SCF ends far below RIHF (3.6 Eh: the constrained
   pair fit of a pair of heavy atoms has orbitals whose fitted Coulomb and exchange energies
   are hartrees too low, and nothing bounds the energy from below). The run refuses that end
   point with one line giving its energy and the robust estimate of the same orbitals; the
   estimate must be the robust fit's energy of the orbitals it saved (within 1e-8 Eh; the
   plain energy lies 5.4 Eh below it, the bound is 0.19). Its end point must be
   stationary in the energy the program prints, so that the Fock matrices are that energy's
   derivative: the central difference over rotations exp(+-t K) of the converged orbitals, K a
   fixed occupied-virtual generator of unit norm that mixes every pair, t = 1e-3, is below
   2e-6 Eh (3.8e-8 here). An energy carrying 1% more Coulomb energy than its Fock matrices
   derive from gives 3.8e-4 there; a Coulomb matrix 0.1% off the derivative (the fit-on-b part
   of each unlike pair weighted 1.001) keeps the SCF from converging at all.
The runs take the number of processes of --np. Seconds: 1.5 on 1 process, 3 on 2.

Usage: le_fixed_orbitals.py --binary PATH --data DIR [--mpiexec PATH] [--np N]
"""
import array
import math
import os
import re
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

DECK = """$control task=energy theory={theory} basis=basis.lib save=n2.orb $end
$molecule
 units=b cartesian
 set = cc-pVDZ&cc-pVDZ-JKFIT
 7  0.0  0.0  0.0
 7  0.0  0.0  2.07
$end
$scf convergence=1e-9 iterations={iterations} $end
$integral invert=0 $end
"""
READ = "$guess read=1 $end\n"


def report(argv, work, env, deck):
    """The report of one run (any status)."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write(deck)
    out = subprocess.run(argv + ["deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    return out.stdout + out.stderr


def converged(argv, work, env, theory, start=""):
    """Energy of a converged SCF; its orbitals stay in n2.orb."""
    text = report(argv, work, env, DECK.format(theory=theory, iterations=100) + start)
    found = re.search(r"eng> E=\s*(\S+)", text)
    if " converged!" not in text or found is None:
        sys.exit("%s did not converge:\n%s" % (theory, text[-3000:]))
    return float(found.group(1))


REFUSED = re.compile(r" theory LEHF_N3: E=(\S+) lies below the robust estimate E=(\S+) of the same orbitals "
                     r"by more than \S+: the pair fit has failed here, use theory=LE2HF_N3")


def refused(argv, work, env):
    """(plain energy, robust estimate) of the refused plain SCF; its orbitals stay in n2.orb."""
    text = report(argv, work, env, DECK.format(theory="lehf_n3", iterations=100))
    found = REFUSED.search(text)
    if " converged!" not in text or found is None or "eng> E=" in text:
        sys.exit("lehf_n3 was not refused after converging:\n%s" % text[-3000:])
    return float(found.group(1)), float(found.group(2))


def fixed(argv, work, env, theory, orbitals):
    """Energy of the orbitals of the file orbitals (n2.orb is overwritten by the run)."""
    shutil.copyfile(os.path.join(work, orbitals), os.path.join(work, "n2.orb"))
    text = report(argv, work, env, DECK.format(theory=theory, iterations=0) + READ)
    found = re.search(r" it=  0: E=\s*(\S+)", text)
    if found is None or "vectors from 'n2.orb'" not in text:
        sys.exit("%s at fixed orbitals failed:\n%s" % (theory, text[-3000:]))
    return float(found.group(1))


def read_orbitals(path):
    """(N, alpha energies, alpha orbitals as rows) of an orbital file."""
    with open(path, "rb") as f:
        raw = f.read()
    n = struct.unpack("i", raw[:4])[0]
    values = array.array("d")
    values.frombytes(raw[4:])
    return n, values[:n], [list(values[n + k * n:n + (k + 1) * n]) for k in range(n)]


def write_orbitals(path, n, energies, rows):
    """A closed-shell orbital file: the alpha set twice."""
    coefficients = array.array("d", [x for row in rows for x in row]).tobytes()
    with open(path, "wb") as f:
        f.write(struct.pack("i", n))
        for _ in range(2):
            f.write(energies.tobytes())
            f.write(coefficients)


def rotated(rows, occupied, t):
    """The orbitals exp(t K) applied to rows: K_ai = -K_ia over occupied i and virtual a, every
    element non-zero, unit Frobenius norm (series to convergence; t K is small)."""
    n = len(rows)
    K = [[0.0] * n for _ in range(n)]
    for i in range(occupied):
        for a in range(occupied, n):
            K[a][i] = math.sin(1.0 + 0.7 * i + 0.37 * a)
            K[i][a] = -K[a][i]
    norm = math.sqrt(sum(x * x for row in K for x in row))
    K = [[t * x / norm for x in row] for row in K]
    U = [[float(p == q) for q in range(n)] for p in range(n)]
    term = [row[:] for row in U]
    for k in range(1, 30):
        term = [[sum(term[p][r] * K[r][q] for r in range(n)) / k for q in range(n)] for p in range(n)]
        U = [[U[p][q] + term[p][q] for q in range(n)] for p in range(n)]
        if max(abs(x) for row in term for x in row) < 1e-18:
            break
    # New orbital q = sum_p U[p][q] orbital p.
    return [[sum(U[p][q] * rows[p][m] for p in range(n)) for m in range(n)] for q in range(n)]


def main():
    args = deck_script.arguments()
    argv = [os.path.abspath(args.binary)]
    if args.np > 1:
        argv = [args.mpiexec, "-n", str(args.np)] + argv
    failures = []
    with deck_script.scratch(args.data, "le_fixed_") as (work, env):
        e_ri = converged(argv, work, env, "rihf")
        shutil.copyfile(os.path.join(work, "n2.orb"), os.path.join(work, "rihf.orb"))
        for theory, tol in (("lehf_n3", 3e-3), ("le2hf_n3", 3e-5)):
            d = fixed(argv, work, env, theory, "rihf.orb") - e_ri
            print("%-9s at RIHF orbitals: E - E(RIHF) = %.3e (tolerance %.0e)" % (theory, d, tol))
            if not abs(d) < tol:
                failures.append(theory + " at RIHF orbitals")
        e_le, estimate = refused(argv, work, env)
        print("lehf_n3 converged: E - E(RIHF) = %.6f" % (e_le - e_ri))
        n, energies, rows = read_orbitals(os.path.join(work, "n2.orb"))
        shutil.copyfile(os.path.join(work, "n2.orb"), os.path.join(work, "lehf.orb"))
        d = fixed(argv, work, env, "le2hf_n3", "lehf.orb") - estimate
        print("lehf_n3 refusal: estimate - E(le2hf_n3, its orbitals) = %.3e (tolerance 1e-8)" % -d)
        if not abs(d) < 1e-8:
            failures.append("the robust estimate of the refusal")
        t = 1e-3
        e = []
        for sign in (1, -1):
            write_orbitals(os.path.join(work, "turned.orb"), n, energies, rotated(rows, 7, sign * t))
            e.append(fixed(argv, work, env, "lehf_n3", "turned.orb"))
        slope = (e[0] - e[1]) / (2 * t)
        print("lehf_n3 end point: dE/dt = %.3e (tolerance 2e-6)" % slope)
        if not abs(slope) < 2e-6:
            failures.append("stationarity of the lehf_n3 end point")
    if failures:
        sys.exit("FAILED: " + ", ".join(failures))
    print("all checks passed")


if __name__ == "__main__":
    main()
