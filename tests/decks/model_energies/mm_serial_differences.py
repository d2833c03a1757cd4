#!/usr/bin/env python3
# deck test: deck.mm_serial_differences processors=2 timeout=300 -- --binary {binary} --decks {decks} --mpiexec {mpiexec}
"""The two ethanes of model_energies/mm_distributed_serial: the printed gradients and dipoles of
theory MM_1 (serial assembly, one process) and theory MM (distributed, two processes) against
differences of energies, and the two paths' energies against each other.

- Gradient of each path: g . d along a displacement d that moves every coordinate
  (energy_differences.direction) against the four-point central difference of that path's own
  energies, (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h at h = 1e-3 bohr. The energies have no
  iterations and print 14 digits: truncation and rounding stay near 1e-11, the tolerance is 1e-8.
- Dipole of each path: mu . F for a fixed field direction F against the central difference of
  MM_1 energies in the fields -+ 1e-3 F (the distributed path takes no field). Charges do not
  depend on the field and the induced dipoles are linear in it, so E(F) is quadratic and the
  difference exact but for rounding; tolerance 1e-8.
- Each gradient sums to zero over the atoms within 1e-8 (it prints nine digits).
- The energies of the two paths meet to 1e-10.

Usage: mm_serial_differences.py --binary PATH --decks DIR [--mpiexec PATH]
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

DECK = os.path.join("model_energies", "mm_distributed_serial.in")
STEP = 1e-3
TOL = 1e-8


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--decks", required=True)
    ap.add_argument("--mpiexec", default="mpiexec.mpich")
    args = ap.parse_args()
    with open(os.path.join(args.decks, DECK)) as f:
        text = f.read().splitlines()
    control = next(i for i, l in enumerate(text) if l.startswith("$control"))
    first = next(i for i, l in enumerate(text) if l.strip().startswith("units=")) + 1
    last = next(i for i in range(first, len(text)) if text[i].startswith("$end"))
    atoms = [(int(l.split()[0]), None) for l in text[first:last]]
    x0 = [float(v) for l in text[first:last] for v in l.split()[1:4]]
    binary = os.path.abspath(args.binary)
    failures = 0
    with deck_script.scratch(args.decks, "qvmmdiff.") as (work, env):
        def deck(theory, task, xyz, field=""):
            head = text[control].replace("theory=mm_1", "theory=" + theory).replace("task=gradient", "task=" + task)
            head = head.replace(" $end", field + " $end")
            return text[1:control] + [head] + text[control + 1:first] + ed.atom_lines(atoms, xyz) + text[last:]

        def run(theory, processes, task, xyz, field=""):
            argv = [binary] if processes == 1 else [args.mpiexec, "-n", str(processes), binary]
            report = deck_script.run_in(argv, work, env, [text[0]] + deck(theory, task, xyz, field), timeout=120,
                                        required="eng> E=")
            e, g = ed.energy_gradient(report)
            mu = [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()] if task == "gradient" else []
            return e, g, mu

        e_field = {s: run("mm_1", 1, "energy", x0, " field=%.10f,%.10f,%.10f" % tuple(s * STEP * f for f in ed.FIELD))[0]
                   for s in (-1, 1)}
        mu_fd = (e_field[1] - e_field[-1]) / (2 * STEP)
        energies = {}
        d = ed.direction(len(atoms), 0)
        for theory, processes in (("mm_1", 1), ("mm", 2)):
            e0, grad, mu = run(theory, processes, "gradient", x0)
            energies[theory] = e0
            failures += ed.zero_sum_failures(theory, grad, 1e-8)
            e = {s: run(theory, processes, "energy", [x + s * STEP * dx for x, dx in zip(x0, d)])[0]
                 for s in (-2, -1, 1, 2)}
            fd = (8 * (e[1] - e[-1]) - (e[2] - e[-2])) / (12 * STEP)
            printed = sum(g * dx for g, dx in zip(grad, d))
            ok = abs(fd - printed) <= TOL
            failures += 0 if ok else 1
            print(f"{theory} on {processes}: g.d printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
            printed = sum(m * f for m, f in zip(mu, ed.FIELD))
            ok = abs(mu_fd - printed) <= TOL
            failures += 0 if ok else 1
            print(f"{theory} on {processes}: mu.F printed {printed: .10e} differences {mu_fd: .10e} {'ok' if ok else 'FAIL'}")
        ok = abs(energies["mm_1"] - energies["mm"]) <= 1e-10
        failures += 0 if ok else 1
        print(f"energies: MM_1 {energies['mm_1']:.12f} MM {energies['mm']:.12f} {'ok' if ok else 'FAIL'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
