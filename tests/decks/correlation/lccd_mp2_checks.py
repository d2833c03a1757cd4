#!/usr/bin/env python3
# deck test: deck.lccd_mp2_checks timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The four finite-difference checks of LCCD+MP2 (print key LCCD_CHECKS) against the analytic
quantities the driver prints beside them.

"Y(num):" at fixed localised orbitals must equal the Lagrangian of the localised orbitals "Y:",
"D(num):" (the derivative by the packed AO Fock matrix) the AO correlation density "D:", the
relocalising "Y(num):" the Lagrangian of the canonical orbitals "Y0:" (localisation response
included), "Wx(num):" the localisation weights "Wx:" (the derivative by the dipole integrals).
Tolerance 1e-7 + 1e-6 max|analytic| per block: the central differences of step 1e-4 on energies
converged to 1e-10 agree to 2e-8; leaving the off-diagonal derivatives unhalved is off by 1e-2,
dropping the virtual localisation response moves "Y0:" by 4e-2 and "Wx:" by 2e-5 (its tolerance
1e-7).

Two H2 molecules (no symmetry), the first the inner fragment, all electrons: in 6-31G (1 occupied
and 3 virtual inner orbitals of the 2 and 6) on 1 process, in STO-3G (1 and 1 of 2 and 2) on 2.

Usage: lccd_mp2_checks.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

DECK = """$control task=energy theory=LCCD+MP2 basis=basis.lib print=lccd_checks $end
$molecule
 units=b cartesian
 set = %s
 1  0.3  0.2  4.0
 1  0.1 -0.1  5.4
/
 1  0.0  0.1  0.0
 1  0.2  1.5  0.3
$end
$scf convergence=1e-11 $end
"""
# analytic title, numerical title, its occurrence among the numerical ones
PAIRS = [("Y:", "Y(num):", 0), ("D:", "D(num):", 0), ("Y0:", "Y(num):", 1), ("Wx:", "Wx(num):", 0)]


def numbers_after(lines, title, occurrence):
    """The numbers of the lines that follow the occurrence-th line equal to title."""
    at = [k for k, line in enumerate(lines) if line.strip() == title][occurrence]
    values = []
    for line in lines[at + 1:]:
        try:
            row = [float(v) for v in line.split()]
        except ValueError:
            break
        if not row:
            break
        values += row
    return values


def main():
    args = deck_script.arguments()
    failures = 0
    with deck_script.scratch(args.data, "qvlccdchk.") as (work, env):
        for processes, basis in ((1, "6-31G"), (2, "STO-3G")):
            program = ed.launcher(work, os.path.abspath(args.binary), args.mpiexec, processes)
            lines = deck_script.run_in([program], work, env, DECK % basis, required="Wx(num):").splitlines()
            for analytic, numerical, occurrence in PAIRS:
                a = numbers_after(lines, analytic, 0)
                n = numbers_after(lines, numerical, occurrence)
                scale = max(abs(x) for x in a)
                worst = max(abs(x - y) for x, y in zip(a, n)) if len(a) == len(n) else float("inf")
                ok = len(a) == len(n) and worst <= 1e-7 + 1e-6 * scale
                failures += 0 if ok else 1
                print(f"{basis} np {processes} {analytic:4s} {len(a):3d} elements, largest {scale:.3e}, worst "
                      f"difference {worst:.3e} {'ok' if ok else 'FAIL'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
