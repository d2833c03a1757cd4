"""Shared part of the gradient checks by central differences of printed energies.

A check writes a deck for a structure (task gradient or energy), runs the program on it and
reads "eng> E=" and, for a gradient, the gradient block (one line per atom); the
central difference of two energies is compared with one printed component, or with the
printed gradient's product with the displacement (check_gradient_along).
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
import deck_script  # noqa: E402


def run(binary, work, env, lines):
    """Runs the deck given as lines in work; returns (energy, gradient or [])."""
    return energy_gradient(deck_script.run_in([binary], work, env, lines))


REFERENCE_ORBITALS = "reference.orb"
START_ORBITALS = "start.orb"


def from_reference(lines, work, task, start=None, save=None):
    """The deck lines with the orbitals shared between structures: the gradient run (at the
    reference structure) saves its orbitals, each energy run (at a displaced structure) starts
    from a fresh copy of them ("$guess read=1"). Every SCF still converges to its own threshold,
    so the energies are those of a start from the guess; a start 1e-3 bohr away only saves the
    first iterations. start names other saved orbitals in work to start from (a gradient run
    too), save the file the run leaves its own orbitals in (a copy of the start it reads; by
    default the reference's for a gradient run). lines[0] is the $control group."""
    if not lines[0].startswith("$control") or not lines[0].endswith(" $end"):
        sys.exit("from_reference: the first line is not a one-line $control group: " + lines[0])
    name = save or (REFERENCE_ORBITALS if task == "gradient" else START_ORBITALS)
    start = start or (REFERENCE_ORBITALS if task == "energy" else None)
    extra = []
    if start:
        if start != name:
            shutil.copyfile(os.path.join(work, start), os.path.join(work, name))
        extra = ["$guess read=1 $end"]
    return [lines[0][:-len(" $end")] + " save=%s $end" % name] + lines[1:] + extra


def scf_threshold(task, tight="1e-9", loose="1e-5"):
    """The SCF threshold of a run of a check of a variational energy (one that the SCF makes
    stationary in the orbitals): the gradient run needs the tight one, its error being first
    order in the orbital gradient; the displaced energies only a loose one, their error being
    second order (water's Kohn-Sham energies at 1e-5 equal those at 1e-9 to 1.2e-10 Eh, at
    most 6e-8 in a difference over 1e-3 bohr against tolerances of 1e-6 and above: the
    differences of every check moved by less than 1e-8 from those at 1e-6; at 1e-4 3e-8 Eh)."""
    return tight if task == "gradient" else loose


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


def launcher(work, binary, mpiexec, processes):
    """The binary itself, or a script starting it on the processes."""
    if processes == 1 or not mpiexec:
        return binary
    path = os.path.join(work, "np%d.sh" % processes)
    with open(path, "w") as f:
        f.write('#!/bin/sh\nexec "%s" -n %d "%s" "$@"\n' % (mpiexec, processes, binary))
    os.chmod(path, 0o755)
    return path


def check_gradient(label, run_at, x0, components, step, tol, zero_sum):
    """The gradient printed at x0 (run_at(x, task) returns energy and gradient) against central
    differences in the listed components, and each Cartesian direction's sum over the atoms
    against zero; returns the number of failures."""
    _, grad = run_at(x0, "gradient")
    return zero_sum_failures(label, grad, zero_sum) + compare(label, lambda x: run_at(x, "energy")[0], x0, grad, components, step, 1.0, tol)


def direction(natom, k):
    """A fixed displacement of every coordinate for case k: entries of size 0.5 to 0.7 on all
    atoms but the last, of one sign per Cartesian direction, and on the last atom the entries
    that make each direction sum to zero (no translation, which the zero-sum check covers), so
    every atom and every component enters with a weight of at least 0.5."""
    d = [(-1) ** (k + c) * (0.5 + 0.1 * ((k + c + 2 * i) % 3)) for i in range(natom - 1) for c in range(3)]
    return d + [-sum(d[c::3]) for c in range(3)]


def check_gradient_along(label, run_at, x0, d, step, tol, zero_sum):
    """The gradient printed at x0 (run_at(x, task) returns energy and gradient) against the
    central difference of the energy along d, (E(x0 + step d) - E(x0 - step d)) / 2 step = g . d,
    and each Cartesian direction's sum over the atoms against zero; returns the number of
    failures. Two energy runs see every component (with weight |d_k|) where two components by
    themselves take four."""
    _, grad = run_at(x0, "gradient")
    failures = zero_sum_failures(label, grad, zero_sum)
    printed, fd, _ = difference_along(grad, run_at, x0, d, step)
    ok = abs(fd - printed) <= tol
    print(f"{label} along d: printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures + (0 if ok else 1)


def gradient_main(prefix, cases, run, atoms, step, tol, zero_sum=1e-6, along=False):
    """The command line of a check over cases (label, processes, ...) whose run(program, work,
    env, case, xyz, task) writes and runs one deck: case k compares components k and k + 5
    modulo 9, or with along the difference along direction(len(atoms), k). Exits 1 on any
    failure."""
    def check(case, k, program, binary, work, env, x0):
        run_at = lambda x, task: run(program, work, env, case, x, task)
        if along:
            return check_gradient_along(case[0], run_at, x0, direction(len(atoms), k), step, tol, zero_sum)
        return check_gradient(case[0], run_at, x0, (k, (k + 5) % 9), step, tol, zero_sum)
    cases_main(prefix, cases, atoms, check)


def metric_mode_main(prefix, cases, run, atoms, step_of, tol, chain=False):
    """The command line of a check of the shifted metric's gradient term over cases (label,
    processes, ...) whose run(program, work, env, case, invert, xyz, task, start, save) writes and
    runs one deck (start and save as from_reference takes them): for case k the "invert"=2 less
    "invert"=0 printed gradient along direction(len(atoms), k) must equal the same difference of
    the central differences at step_of(case) to tol. With chain each displaced "invert"=2 SCF
    starts from the "invert"=0 orbitals of its own structure, which differ from its own by the
    shift only (under half the iterations of a start from the reference's), and converges to its
    own threshold. The grid, whose points follow the starting density, then differs a little
    between the two: a gradient run so started moved the "uks pbe" case of
    ridft_metric_differences.py by 7e-7 along d, the energies' differences by 3e-8. So chain
    restarts the energies only, and suits only energies the SCF makes stationary or converges
    tightly (a loosely converged LE2MP2 energy moved by 6e-8 hartree). Exits 1 on any failure."""
    def check(case, k, program, binary, work, env, x0):
        d, step = direction(len(atoms), k), step_of(case)
        p, f = {}, {}
        kept = {s: "invert0.%+d.orb" % s if chain else None for s in (-1, 1)}
        for invert in (0, 2):
            _, grad = run(program, work, env, case, invert, x0, "gradient", None, None)
            e = {s: run(program, work, env, case, invert, [x + s * step * dx for x, dx in zip(x0, d)],
                        "energy", kept[s] if invert else None, None if invert else kept[s])[0] for s in (-1, 1)}
            p[invert], f[invert] = sum(g * dx for g, dx in zip(grad, d)), (e[1] - e[-1]) / (2 * step)
        printed, fd = p[2] - p[0], f[2] - f[0]
        ok = abs(printed - fd) <= tol
        print(f"{case[0]} invert=2 less invert=0 along d: printed {printed: .10e} differences {fd: .10e} "
              f"(each: printed {p[2]: .10e} {p[0]: .10e}, differences {f[2]: .10e} {f[0]: .10e}) "
              f"{'ok' if ok else 'FAIL'}", flush=True)
        return 0 if ok else 1
    cases_main(prefix, cases, atoms, check)


def check_dipole(label, program, work, env, deck_at, mu, step, tol):
    """The printed dipole mu against central differences of the energy in a field along each axis:
    deck_at(keys) writes the deck with the control group's field keys. Prints a line a component;
    returns the number of failures."""
    failures = 0
    for k in range(3):
        e = {}
        for s in (-1, 1):
            f = [0.0, 0.0, 0.0]
            f[k] = s * step
            e[s] = run(program, work, env, deck_at(" field=%.6e,%.6e,%.6e" % tuple(f)))[0]
        fd = (e[1] - e[-1]) / (2 * step)
        ok = abs(fd - mu[k]) <= tol
        failures += 0 if ok else 1
        print(f"{label} dipole {k}: printed {mu[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures


def check_gradient_split(label, run_at, run_one, x0, d, step, tol, zero_sum, energy_tol):
    """check_gradient_along with the displaced energies from run_one (one process) and the gradient
    from run_at (the case's processes): the divided gradient still meets the differences, and the
    divided energy printed at x0 must lie within energy_tol of the displaced energies' mean (they
    differ from it by step^2 d.H.d / 2 only); returns the number of failures. One divided run
    instead of three."""
    e0, grad = run_at(x0, "gradient")
    failures = zero_sum_failures(label, grad, zero_sum)
    printed, fd, e = difference_along(grad, run_one, x0, d, step)
    ok = abs(fd - printed) <= tol
    mean = 0.5 * (e[1] + e[-1])
    same = abs(mean - e0) <= energy_tol
    print(f"{label} along d: printed {printed: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}; "
          f"energy {e0:.10f} against the mean {mean:.10f} ({e0 - mean: .1e}) {'ok' if same else 'FAIL'}")
    return failures + (0 if ok else 1) + (0 if same else 1)


def check_gradient_components_split(label, run_at, run_one, x0, components, step, tol, zero_sum, energy_tol):
    """check_gradient with the displaced energies from run_one (one process) and the gradient from
    run_at (the case's processes): each listed component meets its central difference, and the
    energy printed at x0 must lie within energy_tol of each pair's mean (they differ by step^2
    H_kk / 2 only); returns the number of failures."""
    e0, grad = run_at(x0, "gradient")
    failures = zero_sum_failures(label, grad, zero_sum)
    for k in components:
        e = {}
        for s in (-1, 1):
            x = list(x0)
            x[k] += s * step
            e[s] = run_one(x, "energy")[0]
        fd = (e[1] - e[-1]) / (2 * step)
        ok = abs(fd - grad[k]) <= tol
        mean = 0.5 * (e[1] + e[-1])
        same = abs(mean - e0) <= energy_tol
        failures += (0 if ok else 1) + (0 if same else 1)
        print(f"{label} {k}: printed {grad[k]: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}; "
              f"energy {e0:.10f} against the mean {mean:.10f} ({e0 - mean: .1e}) {'ok' if same else 'FAIL'}")
    return failures


def gradient_split_main(prefix, cases, run, atoms, step, tol, zero_sum=1e-6, energy_tol=1e-6):
    """gradient_main with along, each case's gradient on its processes and the displaced energies
    on one (check_gradient_split). Exits 1 on any failure."""
    def check(case, k, program, binary, work, env, x0):
        return check_gradient_split(case[0], lambda x, task: run(program, work, env, case, x, task),
                                    lambda x, task: run(binary, work, env, case, x, task), x0,
                                    direction(len(atoms), k), step, tol, zero_sum, energy_tol)
    cases_main(prefix, cases, atoms, check)


def cases_main(prefix, cases, atoms, check):
    """The command line of a check over cases (label, processes, ...): check(case, k, program,
    binary, work, env, x0) of each case chosen by --cases (k its place in cases, program the
    launcher of its processes, x0 the atoms' flat coordinates) returns its failures. Exits 1 on
    any failure."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in atoms for c in p]
    chosen = [c for c in cases if not args.cases or c[0] in args.cases.split(",")]
    failures = 0
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for case in chosen:
            program = launcher(work, binary, args.mpiexec, case[1])
            failures += check(case, cases.index(case), program, binary, work, env, x0)
    sys.exit(1 if failures else 0)

# The field direction of check_dipole_along: every component, of different sizes.
FIELD = (0.7, -0.5, 0.6)


def check_dipole_along(label, energy_at, e0, mu, step, tol, energy_tol):
    """The printed dipole mu (with the energy e0 of the same run) against the central difference of
    the energy in a field along FIELD, energy_at(keys) giving the energy of the deck with the
    control group's field keys (on one process, where mu came from several): E(F) = E(0) + mu . F
    + F.alpha.F / 2, so the difference meets mu . FIELD and the two energies' mean lies within
    energy_tol of e0. Prints one line; returns the number of failures."""
    e = {s: energy_at(" field=%.10f,%.10f,%.10f" % tuple(s * step * f for f in FIELD)) for s in (-1, 1)}
    fd = (e[1] - e[-1]) / (2 * step)
    printed = sum(m * f for m, f in zip(mu, FIELD))
    ok = abs(fd - printed) <= tol
    mean = 0.5 * (e[1] + e[-1])
    same = abs(mean - e0) <= energy_tol
    print(f"{label} dipole along the field: printed {printed: .10e} differences {fd: .10e} "
          f"{'ok' if ok else 'FAIL'}; energy {e0:.10f} against the mean {mean:.10f} ({e0 - mean: .1e}) "
          f"{'ok' if same else 'FAIL'}")
    return (0 if ok else 1) + (0 if same else 1)


def energy_gradient(report):
    """The energy and gradient (or []) of a report: "eng> G=" holds the first atom, one "eng>" line
    follows per further atom."""
    block = re.search(r"eng> G=(.*\n(?:eng>(?!\$).*\n)*)", report)
    grad = [float(v) for v in block.group(1).replace("eng>", " ").split()] if block else []
    return deck_script.energy(report), grad


def zero_sum_failures(label, grad, zero_sum):
    """The Cartesian directions whose gradient components do not sum to zero over the atoms
    (within zero_sum), each printed; returns their number."""
    failures = 0
    for c in range(3):
        if abs(sum(grad[c::3])) > zero_sum:
            print(f"{label}: components {c} sum to {sum(grad[c::3]):.3e}")
            failures += 1
    return failures


def difference_along(grad, run_at, x0, d, step):
    """grad . d, the central difference of the energy along d (run_at(x, "energy") at x0 -+ step d),
    and the two energies {-1: E(-), 1: E(+)}."""
    e = {s: run_at([x + s * step * dx for x, dx in zip(x0, d)], "energy")[0] for s in (-1, 1)}
    return sum(g * dx for g, dx in zip(grad, d)), (e[1] - e[-1]) / (2 * step), e
