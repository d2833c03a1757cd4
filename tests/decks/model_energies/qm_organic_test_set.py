#!/usr/bin/env python3
# deck test: deck.qm_organic_test_set processors=3 timeout=300 -- --binary {binary} --data {source}/examples
"""The test set examples/qm_organic_test.qm gives one SCF solution on small organic molecules and
n-alkane chains, with theory QM (its model kind 3) and theory QM_N2 (which shares the model).

Molecules from standard structures (angstrom, below) and all-anti n-alkanes C_nH_2n+2 (C-C 1.54,
C-H 1.09 angstrom, tetrahedral angles, carbons in a zigzag in the xy plane). Independent checks
of one solution, each with a tolerance that a second solution (0.2 Eh apart on the fixture set's
alkanes, 1e-5 Eh and more in every case seen) cannot meet:
- order: the energies of the atoms listed in reverse, with the first two exchanged (H2O2: its
  other oxygen first) and shifted by one place equal that of the listed order to 1e-9 (the SCF
  runs to 1e-10), for every molecule and every alkane n = 2 to 10, which all converge;
- levels (the orbital table of "$scf" print=2): the converged orbitals fill from the bottom,
  every occupied level below every empty one; for every molecule but HNO the highest occupied
  level lies below zero and the lowest empty one above it, as the density SCF of QM_N2 needs
  without a penalty (HNO's highest occupied level is +0.51 Eh);
  on the alkanes both lie 0.25 Eh or more from zero, and their gap, 0.69 Eh at decane, stays
  above 0.6 Eh and no longer closes (nonane to decane it falls by less than 1e-3 Eh; the
  fixture-derived set's fell from 0.117 at butane to 0.045 at decane, by 0.006 from nonane);
- smooth surface: moved by h = 1e-3 along a fixed direction d of entries 0.3 to 0.7 bohr, the
  energies E(+-h d) meet E0 +- h g.d (g the printed gradient) to the second order, within 2e-5
  (h^2 d.H.d/2 for curvatures up to 20 Eh/bohr^2 over the 3N entries), and their central
  difference meets h g.d to 1e-7 (third order), also at the symmetric structures of ethane and
  H2O2, where two solutions crossing would leave a kink (second-order terms of 1.5e-4 and 5e-4
  on the fixture-derived set);
- theory QM_N2 equals theory QM to 1e-9: on the small molecules with an idempotency penalty of
  10 (above three times every highest occupied level), on H2O2 and the alkanes also with the
  default penalty of 1, the alkanes with a density range of 40 bohr, beyond the longest distance
  in decane (24.8 bohr), so that both theories solve the same model (the default 25 bohr trims
  decane's end-to-end blocks, by 1e-9 Eh);
- model kind 2 (the set's text with "m 2" in place of "m 3"): the order check on every
  molecule and alkane up to hexane.
Runs go three at a time.

Usage: qm_organic_test_set.py --binary PATH --data DIR (DIR: the folder of qm_organic_test.qm)
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

BOHR = 0.52917721092  # angstrom

SMALL = {
    "water": [(8, 0.0, 0.0, 0.1173), (1, 0.0, 0.7572, -0.4692), (1, 0.0, -0.7572, -0.4692)],
    "methanol": [(6, -0.0465, 0.6638, 0.0), (8, -0.0465, -0.7571, 0.0), (1, -1.0826, 0.9798, 0.0),
                 (1, 0.4379, 1.0788, 0.8918), (1, 0.4379, 1.0788, -0.8918), (1, 0.8641, -1.0813, 0.0)],
    "formaldehyde": [(6, 0.0, 0.0, -0.5297), (8, 0.0, 0.0, 0.6753), (1, 0.0, 0.9432, -1.1169),
                     (1, 0.0, -0.9432, -1.1169)],
    "formamide": [(6, 0.4193, 0.0, 0.0), (8, 1.1360, 0.9877, 0.0), (7, -0.9363, 0.0844, 0.0),
                  (1, 0.8530, -1.0113, 0.0), (1, -1.4357, 0.9571, 0.0), (1, -1.4865, -0.7574, 0.0)],
    "HCN": [(1, 0.0, 0.0, -1.6290), (6, 0.0, 0.0, -0.5630), (7, 0.0, 0.0, 0.5900)],
    "H2O2": [(8, 0.0, 0.7375, -0.0528), (8, 0.0, -0.7375, -0.0528), (1, 0.8190, 0.8170, 0.4220),
             (1, -0.8190, -0.8170, 0.4220)],
    "HNO": [(1, -0.9381, -0.4780, 0.0), (7, 0.0663, -0.5858, 0.0), (8, 0.0663, 0.6262, 0.0)],
}
SMOOTH = ["water", "methanol", "formaldehyde", "formamide", "HCN", "H2O2", "HNO", "ethane", "propane", "C4", "C7",
          "C10"]
SAME_AS_QM_N2 = ["water", "methanol", "formaldehyde", "formamide", "HCN", "H2O2", "HNO"]
ALKANES = ["ethane", "propane"] + ["C%d" % n for n in range(4, 11)]
SCF = "iterations=200 convergence=1e-10"
WHOLE = " distance=40,1"


def alkane(n):
    """All-anti C_nH_2n+2 in angstrom: carbon k at (k dx, (k mod 2) dy, 0); each carbon's two
    hydrogens out of the plane along the bisector of its C-C bonds, and the chain ends' third
    hydrogen where the next carbon of the zigzag would be."""
    half = math.acos(-1.0 / 3.0) / 2
    dx, dy = 1.54 * math.sin(half), 1.54 * math.cos(half)
    site = lambda k: (k * dx, (k % 2) * dy, 0.0)
    unit = lambda v: [c / math.sqrt(sum(x * x for x in v)) for c in v]
    carbons, hydrogens = [], []
    for k in range(1, n + 1):
        p = site(k)
        a, b = unit([q - r for q, r in zip(site(k - 1), p)]), unit([q - r for q, r in zip(site(k + 1), p)])
        u = unit([-(x + y) for x, y in zip(a, b)])
        w = unit([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]])
        carbons.append((6,) + p)
        for s in (1, -1):
            hydrogens.append((1,) + tuple(p[i] + 1.09 * (u[i] / math.sqrt(3) + s * w[i] * math.sqrt(2 / 3))
                                          for i in range(3)))
        ends = ([a] if k == 1 else []) + ([b] if k == n else [])
        hydrogens += [(1,) + tuple(p[i] + 1.09 * e[i] for i in range(3)) for e in ends]
    return carbons + hydrogens


def molecule(name):
    """(Z, x, y, z) in bohr."""
    n = {"ethane": 2, "propane": 3}.get(name) or (int(name[1:]) if name[0] == "C" and name[1:].isdigit() else 0)
    atoms = alkane(n) if n else SMALL[name]
    return [(a[0],) + tuple(c / BOHR for c in a[1:]) for a in atoms]


def run(args, theory, atoms, task="energy", scf=SCF, data=None):
    """(status, energy or None, gradient, last line, levels) of one deck; levels: (highest occupied,
    lowest empty, whether every occupied level lies below every empty one), or None."""
    lines = ["$control task=%s theory=%s basis=qm_organic_test.qm print=energy $end" % (task, theory),
             "$scf %s $end" % scf, "$molecule", " units=b cartesian"]
    lines += [" %d %.12f %.12f %.12f" % a for a in atoms]
    with tempfile.TemporaryDirectory(prefix="qvorg.") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write("\n".join(lines + ["$end", ""]))
        env = dict(os.environ, basis=os.path.abspath(data or args.data), TMPDIR=work)
        out = subprocess.run([os.path.abspath(args.binary), "deck.in"], cwd=work, env=env, capture_output=True,
                             text=True, timeout=120)
    e = re.search(r"eng> E=\s*(\S+)", out.stdout)
    g = re.search(r"eng> G=(.*\n(?:eng>(?!\$).*\n)*)", out.stdout)
    grad = [float(v) for v in g.group(1).replace("eng>", " ").split()] if g else []
    text = (out.stdout + out.stderr).strip().splitlines()
    return out.returncode, float(e.group(1)) if e else None, grad, text[-1] if text else "", levels(out.stdout)


def levels(stdout):
    """The orbital table's "e:" line and its header, whose "o" marks the highest occupied column."""
    m = re.search(r"^\s*e:(.*)\n(.*)\n", stdout, re.M)
    if not m:
        return None
    e = [float(v) for v in m.group(1).split()]
    head = m.group(2).split()
    occupied = int(head[head.index("o") - 1])
    return max(e[:occupied]), min(e[occupied:]), max(e[:occupied]) < min(e[occupied:])


