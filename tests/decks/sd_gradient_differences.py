#!/usr/bin/env python3
"""End-to-end check of the closed-shell singles-doubles gradients by central differences of
printed energies.

For each case the gradient printed by task GRADIENT must equal central differences (step 5e-4
bohr) of the energy printed at displaced structures, to 1e-6 Eh/bohr, in two components (case k:
components k and k + 5 modulo 9), and each Cartesian direction must sum to zero over the atoms.
Water of the reference geometry A bent out of its symmetry plane (no component vanishes by
symmetry) in 6-31G, the smallest basis in which every density block and the frozen-core response
carry weight: one case per word, the ladder through the AO integrals (the default) or over the
stored four-virtual integrals ("$ci v4=1"), frozen O 1s (the default) or all electrons ("$scf
core=0"), 1 or 2 processes; CCSD also at a stretched structure. Truncation error of the
differences at this step about 2e-7, the energies converged to 1e-11. The CCSD excited state
(CCSDSD) in STO-3G, 1 and 3 processes, at half the step (the all-electron state 1 has a
truncation error of 1.2e-6 at the full step, 2.9e-7 at half, its Richardson value equal to the
printed gradient to 1e-9). Its state 3 is the lowest of the ground state's symmetry in the
planar molecule (A1; the others B2, A2), where the energy's derivative along the state's vectors
does not vanish.

The relaxed dipole ("eng> D=") of the dipole cases (MP3, CCSD) must equal central differences of
the energy in a field ("$control field=", E(F) = E(0) + mu . F + ...; step 2.5e-4 au, truncation about 2e-7)
to 1e-6 au in every component; the unrelaxed and the SCF dipoles are 1e-2 away.

Usage: sd_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory word (with the state keys of the CIS words), $scf keys, $ci keys
CASES = [("mp3", 1, "mp3", "", ""),
         ("mp4d", 2, "mp4d", "", ""),
         ("mp3 all electrons", 2, "mp3", " core=0", ""),
         ("mp4dq", 2, "mp4dq", "", ""),
         ("mp4sdq", 1, "mp4sdq", "", ""),
         ("mp4sdtq v4 all electrons", 2, "mp4sdtq", " core=0", " v4=1"),
         ("cid v4", 2, "cid", "", " v4=1"),
         ("cid", 1, "cid", "", ""),
         ("cisd", 1, "cisd", "", ""),
         ("ccd", 2, "ccd", "", ""),
         ("ccd4s", 2, "ccd4s", "", ""),
         ("ccd4st", 1, "ccd4st", "", ""),
         ("ccsd", 1, "ccsd", "", ""),
         ("ccsd stretched", 1, "ccsd", "", ""),
         ("ccsd(t) v4 all electrons", 2, "ccsd4t", " core=0", " v4=1"),
         ("ccsd[t]", 1, "ccsd4t#2", "", ""),
         ("ccsd4t#1", 2, "ccsd4t#1", "", ""),
         ("cis0 state 1", 1, "cis0 state=1 3", "", ""),
         ("cis2 state 1", 2, "cis2 state=1 3", "", ""),
         ("cis2x state 2 all electrons", 1, "cis2x state=2 3", " core=0", ""),
         ("ccsdsd state 2 v4 sto-3g", 1, "ccsdsd state=2 3", "", " v4=1"),
         ("ccsdsd state 1 v4 all electrons sto-3g", 3, "ccsdsd state=1 2", " core=0", " v4=1"),
         ("ccsdsd state 1 sto-3g", 3, "ccsdsd state=1 2", "", ""),
         ("ccsdsd state 3 sto-3g", 1, "ccsdsd state=3 4", "", "")]
# One O-H bond stretched by half: |t1| = 0.09, so the terms of higher order in the singles weigh.
STRETCHED = [(8, [0.0, -0.143225816552, 0.05]), (1, [2.638036840407, 1.636548822547, 0.0]),
             (1, [-1.638036840407, 1.236548822547, -0.1])]
STEP = 5e-4
TOL = 1e-6
DIPOLE_CASES = ["mp3", "ccsd"]
FIELD_STEP = 2.5e-4
DIPOLE_TOL = 1e-6


def atoms_of(case):
    return STRETCHED if "stretched" in case[0] else ATOMS


def deck(case, xyz, task, field=""):
    _, _, word, scf, ci = case
    lines = ["$control task=%s theory=%s basis=basis.lib%s $end" % (task, word, field), "$molecule",
             " units=b cartesian", " set = %s" % ("STO-3G" if "sto-3g" in case[0] else "6-31G")]
    lines += ed.atom_lines(atoms_of(case), xyz)
    lines += ["$end", "$scf convergence=1e-11%s $end" % scf]
    if ci:
        lines += ["$ci%s $end" % ci]
    return lines


def run(binary, work, env, case, xyz, task):
    return ed.run(binary, work, env, deck(case, xyz, task))


def dipole_check(binary, work, env, case, x0):
    """The printed relaxed dipole against field differences of the energy; returns failures."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(deck(case, x0, "energy") + [""]))
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    mu = [float(v) for v in re.search(r"eng> D=(.*)", out.stdout).group(1).split()]
    failures = 0
    for k in range(3):
        e = {}
        for s in (-1, 1):
            f = [0.0, 0.0, 0.0]
            f[k] = s * FIELD_STEP
            e[s] = ed.run(binary, work, env, deck(case, x0, "energy", " field=%.6f,%.6f,%.6f" % tuple(f)))[0]
        fd = (e[1] - e[-1]) / (2 * FIELD_STEP)
        ok = abs(fd - mu[k]) <= DIPOLE_TOL
        failures += 0 if ok else 1
        print(f"{case[0]} dipole {k}: printed {mu[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    chosen = [c for c in CASES if not args.cases or c[0] in args.cases.split(",")]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvsdgd.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for case in chosen:
            k = CASES.index(case)
            x0 = [c for _, p in atoms_of(case) for c in p]
            program = ed.launcher(work, binary, args.mpiexec, case[1])
            step = STEP / 2 if "sto-3g" in case[0] else STEP
            failures += ed.check_gradient(case[0], lambda x, task: run(program, work, env, case, x, task), x0,
                                          (k % 9, (k + 5) % 9), step, TOL, 1e-6)
            if case[0] in DIPOLE_CASES:
                failures += dipole_check(program, work, env, case, x0)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
