"""Shared part of the gradient checks by central differences of printed energies.

A check writes a deck for a structure (task gradient or energy), runs the program on it and
reads "eng> E=" and, for a gradient, the gradient block (one line per atom); the
central difference of two energies is compared with one printed component.
"""
import os
import re
import subprocess
import sys


def run(binary, work, env, lines):
    """Runs the deck given as lines in work; returns (energy, gradient or [])."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines + [""]))
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    energy = float(re.search(r"eng> E=\s*(\S+)", out.stdout).group(1))
    # "eng> G=" holds the first atom, one "eng>" line follows per further atom.
    block = re.search(r"eng> G=(.*\n(?:eng>(?!\$).*\n)*)", out.stdout)
    grad = [float(v) for v in block.group(1).replace("eng>", " ").split()] if block else []
    return energy, grad


def atom_lines(atoms, xyz):
    """One ' Z x y z' line per atom (atoms: (Z, ...) pairs) at the flat coordinates xyz."""
    return [" %d %.12f %.12f %.12f" % (z, xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2])
            for a, (z, _) in enumerate(atoms)]


def compare(label, energy_at, x0, grad, components, step, scale, tol):
    """Central differences (step in the input's unit, scale to bohr) of energy_at(x) against
    grad in the listed components; prints one line each, returns the number of failures."""
    failures = 0
    for k in components:
        e = {}
        for s in (-1, 1):
            x = list(x0)
            x[k] += s * step
            e[s] = energy_at(x)
        fd = (e[1] - e[-1]) / (2 * step * scale)
        ok = abs(fd - grad[k]) <= tol
        failures += 0 if ok else 1
        print(f"{label} {k}: printed {grad[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures
