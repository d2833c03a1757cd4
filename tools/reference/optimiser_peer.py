#!/usr/bin/env python3
"""Peer comparison of the optimiser: quorvel's OPTIMIZE against psi4's optking (the Debian
package, psi4 1.3.2), both minimising the same analytic potential through its exact gradient,
both with their default settings (internal coordinates, quorvel's own and psi4's own model
Hessian and convergence criteria; psi4's are QCHEM: largest force 3e-4, energy change 1e-6,
largest displacement 1.2e-3). psi4 is run for its step counts and timings only.

Two problems, both run in this one invocation:
  morse3    the Morse/harmonic triatomic of tests/decks/models/model_potentials.cpp from the start of
            tests/decks/geometry/opt_morse3.in (r = 2.0, 1.7 bohr, 100 degrees): step counts.
  caffeine  a bonded model of the given structure (default bench/caffeine.xyz of this tree):
            a Morse term 0.2 (1 - exp(-1.2 (r - L)))^2 for every bonded pair (distance below
            1.25 times the sum of the covalent radii) and a spring 0.5 k (r - L)^2,
            k = 0.02 exp(-(L - 2) / 2), for every other pair, L the distance in the structure
            (E = 0 there), started from the structure with every coordinate moved by a fixed
            pseudo-random amount of at most 0.15 bohr: step counts, wall time and peak memory
            (maximum resident set size, GNU time) of each program as a whole, one process,
            one thread each.

quorvel calls its outside energy (theory SCRIPT) once per gradient: the decks' model_potential for
morse3, this script for caffeine; psi4 runs the same model_potential for morse3 (step counts only)
and calls the caffeine function inside its own interpreter.

Usage: tools/reference/optimiser_peer.py --binary build/quorvel [--models DIR] [--xyz FILE] [--workdir DIR]
(--models: the folder of the built model_potential, default build/tests/decks/models beside the binary)
psi4 runs in /usr/bin/python3, imported from /usr/lib/x86_64-linux-gnu (the Debian package's
places); quorvel's outside energy runs in the same interpreter. The table also gives quorvel's
own CPU time (its usage report) and the mean wall time of one outside-energy process measured
here, since most of quorvel's wall time is spent starting those processes.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PSI4_PATH = "/usr/lib/x86_64-linux-gnu"
PSI4_PYTHON = "/usr/bin/python3"  # the interpreter the package was built for; also the energy's
BOHR = 0.52917721067  # angstrom (CODATA 2014, the value psi4 1.3 uses)
NUMBER = {"H": 1, "C": 6, "N": 7, "O": 8}
COVALENT = {1: 0.31, 6: 0.76, 7: 0.71, 8: 0.66}  # angstrom (Cordero et al., Dalton Trans. 2008)
MASS = {1: 1.007825, 6: 12.0, 7: 14.003074, 8: 15.994915}


def read_xyz(path):
    with open(path) as f:
        lines = f.read().splitlines()
    n = int(lines[0])
    z, x = [], []
    for line in lines[2:2 + n]:
        w = line.split()
        z.append(NUMBER[w[0]])
        x.extend(float(v) / BOHR for v in w[1:4])
    return z, x


def bonded_model(z, ref):
    """Pair terms (a, b, L, kind) of the bonded model around the reference structure."""
    terms = []
    n = len(z)
    for a in range(n):
        for b in range(a):
            d = math.sqrt(sum((ref[3 * a + k] - ref[3 * b + k]) ** 2 for k in range(3)))
            bond = d * BOHR < 1.25 * (COVALENT[z[a]] + COVALENT[z[b]])
            terms.append((a, b, d, bond))
    return terms


def bonded_energy(terms, x):
    e = 0.0
    g = [0.0] * len(x)
    for a, b, length, bond in terms:
        dx = [x[3 * a + k] - x[3 * b + k] for k in range(3)]
        r = math.sqrt(sum(v * v for v in dx))
        if bond:
            t = math.exp(-1.2 * (r - length))
            e += 0.2 * (1.0 - t) ** 2
            de = 0.2 * 2.0 * (1.0 - t) * 1.2 * t
        else:
            k = 0.02 * math.exp(-(length - 2.0) / 2.0)
            e += 0.5 * k * (r - length) ** 2
            de = k * (r - length)
        for k in range(3):
            g[3 * a + k] += de * dx[k] / r
            g[3 * b + k] -= de * dx[k] / r
    return e, g


def start_structure(ref):
    # Fixed pseudo-random moves, the same on every machine.
    return [v + 0.15 * math.sin(12.9898 * (i + 1) + 78.233) for i, v in enumerate(ref)]


def energy_command(xyz):
    """quorvel's outside energy: the bonded model of xyz at the structure on standard input."""
    words = sys.stdin.read().split()
    natom = int(words[3])
    z = [int(float(words[4 + 4 * a])) for a in range(natom)]
    x = [float(words[4 + 4 * a + k]) for a in range(natom) for k in (1, 2, 3)]
    zref, ref = read_xyz(xyz)
    if zref != z:
        raise SystemExit("atoms differ from " + xyz)
    e, g = bonded_energy(bonded_model(z, ref), x)
    sys.stdout.write("%.15e\n" % e + " ".join("%.15e" % v for v in g) + "\n")


