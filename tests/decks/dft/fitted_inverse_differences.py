#!/usr/bin/env python3
# deck test: deck.fitted_inverse_differences timeout=900 release -- --binary {binary} --data {source}/data
"""End-to-end check of every fitted gradient under every inverse of the fit metric: one table.

For each theory word with a nuclear gradient over a fitted density (RIHF, RILHF, RIMP2, the pair-fit
words LEHF_N3, LE2HF_N3, LEMP2_N3, LE2MP2_N3, LEDFT, LE1DFT, RIDFT, DFT) and each "invert" (0: A^-1;
1: (A+s)^-1; 2, the default: (A+s)^-1 (A+2s) (A+s)^-1), the gradient printed by task GRADIENT along
a displacement d that moves every coordinate (energy_differences.direction) must equal the
four-point central difference of the energy along d, (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h at
h = 2e-3 bohr (truncation error of order h^4, below 1e-8 here); for the words on a grid, whose
tolerance is ten times wider, the two-point one (E(h) - E(-h)) / 2h at h = 1e-3 on the grid of
ks_gradient_differences.py ("accuracy" 1e-11: truncation and the grids built anew leave gaps of
1.5e-8 to 5.3e-7, 1.3e-6 to 1.9e-6 for "invert"=1, as on 1e-12; at 5e-4 the rounding of the
shifted inverse grows to 4e-6). The inverses 1 and 2
shift by s = 2^-8: at the default 2^-16 the shifted inverse's own derivative term is near 1e-6 along
d and the rounding of its elements (near 2/s) leaves about 6e-9 hartree of noise in each energy,
5e-6 in a two-point difference at 1e-3 bohr; at 2^-8 the term is 1e-3 along d and the noise far
below the tolerance, so a missing or wrong term fails by orders of magnitude. The tolerance is 1e-6
Eh/bohr, 1e-5 for the words on a grid (that of ks_gradient_differences.py): with four-point
differences the printed and the differenced values meet to 3e-8, but for RIDFT and DFT with
"invert"=1 to 1.5e-6. That gap is no power of the shift (DFT: 2.4e-5 at 2^-7, 5e-10 at 2^-9) and no
term of the derivative of (A+s)^-1, which the gradient takes whole; at the default shift it is gone.
The pair-fit words fit through their pair blocks and the plain metric: "invert" changes neither
their energy nor their gradient (the shift "vcut" moves their pair fits, so the rows of 0 differ),
and theory DFT solves "invert"=-1 as the default mode. Such a row must print at the reference
structure the energy (to 1e-10) and gradient (to 1e-9 a component) of the row it equals, and is then
compared with that row's differences: a fault that moved both its energy and its gradient fails
here, where differences of its own would follow it. The displaced energies of the words the SCF
makes stationary converge to 1e-5 (energy_differences.scf_threshold: every gap moved by less than
1e-8 from that at 1e-9), those of the MP2 words to 1e-9; the gradient runs to 1e-9, on a grid to
1e-7 (GRID_TIGHT). Water of the reference geometry A bent out
of its symmetry plane in cc-pVDZ with cc-pVDZ-JKFIT, closed shell, PBE where there is a functional,
one process (the division over processes is in each word's own difference check).

Usage: fitted_inverse_differences.py --binary PATH --data DIR [--mpiexec PATH] [--cases a,b]
"""
import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
# theory word, on a grid, inverses. "invert"=-1 drops the metric's eigenvalues below the shift,
# which the gradients of the fitted HF, MP2 and RIDFT refuse; theory DFT's fit equations solve it
# as the default mode.
# The last entry: the rows equal to an earlier one ({invert: invert it equals}).
INVERTS = (0, 1, 2)
PAIR = {2: 1}
WORDS = [("rihf", False, INVERTS, {}), ("rilhf", False, INVERTS, {}), ("rimp2", False, INVERTS, {}),
         ("lehf_n3", False, INVERTS, PAIR), ("le2hf_n3", False, INVERTS, PAIR),
         ("lemp2_n3", False, INVERTS, PAIR), ("le2mp2_n3", False, INVERTS, PAIR),
         ("ledft", True, INVERTS, PAIR), ("le1dft", True, INVERTS, PAIR),
         ("ridft", True, INVERTS, {}), ("dft", True, INVERTS + (-1,), {-1: 2})]
