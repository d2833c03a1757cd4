#!/usr/bin/env python3
# deck test: deck.dynamics_period timeout=300 -- --binary {binary} --data {source}/data
"""End-to-end check of the dynamics integrator: the period of a harmonic diatomic.

Two atoms of unit mass joined by the spring E = k (r - r0)^2 / 2 (theory SCRIPT, an awk
command), k = 0.3, r0 = 2 bohr, started at rest at r = 2.4 with e = 0.002 on both stages,
dt = 0.05. The relative coordinate has reduced mass 1/2, so it oscillates with angular
frequency sqrt(2k) and the printed potential U has its minima pi / sqrt(0.6) = 4.0558 apart.
Once the first turning point is passed the mean spacing of the minima (each placed by a
parabola through its three points) must agree to 0.5 %; and every line whose velocity scale
s is not 1 has E = ndf e = 0.002 (ndf = 1 for a diatomic).

Usage: dynamics_period.py --binary PATH --data PATH
"""
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402

SPRING = ("awk 'NR==4{a=$2;b=$3;c=$4} NR==5{x=$2-a;y=$3-b;z=$4-c} END{r=sqrt(x*x+y*y+z*z);"
          "f=0.3*(r-2)/r; printf \"%.15e\\n%.15e %.15e %.15e %.15e %.15e %.15e\\n\", "
          "0.15*(r-2)*(r-2), -f*x, -f*y, -f*z, f*x, f*y, f*z}'")
DECK = """$control task=dynamic theory=script $end
$dynamic t=14 14 e=0.002 0.002 0.002 dt=0.05 $end
$molecule units=b
 cartesian
 1 0.0 0.0 0.0
 1 0.0 0.0 2.4
$end
"""


def main():
    args = deck_script.arguments()
    os.environ["energy"] = SPRING
    out = deck_script.run(args, DECK, "qv_period_")
    rows = [tuple(float(v) for v in m.groups())
            for m in re.finditer(r" t=\s*(\S+) U=\s*(\S+) T=\s*\S+ E=\s*(\S+) s=\s*(\S+)", out)]
    if len(rows) < 100:
        sys.exit("too few steps:\n" + out[-2000:])
    failures = 0
    for t, _, e, s in rows:
        if s != 1.0 and abs(e - 0.002) > 1.5e-6:
            print(f"t={t}: E={e}, expected 0.002")
            failures += 1
    t = [r[0] for r in rows]
    u = [r[1] for r in rows]
    # The first minimum of U comes before the first turning point is passed: left out.
    minima = []
    for i in range(1, len(u) - 1):
        if u[i] <= u[i - 1] and u[i] < u[i + 1]:
            denom = u[i - 1] - 2 * u[i] + u[i + 1]
            shift = 0.5 * (u[i - 1] - u[i + 1]) / denom if denom > 0 else 0.0
            minima.append(t[i] + shift * (t[i + 1] - t[i]))
    minima = minima[1:]
    if len(minima) < 4:
        sys.exit(f"only {len(minima)} minima of U")
    spacing = (minima[-1] - minima[0]) / (len(minima) - 1)
    expect = math.pi / math.sqrt(0.6)
    print(f"{len(minima)} minima, mean spacing {spacing:.5f}, expected {expect:.5f}")
    if abs(spacing / expect - 1) > 0.005:
        failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
