#!/usr/bin/env python3
"""Writes the decks of the dynamics benchmarks and, with --run, times them.

Usage:
  python3 bench/dynamics/inputs.py DIR                 # write the decks into DIR
  python3 bench/dynamics/inputs.py DIR --run build     # write, run, print the figures

Decks (everything is generated; nothing large is committed):
  frep_dynamic_S.in     task DYNAMIC, theory FREP, on two slabs of 500 atoms
                        each (O and H alternating on a 2.6 bohr lattice of
                        8 x 8 layers, a 5 bohr gap between the fragments), S
                        steps (t = (S - 1)/2 time units, dt = 0.5);
  frep_thermostat_S.in  task THERMOSTAT on it, S + 1 points (n = S);
  uniq_hexamers.in      task UNIQ over 2,000 water hexamers (18 atoms): 20
                        distinct clusters, each repeat turned, shifted, its
                        waters and hydrogens renumbered, a quarter of them
                        mirrored, moved by noise of 1e-5 bohr; the sequence
                        wanders between the clusters in runs, as a trajectory
                        does.

With --run every deck runs REPEAT times (one process, pinned to the cores of
QV_CORES, default 2-14) and the least CPU time counts; the cost of a step is
the difference of the two run lengths divided by the difference of their step
counts, so start-up and the final report cancel. The FREP energy and gradient
alone is BM_FrepEnergyGradient of build/bench/bench_dynamics (the kernel on
the same structure); peak memory is the largest resident set (/usr/bin/time).
The random numbers have a fixed seed: the decks are the same everywhere.
"""
import json
import math
import os
import random
import re
import subprocess
import sys

SLAB = 500            # atoms per fragment
SPACING = 2.6         # bohr
GAP = 5.0             # bohr between the slabs
STEPS = (8, 104)      # the two run lengths of DYNAMIC and THERMOSTAT
REPEAT = 3
HEXAMERS = 2000
CLUSTERS = 20
FREP = "$frep p(1)=2.0 p(8)=3.0 $end\n"


def slab_atoms(z0):
    """SLAB atoms on a 8 x 8 lattice of layers starting at height z0."""
    atoms = []
    k = 0
    while len(atoms) < SLAB:
        layer, rest = divmod(k, 64)
        i, j = divmod(rest, 8)
        z = 8 if (i + j + layer) % 2 == 0 else 1
        atoms.append((z, i * SPACING, j * SPACING, z0 + layer * SPACING))
        k += 1
    return atoms


def pair_molecule():
    lower = slab_atoms(0.0)
    top = max(a[3] for a in lower)
    upper = slab_atoms(top + GAP)
    lines = ["$molecule units=b", " cartesian"]
    lines += [" %d %.6f %.6f %.6f" % a for a in lower]
    lines.append("/")
    lines += [" %d %.6f %.6f %.6f" % a for a in upper]
    lines.append("$end")
    return "\n".join(lines) + "\n"


def frep_decks(out):
    mol = pair_molecule()
    decks = {}
    for s in STEPS:
        decks["frep_dynamic_%d" % s] = ("DYNAMIC on two 500-atom slabs, %d steps.\n"
                                        "$control task=dynamic theory=frep $end\n"
                                        "$dynamic t=%g 0 e=0.001 0.001 0.001 dt=0.5 $end\n" % (s, (s - 1) * 0.5)
                                        + FREP + mol)
        decks["frep_thermostat_%d" % s] = ("THERMOSTAT on two 500-atom slabs, %d points.\n"
                                           "$control task=thermostat theory=frep $end\n"
                                           "$dynamic n=%d 0 0 lw=2 i=3 m=0 $end\n" % (s + 1, s)
                                           + FREP + mol)
    for name, text in decks.items():
        with open(os.path.join(out, name + ".in"), "w") as f:
            f.write(text)
    return decks


def water(rng):
    """One water (O, H, H) in its own frame: bond 1.81 bohr, angle 104.5 degrees."""
    a = math.radians(104.5) / 2
    return [(8, (0.0, 0.0, 0.0)), (1, (1.81 * math.sin(a), 0.0, 1.81 * math.cos(a))),
            (1, (-1.81 * math.sin(a), 0.0, 1.81 * math.cos(a)))]


def rotation(rng):
    """A uniformly random rotation matrix (rows), from a random unit quaternion."""
    q = [rng.gauss(0, 1) for _ in range(4)]
    n = math.sqrt(sum(x * x for x in q))
    x, y, z, w = (v / n for v in q)
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


def turn(m, p):
    return tuple(sum(m[i][k] * p[k] for k in range(3)) for i in range(3))


