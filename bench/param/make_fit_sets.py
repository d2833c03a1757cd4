"""Training sets for timing the fit driver: 64 hydrocarbons for a BM fit and 16 for a DM fit.

Writes into OUT (default ./fit_sets, made if missing): for each molecule a file holding its
"$molecule" group and the program's own reference data (tools/param/reference_data.py,
energy and gradient), the two start libraries with moved parameters and the two decks

  bm64_fit.in  64 alkanes C3H8 .. C10H22 (11 to 32 atoms, eight of each, all-trans, every
               atom moved by up to 0.05 angstrom), theory BM_1 on bm_test.lib; 2 parameters
               (ea:e:1, ea:e:6), weights on energies and gradients; the start moves both.
               The BM_1 gradient grows about as N^4 (0.26 s at 26 atoms, 42 s at 101), so
               a set up to 100 atoms would spend an hour in one full evaluation
  dm16_fit.in  16 alkanes C3H8 .. C18H38 (moved the same way), theory DM_1 on dm_test.lib;
               6 parameters (ea:e, ua:u, ua:v of H and C), energies and gradients

Run from the top of the tree after a Release build, then time the decks in OUT:

  python3 bench/param/make_fit_sets.py --binary build/quorvel --out /tmp/fit_sets
  cd /tmp/fit_sets && ../path/to/build/quorvel bm64_fit.in
  mpiexec.mpich -n 4 ../path/to/build/quorvel bm64_fit.in

The fit prints the objective's timer "function" after every full evaluation; the share of
the model's own routines in a run is read from a profile (perf record -g; perf report
--children: bm_gpar_1p and dm_gpar_1p against param_fit).
"""
import argparse
import importlib.util
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
DECKS = os.path.join(TOP, "tests", "decks", "model_energies")


def alkane(n):
    spec = importlib.util.spec_from_file_location("alkanes", os.path.join(TOP, "bench", "alkanes", "make_decks.py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.alkane(n)


def moved(atoms, rng):
    return [(z, [x + rng.uniform(-0.05, 0.05) for x in xyz]) for z, xyz in atoms]


def write_set(out, binary, name, sizes, lib, seed):
    rng = random.Random(seed)
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    names = []
    for i, n in enumerate(sizes):
        mol = "c%d_%d" % (n, i)
        src = os.path.join(folder, mol + ".in")
        with open(src, "w") as f:
            f.write("$molecule\n cartesian\n")
            f.write("".join(" %d %14.8f %14.8f %14.8f\n" % (z, *x) for z, x in moved(alkane(n), rng)))
            f.write("$end\n")
        cmd = [sys.executable, os.path.join(TOP, "tools", "param", "reference_data.py"), "--binary", binary,
               "--task", "gradient", "--control", "theory=%s basis=%s" % (name.split("_")[0] + "_1", lib), src,
               os.path.join(folder, mol)]
        subprocess.run(cmd, check=True, cwd=folder)
        os.unlink(src)
        names.append(mol)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", required=True)
    ap.add_argument("--out", default="fit_sets")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    runs = [("bm_64", [3 + i // 8 for i in range(64)], "bm_test.lib", "bm_fit_start.lib",
             "bm64_fit.in", "bm", ["ea:e:1", "ea:e:6"]),
            ("dm_16", [3 + i for i in range(16)], "dm_test.lib", None, "dm16_fit.in", "dm",
             ["ea:e:1", "ea:e:6", "ua:u:1", "ua:v:1", "ua:u:6", "ua:v:6"])]
    for name, sizes, lib, start, deck, word, params in runs:
        names = write_set(out, binary, name, sizes, os.path.join(DECKS, lib), 17 if word == "bm" else 29)
        if start is None:
            # The DM start: every fitted value of the test set moved by 2 percent.
            text = open(os.path.join(DECKS, lib)).read().splitlines()
            start = "dm16_start.lib"
            with open(os.path.join(out, start), "w") as f:
                for line in text:
                    w = line.split()
                    if len(w) > 3 and w[0] == "ea" and w[1] in ("1", "6"):
                        w[3] = "%.6f" % (float(w[3]) * 1.02)
                    elif len(w) > 3 and w[0] == "ua" and w[1] in ("1", "6"):
                        w[2], w[3] = "%.6f" % (float(w[2]) * 1.02 + 0.01), "%.6f" % (float(w[3]) * 1.02)
                    f.write((" ".join(w) if w and w[0] in ("ea", "ua") else line) + "\n")
        else:
            with open(os.path.join(DECKS, start)) as s, open(os.path.join(out, start), "w") as f:
                f.write(s.read())
        with open(os.path.join(out, deck), "w") as f:
            f.write("Timing of the fit driver: %d molecules, %d parameters (made by bench/param/make_fit_sets.py).\n"
                    % (len(names), len(params)))
            f.write("$control task=%s theory=%s_1 basis=%s $end\n$file\n&path=%s\n&w=1*e,0.1*g\n" % (word, word, start, name))
            f.write("".join(n + "\n" for n in names))
            f.write("$end\n$optimize iter=2,2 tol=1e-12 print=-1 $end\n$parameter\n")
            f.write("".join(p + "\n" for p in params))
            f.write("$end\n")


if __name__ == "__main__":
    main()
