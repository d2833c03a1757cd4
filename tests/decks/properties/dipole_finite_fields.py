#!/usr/bin/env python3
# deck test: deck.dipole_finite_fields processors=2 timeout=300 -- --binary {binary} --data {source}/data
# deck test: deck.dipole_finite_fields.np2 processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --np 2 --only np2
"""End-to-end check of the dipole each theory word prints beside its energy, against field differences.

The field of "$control field" adds +f.mu to the energy, so the dipole of an energy is +dE/df. For
each row the reference is the 4-point difference (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h,
h = 1e-3 au, of the word's own energy (task ENERGY at fields along the general direction U; SCF and
correlated equations converged to 1e-10), compared with the projection on U of the dipole of the
result block ("eng> D="). Water, turned so that no component vanishes by symmetry, in 6-31G (STO-3G
and cc-pVDZ where named). What a row asks of the run:

  own        the printed dipole is the derivative: within TOL (1e-6 au; the printed dipoles of the
             words here lie 1e-8 to 8e-8 from the differences, the wrong densities 4e-2 to 0.7 au away)
  none       the result block holds no dipole, and one line says so
  reference  the line naming the SCF reference's dipole; the printed dipole is the derivative of the
             reference's SCF energy (its own differences, in the row's basis and charge) within TOL,
             and lies more than 1e-3 au from the derivative of the word's energy
  unrelaxed  the line naming the expectation value; the dipole lies more than 1e-5 au from the
             derivative (CI(2) of the closed shell, whose relaxed one at task GRADIENT lies within
             TOL, and of the cation's restricted open shell, which has no gradient)

TDDFT's relaxed dipole lies 1.7e-6 au from its differences at every response threshold (its state
gradient misses the energy's differences in the same way): its row has TOL_TDDFT, 1e-5, still far
from the ground state's dipole (0.38 au off). Rows whose name holds np2 run again on two processes
with --np 2 (the marks of the result block are the master's).

The CASSCF row is the relaxed density of the third state of a three-state average, on HOF in 6-31G
(CAS(4,4) over two core orbitals), along x only: there the differences over h and h/2 agree to
1.4e-8 (along y, whose fifth derivative is larger, they part by 1e-5). Its multipliers left at the
48-vector cap (residual 2.6e-5) put the dipole 2.7e-6 au off; converged, 8.5e-9.

Usage: dipole_finite_fields.py --binary PATH --data DIR [--mpiexec PATH --np N] [--only WORD]
"""
import argparse
import concurrent.futures
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402

# Water in bohr, turned to a general orientation; the field direction U has every component.
ATOMS = [(8, (0.1, -0.15, 0.05)), (1, (1.40, 1.25, -0.62)), (1, (-1.55, 0.95, 0.81))]
_U = (0.48, -0.62, 0.62)
U = tuple(u / math.sqrt(sum(v * v for v in _U)) for u in _U)
STEP = 1e-3
TOL = 1e-6
TOL_TDDFT = 1e-5
NOT_DERIVATIVE = 1e-3  # a reference dipole lies this far from the derivative of the word's energy at least
NOT_RELAXED = 1e-5

NONE_LINE = "The result block holds no dipole of the %s energy"
REFERENCE_LINE = "The dipole of the result block is the SCF reference's, not the derivative of the %s energy"
UNRELAXED_LINE = "The dipole of the result block is the expectation value of the %s state's own density"

CATION = " charge=1 multiplicity=2"
KS = "$dft functional=vwn $end\n$grid accuracy=1e-12 nadd=-28 $end\n$integral invert=0 $end"
FIT = "$integral invert=0 $end"

# HOF in bohr, and the field direction of its row.
HOF = [(8, (0.0, 0.0, 0.0)), (1, (1.833034340887, 0.037794522493, 0.113383567478)),
       (9, (-0.341057770972, 2.699738330685, 0.0))]
X = (1.0, 0.0, 0.0)
THIRDS = "weight=0.3333333333333333,0.3333333333333333,0.3333333333333334"
CAS_HOF = "$mcscf core=2 occupied=2 virtual=2 iterations=200 convergence=1e-12 $end"

