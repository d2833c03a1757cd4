#!/usr/bin/env python3
# deck test: deck.sd_gradient_differences.shard0 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --shards 3 --shard 0
# deck test: deck.sd_gradient_differences.shard1 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --shards 3 --shard 1
# deck test: deck.sd_gradient_differences.shard2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --shards 3 --shard 2
"""End-to-end check of the closed-shell singles-doubles gradients by central differences of
printed energies.

For each case the gradient printed by task GRADIENT (on the case's processes) must equal the
central difference of the energy printed at displaced structures (on one process) along one
displacement that moves every coordinate (energy_differences.direction), to 1e-6 Eh/bohr, each
Cartesian direction must sum to zero over the atoms, and the energy the gradient run prints must
lie within 1e-6 Eh of the displaced energies' mean (energy_differences.check_gradient_split). Water of the reference geometry A bent out of its symmetry plane (no component
vanishes by symmetry) in 6-31G, the smallest basis in which every density block and the
frozen-core response carry weight: one case per word, the ladder through the AO integrals (the
default) or over the stored four-virtual integrals ("$ci v4=1"), frozen O 1s (the default) or all
electrons ("$scf core=0"), 1 or 2 processes; CCSD also at a stretched structure. Step 2.5e-4 bohr:
truncation error of the differences about 1.3e-7 (MP3 4.0e-7 at twice the step, 1.0e-7 here).
The gradient runs converge to 1e-11, the displaced energies to 1e-10 (water's CCSD energy at
1e-9 equals that at 1e-11 to 1e-12 Eh). The CCSD excited state (CCSDSD) in STO-3G, 1 and 3
processes, at a fourth of the step (truncation error at most 1.5e-7, 5.3e-7 at twice that step).
Its state 3 is the lowest of the ground state's symmetry in the planar molecule (A1; the others
B2, A2), where the energy's derivative along the state's vectors does not vanish.

The relaxed dipole ("eng> D=", printed by the gradient run) of the dipole cases (MP3, CCSD) must
equal the central difference of the energy (on one process) in a field along a direction with
every component (energy_differences.check_dipole_along; "$control field=", E(F) = E(0) + mu . F
+ ...; step 1.25e-4 au, truncation about 1e-7) to 1e-6 au, and the field energies' mean must lie
within 1e-6 Eh of the gradient run's energy; the unrelaxed and the SCF dipoles are 1e-2 away.

The cases go to --shards shards of about equal time (each case in one of them); --shard picks
one.

Usage: sd_gradient_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
                                  [--shards N --shard K]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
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
         ("ccsdsd state 1 sto-3g", 1, "ccsdsd state=1 2", "", ""),
         # Its left vector needs some 150-300 iterations to 1e-11, the count moving with the last bits of
         # the ground-state amplitudes (an unconverged one is no result).
         ("ccsdsd state 3 sto-3g", 1, "ccsdsd state=3 4", "", " iterations=512")]
# One O-H bond stretched by half: |t1| = 0.09, so the terms of higher order in the singles weigh.
STRETCHED = [(8, [0.0, -0.143225816552, 0.05]), (1, [2.638036840407, 1.636548822547, 0.0]),
             (1, [-1.638036840407, 1.236548822547, -0.1])]
STEP = 2.5e-4
ENERGY_CONVERGENCE = "1e-10"
TOL = 1e-6
DIPOLE_CASES = ["mp3", "ccsd"]
FIELD_STEP = 1.25e-4
DIPOLE_TOL = 1e-6
# CPU seconds of each case in Release on a busy machine (the dipole's field runs with mp3 and ccsd).
# The shards take the cases longest first, each to the shard with the least time so far.
SECONDS = {
    "mp3": 1.2, "mp4d": 1.0, "mp3 all electrons": 1.0, "mp4dq": 1.0, "mp4sdq": 0.7,
    "mp4sdtq v4 all electrons": 1.0, "cid v4": 0.9, "cid": 0.8, "cisd": 0.6, "ccd": 1.2, "ccd4s": 1.2,
    "ccd4st": 0.8, "ccsd": 1.4, "ccsd stretched": 0.9, "ccsd(t) v4 all electrons": 1.3, "ccsd[t]": 0.8,
    "ccsd4t#1": 1.5, "cis0 state 1": 0.7, "cis2 state 1": 1.0, "cis2x state 2 all electrons": 0.6,
    "ccsdsd state 2 v4 sto-3g": 1.0, "ccsdsd state 1 v4 all electrons sto-3g": 2.7, "ccsdsd state 1 sto-3g": 1.5,
    "ccsdsd state 3 sto-3g": 1.3}


def atoms_of(case):
    return STRETCHED if "stretched" in case[0] else ATOMS


def deck(case, xyz, task, field=""):
    _, _, word, scf, ci = case
    lines = ["$control task=%s theory=%s basis=basis.lib%s $end" % (task, word, field), "$molecule",
             " units=b cartesian", " set = %s" % ("STO-3G" if "sto-3g" in case[0] else "6-31G")]
    lines += ed.atom_lines(atoms_of(case), xyz)
    lines += ["$end", "$scf convergence=%s%s $end" % (ENERGY_CONVERGENCE if task == "energy" else "1e-11", scf)]
    if ci:
        lines += ["$ci%s $end" % ci]
    return lines


def run(binary, work, env, case, xyz, task):
    return ed.run(binary, work, env, deck(case, xyz, task))


def run_keeping_dipole(binary, work, env, case, xyz, task, kept):
    """run, keeping the printed energy and dipole (if any) in kept."""
    report = deck_script.run_in([binary], work, env, deck(case, xyz, task))
    found = re.search(r"eng> D=(.*)", report)
    kept[:] = [ed.energy_gradient(report)[0], [float(v) for v in found.group(1).split()] if found else None]
    return ed.energy_gradient(report)


def shard_of(labels, shards):
    """The shard of each case: greedy longest first, ties by table order."""
    load = [0.0] * shards
    where = {}
    for label in sorted(labels, key=lambda c: -SECONDS.get(c, 1.0)):
        k = min(range(shards), key=lambda i: (load[i], i))
        where[label] = k
        load[k] += SECONDS.get(label, 1.0)
    return where


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default="")
    ap.add_argument("--shards", type=int, default=1)
    ap.add_argument("--shard", type=int, default=0)
    args = ap.parse_args()
    if args.shards < 1 or not 0 <= args.shard < args.shards:
        sys.exit(f"bad shard {args.shard} of {args.shards}")
    binary = os.path.abspath(args.binary)
    where = shard_of([c[0] for c in CASES], args.shards)
    chosen = [c for c in CASES if (not args.cases or c[0] in args.cases.split(",")) and where[c[0]] == args.shard]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvsdgd.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for case in chosen:
            k = CASES.index(case)
            x0 = [c for _, p in atoms_of(case) for c in p]
            program = ed.launcher(work, binary, args.mpiexec, case[1])
            step = STEP / 4 if "sto-3g" in case[0] else STEP
            kept = []
            failures += ed.check_gradient_split(
                case[0], lambda x, task: run_keeping_dipole(program, work, env, case, x, task, kept),
                lambda x, task: run(binary, work, env, case, x, task), x0, ed.direction(len(x0) // 3, k), step, TOL,
                1e-6, 1e-6)
            if case[0] in DIPOLE_CASES:
                failures += ed.check_dipole_along(
                    case[0], lambda keys: ed.run(binary, work, env, deck(case, x0, "energy", keys))[0], kept[0],
                    kept[1], FIELD_STEP, DIPOLE_TOL, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
