#!/usr/bin/env python3
# deck test: deck.pt4_gradient timeout=300 -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""The gradients of PT4SDTQ and PT4SDQ, water in 6-31G bent out of its symmetry plane (no
component vanishes by symmetry).

- Functional HF: the zeroth-order orbitals are the canonical ones and the series is MP4SDTQ
  (MP4SDQ) at every structure, so the printed gradient equals that of MP4SDTQ (MP4SDQ) to 1e-9
  Eh/bohr in every component: the ladder through the AO integrals with a frozen O 1s on 1 process,
  the four-virtual integrals with all electrons on 2. The same with functional PBE (four-virtual
  integrals, 3 processes): the zeroth-order potential is that of the parametrised form only,
  which PBE does not have. The MP4 twin runs on 1 process.
- 3 processes give the 1-process PT4SDTQ gradient (1e-9).
- The PT4SDTQ gradient equals the central difference of the energy along a direction that moves
  every coordinate (step 4e-4 along it, no coordinate moved by more than 6e-4 bohr; 1e-6 Eh/bohr,
  truncation ~3e-7; a step of 1e-3 leaves 1.6e-6), on 3 processes, and each Cartesian direction
  sums to zero over the atoms. In every check by differences the displaced energies run on one
  process, the gradient on the processes named; the energy the gradient run prints must lie
  within 1e-6 Eh of their mean (energy_differences.check_gradient_split).
- The same with the parametrised potential VGGA, whose zeroth-order occupied orbitals are not the
  HF ones: the four-virtual integrals on 1 process, the ladder on 3, PT4SDQ with all electrons on
  2, carbon monoxide with both 1s frozen on 2 (each 1.5e-7 to 2.6e-7 off the differences). The
  grid is made afresh at every structure, so the printed gradient must carry the weights'
  derivatives. Left out, the adjoint kernel's orbital term moves it by 6.7e-5 and the potential's
  nuclear derivative by 9e-4.
- The same with VT2, whose potential reads the density's Laplacian products (four-virtual
  integrals on 1 process, the ladder on 3; step 2e-4, 2.8e-8 off). Left out, their terms move it
  by 1.3e-5 in the adjoint kernel and by 4.7e-4 in the nuclear derivative.

Usage: pt4_gradient.py --binary PATH --data DIR [--mpiexec PATH]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import deck_script  # noqa: E402
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# label, processes, word, its MP4 twin, $scf keys, $ci keys, functional of the PT4 run
SAME = [("pt4sdtq ladder", 1, "pt4sdtq", "mp4sdtq", "", " v4=0", ""),
        ("pt4sdq v4 all electrons", 2, "pt4sdq", "mp4sdq", " core=0", " v4=1", ""),
        ("pt4sdtq v4 PBE", 3, "pt4sdtq", "mp4sdtq", "", " v4=1", "PBE")]
VGGA = "vgga n=1 1 2 p=0.5 2.0 0.3 0.2"
# VT2 reads the Laplacian products of the density: its nuclear derivative needs the functions'
# third derivatives.
VT2 = "vt2 n=2 2 p=1.0 0.2 0.1 0.05"
# Two frozen cores, whose rows the potential's kernel term must leave to the closed form of the
# core-correlated response (and whose block of W it then fills): 5.3e-6 off without that.
CO = [(6, [0.0, 0.0, 0.0]), (8, [0.1, 0.2, 2.1])]
STEP = 4e-4
# The grid's angular orders per radial shell follow its accuracy at each structure, so the point
# count steps as the atoms move (31540 points at -4e-4 along the direction, 31384 at -3e-4) and
# the energy with it: by 4e-10 Eh with VT2 (5e-11 with VGGA), past +-3e-4 here. Differences over
# such a step are rough (off by 7.3e-7 at 4e-4, 1.6e-6 at 8e-4); within +-2e-4 the energy has none
# and a quartic through 21 energies there meets the printed value to 3.8e-8. "$grid accuracy=1e-12"
# shrinks the steps to 2e-11 and leaves the differences smooth at 4e-4 (2.2e-7 off, VGGA's
# truncation), but makes the deck 40% slower.
STEP_VT2 = 2e-4
TOL = 1e-6


