#!/usr/bin/env python3
# deck test: deck.orbital_bench_rows.density processors=2 timeout=300 -- --binary {binary} --mpiexec {mpiexec} --share density
# deck test: deck.orbital_bench_rows.rotations processors=2 timeout=300 -- --binary {binary} --mpiexec {mpiexec} --share rotations
# deck test: deck.orbital_bench_rows.far processors=2 timeout=300 -- --binary {binary} --mpiexec {mpiexec} --share far
# deck test: deck.orbital_bench_rows.fock processors=2 timeout=300 -- --binary {binary} --mpiexec {mpiexec} --share fock
"""Rows of the orbital-model test bench (task FMTEST, "$scf print" 100-199, 300-999, 1200-1399, 2000-2499, and
the values of "print" that select no test, refused), each on one and on two processes with the same
printed numbers on both.

The matrix is the six-hydrogen ring of model_energies/fmtest_orbital_one_fragment.in (nearest,
next-nearest and opposite couplings). "distance=3,0.5" keeps the nearest neighbours only (1.89
bohr apart; the next ones are 3.27). Checks against independent values: the exact projector
of the unmasked purification (dE = 0), the kept fraction 12/21 of the mask, the identity
(D^2)_ii = D_ii after the diagonal-block correction, principal-angle cosines 1 between equal
domains, every derivative of the augmented Lagrangian against central differences (step
1e-4: 1e-6 relative) and of the Cz rotation functional (step 2^-16: 1e-7), the Cz optimisers
reaching a vanishing gradient (and stopping at once without a penalty), the Cm block mixing
ending in one block with the exact occupied energy, the Do functional's derivatives (2^-16:
1e-7 for the gradient, 1e-6 for the Hessian) and its minimisation (at once without pair
terms), the C0 window model's gradient and Hessian product, the C1 runs reaching the exact
occupied energy, the C2 rotation diagonaliser converging, the orbital-centre functional's derivatives and its optimisers
converging, the D0C penalty derivatives and its multiplier optimum at the cost the
sparsity-constrained orbitals of 151 find for the same pairs, the F test's second-order energy vanishing on the eigenvectors of F and its
orthonormal orbitals after the sparse steps, the sparsity-constrained orbitals' zero density beyond the cutoff, and
the masked and plain Fock powers computed by hand (the whole-matrix products below), and the
bond-orbital test's rotation and coefficient functionals against central differences, its
optimisers reaching a vanishing gradient (the coupling term alone decouples F exactly, dE = 0;
the Newton and line-search optimisers reach the same minimum) and its softening scan's passes.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECK = os.path.join(HERE, "fmtest_orbital_one_fragment.in")
MASK = " distance=3,0.5"
SOFT = " penalty=1,1,1,0.1"  # p0 and the locality penalty's weight, saturation and softening
COUPLING = " penalty=1,0,1,0"  # no locality penalty
CENTRES = " distance=3,2 penalty=1,1,1,0.1,0.1"  # windows of 3 bohr, 2 wide; ws, wf, wc, wr, wq
NOTEST = re.compile(r"^(D test| M = | No = |NN=| QM bench)", re.M)
SAME = re.compile(r"^(E=| it=|max=|gg=| E0 =| dE =| E  =|umax =| E2 =|  E =| Nt =| Ns =| dS =|LF =|IT=| ij =| n =|eo:|G\(|max=|E0=|emin=| s=|Nrr=|fm=|it=|dN=|dE=|Q =|dU=|c=|g\(|It=| dE = |nc=|ij=|F\(|h\(| z =|  ?-?\d|L =)")


def packed_diagonal(text, title):
    """Diagonal of the packed matrix printed after the line `title` (rows split by '|')."""
    lines = text.split(title + "\n", 1)[1].splitlines()
    diag, row = [], 0
    for line in lines:
        if line.startswith("-"):
            continue
        nums = line.replace("|", " ").split()
        if len(nums) != row + 1:
            break
        diag.append(float(nums[-1]))
        row += 1
    return diag


def check_brackets(out):
    """Every "g(" line: the difference from the central difference within 1e-6 max(1, |g|)."""
    bad = []
    for m in re.finditer(r"^g\(\s*(\d+)\)=\s*(\S+) \(\s*(\S+)\)  ymax=(\S+)$", out, re.M):
        g, d, y = float(m.group(2)), float(m.group(3)), float(m.group(4))
        if abs(d) > 1e-6 * max(1.0, abs(g)) or y > 1e-5:
            bad.append(m.group(0))
    return bad


def check_brackets_d0c(out):
    """The "g(a, i)" lines of the D0C check within 1e-7 max(1, |g|) of the central difference."""
    bad = []
    for m in re.finditer(r"^g\(\s*\d+,\s*\d+\) =\s*(\S+) \(\s*(\S+)\)$", out, re.M):
        if abs(float(m.group(2))) > 1e-7 * max(1.0, abs(float(m.group(1)))):
            bad.append(m.group(0))
    return bad


def check_pair_gradients(out):
    """Every "G(i,j)" line of the Cz check within 1e-7 max(1, |G|) of the central difference."""
    bad = []
    for m in re.finditer(r"^G\(\s*\d+,\s*\d+\) =\s*(\S+) \(\s*(\S+)\)$", out, re.M):
        if abs(float(m.group(2))) > 1e-7 * max(1.0, abs(float(m.group(1)))):
            bad.append(m.group(0))
    return bad


def check_hessian_rows(out):
    """After each "g(a, i)" line of the D0C check: the analytic Hessian column, then its
    difference from the central difference of the gradient, below 1e-6 max(1, |column|)."""
    bad = []
    lines = out.splitlines()
    for k, line in enumerate(lines):
        if re.match(r"^g\(\s*\d+,\s*\d+\) = ", line) and k + 2 < len(lines):
            col = [float(x) for x in lines[k + 1].split()]
            diff = [float(x) for x in lines[k + 2].split()]
            if max(abs(x) for x in diff) > 1e-6 * max(1.0, max(abs(x) for x in col)):
                bad.append(line)
    return bad


def check_centre_tests(out):
    """The C test's checks: each gradient beside its difference from the central difference
    (2^-16) within 1e-7 max(1, |g|), and the "dG:"/"dg:" blocks (numerical minus analytic
    Hessian product) below 1e-6."""
    bad = []
    for m in re.finditer(r"\s(-?\d+\.\d{8}) \(\s*(-?\d+\.\d{8})\)", out):
        if abs(float(m.group(2))) > 1e-7 * max(1.0, abs(float(m.group(1)))):
            bad.append(m.group(0))
    for title, rows in (("dG:", None), ("dg:", 3)):
        block = out.split("\n" + title + "\n", 1)
        if len(block) < 2:
            bad.append("no " + title)
            continue
        for line in block[1].splitlines()[:rows] if rows else block[1].split("\ndg:")[0].splitlines():
            if any(abs(float(x)) > 1e-6 for x in line.split()):
                bad.append(title + line)
    return bad


def check_bond_orbital(out, tol):
    """The "g(k)" lines of the bond-orbital checks within tol max(1, |g|) of the central
    difference, and the second differences of the "h(k)" lines within 1e-4."""
    bad = []
    for m in re.finditer(r"^([gh])\(\s*\d+\) =\s*(\S+) \(\s*(\S+)\)$", out, re.M):
        limit = tol * max(1.0, abs(float(m.group(2)))) if m.group(1) == "g" else 1e-4
        if abs(float(m.group(3))) > limit:
            bad.append(m.group(0))
    return bad


def last(regex, out):
    found = re.findall(regex, out, re.M)
    return float(found[-1]) if found else None


# print, extra keys, status, [(kind, argument, value, tolerance)]
ROWS = [
    (99, "", 1, [("notest",), ("refused",)]),
    (250, "", 1, [("notest",), ("refused",)]),
    (1450, "", 1, [("notest",), ("refused",)]),
    (1800, "", 1, [("notest",), ("refused",)]),
    (2500, "", 1, [("notest",), ("refused",)]),
    (3000, "", 1, [("notest",), ("refused",)]),
    (1199, "", 0, [("count", r"^ t = 199$", 1), ("count", r"^D test", 0)]),
    (100, "", 0, [("first", r"^E0=\s*(\S+)", -2.5869809089, 1e-9), ("last", r"^dE=\s*(\S+)", 0.0, 1e-9),
                  ("first", r"^ s=(\S+)", 1.0, 1e-12), ("count", r"^D - DD:", 0)]),
    (199, "", 0, [("count", r"^D test", 1), ("count", r"^D - DD:", 0), ("last", r"^dE=\s*(\S+)", 0.0, 1e-9)]),
    (101, "", 0, [("count", r"^D - DD:", 1), ("count", r"^o:", 1), ("diag", "D - DD:", 0.0, 1e-5)]),
    (101, MASK, 0, [("first", r"^ s=(\S+)", 12 / 21, 1e-6), ("first", r"^Nrr=(\d+)", 18, 0),
                    ("count", r"^\|\*\*   \*\|$", 1), ("count", r"^\|   \*\*\*\|$", 1)]),
    (103, MASK, 0, [("diag", "D - DD:", 0.0, 1e-5), ("count", r"^q\(\d\)", 6)]),
    (105, "", 0, [("count", r"^nc= 6 no= 3 d=1\.0000:  1\.0000  1\.0000  1\.0000\| 0\.0000  0\.0000  0\.0000", 6),
                  ("count", r"^ij=.* p:  1\.0000  1\.0000  1\.0000$", 15)]),
    (105, MASK, 0, [("count", r"^nc= 3 no= 1 ", 6), ("count", r"^ij=", 12), ("count", r"^ij= 1, 4", 0)]),
    (110, MASK, 0, [("brackets",), ("count", r"^g\(", 43), ("first", r"^Ld=\s*(\d+)", 12, 0),
                    ("first", r"^Lu=\s*(\d+)", 18, 0)]),
    (111, MASK, 0, [("last", r"^It=.* g=(\S+) d=", 0.0, 1e-8), ("count", r"^o:", 1)]),
    (151, MASK, 0, [("first", r"^ dE =\s*(\S+)", 0.39658551, 1e-8), ("first", r"^L =\s*(\d+)", 9, 0), ("count", r"^it=\d+: g= 0\.0000000000 ", 2),
                    ("count", r"localization sum", 4)]),
    (151, "", 0, [("first", r"^L =\s*(\d+)", 0, 0), ("count", r"^it=\s*\d+: g=", 2),
                  ("first", r"^ dE =\s*(\S+)", 0.0, 1e-8)]),
    (1200, MASK, 0, [("count", r"localization sum", 4), ("count", r"^  nt = ", 1), ("count", r"^m:", 1)]),
    (1201, MASK, 0, [("pairs",), ("count", r"^G\(", 3), ("first", r"^max=(\S+)", 0.0, 1e-7)]),
    (1202, MASK, 0, [("count", r"^It= *-\d+:", 3), ("last", r"^It= *-\d+: f=.* g=\s*(\S+)", 0.0, 2 ** -16),
                     ("count", r"^eo:", 1), ("count", r"^ev:", 1)]),
    (1202, " distance=0", 0, [("count", r"^It=  0: f=  0\.000000000000 g= 0\.0000000000$", 2),
                              ("count", r"^It= -1: ", 3), ("count", r"^It=", 6)]),
    (1203, MASK, 0, [("count", r"^It= *-\d+:", 2), ("count", r"^c:", 2)]),
    (1204, MASK, 0, [("count", r"^It=", 0), ("count", r"^z:", 1), ("first", r"^ E0 =\s*(\S+)", -2.58698091, 1e-8)]),
    (2000, "", 0, [("count", r"^K:", 4), ("count", r"^IT=   0, 0: E=\s*\S+ g= 0\.0000000000\*$", 1),
                   ("count", r"^ ij =    1,   2 F =   0\.40000000$", 1)]),
    (2001, "", 0, [("last", r"^ n =\s*(\d+) ", 1, 0), ("last", r"^ n = .* E =\s*(\S+)", -2.58698091, 1e-8),
                   ("first", r"^ n =\s*(\d+) ", 6, 0)]),
    # Over one-function atom blocks the block levels are the diagonal of F:
    # the third and fourth lowest, -0.36 and -0.34.
    (2002, "", 0, [("first", r"^eo:\s*(\S+)", -0.36, 1e-12), ("first", r"^eo: .* ev:\s*(\S+)", -0.34, 1e-12)]),
    (2400, "", 0, [("last", r"^It= *-\d+: E=.* g=\s*(\S+)", 0.0, 2 ** -24), ("count", r"^D0:", 1),
                   ("count", r"^It= *-\d+:", 1)]),
    (2400, " penalty=0,0,0", 0, [("count", r"^It=  0: E= 0\.000000000000 g= 0\.0000000000$", 1),
                                 ("count", r"^It= -1: ", 1), ("count", r"^It=", 2)]),
    (2100, "", 0, [("count", r"^G\(", 21), ("first", r"^max=(\S+),", 0.0, 1e-7), ("first", r"^max=\S+,(\S+)", 0.0, 1e-6),
                   ("count", r"^It=", 0)]),
    (2499, "", 0, [("count", r"^G\(", 21), ("first", r"^max=(\S+),", 0.0, 1e-7)]),
    # The C0 model's own checks: its gradient (step 1e-4) and its Hessian product
    # against differences of the gradient; on the ring the optimiser reaches its
    # limit of 15 line searches and says so.
    (300, " distance=4,2 penalty=1", 0, [("first", r"^max=(\S+)", 0.0, 1e-7), ("last", r"^max=(\S+)", 0.0, 1e-6),
                                         ("count", r"stopped at its limit of 15 line searches", 1),
                                         ("count", r"^i,j=", 36)]),
    # The C1 window runs end at orthogonal orbitals that decouple F: the
    # occupied energy of the second run is the exact sum of the three lowest
    # eigenvalues of F.
    (400, " distance=4,2", 0, [("last", r"^E=\s*(\S+) g=", -2.5869809089, 1e-9), ("count", r"stopped at its limit", 0),
                               ("first", r"^E=\s*(\S+)$", -2.5869809089, 1e-9)]),
    (400, " distance=0", 0, [("last", r"^E=\s*\S+ g=\s*(\S+)", 0.0, 1e-8), ("count", r"stopped at its limit", 0)]),
    (500, "", 0, [("last", r"^ it=\s*\d+: f=(\S+)", 0.0, 1e-8)]),
    (600, CENTRES, 0, [("centres",), ("count", r"^G\(X\):", 1), ("count", r"^h:", 0)]),
    (602, CENTRES, 0, [("centres",), ("count", r"^h:", 1)]),
    (604, CENTRES, 0, [("centres",), ("count", r"^It= *-\d+: f=", 1)]),
    (664, CENTRES, 0, [("last", r"^It=.* g=\s*(\S+),", 0.0, 1e-6), ("count", r"stopped at its limit", 0),
                       ("count", r"^bond:", 4)]),
    (696, CENTRES, 0, [("count", r"^bond:", 6), ("count", r"stopped at its limit", 0)]),
    # The far pairs beyond 3 bohr are the pairs the mask of 151 excludes: the
    # multiplier optimum and the sparsity-constrained orbitals cost the same.
    (700, " distance=3", 0, [("hessian",), ("count", r"^g\(", 9), ("first", r" L = (\d+)", 9, 0)]),
    (701, " distance=3", 0, [("count", r"^umax = ", 11), ("last", r"^It=-1: E=\s*(\S+)", -2.190395398757, 1e-9)]),
    (702, " distance=3", 0, [("first", r"^ dE =\s*(\S+)", 0.396585510137, 1e-9), ("count", r"^It=-1:", 1)]),
    (702, " distance=9", 0, [("first", r" L = (\d+)", 0, 0), ("first", r"^ dE =\s*(\S+)", 0.0, 1e-12)]),
    (900, "", 0, [("first", r"^ E2 =\s*(\S+)", 0.0, 1e-8), ("last", r"^ dE =\s*(\S+)", 0.0, 1e-8),
                  ("count", r"^g\(", 0)]),
    (901, "", 0, [("count", r"^LF = ", 1), ("last", r"^  E =\s*(\S+)", -2.58698091, 2e-8),
                  ("count", r"^ g0 = ", 1)]),
    (902, "", 0, [("last", r"^ dS =\s*(\S+)", 0.0, 1e-10), ("count", r"^ oo: Ns = ", 1), ("count", r"^ vv: Ns = ", 1)]),
    (907, "", 0, [("last", r"^ dS =\s*(\S+)", 0.0, 1e-10), ("count", r"^ ov: Ns = ", 1)]),
    (908, "", 0, [("count", r"^ It =   0$", 1), ("count", r"^LF = ", 1)]),
    (996, "", 0, [("count", r"^LF = ", 0), ("count", r"^It=", 2)]),
    (997, "", 0, [("count", r"^c\(", 6), ("count", r"^LF = ", 0), ("count", r"^It=", 0)]),
    (998, "", 0, [("count", r"^eij:", 2), ("count", r"^LF = ", 0)]),
    (1300, MASK, 0, [("count", r"^F\(\d\):", 8), ("first", r"^F\(2\):\n\s*(\S+)", 0.3725, 1e-8),
                     ("first", r"^F\(8\):\n\s*(\S+)", 0.18944292, 1e-8), ("count", r"^z:", 1),
                     ("first", r"^ E0 =\s*(\S+)", -2.58698091, 1e-8)]),
    (1301, MASK, 0, [("count", r"^F\(\d\):", 0), ("count", r"^z:", 1)]),
    (1300, " distance=0", 0, [("count", r"^z:", 0), ("first", r"^F\(8\):\n\s*(\S+)", 0.65811846, 1e-8),
                              ("first", r"^F\(8\):\n(?:.*\n){3}\s*(\S+)", 0.69780241, 1e-8)]),
    # The bond-orbital test. The norm form of its locality penalty (softening 0) has
    # kinks where a coefficient vanishes, so the optimisers run with a softening
    # (SOFT) or with the coupling term alone (COUPLING), which decouples F exactly.
    (800, "", 0, [("bond", 1e-7), ("count", r"^g\(", 15), ("count", r"^h\(", 15),
                  ("first", r"^ E0 =\s*(\S+)", -2.5869809089, 1e-9)]),
    (801, "", 0, [("count", r"^ E0 =", 1), ("count", r"^g\(", 0), ("count", r"^It=", 0), ("count", r"^bond:", 1)]),
    (802, SOFT, 0, [("count", r"stopped at its limit", 0), ("count", r"^It= -1: E=.* g= 0\.0000000000$", 3)]),
    (803, COUPLING, 0, [("count", r"stopped at its limit", 0), ("last", r"^It=.* g=\s*(\S+)", 0.0, 1e-8)]),
    # With a softening the line search halves a rising trial back onto the lower end of its
    # bracket and ends there; the virtual block's minimum is the Newton optimiser's (802).
    (803, SOFT, 0, [("count", r"nan", 0), ("count", r"stopped at its limit", 0),
                    ("last", r"^It=.* g=\s*(\S+)", 0.0, 1e-8),
                    ("count", r"^It=\s*\d+: f=\s*3\.78624992444\d g= 0\.0000000\d+$", 1)]),
    (804, COUPLING, 0, [("last", r"^ dE =\s*(\S+)", 0.0, 1e-9), ("count", r"stopped at its limit", 0),
                        ("count", r"^p:", 2)]),
    (805, COUPLING, 0, [("last", r"^ dE =\s*(\S+)", 0.0, 1e-8), ("count", r"stopped at its limit", 0)]),
    # Newton (804) and the conjugate-direction search (805) end at the same minimum.
    (804, SOFT, 0, [("last", r"^ E  =\s*(\S+)", -2.5869809089 + 1.440962468, 1e-8),
                    ("count", r"stopped at its limit", 0)]),
    (805, SOFT, 0, [("last", r"^ E  =\s*(\S+)", -2.5869809089 + 1.440962468, 1e-8),
                    ("count", r"stopped at its limit", 0)]),
    (807, SOFT, 0, [("bond", 1e-6), ("count", r"^g\(", 18)]),
    (808, SOFT, 0, [("bond", 1e-6), ("count", r"^g\(", 18)]),
    (809, SOFT, 0, [("count", r"stopped at its limit", 0), ("count", r"^It= -1: f=.* g= 0\.0000000000$", 2)]),
    (810, SOFT, 0, [("count", r"^ z = ", 2), ("count", r"stopped at its limit", 0)]),
    (810, COUPLING, 0, [("count", r"^ z = ", 17), ("last", r"^ z =\s*(\S+)", 0.125 / 2 ** 15, 1e-10)]),
    (811, SOFT, 0, [("count", r"stopped at its limit", 0), ("count", r"^dE:", 1)]),
    (812, SOFT, 0, [("count", r"stopped at its limit", 0), ("last", r"^It=.* g=\s*(\S+)", 0.0, 1e-6)]),
    (814, SOFT, 0, [("count", r"stopped at its limit", 0), ("last", r"^It=.* g=\s*(\S+)", 0.0, 1e-6)]),
    (816, "", 0, [("count", r"^i:", 1), ("count", r"^ E0 =", 1)]),
    (832, "", 0, [("count", r"^ E0 =", 1)]),
]


# The rows in four shares of about equal time (one ctest test each).
DENSITY = lambda p: 100 <= p < 200 or 1300 <= p < 1400
ROTATIONS = lambda p: 1200 <= p < 1300 or 2000 <= p < 2500
FAR = lambda p: 300 <= p < 900
SHARES = {"density": DENSITY, "rotations": ROTATIONS, "far": FAR,
          "fock": lambda p: not DENSITY(p) and not ROTATIONS(p) and not FAR(p)}  # the F test, the rows of no test


def report(args, p, extra, np):
    text = re.sub(r"print=\d+", "print=%d%s" % (p, extra), open(DECK).read())
    with tempfile.TemporaryDirectory(prefix="qv_obrows") as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(text)
        cmd = [args.binary, "deck.in"]
        if np > 1:
            cmd = [args.mpiexec, "-n", str(np)] + cmd
        out = subprocess.run(cmd, cwd=work, env=dict(os.environ, TMPDIR=work), capture_output=True, text=True,
                             timeout=240)
    return out.returncode, out.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--mpiexec", required=True)
    ap.add_argument("--share", choices=sorted(SHARES), help="run one share of the rows (default: all)")
    args = ap.parse_args()
    failures = []
    rows = [r for r in ROWS if args.share is None or SHARES[args.share](r[0])]
    for p, extra, status, checks in rows:
        runs = {np: report(args, p, extra, np) for np in (1, 2)}
        for np, (rc, out) in runs.items():
            where = "print=%d%s (%d process%s)" % (p, extra, np, "es" if np > 1 else "")
            if rc != status:
                failures.append("%s: status %d, not %d\n%s" % (where, rc, status, out[-2000:]))
                continue
            for check in checks:
                kind = check[0]
                if kind == "notest":
                    if NOTEST.search(out):
                        failures.append("%s: a test ran" % where)
                elif kind == "refused":
                    line = " task FMTEST: $scf print = %d selects no test (" % p
                    if sum(1 for l in out.splitlines() if l.startswith(line)) != 1:
                        failures.append("%s: not refused once with %r" % (where, line))
                elif kind == "brackets":
                    bad = check_brackets(out)
                    if bad:
                        failures.append("%s: %d differences too large, first %s" % (where, len(bad), bad[0]))
                elif kind == "bond":
                    bad = check_bond_orbital(out, check[1])
                    if bad:
                        failures.append("%s: %d differences too large, first %s" % (where, len(bad), bad[0]))
                elif kind == "hessian":
                    bad = check_hessian_rows(out) + check_brackets_d0c(out)
                    if bad:
                        failures.append("%s: %d derivatives off, first %s" % (where, len(bad), bad[0]))
                elif kind == "centres":
                    bad = check_centre_tests(out)
                    if bad:
                        failures.append("%s: %d checks off, first %s" % (where, len(bad), bad[0]))
                elif kind == "pairs":
                    bad = check_pair_gradients(out)
                    if bad:
                        failures.append("%s: %d gradients off, first %s" % (where, len(bad), bad[0]))
                elif kind == "count":
                    found = len(re.findall(check[1], out, re.M))
                    if found != check[2]:
                        failures.append("%s: %d lines match %s, not %d" % (where, found, check[1], check[2]))
                elif kind == "diag":
                    diag = packed_diagonal(out, check[1])
                    if not diag or max(abs(x - check[2]) for x in diag) > check[3]:
                        failures.append("%s: the diagonal after %s is %s" % (where, check[1], diag))
                else:
                    m = re.search(check[1], out, re.M)
                    x = (float(m.group(1)) if m else None) if kind == "first" else last(check[1], out)
                    if x is None or abs(x - check[2]) > check[3]:
                        failures.append("%s: %s gives %s, not %g within %g" % (where, check[1], x, check[2], check[3]))
        same = [[line for line in out.splitlines() if SAME.match(line)] for _, out in (runs[1], runs[2])]
        if same[0] != same[1]:
            diff = [(a, b) for a, b in zip(*same) if a != b][:3]
            failures.append("print=%d%s: 1 and 2 processes differ (%d and %d lines), first %s" %
                            (p, extra, len(same[0]), len(same[1]), diff))
    for f in failures:
        print(f)
    print("%d rows, %d failures" % (len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