def verdict(ok):
    return "ok" if ok else "FAIL"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()
    pool = ThreadPoolExecutor(3)
    failures = 0
    names = list(SMALL) + ALKANES
    orders = {"reversed": lambda a: a[::-1], "first two exchanged": lambda a: [a[1], a[0]] + a[2:],
              "shifted by one": lambda a: a[1:] + a[:1]}
    base = {name: pool.submit(run, args, "qm", molecule(name), "energy", SCF + " print=2") for name in names}
    other = {(name, label): pool.submit(run, args, "qm", f(molecule(name))) for name in names
             for label, f in orders.items()}
    h = 1e-3
    moves = {}
    for name in SMOOTH:
        atoms = molecule(name)
        d = [(0.3 + 0.1 * ((7 * k) % 5)) * (-1) ** (k // 2) for k in range(3 * len(atoms))]
        moves[name] = (d, pool.submit(run, args, "qm", atoms, "gradient"),
                       {s: pool.submit(run, args, "qm", [(a[0],) + tuple(a[1 + c] + s * h * d[3 * i + c] for c in range(3))
                                                         for i, a in enumerate(atoms)]) for s in (1, -1)})
    n2 = {(name, 10): pool.submit(run, args, "qm_n2", molecule(name), "energy", SCF + " penalty=10,1")
          for name in SAME_AS_QM_N2}
    n2.update({(name, p): pool.submit(run, args, "qm_n2", molecule(name), "energy", SCF + " penalty=%d,1" % p + WHOLE)
               for name in ALKANES for p in (1, 10)})
    n2.update({("H2O2", 1): pool.submit(run, args, "qm_n2", molecule("H2O2"), "energy", SCF + " penalty=1,1")})
    wide = {name: pool.submit(run, args, "qm", molecule(name), "energy", SCF + WHOLE) for name in ALKANES}
    kind2_dir = tempfile.TemporaryDirectory(prefix="qvorg2.")
    with open(os.path.join(args.data, "qm_organic_test.qm")) as f:
        text, count = re.subn(r"^m 3 ", "m 2 ", f.read(), count=1, flags=re.M)
    with open(os.path.join(kind2_dir.name, "qm_organic_test.qm"), "w") as f:
        f.write(text)
    kind2_names = list(SMALL) + ALKANES[:5]
    kind2 = {(name, label): pool.submit(run, args, "qm", f(molecule(name)), data=kind2_dir.name)
             for name in kind2_names for label, f in [("listed", lambda a: a)] + list(orders.items())}

    energies, gaps = {}, {}
    for name in names:
        code, e, _, last, lv = base[name].result()
        ok = code == 0 and e is not None
        print(f"{name}: theory QM status {code} energy {e} {verdict(ok)}" + ("" if ok else " " + last), flush=True)
        failures += 0 if ok else 1
        energies[name] = e
        if not ok:
            continue
        for label in orders:
            e2 = other[name, label].result()[1]
            ok = e2 is not None and abs(e2 - e) <= 1e-9
            print(f"{name} {label}: {e2} against {e:.12f} {verdict(ok)}")
            failures += 0 if ok else 1
        ok = lv is not None and lv[2]
        if ok and name != "HNO":
            ok = lv[0] < 0 < lv[1]
        if ok and name in ALKANES:
            ok = lv[0] <= -0.25 and lv[1] >= 0.25 and lv[1] - lv[0] >= 0.6
            gaps[name] = lv[1] - lv[0]
        print(f"{name} levels: highest occupied {lv[0] if lv else None}, lowest empty {lv[1] if lv else None} "
              f"{verdict(ok)}")
        failures += 0 if ok else 1
    ok = "C9" in gaps and "C10" in gaps and gaps["C10"] >= gaps["C9"] - 1e-3
    print(f"alkane gap from nonane to decane: {gaps.get('C9')} to {gaps.get('C10')} {verdict(ok)}")
    failures += 0 if ok else 1
    for name in SMOOTH:
        d, grun, moved = moves[name]
        code, e0, g, last, _ = grun.result()
        e = {s: moved[s].result()[1] for s in moved}
        ok = code == 0 and None not in e.values() and len(g) == len(d)
        if ok:
            gd = h * sum(a * b for a, b in zip(g, d))
            second = max(abs(e[1] - e0 - gd), abs(e[-1] - e0 + gd))
            third = abs((e[1] - e[-1]) / 2 - gd)
            ok = second <= 2e-5 and third <= 1e-7
            print(f"{name} moved by 1e-3 bohr: h g.d {gd: .6e}, second order {second:.1e}, third {third:.1e} "
                  f"{verdict(ok)}")
        else:
            print(f"{name} moved by 1e-3 bohr: a run failed {last} FAIL")
        failures += 0 if ok else 1
    for (name, p), job in n2.items():
        code, e, _, last, _ = job.result()
        ref = wide[name].result()[1] if name in ALKANES else energies[name]
        ok = code == 0 and e is not None and ref is not None and abs(e - ref) <= 1e-9
        print(f"{name}: theory QM_N2 (penalty {p}) {e} against theory QM {ref} {verdict(ok)}" + ("" if ok else " " + last))
        failures += 0 if ok else 1
    for name in kind2_names:
        e = {label: kind2[name, label].result()[1] for label in ["listed"] + list(orders)}
        ok = count == 1 and None not in e.values() and max(e.values()) - min(e.values()) <= 1e-9
        print(f"{name}: model kind 2, four atom orders {sorted(e.values())} {verdict(ok)}")
        failures += 0 if ok else 1
    pool.shutdown()
    kind2_dir.cleanup()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
