"""Shared part of the property checks that run one written deck and read its report."""
import argparse
import os
import subprocess
import sys
import tempfile


def arguments():
    """--binary, --data, --mpiexec and --np of a check."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--np", type=int, default=1)
    return ap.parse_args()


def run(args, deck, prefix):
    """The report of the deck text run on args.np processes in a scratch folder; a failed run ends
    the check with its output."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        with open(os.path.join(work, "deck.in"), "w") as f:
            f.write(deck)
        cmd = [os.path.abspath(args.binary), "deck.in"]
        if args.np > 1:
            cmd = [args.mpiexec, "-n", str(args.np)] + cmd
        env = dict(os.environ, basis=os.path.abspath(args.data), TMPDIR=work)
        out = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit("run failed:\n" + out.stdout + out.stderr)
    return out.stdout
