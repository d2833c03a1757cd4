#!/usr/bin/env python3
"""End-to-end check of the analytic Kohn-Sham Hessian of the fitted density (task HESSIAN,
"$control derivative=analytic", theory DFT) against independent numbers:

- the nuclear Hessian against central differences (step 1e-3 bohr) of the analytic gradients,
  and "DipoleX" against differences of the dipole, that task HESSIAN with
  "derivative=numeric" forms within one run (the grid definition of the first structure kept,
  its points and weights moving with the atoms), to 1e-5 Eh/bohr^2 and 1e-5 au;
- the translational sum rule: every row sums to zero over the atoms in each direction (1e-5);
- the field-field block ("A", the negative of the polarisability) against the finite-field
  polarisability of task DIPOLE1 (dipole differences, field +-2^-10 au), to 1e-4 au;
- separate spins with identical orbitals (neutral water, "restrict=0") give the closed-shell
  Hessian, and two processes give the one-process Hessian, to 1e-8.

Water of the reference water geometry A bent out of its symmetry plane (no entry vanishes by
symmetry) in cc-pVDZ with cc-pVDZ-JKFIT; the open shell is the water cation. Separate runs at
displaced structures would choose their grids anew (a change of 1e-4 in the differences at
"accuracy" 1e-10); the response equations are converged to 1e-7 (the default 1e-3 leaves 1e-4
in the dipole derivatives).

Usage: ks_hessian_differences.py --binary PATH --data DIR [--mpiexec PATH]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
CATION = " charge=1\n multiplicity=2\n"
STEP = 1e-3
TOL_H = 1e-5
TOL_DX = 1e-5
TOL_A = 1e-4
TOL_SAME = 1e-8
FLOAT = r"[-+]?\d\.\d+e[-+]\d+"


def deck(task, xyz, charge="", functional="pbe", scf="", control=""):
    lines = ["$control task=%s theory=dft basis=basis.lib%s $end" % (task, control), "$molecule",
             charge + " units=b cartesian", " set = cc-pVDZ&cc-pVDZ-JKFIT"]
    lines += ed.atom_lines(ATOMS, xyz)
    lines += ["$end", "$dft functional=%s $end" % functional, "$grid accuracy=1e-7 $end",
              "$scf convergence=1e-9,1e-7%s $end" % scf, "$integral invert=0 $end"]
    return lines


def run(program, work, env, lines):
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines + [""]))
    out = subprocess.run([program, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    return out.stdout


def block(text, key, count, prefix="eng>"):
    """The numbers of the prefix lines from "prefix key=" up to the next key ("prefix X=", the
    key after blanks) or the group's end; there must be count of them (a block that ran on into
    the next one would otherwise pass unseen through zip)."""
    m = re.search(r"%s %s=(.*\n(?:%s(?!\s*[A-Za-z]+=|\$).*\n)*)" % (prefix, key, prefix), text)
    if not m:
        sys.exit("no %s %s= block in:\n%s" % (prefix, key, text[-3000:]))
    values = [float(v) for v in re.findall(FLOAT, m.group(1))]
    if len(values) != count:
        sys.exit("%s %s= holds %d numbers, not %d" % (prefix, key, len(values), count))
    return values


def full(packed, n):
    h = [[0.0] * n for _ in range(n)]
    p = 0
    for i in range(n):
        for j in range(i + 1):
            h[i][j] = h[j][i] = packed[p]
            p += 1
    return h


def hessian(program, work, env, **kw):
    x0 = [c for _, p in ATOMS for c in p]
    out = run(program, work, env, deck("hessian", x0, control=" derivative=analytic", **kw))
    n = len(x0)
    return full(block(out, "H", n * (n + 1) // 2), n), block(out, "Dx", 3 * n), block(out, "A", 6)


def rows(label, program, work, env, H, Dx, **kw):
    """H and Dx against task HESSIAN with "derivative=numeric" (central differences of the
    analytic gradients and of the dipoles, step 1e-3 bohr, within one run on the same grid
    definition), and the translational sum rule; failures."""
    x0 = [c for _, p in ATOMS for c in p]
    n = len(x0)
    lines = deck("hessian", x0, control=" derivative=numeric", **kw) + ["$d2edr2 displace=2 length=%g $end" % STEP]
    out = run(program, work, env, lines)
    Hn, Dxn = full(block(out, "H", n * (n + 1) // 2), n), block(out, "Dx", 3 * n)
    failures = 0
    worst = (0.0, 0, 0)
    for k in range(n):
        for j in range(k + 1):
            d = abs(Hn[k][j] - H[k][j])
            worst = max(worst, (d, k, j))
            failures += d > TOL_H
    print(f"{label}: largest |H - differences| {worst[0]:.2e} at [{worst[1]}][{worst[2]}]"
          f"{'  FAILED' if worst[0] > TOL_H else ''}")
    wd = max(abs(a - b) for a, b in zip(Dx, Dxn))
    failures += wd > TOL_DX
    print(f"{label}: largest |DipoleX - differences| {wd:.2e}{'  FAILED' if wd > TOL_DX else ''}")
    for k in range(n):
        for d in range(3):
            t = sum(H[k][3 * a + d] for a in range(n // 3))
            if abs(t) > TOL_H:
                print(f"{label}: row {k} direction {d} sums to {t:.3e}  FAILED")
                failures += 1
    return failures


def polarisability(label, program, work, env, A):
    """The field-field block against task DIPOLE1 (differences of the dipole over fields of
    +-2^-10 au within one run, the grid definition kept), which prints the polarisability
    itself: "A" must be its negative; failures."""
    x0 = [c for _, p in ATOMS for c in p]
    out = run(program, work, env, deck("dipole1", x0))
    alpha = block(out, "A", 6, prefix="num>")
    worst = max(abs(a + b) for a, b in zip(A, alpha))
    print(f"{label}: largest |A + polarisability by fields| {worst:.2e} (xx {A[0]:.6f}, {alpha[0]:.6f})"
          f"{'  FAILED' if worst > TOL_A else ''}")
    return 1 if worst > TOL_A else 0


def same(label, H1, H2):
    worst = max(abs(a - b) for r1, r2 in zip(H1, H2) for a, b in zip(r1, r2))
    print(f"{label}: largest difference {worst:.2e}")
    return 1 if worst > TOL_SAME else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvksh.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        two = ed.launcher(work, binary, args.mpiexec, 2)
        H, Dx, A = hessian(binary, work, env)
        failures += rows("closed pbe", binary, work, env, H, Dx)
        failures += polarisability("closed pbe", binary, work, env, A)
        Hu, _, _ = hessian(binary, work, env, scf=" restrict=0")
        failures += same("separate spins of the closed shell", H, Hu)
        if args.mpiexec:
            H2, _, _ = hessian(two, work, env)
            failures += same("closed pbe on 2 processes", H, H2)
        kw = dict(charge=CATION, functional="blyp", scf=" restrict=0")
        Hc, Dxc, _ = hessian(two, work, env, **kw)
        failures += rows("uks blyp cation", two, work, env, Hc, Dxc, **kw)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