def model_gradient(models, model, x, z):
    """Energy and gradient of the decks' model potential (the built program) at x."""
    text = " 1\n 0 1\n %d\n" % len(z) + "".join(
        " %d %.17e %.17e %.17e\n" % (z[a], x[3 * a], x[3 * a + 1], x[3 * a + 2]) for a in range(len(z)))
    out = subprocess.run([os.path.join(models, "model_potential"), model], input=text, capture_output=True,
                         text=True, check=True).stdout.split("\n")
    return float(out[0]), [float(v) for v in out[1].split()]


def psi4_run(problem, xyz, models):
    """psi4's optking on one problem; prints steps and final energy."""
    sys.path.insert(0, PSI4_PATH)
    import psi4
    psi4.set_num_threads(1)
    psi4.core.set_output_file("psi4_%s.out" % problem, False)
    if problem == "morse3":
        r1, r2, theta = 2.0, 1.7, math.radians(100.0)
        z = [8, 1, 1]
        x0 = [0.0, 0.0, 0.0, r1, 0.0, 0.0, r2 * math.cos(theta), r2 * math.sin(theta), 0.0]

        def evaluate(x):
            return model_gradient(models, "morse3", x, z)
    else:
        z, ref = read_xyz(xyz)
        terms = bonded_model(z, ref)
        x0 = start_structure(ref)

        def evaluate(x):
            return bonded_energy(terms, x)
    symbol = {v: k for k, v in NUMBER.items()}
    psi4.geometry("units bohr\nno_reorient\nno_com\nsymmetry c1\n" + "".join(
        "%s %.12f %.12f %.12f\n" % (symbol[z[a]], x0[3 * a], x0[3 * a + 1], x0[3 * a + 2])
        for a in range(len(z))))
    calls = [0]

    def model(*_, molecule=None, return_wfn=False, **kwargs):
        molecule.update_geometry()
        geom = molecule.geometry()
        n = molecule.natom()
        e, grad = evaluate([geom.get(a, k) for a in range(n) for k in range(3)])
        calls[0] += 1
        gm = psi4.core.Matrix(n, 3)
        for a in range(n):
            for k in range(3):
                gm.set(a, k, grad[3 * a + k])
        psi4.core.set_variable("CURRENT ENERGY", e)
        psi4.core.set_variable("CURRENT GRADIENT", gm)
        wfn = psi4.core.Wavefunction.build(molecule, "sto-3g")
        wfn.set_energy(e)
        wfn.set_gradient(gm)
        out = gm if kwargs.get("ptype") == "gradient" else e
        return (out, wfn) if return_wfn else out

    psi4.set_options({"basis": "sto-3g", "geom_maxiter": 200})
    energy = psi4.optimize(model, dertype=1)
    print("psi4 gradients %d energy %.6e" % (calls[0], energy))


def quorvel_deck(problem, xyz):
    if problem == "morse3":
        return ("$control task=optimize theory=script $end\n$molecule units=b\n z-matrix\n"
                " 8 mass=15.994915\n 1 1 2.0 mass=1.007825\n 1 1 1.7 2 100.0 mass=1.007825\n$end\n")
    z, ref = read_xyz(xyz)
    x = start_structure(ref)
    return ("$control task=optimize theory=script $end\n"
            "$molecule units=b\n cartesian\n" + "".join(
                " %d %.12f %.12f %.12f mass=%.6f\n" % (z[a], x[3 * a], x[3 * a + 1], x[3 * a + 2], MASS[z[a]])
                for a in range(len(z))) + "$end\n")