# A setting: word, control keys, basis set, molecule keys, further groups.
SETTINGS = {
    "HF": ("HF", "", "6-31G", "", ""),
    "HF sto": ("HF", "", "STO-3G", "", ""),
    "HF cation": ("HF", "", "6-31G", CATION, ""),
    "RIHF dz": ("RIHF", "", "cc-pVDZ", "", FIT),
    "MP2": ("MP2", "", "6-31G", "", ""),
    "TCSCF": ("TCSCF", "", "6-31G", "", ""),
    "CISM": ("CISM", "state=1 3", "6-31G", "", ""),
    "CIS0": ("CIS0", "state=1 3", "6-31G", "", ""),
    "CIS0 reference": ("CIS0", "state=0 3", "6-31G", "", ""),
    "LCCD": ("LCCD", "", "6-31G", "", ""),
    "CCSDSD": ("CCSDSD", "state=1 3", "STO-3G", "", ""),
    "CISDI": ("CISDI", "state=1 2", "STO-3G", "", ""),
    "PT4SDQ": ("PT4SDQ", "", "6-31G", "", ""),
    "PT4SDTQ": ("PT4SDTQ", "", "6-31G", "", ""),
    "TDDFT": ("TDDFT", "state=1", "STO-3G&def2-universal-jkfit", "", KS),
    "CC2": ("CC2", "", "6-31G", "", ""),
    "CC0D": ("CC0D", "", "6-31G", "", ""),
    "CC02": ("CC02", "", "6-31G", "", ""),
    "CCSDI": ("CCSDI", "", "STO-3G", "", ""),
    "CCD_OLD": ("CCD_OLD", "", "6-31G", "", ""),
    "OMP2": ("OMP2", "", "6-31G", "", ""),
    "MP2DF": ("MP2DF", "", "6-31G", "", ""),
    "LMP2": ("LMP2", "", "6-31G", "", "$integral direct=1 $end"),
    "RILMP2": ("RILMP2", "", "cc-pVDZ", "", FIT),
    "RICCSD": ("RICCSD", "", "cc-pVDZ", "", FIT),
    "CID_OLD uhf": ("CID_OLD", "", "6-31G", CATION, ""),
    "CI(2)": ("CI(2)", "", "STO-3G", "", ""),
    "CI(2) rohf": ("CI(2)", "", "STO-3G", CATION, ""),
    "CASSCF average": ("CASSCF", "state=2,3 " + THIRDS, "6-31G", "", CAS_HOF),
}
# The settings on another molecule than water: its atoms and the field direction.
MOLECULE = {"CASSCF average": (HOF, X)}
# Further "$scf" keys of a setting.
SCF_KEYS = {"CI(2) rohf": " restrict=1"}
# The unrelaxed settings whose line points to task GRADIENT (the others have no gradient).
GRADIENT_SAID = {"CI(2)": True, "CI(2) rohf": False}

# Rows: name, setting, task, kind, the setting of the reference SCF (reference rows).
ROWS = [
    ("HF np2", "HF", "energy", "own", None),
    ("MP2", "MP2", "energy", "own", None),
    ("TCSCF", "TCSCF", "energy", "none", None),
    ("CISM", "CISM", "energy", "none", None),
    ("CIS0 energy np2", "CIS0", "energy", "none", None),
    ("CIS0 gradient np2", "CIS0", "gradient", "own", None),
    ("CIS0 state 0", "CIS0 reference", "energy", "own", None),
    ("LCCD energy", "LCCD", "energy", "own", None),
    ("LCCD gradient", "LCCD", "gradient", "own", None),
    ("CCSDSD energy", "CCSDSD", "energy", "none", None),
    ("CCSDSD gradient", "CCSDSD", "gradient", "own", None),
    ("CISDI energy", "CISDI", "energy", "none", None),
    ("CISDI gradient", "CISDI", "gradient", "own", None),
    ("PT4SDQ energy", "PT4SDQ", "energy", "none", None),
    ("PT4SDQ gradient", "PT4SDQ", "gradient", "own", None),
    ("PT4SDTQ energy", "PT4SDTQ", "energy", "none", None),
    ("PT4SDTQ gradient", "PT4SDTQ", "gradient", "own", None),
    ("TDDFT energy", "TDDFT", "energy", "none", None),
    ("TDDFT gradient", "TDDFT", "gradient", "own", None),
    ("CC2 np2", "CC2", "energy", "reference", "HF"),
    ("CC0D", "CC0D", "energy", "reference", "HF"),
    ("CC02", "CC02", "energy", "reference", "HF"),
    ("CCSDI", "CCSDI", "energy", "reference", "HF sto"),
    ("CCD_OLD", "CCD_OLD", "energy", "reference", "HF"),
    ("OMP2", "OMP2", "energy", "reference", "HF"),
    ("MP2DF", "MP2DF", "energy", "reference", "HF"),
    ("LMP2", "LMP2", "energy", "reference", "HF"),
    ("RILMP2", "RILMP2", "energy", "reference", "RIHF dz"),
    ("RICCSD", "RICCSD", "energy", "reference", "RIHF dz"),
    ("CID_OLD unrestricted", "CID_OLD uhf", "energy", "reference", "HF cation"),
    ("CI(2) energy", "CI(2)", "energy", "unrelaxed", None),
    ("CI(2) gradient", "CI(2)", "gradient", "own", None),
    ("CI(2) open shell", "CI(2) rohf", "energy", "unrelaxed", None),
    ("CASSCF state 2 of 3", "CASSCF average", "energy", "own", None),
]