def deck(word, scf, ci, xyz, task, functional="", atoms=ATOMS):
    return (["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " units=b cartesian", " set = 6-31G"] + ed.atom_lines(atoms, xyz) +
            ["$end", "$scf convergence=1e-11%s $end" % scf, "$ci%s $end" % ci] +
            (["$dft functional=%s $end" % functional] if functional else []))


def main():
    args = deck_script.arguments()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    failures = 0
    with deck_script.scratch(args.data, "qvpt4g.") as (work, env):
        for label, np, word, twin, scf, ci, functional in SAME:
            program = ed.launcher(work, binary, args.mpiexec, np)
            g = ed.run(program, work, env, deck(word, scf, ci, x0, "gradient", functional))[1]
            h = ed.run(binary, work, env, deck(twin, scf, ci, x0, "gradient"))[1]
            worst = max(abs(a - b) for a, b in zip(g, h))
            ok = len(g) == 9 and len(h) == 9 and worst <= 1e-9
            failures += 0 if ok else 1
            print(f"{label}: against {twin}, largest difference {worst:.2e} {'ok' if ok else 'FAIL'}")
            if label == SAME[0][0]:
                first = g
        program = ed.launcher(work, binary, args.mpiexec, 3)
        kept = {}

        def keep(x, task):
            kept[task] = ed.run(program, work, env, deck("pt4sdtq", "", " v4=0", x, task))
            return kept[task]
        failures += ed.check_gradient_split(
            "pt4sdtq 3 processes", keep, lambda x, task: ed.run(binary, work, env, deck("pt4sdtq", "", " v4=0", x, task)),
            x0, ed.direction(len(ATOMS), 0), STEP, TOL, 1e-6, 1e-6)
        g = kept["gradient"][1]
        worst = max(abs(a - b) for a, b in zip(g, first))
        ok = len(g) == 9 and worst <= 1e-9
        failures += 0 if ok else 1
        print(f"pt4sdtq ladder: 3 processes against 1, largest difference {worst:.2e} {'ok' if ok else 'FAIL'}")
        for np, word, scf, ci in ((1, "pt4sdtq", "", " v4=1"), (3, "pt4sdtq", "", " v4=0"),
                                  (2, "pt4sdq", " core=0", " v4=1")):
            program = ed.launcher(work, binary, args.mpiexec, np)
            failures += ed.check_gradient_split(
                f"{word} VGGA{scf}{ci} {np} processes",
                lambda x, task: ed.run(program, work, env, deck(word, scf, ci, x, task, VGGA)),
                lambda x, task: ed.run(binary, work, env, deck(word, scf, ci, x, task, VGGA)), x0,
                ed.direction(len(ATOMS), 0), STEP, TOL, 1e-6, 1e-6)
        for np, ci in ((1, " v4=1"), (3, " v4=0")):
            program = ed.launcher(work, binary, args.mpiexec, np)
            failures += ed.check_gradient_split(
                f"pt4sdtq VT2{ci} {np} processes",
                lambda x, task: ed.run(program, work, env, deck("pt4sdtq", "", ci, x, task, VT2)),
                lambda x, task: ed.run(binary, work, env, deck("pt4sdtq", "", ci, x, task, VT2)), x0,
                ed.direction(len(ATOMS), 0), STEP_VT2, TOL, 1e-6, 1e-6)
        x1 = [c for _, p in CO for c in p]
        failures += ed.check_gradient_split(
            "pt4sdtq VGGA CO 2 processes",
            lambda x, task: ed.run(ed.launcher(work, binary, args.mpiexec, 2), work, env,
                                   deck("pt4sdtq", "", " v4=1", x, task, VGGA, CO)),
            lambda x, task: ed.run(binary, work, env, deck("pt4sdtq", "", " v4=1", x, task, VGGA, CO)), x1,
            ed.direction(len(CO), 0), STEP, TOL, 1e-6, 1e-6)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