SHIFT, STEP, TOL, GRID_TOL, GRID_STEP = 2.0 ** -8, 2e-3, 1e-6, 1e-5, 1e-3
SAME_ENERGY, SAME_GRADIENT = 1e-10, 1e-9
# The grid of ks_gradient_differences.py: fewer radial shells, rebuilt at every structure. Without
# the grid weights' derivatives or the shifted mode's metric term the words on it still miss by
# 1e-4 and more, against the tolerance of 1e-5.
GRID = "accuracy=1e-11 nadd=-28"
# The gradient runs of the words on a grid converge to 1e-7 (up to three SCF iterations of 13
# fewer, 4 s or 7 % of the check): the printed values along d move by at most 1.6e-8 from those at
# 1e-9, against their tolerance of 1e-5, and the rows equal to another stay equal to the last digit.
GRID_TIGHT = "1e-7"
ON_GRID = {word: grid for word, grid, _, _ in WORDS}


def run(binary, work, env, word, invert, xyz, task):
    lines = ["$control task=%s theory=%s basis=basis.lib $end" % (task, word), "$molecule",
             " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    # The words without a grid read no "$dft".
    lines += ["$end"] + (["$dft functional=pbe $end"] if ON_GRID[word] else []) + ["$grid %s $end" % GRID,
              # The MP2 words are not stationary in the orbitals: every SCF converges tightly.
              "$scf convergence=%s $end" % ("1e-9" if "mp2" in word else
                                             ed.scf_threshold(task, tight=GRID_TIGHT if ON_GRID[word] else "1e-9")),
              "$integral invert=%d%s $end" % (invert, " vcut=%.10g" % SHIFT if invert else "")]
    return ed.run(binary, work, env, ed.from_reference(lines, work, task))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--cases", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    d = ed.direction(len(ATOMS), 0)
    failures = 0
    print(f"{'word':<10} {'invert':>6} {'printed g.d':>16} {'differences':>16} {'gap':>9}")
    with tempfile.TemporaryDirectory(prefix="qvfid.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        for word, grid, inverts, same in WORDS:
            if args.cases and word not in args.cases.split(","):
                continue
            tol = GRID_TOL if grid else TOL
            rows = {}
            for invert in inverts:
                at = lambda x, task: run(binary, work, env, word, invert, x, task)
                e0, grad = at(x0, "gradient")
                failures += ed.zero_sum_failures(word, grad, 1e-6)
                if invert in same:
                    e1, grad1, fd = rows[same[invert]]
                    de = abs(e0 - e1)
                    dg = (max(abs(a - b) for a, b in zip(grad, grad1)) if len(grad) == len(grad1)
                          else float("inf"))
                    bad = de > SAME_ENERGY or dg > SAME_GRADIENT
                    failures += bad
                    print(f"{word:<10} {invert:>6} against invert {same[invert]}: energy {de:.1e}, "
                          f"gradient {dg:.1e}{'  FAIL' if bad else ''}")
                else:
                    h = GRID_STEP if grid else STEP
                    e = {k: at([x + k * h * dx for x, dx in zip(x0, d)], "energy")[0]
                         for k in ((-1, 1) if grid else (-2, -1, 1, 2))}
                    if grid:
                        fd = (e[1] - e[-1]) / (2.0 * h)
                    else:
                        fd = (8.0 * (e[1] - e[-1]) - (e[2] - e[-2])) / (12.0 * h)
                rows[invert] = (e0, grad, fd)
                printed = sum(g * dx for g, dx in zip(grad, d))
                gap = printed - fd
                bad = abs(gap) > tol
                failures += bad
                print(f"{word:<10} {invert:>6} {printed: .10e} {fd: .10e} {gap: .1e}{'  FAIL' if bad else ''}",
                      flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