def deck(setting, task, field):
    word, keys, basis, molecule, groups = SETTINGS[setting]
    lines = ["$control task=%s theory=%s basis=basis.lib field=%.12f,%.12f,%.12f %s $end"
             % (task, word, field[0], field[1], field[2], keys),
             "$molecule", " units=b cartesian" + ("\n" + molecule if molecule else ""), " set = " + basis]
    lines += [" %d %.10f %.10f %.10f" % (z, *xyz) for z, xyz in MOLECULE.get(setting, (ATOMS, U))[0]]
    lines += ["$end", "$scf convergence=1e-10,1e-10%s $end" % SCF_KEYS.get(setting, ""), groups, ""]
    return "\n".join(lines)


def run(args, text, processes=1):
    """The report of one run (a failed one ends the check with its output)."""
    with ds.scratch(args.data, "qvdff.") as (work, env):
        cmd = [os.path.abspath(args.binary)]
        if processes > 1:
            cmd = [args.mpiexec, "-n", str(processes)] + cmd
        return ds.run_in(cmd, work, env, text, timeout=280)


def dipole(report):
    """The dipole of the result block, or None where it holds none."""
    block = report[report.index("eng>$Energy"):]
    m = re.search(r"eng> D=(.*)", block[:block.index("eng>$end")])
    return [float(v) for v in m.group(1).split()] if m else None


def field_derivative(args, setting):
    """dE/df along the setting's direction by the 4-point difference of its task ENERGY."""
    u = MOLECULE.get(setting, (ATOMS, U))[1]
    e = {s: ds.energy(run(args, deck(setting, "energy", [s * STEP * c for c in u]))) for s in (-2, -1, 1, 2)}
    return ds.four_point(e, STEP)


def check(row, report, derivative, reference):
    """The faults of one row (a list of messages) and its line of the table."""
    name, setting, task, kind, _ = row
    word = SETTINGS[setting][0]
    mu = dipole(report)
    direction = MOLECULE.get(setting, (ATOMS, U))[1]
    printed = None if mu is None else sum(m * u for m, u in zip(mu, direction))
    tol = TOL_TDDFT if word == "TDDFT" else TOL
    faults = []
    line = {"none": NONE_LINE, "reference": REFERENCE_LINE, "unrelaxed": UNRELAXED_LINE}.get(kind)
    if line is not None and (line % word) not in report:
        faults.append("no line \"%s\"" % (line % word))
    if kind == "none":
        if mu is not None:
            faults.append("a dipole in the result block")
    elif mu is None:
        faults.append("no dipole in the result block")
    elif kind == "own" and abs(printed - derivative) > tol:
        faults.append("printed less differences %.2e, above %.0e" % (printed - derivative, tol))
    elif kind == "reference":
        if abs(printed - reference) > TOL:
            faults.append("printed less the reference's differences %.2e, above %.0e" % (printed - reference, TOL))
        if abs(printed - derivative) <= NOT_DERIVATIVE:
            faults.append("named the reference's, yet within %.0e of the derivative" % NOT_DERIVATIVE)
    elif kind == "unrelaxed":
        if abs(printed - derivative) <= NOT_RELAXED:
            faults.append("named unrelaxed, yet within %.0e of the derivative" % NOT_RELAXED)
        said = [l for l in report.splitlines() if (UNRELAXED_LINE % word) in l]
        if said and ("task GRADIENT" in said[0]) != GRADIENT_SAID[setting]:
            faults.append("the line %s task GRADIENT" % ("lacks" if GRADIENT_SAID[setting] else "names"))
    shown = "no dipole" if printed is None else "printed % .9f" % printed
    text = "%-22s %-9s %-9s %s  differences % .9f" % (name, task, kind, shown, derivative)
    if reference is not None:
        text += "  reference % .9f" % reference
    return faults, text + ("  " + "; ".join(faults) + "  FAIL" if faults else "  ok")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--np", type=int, default=1)
    ap.add_argument("--only", default="", help="the rows whose name holds this word")
    args = ap.parse_args()
    rows = [r for r in ROWS if args.only in r[0]]
    if not rows:
        sys.exit("no row holds %r" % args.only)
    settings = sorted({r[1] for r in rows} | {r[4] for r in rows if r[4]})
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        derivative = dict(zip(settings, pool.map(lambda s: field_derivative(args, s), settings)))
        reports = list(pool.map(lambda r: run(args, deck(r[1], r[2], [0.0, 0.0, 0.0]), args.np), rows))
    failures = 0
    for row, report in zip(rows, reports):
        faults, text = check(row, report, derivative[row[1]], derivative[row[4]] if row[4] else None)
        failures += 1 if faults else 0
        print(text)
    print("%d of %d rows fail" % (failures, len(rows)) if failures else "all %d rows hold" % len(rows))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