def cluster(rng):
    """Six waters with their oxygens on a distorted prism, each turned at random."""
    atoms = []
    for k in range(6):
        ring, side = divmod(k, 3)
        phi = 2 * math.pi * side / 3 + 0.4 * ring + rng.uniform(-0.3, 0.3)
        centre = (4.2 * math.cos(phi), 4.2 * math.sin(phi), 5.2 * ring + rng.uniform(-0.4, 0.4))
        m = rotation(rng)
        for z, p in water(rng):
            q = turn(m, p)
            atoms.append((z, tuple(centre[i] + q[i] for i in range(3))))
    return atoms


def copy_of(base, rng):
    """The cluster turned, shifted, renumbered (waters and hydrogens), sometimes mirrored, with noise."""
    m = rotation(rng)
    shift = [rng.uniform(-5, 5) for _ in range(3)]
    mirror = -1.0 if rng.random() < 0.25 else 1.0
    order = list(range(6))
    rng.shuffle(order)
    atoms = []
    for w in order:
        o, h1, h2 = base[3 * w:3 * w + 3]
        if rng.random() < 0.5:
            h1, h2 = h2, h1
        for z, p in (o, h1, h2):
            q = turn(m, tuple(mirror * c for c in p))
            atoms.append((z, tuple(q[i] + shift[i] + rng.uniform(-1e-5, 1e-5) for i in range(3))))
    return atoms


def uniq_deck(out):
    rng = random.Random(20261220)
    bases = [cluster(rng) for _ in range(CLUSTERS)]
    parts = ["UNIQ over %d water hexamers from %d clusters.\n$control task=uniq $end\n"
             "$uniq distance=0.001 $end\n" % (HEXAMERS, CLUSTERS)]
    current = 0
    for _ in range(HEXAMERS):
        if rng.random() < 0.1:
            current = rng.randrange(CLUSTERS)
        parts.append("$molecule units=b\n cartesian\n")
        parts += [" %d %.8f %.8f %.8f\n" % (z, *p) for z, p in copy_of(bases[current], rng)]
        parts.append("$end\n")
    with open(os.path.join(out, "uniq_hexamers.in"), "w") as f:
        f.write("".join(parts))


def run(binary, out, name):
    """Least CPU seconds of REPEAT runs, the largest peak resident set (MB), the last stdout."""
    cores = os.environ.get("QV_CORES", "2-14")
    cmd = ["/usr/bin/time", "-f", "%e %U %S %M", "taskset", "-c", cores, os.path.abspath(binary), name + ".in"]
    best, peak = None, 0.0
    for _ in range(REPEAT):
        p = subprocess.run(cmd, cwd=out, capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit("%s failed (status %d):\n%s" % (name, p.returncode, (p.stdout + p.stderr)[-2000:]))
        _, user, system, rss = p.stderr.strip().splitlines()[-1].split()
        cpu = float(user) + float(system)
        best = cpu if best is None else min(best, cpu)
        peak = max(peak, int(rss) / 1024.0)
    return best, peak, p.stdout


def frep_alone(build):
    """Milliseconds of one FREP energy and gradient from the benchmark program."""
    cores = os.environ.get("QV_CORES", "2-14")
    p = subprocess.run(["taskset", "-c", cores, os.path.join(build, "bench", "bench_dynamics"),
                        "--benchmark_format=json", "--benchmark_repetitions=%d" % REPEAT],
                       capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(p.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["cpu_time"] for b in runs)


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--run"):
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    frep_decks(out)
    uniq_deck(out)
    if len(sys.argv) == 2:
        return
    build = sys.argv[3]
    binary = os.path.join(build, "quorvel")
    alone = frep_alone(build)
    print("FREP energy+gradient alone, 1000 atoms: %.2f ms CPU" % alone)
    for task in ("dynamic", "thermostat"):
        short, long_ = ("frep_%s_%d" % (task, s) for s in STEPS)
        t1, _, _ = run(binary, out, short)
        t2, mb, text = run(binary, out, long_)
        lines = len(re.findall(r"^ t=" if task == "dynamic" else r"^point", text, re.M))
        step = 1000.0 * (t2 - t1) / (STEPS[1] - STEPS[0])
        print("%s: %.2f ms CPU per step (%d and %d steps: %.3f, %.3f s; %d step lines), %.2fx, peak %.0f MB"
              % (task.upper(), step, STEPS[0], STEPS[1], t1, t2, lines, step / alone, mb))
    cpu, mb, text = run(binary, out, "uniq_hexamers")
    found = re.search(r"^ (\d+) unique", text, re.M)
    print("UNIQ of %d hexamers: %.3f s CPU, %s classes, peak %.0f MB"
          % (HEXAMERS, cpu, found.group(1) if found else "?", mb))


if __name__ == "__main__":
    main()
