#!/usr/bin/env python3
# deck test: deck.iteration_limits.np1 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 1
# deck test: deck.iteration_limits.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2
"""Iterative methods held below the iterations they need: each run prints its iterations, ends with
one line naming the method, its limit and the key that raises it, exits with status 1 and gives no
result block ("eng>"), and leaves no file behind.

The counts needed come from the same decks with the limit raised (water of examples/first.in):
- CISD and CID: 11 and 10 amplitude iterations (STO-3G, 1e-6): 2 allowed.
- CCSD, one O-H bond stretched by half: the amplitudes need 22, their multipliers E1(CCSD) of the
  gradient 23 (1e-11): 22 allowed converges the amplitudes and stops the multipliers (the triples
  words' multipliers, which start from the amplitudes, need fewer than their amplitudes).
- CISDI: the ionised states' subspace of n (limit + 1) vectors, 1 allowed.
- CASSCF (6-31G, two in two) and MCSCF (STO-3G): 2 orbital iterations of some 8 needed.
Decks of single methods hold the rest (ccsd_water_limit, sd_water_ccd_limit, usd_ch2_ccsd_limit,
cc2_water_limit, ccsdsd_water_limit, local_mp2_not_converged, rimp2_water_iterations,
tddft_no_convergence, dirac_mp2_iterations5 and the SCF decks).

Usage: iteration_limits.py --binary PATH --data DIR [--mpiexec PATH] [--np N]
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = [" 8  0.0 -0.143225816552 0.0", " 1  1.638036840407 1.136548822547 0.0",
         " 1 -1.638036840407 1.136548822547 0.0"]
STRETCHED = [WATER[0], " 1  2.638036840407 1.636548822547 0.0", WATER[2]]
ATOMS = {"E1(CCSD)": STRETCHED}

# name, task, theory, control extras, basis set, groups, expected last line, iteration-line marker
CASES = [
    ("CISD", "energy", "cisd", "", "STO-3G", ["$ci iterations=2 $end"],
     ' CISD not converged in 2 iterations: no energy is given as a result; raise "iterations" in $ci', " it.  1:"),
    ("CID", "energy", "cid", "", "STO-3G", ["$ci iterations=2 $end"],
     ' CID not converged in 2 iterations: no energy is given as a result; raise "iterations" in $ci', " it.  1:"),
    ("E1(CCSD)", "gradient", "ccsd", "", "STO-3G", ["$scf convergence=1e-11 $end", "$ci iterations=22 $end"],
     ' E1(CCSD) not converged in 22 iterations: no energy is given as a result; raise "iterations" in $ci',
     " it. 21: G ="),
    ("CISDI", "energy", "cisdi", "state=2 2", "STO-3G", ["$scf core=0 $end", "$ci iterations=1 $end"],
     ' CISDI not converged in 2 vectors: no energy is given as a result; raise "iterations" in $ci', " st."),
    ("CASSCF", "energy", "casscf", "", "6-31G",
     ["$mcscf core=1 occupied=2 virtual=2 iterations=2 program=1 diagonalize=0 convergence=1e-8 $end"],
     ' CASSCF not converged in 2 iterations: no energy is given as a result; raise "iterations" in $mcscf',
     " it.  1:"),
    ("MCSCF", "energy", "mcscf", "", "STO-3G", ["$mcscf occupied=2 virtual=2 iterations=2 $end"],
     ' MCSCF not converged in 2 iterations: no energy is given as a result; raise "iterations" in $mcscf',
     " it.  1:"),
]


def deck(task, theory, extra, basis, groups, atoms):
    lines = ["Water, an iterative method at a limit set too low.",
             "$control task=%s theory=%s basis=basis.lib %s $end" % (task, theory, extra), "$molecule",
             " units=b cartesian", " set = %s" % basis] + atoms + ["$end"] + groups
    return "\n".join(lines) + "\n"


def main():
    args = ds.arguments()
    failed = []
    for name, task, theory, extra, basis, groups, last, marker in CASES:
        with tempfile.TemporaryDirectory(prefix="qv_limits_") as work:
            tmp = os.path.join(work, "tmp")
            os.mkdir(tmp)
            env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=tmp)
            with open(os.path.join(work, "deck.in"), "w") as f:
                f.write(deck(task, theory, extra, basis, groups, ATOMS.get(name, WATER)))
            cmd = [os.path.abspath(args.binary), "deck.in"]
            if args.np > 1:
                cmd = [args.mpiexec, "-n", str(args.np)] + cmd
            out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=300)
            lines = [l.rstrip() for l in out.stdout.splitlines()]
            faults = []
            if out.returncode == 0:
                faults.append("status 0")
            if lines.count(last) != 1:
                faults.append("not once: %r" % last)
            if not any(l.startswith(marker) for l in lines):
                faults.append("no iteration line %r" % marker)
            if "eng>" in out.stdout:
                faults.append("a result block")
            if os.listdir(tmp):
                faults.append("files left: %s" % os.listdir(tmp))
            print("%-10s %s" % (name, "; ".join(faults) if faults else "ok"))
            if faults:
                failed.append(name)
                print(out.stdout[-2000:])
    if failed:
        sys.exit("failed: " + ", ".join(failed))


if __name__ == "__main__":
    main()
