#!/usr/bin/env python3
# deck test: deck.tddft_kept_grid processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
# deck test: deck.tddft_kept_grid_metric_mode processors=2 timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec} --cases "closed pbe invert=2,ground pbe invert=2,ground pbe invert=-1,ground pbe invert=1"
"""The TDDFT excited-state gradient as the exact derivative of the state energy on one kept grid.

Task HESSIAN with "derivative" numeric builds the grid once, at the reference structure, and keeps
its spheres for every displaced structure (only the points move with their atoms and the weights
are rebuilt), so the forward difference (E(x + h e_k) - E(x)) / h of the printed state energies
"num> E=" over each Cartesian coordinate k must equal the mean of the k-th components of the
printed gradients at x and at x + h e_k (the trapezoidal rule, exact to h^2/12 times the third
derivative) to the differences' own error: "$d2edr2 displace=1", n + 1 structures in place of the
2n + 1 of central differences. Water bent out of its symmetry plane, STO-3G with def2-universal-jkfit,
PBE, the first singlet of a closed shell (the first state of a separate-spin reference, a triplet,
with --cases); the default fine accuracy 1e-8 with 28 radial shells fewer per element.

The step is small, 4e-5 bohr: the state energy carries structure on a finer scale than the
ground-state energy. Where the fitted ground-state density passes through zero (here behind the
oxygen, down to -5e-5 at 4 bohr) the transition density does not, and there the kernel's density
derivatives reach 1e10: the excitation energy, smooth to 1e-12, bends within a few 1e-4 bohr, so
differences over 2.5e-4 bohr miss the printed gradient by up to 2e-6 at accuracy 1e-10 (3e-7 at
1e-8) while over 1e-5 bohr they meet it to 4e-8, the rounding of the printed energies (1e-12 Eh
over 2h). At 4e-5 the forward difference's rounding is 2.5e-8 and the trapezoidal rule's
truncation, half that of central differences over the same step, below 2e-9 (the largest gaps
1.6e-8 to 2.6e-8, as those of central differences over 2e-5); tolerance 1e-7. The SCF
converges to 1e-13, since the excitation energy, unlike the ground-state energy, is not stationary
in the orbitals (the ground-state cases to 1e-10). Two processes (the separate-spin case one).
The "invert=2" cases take the default shifted metric mode, whose fit M = (A+s)^-1 (A+2s) (A+s)^-1
is not A^-1 and moves the gradient by up to 1.5e-5 here; the ground-state one checks theory DFT's
gradient. Theory DFT's fit equations solve "invert=-1" as the shifted mode too (no eigenvalue is
dropped there), and its
gradient takes the same term (without it 1e-5 off): when its "invert=2" twin runs as well, the
"ground pbe invert=-1" case is one task GRADIENT whose energy and gradient must equal the twin's
at the reference structure (1e-10 Eh, 1e-9 Eh/bohr, the print's rounding) in place of differences
of its own. The regularised mode "invert=1" at a large shift (2^-8) is the ground state's case
"ground pbe invert=1": on a kept grid its gradient is the derivative of the energy to 3e-8 (in
cc-pVDZ&cc-pVDZ-JKFIT at 2^-7 to 2e-8, where differences of energies on grids built anew at each
structure missed it by up to 2.3e-5: those compare energies on different grids).

Usage: tddft_kept_grid.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import argparse
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, theory, $scf keys, metric mode[, further $integral keys]
CASES = [("closed pbe", 2, "tddft", "", 0), ("uks pbe", 1, "tddft", " restrict=0", 0),
         ("closed pbe invert=2", 2, "tddft", "", 2), ("ground pbe invert=2", 1, "dft", "", 2),
         ("uks pbe invert=2", 1, "tddft", " restrict=0", 2), ("ground uks pbe invert=2", 1, "dft", " restrict=0", 2),
         ("ground pbe invert=-1", 1, "dft", "", -1), ("closed pbe invert=-1", 2, "tddft", "", -1),
         ("ground pbe invert=1", 1, "dft", "", 1, " vcut=0.00390625")]
DEFAULT_CASES = "closed pbe"
# A case whose fit equations are those of another (no eigenvalue dropped): its gradient run
# against the other's reference step.
TWINS = {"ground pbe invert=-1": "ground pbe invert=2"}
TWIN_TOL_E = 1e-10
TWIN_TOL_G = 1e-9
STEP = 4e-5
TOL = 1e-7
ZERO_SUM = 1e-8


def converged(case):
    """The SCF threshold of a case: the ground state's energy is stationary in the orbitals, so its
    forward differences meet the mean gradients at 1e-10 as at 1e-13 (largest gaps 3.1e-8 and
    2.8e-8, 1.3 times cheaper); an excitation energy is not, and needs 1e-13."""
    return "1e-13" if case[2] == "tddft" else "1e-10"


def deck(case, task="hessian"):
    control = " derivative=numeric" if task == "hessian" else ""
    control += " state=1" if case[2] == "tddft" else ""  # state 0 is the ground state
    lines = ["$control task=%s theory=%s basis=basis.lib%s $end" % (task, case[2], control), "$molecule",
             " units=b cartesian", " set = STO-3G&def2-universal-jkfit"]
    lines += ed.atom_lines(ATOMS, [c for _, p in ATOMS for c in p])
    lines += ["$end", "$dft functional=pbe $end", "$grid accuracy=1e-8 nadd=-28 $end",
              "$scf convergence=%s%s $end" % (converged(case), case[3]), "$integral invert=%d%s $end" % (case[4], case[5] if len(case) > 5 else "")]
    return lines + (["$d2edr2 displace=1 length=%g $end" % STEP] if task == "hessian" else [])


def steps(report):
    """Energy and gradient of every displacement step of the report: {step: (E, G)}."""
    out = {}
    for s, e, g in re.findall(r"num>\$Energy(\d+)\nnum> E=(\S+)\nnum> D=.*\nnum> G=((?:.*\n)(?:num>(?!\$).*\n)*)",
                              report):
        out[int(s)] = (float(e), [float(v) for v in g.replace("num>", " ").split()])
    return out


def check(label, report):
    """The forward differences of the steps against the mean gradients; (failures, reference step)."""
    table = steps(report)
    n = 3 * len(ATOMS)
    if sorted(table) != list(range(n + 1)):
        print(f"{label}: steps {sorted(table)} printed, not 0 to {n}")
        return 1, None
    grad = table[0][1]
    failures = 0
    for c in range(3):
        if abs(sum(grad[c::3])) > ZERO_SUM:
            print(f"{label}: components {c} sum to {sum(grad[c::3]):.3e}")
            failures += 1
    for k in range(n):
        fd = (table[k + 1][0] - table[0][0]) / STEP
        mean = 0.5 * (grad[k] + table[k + 1][1][k])
        ok = abs(fd - mean) <= TOL
        failures += 0 if ok else 1
        print(f"{label} {k}: printed {mean: .10e} differences {fd: .10e} {'ok' if ok else 'FAIL'}")
    return failures, table[0]


def same_as_twin(label, twin, result, reference):
    """The energy and gradient of a gradient run against the twin's; failures."""
    energy, grad = result
    e0, g0 = reference
    gap = max((abs(a - b) for a, b in zip(grad, g0)), default=float("inf")) if len(grad) == len(g0) else float("inf")
    ok = abs(energy - e0) <= TWIN_TOL_E and gap <= TWIN_TOL_G
    print(f"{label} against {twin}: energy {energy:.10f} {e0:.10f}, largest gradient difference {gap:.1e} "
          f"{'ok' if ok else 'FAIL'}")
    return 0 if ok else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default=DEFAULT_CASES)
    args = ap.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvtdk.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        chosen = args.cases.split(",")
        reference = {}
        for case in CASES:
            if case[0] not in chosen:
                continue
            program = ed.launcher(work, os.path.abspath(args.binary), args.mpiexec, case[1])
            twin = TWINS.get(case[0])
            if twin in chosen:
                # The twin's own task GRADIENT: a fresh grid, whose spheres turn with the atoms (the
                # reference step of its numerical Hessian keeps its grid and leaves the turn out,
                # 6.5e-7 here).
                pair = next(c for c in CASES if c[0] == twin)
                failures += same_as_twin(case[0], twin, ed.run(program, work, env, deck(case, "gradient")),
                                         ed.run(program, work, env, deck(pair, "gradient")))
                continue
            bad, reference[case[0]] = check(case[0], deck_script.run_in([program], work, env, deck(case),
                                                                         required="num>$Energy"))
            failures += bad
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