def deck_input(problem, xyz):
    """An outside-energy input at the start structure, level 1."""
    if problem == "morse3":
        z, x = [8, 1, 1], [0.0, 0.0, 0.0, 2.0, 0.0, 0.0, -0.3, 1.67, 0.0]
    else:
        z, ref = read_xyz(xyz)
        x = start_structure(ref)
    return " 1\n 0 1\n %d\n" % len(z) + "".join(
        " %d %.12f %.12f %.12f\n" % (z[a], x[3 * a], x[3 * a + 1], x[3 * a + 2]) for a in range(len(z)))


def spawn_seconds(command, text, repeat=10):
    """Mean wall time of one outside-energy process, started through the shell as quorvel does."""
    start = time.perf_counter()
    for _ in range(repeat):
        subprocess.run(command, shell=True, input=text.encode(), stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) / repeat


def timed(cmd, env, log):
    """Runs cmd under GNU time; returns (standard output, wall seconds, peak resident kB)."""
    stats = log + ".time"
    r = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", stats] + cmd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode(errors="replace")
    with open(log, "w") as f:
        f.write(out)
    if r.returncode != 0:
        raise SystemExit("%s failed (status %d), see %s" % (cmd[0], r.returncode, log))
    with open(stats) as f:
        seconds, kb = f.read().split()[-2:]
    return out, float(seconds), int(kb)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", help="the quorvel binary")
    ap.add_argument("--xyz", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "caffeine.xyz"))
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--models", help="folder of the built model_potential")
    ap.add_argument("--energy", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--psi4", choices=("morse3", "caffeine"), help=argparse.SUPPRESS)
    args = ap.parse_args()
    xyz = os.path.abspath(args.xyz)
    if args.energy:
        energy_command(xyz)
        return
    if args.psi4:
        psi4_run(args.psi4, xyz, os.path.abspath(args.models))
        return
    if not args.binary:
        ap.error("--binary is required")
    binary = os.path.abspath(args.binary)
    models = os.path.abspath(args.models or os.path.join(os.path.dirname(binary), "tests", "decks", "models"))
    work = args.workdir or tempfile.mkdtemp(prefix="optpeer.")
    os.makedirs(work, exist_ok=True)
    os.chdir(work)
    me = os.path.abspath(__file__)
    env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    rows = []
    for problem in ("morse3", "caffeine"):
        if problem == "morse3":
            env["energy"] = "%s morse3" % os.path.join(models, "model_potential")
        else:
            env["energy"] = "%s -S %s --energy --xyz %s" % (PSI4_PYTHON, me, xyz)
        deck = "quorvel_%s.in" % problem
        with open(deck, "w") as f:
            f.write(quorvel_deck(problem, xyz))
        out, qt, qm = timed([binary, deck], env, "quorvel_%s.log" % problem)
        steps = re.search(r"OPTIMIZATION CONVERGED in (\d+) steps!", out)
        qe = re.findall(r"MOL> Energy =\s*(\S+)", out)
        if not steps:
            raise SystemExit("quorvel did not converge on " + problem)
        cpu = float(re.search(r"CPU  time =\s*(\S+) sec", out).group(1))
        calls = out.count(" Energy:")
        spawn = spawn_seconds(env["energy"], deck_input(problem, xyz))
        pout, pt, pm = timed([PSI4_PYTHON, me, "--psi4", problem, "--xyz", xyz, "--models", models], env, "psi4_%s.log" % problem)
        found = re.search(r"psi4 gradients (\d+) energy (\S+)", pout)
        rows.append((problem, int(steps.group(1)), calls, cpu, spawn, float(qe[-1]), qt, qm,
                     int(found.group(1)), float(found.group(2)), pt, pm))
    print("work directory %s" % work)
    print("%-9s %7s %7s %7s %8s %10s %8s %9s | %7s %10s %8s %9s | %7s %7s" % (
        "problem", "q.steps", "q.grads", "q.cpu s", "spawn s", "q.energy", "q.wall s", "q.peak MB",
        "p.grads", "p.energy", "p.wall s", "p.peak MB", "t ratio", "m ratio"))
    for p, qs, qc, qcpu, sp, qe, qt, qm, ps, pe, pt, pm in rows:
        print("%-9s %7d %7d %7.2f %8.3f %10.3e %8.2f %9.1f | %7d %10.3e %8.2f %9.1f | %7.3f %7.3f" % (
            p, qs, qc, qcpu, sp, qe, qt, qm / 1024, ps, pe, pt, pm / 1024, qt / pt, qm / pm))
    print("ratios: quorvel / psi4 (wall time, peak resident memory of the whole run)")


if __name__ == "__main__":
    main()
