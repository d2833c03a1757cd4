#!/usr/bin/env python3
"""The table of a time_series.sh folder: per job the wall and CPU times of theory QM_N2 and of
xtb, the wall time per atom and its ratio to xtb's, peak memory, processes, the driver's phase
timers (wall seconds, master), its pair counts (the v and u lists: the master's share) and evaluations, and the parallel efficiency of the
eight-process runs (one-process wall over eight times the eight-process wall).

Usage: summarize.py OUT
"""
import glob
import os
import re
import sys


def gnu_time(path):
    """(wall s, CPU s, peak resident MB) from /usr/bin/time -v."""
    text = open(path).read()
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1).split(":")
    seconds = sum(float(x) * 60 ** k for k, x in enumerate(reversed(wall)))
    cpu = float(re.search(r"User time \(seconds\): (\S+)", text).group(1)) + float(
        re.search(r"System time \(seconds\): (\S+)", text).group(1))
    peak = float(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
    return seconds, cpu, peak


def ours(path):
    text = open(path).read()
    timers = {}
    for name, t in re.findall(r"time: (\w+)\s*:.*\s(\S+)\n", text):  # the wall time, the last number
        timers.setdefault(name, float(t))
    counts = {k: int(v) for k, v in re.findall(r"(Nrr\w+)=\s*(\d+)", text)}
    atoms = int(re.search(r"(\d+) atoms", text).group(1))
    e = re.search(r"eng> E=\s*(\S+)", text)
    g = re.findall(r"^G=(\S+)", text, re.M)  # the largest gradient element of every evaluation
    return atoms, timers, counts, float(e.group(1)) if e else None, len(g), float(g[-1]) if g else None


def main():
    out = sys.argv[1]
    rows, one = [], {}
    jobs = sorted(glob.glob(os.path.join(out, "*.np*.out")),
                  key=lambda p: (os.path.basename(p).rstrip("0123456789.outnp").rstrip("0123456789"),
                                 int(re.search(r"(\d+)\.np", p).group(1)), p))
    print("| job | atoms | procs | ours wall / CPU s | ms/atom | xtb wall / CPU s | ratio | peak MB ours / xtb "
          "| H / R / D0 / SCF / J / K s | Nrrh / Nrrd / Nrrdd / Nrrv / Nrru | evaluations, last G | E (Eh) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for path in jobs:
        name, procs = re.match(r"(.*)\.np(\d+)\.out", os.path.basename(path)).groups()
        procs = int(procs)
        if "Elapsed" not in open(path[:-4] + ".time").read():
            continue  # still running, or stopped
        wall, cpu, peak = gnu_time(path[:-4] + ".time")
        atoms, t, c, e, evals, glast = ours(path)
        xt = os.path.join(out, "x_" + name, "time")
        if procs == 1:
            one[name] = wall
        x = gnu_time(xt) if procs == 1 and os.path.exists(xt) else None
        last = "-" if glast is None else "%.0e" % glast
        phases = " / ".join("%.2f" % t.get(k, 0.0) for k in ("H", "R", "D0", "SCF", "J", "K"))
        pairs = " / ".join(str(c.get(k, "")) for k in ("Nrrh", "Nrrd", "Nrrdd", "Nrrv", "Nrru"))
        xs = f"{x[0]:.2f} / {x[1]:.2f}" if x else "-"
        ratio = f"{wall / x[0]:.1f}" if x else (f"eff. {one[name] / (procs * wall):.2f}" if name in one else "-")
        mem = f"{peak:.0f} / {x[2]:.0f}" if x else f"{peak:.0f} (per process)"
        print(f"| {name} | {atoms} | {procs} | {wall:.2f} / {cpu:.2f} | {1000 * wall / atoms:.1f} | {xs} | {ratio} "
              f"| {mem} | {phases} | {pairs} | {evals}, {last} | {e} |")


if __name__ == "__main__":
    main()
