#!/usr/bin/env python3
"""Peer timing of the isodensity analysis: psi4 1.3.2 GRID_ESP plus GRID_FIELD on our points.

Reads a report of bench/caffeine_isodensity.in (its last "esp>" block: points in bohr and the
potentials), writes psi4's grid.dat and input (the deck's caffeine geometry in bohr, cc-pVDZ,
puream, scf_type pk, one thread unless --threads), runs psi4 and prints the seconds of its oeprop call alone, the
largest difference of its potentials from ours and, when given, our "electrostatic potential"
timer from the report.

Usage: python3 bench/psi4_isodensity.py REPORT [--cores 4] [--threads 1] [--workdir DIR]
"""
import argparse
import os
import re
import subprocess
import tempfile

BOHR = 0.529177249  # the factor of our input reader
HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("report")
    ap.add_argument("--cores", default="4")
    ap.add_argument("--threads", default="1")
    ap.add_argument("--workdir")
    args = ap.parse_args()
    text = open(args.report).read()
    block = text.split("esp>$esp")[-1]
    points = [l.split()[1:4] for l in block.split("esp> r=\n")[1].split("esp> w=")[0].strip().split("\n")]
    ours = [float(l.replace("esp>", "")) for l in block.split("esp> v=\n")[1].split("\n")[: len(points)]]
    deck = open(os.path.join(HERE, "caffeine_isodensity.in")).read()
    atoms = deck.split("set = cc-pVDZ\n")[1].split("$end")[0].strip().split("\n")
    symbols = {1: "H", 6: "C", 7: "N", 8: "O"}
    geometry = "\n".join(f"{symbols[int(z)]} " + " ".join(f"{float(c) / BOHR:.12f}" for c in xyz)
                         for z, *xyz in (a.split() for a in atoms))
    work = args.workdir or tempfile.mkdtemp(prefix="qvpsi4.")
    with open(os.path.join(work, "grid.dat"), "w") as f:
        f.write("\n".join(" ".join(p) for p in points) + "\n")
    with open(os.path.join(work, "iso.in"), "w") as f:
        f.write(f"""memory 4 gb
set_num_threads({args.threads})
molecule {{
units bohr
0 1
{geometry}
symmetry c1
no_reorient
no_com
}}
set basis cc-pvdz
set puream true
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-8
import time
e, wfn = energy('scf', return_wfn=True)
t0 = time.time()
oeprop(wfn, 'GRID_ESP', 'GRID_FIELD')
with open('gridtime.txt', 'w') as out:
    out.write("%.3f\\n" % (time.time() - t0))
""")
    subprocess.run(["taskset", "-c", args.cores, "psi4", "-n", args.threads, "iso.in", "iso.out"], cwd=work, check=True,
                   env=dict(os.environ, OMP_NUM_THREADS=args.threads))
    seconds = float(open(os.path.join(work, "gridtime.txt")).read())
    peer = [float(v) for v in open(os.path.join(work, "grid_esp.dat")).read().split()]
    worst = max(abs(a - b) for a, b in zip(ours, peer))
    timer = re.findall(r"time: electrostatic potential\s*:\s*(\S+).*?(\S+)$", text, re.M)
    print(f"points {len(points)}; psi4 GRID_ESP+GRID_FIELD {seconds:.1f} s; largest |V - V_psi4| {worst:.2e}")
    if timer:
        print(f"ours: electrostatic potential CPU {timer[-1][0]} s, wall {timer[-1][1]} s")


if __name__ == "__main__":
    main()
