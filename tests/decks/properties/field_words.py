#!/usr/bin/env python3
# deck test: deck.field_words timeout=900 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The $control field over the theory words: each word applies it or refuses it.

"derivative" rows: the word prints the derivative of its energy as its dipole. The printed dipole
("eng> D=", on the row's processes) along FIELD_DIR must equal the 4-point difference
(8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h of the energies in fields of h FIELD_DIR on one
process (h 1e-3 au) to 1e-5 au: the 4-point differences meet the dipoles of these words to 3e-9 on
water; a dipole of another density (the SCF's under a correlated energy, the RHF one under TCSCF)
lies 5e-4 au or more away.

"moves" rows: the word prints another density's dipole (the README says which) or none; its
energy must still move with the field: E(h) - E(-h) above 1e-5 Eh (they differ by 2e-4 or more;
a field left out gives 0), and the central differences over h and over 2h, which differ by
h^2 d3E/df3 / 2, within 1e-3 au of each other (every field converged to the same state: the
excited states' large third derivatives part them by up to 6e-4, the ground states' by 4e-5).

"refused" rows: a word without field terms must end with status 1 and the one line naming it,
when $control is read (no SCF iteration in the report); the tasks DIPOLE* likewise.

Water bent out of its symmetry plane in 6-31G (with cc-pVDZ-JKFIT for the fitted words), the
SCF to 1e-10; NH2 (doublet, UHF) for the open-shell rows.

Usage: field_words.py --binary PATH --data DIR [--mpiexec PATH] [--only WORD]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

WATER = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
NH2 = [(7, [0.0, 0.02, 0.28]), (1, [1.52, 0.0, -0.55]), (1, [-1.50, 0.05, -0.57])]
FIELD_DIR = (0.7, -0.5, 0.6)
STEP = 1e-3
TOL_DIPOLE = 1e-5
MIN_MOVE = 1e-5
TOL_SMOOTH = 1e-3
FIT = "6-31G&cc-pVDZ-JKFIT"
LOCAL = "$integral invert=0 $end"
MCSCF = "$mcscf occupied=2 virtual=2 iterations=300 $end"
CAS = "$mcscf core=1 occupied=2 virtual=2 convergence=1e-8 1e-8 $end"
PBE = "$dft functional=pbe $end"

# word, processes, molecule (multiplicity), basis set, further groups, further $control keys
DERIVATIVE = [
    ("HF", 2, "water", "6-31G", "", ""),
    ("HF", 1, "nh2", "6-31G", "", ""),
    ("HF2", 1, "water", "6-31G", "", ""),
    ("MP2", 1, "water", "6-31G", "", ""),
    ("MP3", 1, "water", "6-31G", "", ""),
    ("MP4SDTQ", 1, "water", "6-31G", "", ""),
    ("CID", 1, "water", "6-31G", "", ""),
    ("CISD", 1, "water", "6-31G", "", ""),
    ("CCD", 1, "water", "6-31G", "", ""),
    ("CCD4ST", 1, "water", "6-31G", "", ""),
    ("CCSD", 2, "water", "6-31G", "", ""),
    ("CCSD4T", 1, "water", "6-31G", "", ""),
    ("CIS", 1, "water", "6-31G", "", " state=1 2"),
    ("CIS01", 1, "water", "6-31G", "", " state=1 2"),
    ("LCCD+MP2", 1, "water", "6-31G", "", ""),
    ("LMP2_N5", 1, "water", "6-31G", "", ""),
    ("CID_OLD", 1, "water", "6-31G", "", ""),
    ("CASSCF", 2, "water", "6-31G", CAS, ""),
    ("DFT", 2, "water", FIT, "", ""),
    ("DFT_N4", 1, "water", "6-31G", "", ""),
    ("RIDFT", 1, "water", FIT, "", ""),
    ("LEDFT", 1, "water", FIT, LOCAL, ""),
    ("RIHF", 1, "water", FIT, "", ""),
    ("RIMP2", 2, "water", FIT, "", ""),
    ("RIHFDF", 1, "water", FIT, "", ""),
    ("LEHF", 2, "water", FIT, LOCAL, ""),
    ("LE2HF_N3", 1, "water", FIT, LOCAL, ""),
    ("LEMP2_N3", 1, "water", FIT, LOCAL, ""),
    ("LE2MP2_N3", 1, "water", FIT, LOCAL, ""),
    ("RILHF", 1, "water", FIT, LOCAL, ""),
    ("RN_CC02", 1, "water", "6-31G", "", ""),
    ("RM_HF", 1, "water", "6-31G", "", ""),
    ("RI_R_HF", 1, "water", FIT, "", ""),
]
MOVES = [
    ("PT4SDQ", 1, "water", "6-31G", "", ""),
    ("CCSDI", 1, "water", "6-31G", "", ""),
    ("CCSDSD", 1, "water", "6-31G", "", " state=1 2"),
    ("CC2", 1, "water", "6-31G", "", ""),
    ("CC0D", 1, "water", "6-31G", "", ""),
    ("CIS0", 1, "water", "6-31G", "", " state=1 2"),
    ("CIS2", 1, "water", "6-31G", "", " state=1 2"),
    ("CISDI", 1, "water", "6-31G", "", " state=1 2"),
    ("CISM", 1, "water", "6-31G", "", " state=1 2"),
    ("CI(2)", 1, "water", "6-31G", "", ""),
    ("LCCD", 1, "water", "6-31G", "", ""),
    ("MP2DF", 1, "water", "6-31G", "", ""),
    ("CCD_OLD", 1, "water", "6-31G", "", ""),
    ("CCD_OLD", 2, "nh2", "6-31G", "", ""),
    ("OMP2", 1, "water", "6-31G", "", ""),
    ("OCID", 2, "water", "6-31G", "", ""),
    ("TCSCF", 1, "water", "6-31G", "", ""),
    ("MCSCF", 1, "water", "6-31G", MCSCF, ""),
    ("GCI", 1, "water", "6-31G", CAS, " state=0,1"),
    ("OSDFT", 1, "water", FIT, PBE, ""),
    ("TDDFT", 1, "water", FIT, "", " state=1 2"),
    ("DFCIS", 1, "water", FIT, LOCAL, " state=1 2"),
    ("RIMP2DF", 1, "water", FIT, "", ""),
    ("RICCSD", 1, "water", FIT, "", ""),
    ("RILMP2", 1, "water", FIT, LOCAL, ""),
    ("R_CCSD", 1, "water", "6-31G", "", ""),
]
# word, task
REFUSED = [("NONE", "energy"), ("SCRIPT", "energy"), ("GUESS", "energy"), ("H0", "energy"), ("FREP", "energy"),
           ("6-12", "energy"), ("MMA", "energy"), ("MM0_N2", "energy"), ("AM", "energy"), ("AM_N1", "energy"),
           ("QM_N2C0", "energy"), ("QM_N2F", "energy"), ("H0", "dipole1"), ("6-12", "dipole")]


def deck(row, keys, task="energy"):
    word, _, molecule, basis, groups, control = row
    atoms = WATER if molecule == "water" else NH2
    lines = ["$control task=%s theory=%s basis=basis.lib%s%s $end" % (task, word, control, keys), "$molecule",
             " units=b cartesian"]
    lines += [" multiplicity=2"] if molecule == "nh2" else []
    lines += [" set = " + basis] + [" %d %.12f %.12f %.12f" % (z, *p) for z, p in atoms] + ["$end"]
    lines += ["$scf convergence=1e-10 iterations=100%s $end" % (" restrict=0" if molecule == "nh2" else "")]
    return "\n".join(lines + ([groups] if groups else []) + [""])


def field_keys(s):
    return "" if s == 0 else " field=%.10f,%.10f,%.10f" % tuple(s * STEP * f for f in FIELD_DIR)


def run(args, text, processes=1):
    """Status, report and standard error of the deck text run in a scratch folder."""
    with ds.scratch(args.data, "qvfw.") as (work, env):
        cmd = [args.binary]
        if processes > 1:
            cmd = [args.mpiexec, "-n", str(processes)] + cmd
        return ds.status_in(cmd, work, env, text, timeout=600)


def energy(args, row, s, processes=1):
    status, report, stderr = run(args, deck(row, field_keys(s)), processes)
    m = re.search(r"eng> E=\s*(\S+)", report)
    if status != 0 or m is None:
        raise RuntimeError("field %+d h: status %d, no energy\n%s%s" % (s, status, report[-1500:], stderr[-500:]))
    d = re.search(r"eng> D=(.*)", report)
    return float(m.group(1)), ([float(v) for v in d.group(1).split()] if d else None)


def label(row):
    return "%s %s np %d" % (row[0], row[2], row[1])


def check_derivative(args, row):
    e0, mu = energy(args, row, 0, row[1])
    e = {s: energy(args, row, s)[0] for s in (-2, -1, 1, 2)}
    fd = ds.four_point(e, STEP)
    printed = sum(m * f for m, f in zip(mu, FIELD_DIR)) if mu else float("nan")
    ok = abs(fd - printed) <= TOL_DIPOLE and abs(e[1] - e[-1]) > MIN_MOVE
    return ok, "%s: dipole along the field printed %.10f, differences %.10f (%.1e)" % (label(row), printed, fd,
                                                                                     fd - printed)


def check_moves(args, row):
    e = {s: energy(args, row, s, row[1] if s == 1 else 1)[0] for s in (-2, -1, 1, 2)}
    d1 = (e[1] - e[-1]) / (2 * STEP)
    d2 = (e[2] - e[-2]) / (4 * STEP)
    ok = abs(e[1] - e[-1]) > MIN_MOVE and abs(d1 - d2) <= TOL_SMOOTH
    return ok, "%s: E(h) - E(-h) %.3e, differences over h %.8f and 2h %.8f (%.1e)" % (label(row), e[1] - e[-1], d1,
                                                                                    d2, d2 - d1)


def check_refused(args, word, task):
    row = (word, 1, "water", "6-31G", "", "")
    keys = field_keys(1) if task == "energy" else ""
    status, report, stderr = run(args, deck(row, keys, task))
    if task == "energy":
        f = [s * STEP * x for s, x in zip((1, 1, 1), FIELD_DIR)]
        want = ("*** error in '$control' : field=%g,%g,%g: theory %s has no field terms (its energy would not "
                "change)" % (f[0], f[1], f[2], word))
    else:
        want = "*** error in '$control' : task=%s: theory %s has no field terms to differentiate" % (task.upper(),
                                                                                                     word)
    lines = [l.rstrip() for l in report.splitlines()]
    ok = status == 1 and lines.count(want) == 1 and not any("Initial Guess" in l for l in lines)
    return ok, "%s task %s: status %d%s" % (word, task, status, "" if ok else "\n" + "\n".join(lines[-6:]) + stderr)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.data = os.path.abspath(args.data)
    chosen = lambda w: not args.only or w in args.only.split(",")
    jobs = [(check_derivative, (args, r)) for r in DERIVATIVE if chosen(r[0])]
    jobs += [(check_moves, (args, r)) for r in MOVES if chosen(r[0])]
    jobs += [(check_refused, (args, w, t)) for w, t in REFUSED if chosen(w)]

    def one(job):
        try:
            return job[0](*job[1])
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            return False, "%s: %s" % (job[1][1] if isinstance(job[1][1], str) else label(job[1][1]), e)

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        for ok, line in pool.map(one, jobs):
            failures += 0 if ok else 1
            print(("ok   " if ok else "FAIL ") + line, flush=True)
    print("%d rows, %d failed" % (len(jobs), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
