#!/usr/bin/env python3
# deck test: deck.cas_symmetric_average timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""End-to-end check of the CASSCF state average at a structure of higher symmetry than its state.

Water of the reference geometry A in its C2v form, 6-31G, four electrons in two occupied and two
virtual orbitals, averaged over the two lowest singlets (0.5 each), the gradient of state 0. The
averaged orbitals break the mirror symmetry that swaps the hydrogens: two mirror solutions of
equal energy, whose gradients the mirror maps onto one another (O x +-0.0673), so the averaged
energy has a cusp here. Checked:
- the run says so in one line, naming the group and the hydrogens' unequal populations;
- the choice between the two solutions is the same on 1 and 3 processes (the rounding of the sums
  over processes chose before): the same line, and the gradients equal to 1e-8;
- the gradient is that of the chosen solution: the central difference (step 2.5e-4 bohr) along a
  displacement that moves every coordinate (energy_differences.direction), each displaced SCF
  starting from the orbitals of the gradient run so that it follows the same solution, meets the
  printed gradient along it to 1e-6 (they meet to 1e-7; the mirror solution's is 0.07 away).

Usage: cas_symmetric_average.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script as ds  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.0]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.136548822547, 0.0])]
STEP, TOL, TOL_SAME = 2.5e-4, 1e-6, 1e-8
BROKEN = " CASSCF: the orbitals break the symmetry of the structure (C2v): atoms 2 and 3"


def run(program, work, env, xyz, task):
    lines = ["$control task=%s theory=casscf basis=basis.lib state=0,2 weight=0.5,0.5 $end" % task,
             "$molecule", " units=b cartesian", " set = 6-31G"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$scf convergence=1e-10 $end",
              "$mcscf core=1 occupied=2 virtual=2 iterations=100 convergence=1e-9 $end"]
    out = ds.run_in([program], work, env, ed.from_reference(lines, work, task), timeout=300)
    return out, ed.energy_gradient(out)


def main():
    args = ds.arguments()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvcsym.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        lines, grads = {}, {}
        for np in (3, 1):
            out, (_, grads[np]) = run(ed.launcher(work, binary, args.mpiexec, np), work, env, x0, "gradient")
            lines[np] = [l for l in out.splitlines() if l.startswith(BROKEN)]
            print(f"{np} process(es): {lines[np][0] if lines[np] else 'no line saying the symmetry broke'}")
            print(f"{np} process(es): gradient {' '.join('%.8f' % g for g in grads[np])}")
        if not lines[1] or lines[1] != lines[3]:
            print("the line saying the symmetry broke is missing or not the same on 1 and 3 processes  FAILED")
            failures += 1
        gap = max(abs(a - b) for a, b in zip(grads[1], grads[3]))
        print(f"largest gap of the gradients on 1 and 3 processes {gap:.1e}{'  FAILED' if gap > TOL_SAME else ''}")
        failures += gap > TOL_SAME
        # The displaced runs start from the orbitals the one-process gradient run saved.
        d = ed.direction(len(ATOMS), 0)
        printed, fd, _ = ed.difference_along(grads[1], lambda x, task: run(binary, work, env, x, task)[1], x0, d,
                                             STEP)
        bad = abs(printed - fd) > TOL
        print(f"along d: printed {printed: .10e} differences {fd: .10e}{'  FAILED' if bad else ''}")
        failures += bad
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
