#!/usr/bin/env python3
# deck test: deck.prop_polar_differences timeout=300 -- --binary {binary} --data {source}/data
"""End-to-end check of the finite-field task DIPOLE: its nuclear derivatives by central differences.

Task DIPOLE on water in STO-3G (bohr, bent out of its symmetry plane so that no component
vanishes by symmetry) prints the atomic polar tensors dmu_i/dq ("num> Dx=", 3 values per
coordinate q) and the polarisability derivatives dalpha_ij/dq ("num> Ax=", a packed triangle
per coordinate). They must equal central differences (step 1e-3 bohr), over structures
displaced along one direction that moves every coordinate (energy_differences.direction), of
the SCF dipole that task ENERGY prints (the polar tensors contracted with the direction, 1e-5
au), and over structures displaced in O y, H1 x and H2 z of the polarisability that task DIPOLE2
prints (5e-5 au; the field differences of the gradient over d^2 = 2^-20 and the differences over
the structures agree to a few 1e-6). The polar tensors of a neutral molecule sum to zero over the
atoms (1e-7), and the polarisability is positive.

Usage: prop_polar_differences.py --binary PATH --data DIR
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # the decks' shared modules
import energy_differences as ed  # noqa: E402

ATOMS = [(8, [0.0, -0.143225816552, 0.05]), (1, [1.638036840407, 1.136548822547, 0.0]),
         (1, [-1.638036840407, 1.236548822547, -0.1])]
STEP = 1e-3
FLOAT = r"[-+]?\d\.\d+e[-+]\d+"


def run(binary, work, env, task, xyz):
    lines = ["$control task=%s theory=hf basis=basis.lib print=-ENERGIES $end" % task, "$molecule",
             " units=b cartesian", " set = STO-3G"]
    lines += [" %d %.12f %.12f %.12f" % (z, xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2])
              for a, (z, _) in enumerate(ATOMS)]
    lines += ["$end", "$scf convergence=1e-11 $end", ""]
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write("\n".join(lines))
    out = subprocess.run([binary, "deck.in"], cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    return out.stdout


def block(text, start):
    """The numbers of the num> lines from the one holding start up to num>$end."""
    at = text.index("num> " + start)
    end = text.index("num>$end", at)
    return [float(v) for v in re.findall(FLOAT, text[at:end])]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    x0 = [c for _, p in ATOMS for c in p]
    L = len(x0)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="qvpol.") as work:
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        out = run(binary, work, env, "dipole", x0)
        A = block(out, "A=")
        apt = block(out, "Dx=")[:3 * L]
        dalpha = block(out, "Ax=")[:6 * L]
        if min(A[0], A[2], A[5]) <= 0.0:
            print(f"polarisability {A} not positive FAIL")
            failures += 1
        # Moving every atom by t moves the dipole of a neutral molecule by nothing.
        for d in range(3):
            for i in range(3):
                s = sum(apt[3 * (3 * a + d) + i] for a in range(len(ATOMS)))
                if abs(s) > 1e-7:
                    print(f"polar tensors, coordinate {d}, field {i}: sum over atoms {s:.3e} FAIL")
                    failures += 1
        d = ed.direction(len(ATOMS), 0)
        at = {sgn: [x + sgn * STEP * dx for x, dx in zip(x0, d)] for sgn in (1, -1)}
        mu = {sgn: [float(v) for v in re.search(r"eng> D=\s*(\S+)\s+(\S+)\s+(\S+)",
                                                run(binary, work, env, "energy", at[sgn])).groups()]
              for sgn in (1, -1)}
        for i in range(3):
            fd = (mu[1][i] - mu[-1][i]) / (2 * STEP)
            printed = sum(d[q] * apt[3 * q + i] for q in range(L))
            ok = abs(fd - printed) <= 1e-5
            failures += 0 if ok else 1
            print(f"dmu_{i} along d: printed {printed: .8e} differences {fd: .8e} {'ok' if ok else 'FAIL'}")
        # The polarisability derivatives of three coordinates (O y, H1 x, H2 z): along d their
        # field differences' own error (a few 1e-6 a component) adds up to 3.7e-5.
        for q in (1, 3, 8):
            al = {}
            for sgn in (1, -1):
                x = list(x0)
                x[q] += sgn * STEP
                al[sgn] = block(run(binary, work, env, "dipole2", x), "A=")[:6]
            for k in range(6):
                fd = (al[1][k] - al[-1][k]) / (2 * STEP)
                ok = abs(fd - dalpha[6 * q + k]) <= 5e-5
                failures += 0 if ok else 1
                print(f"dalpha_{k}/dq_{q}: printed {dalpha[6 * q + k]: .6e} differences {fd: .6e} "
                      f"{'ok' if ok else 'FAIL'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
