"""Shared part of the property checks that run one written deck and read its report."""
import argparse
import contextlib
import os
import re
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


def run_in(argv, work, env, lines, timeout=600, required=""):
    """The report of the deck (its text, or its lines), run by argv (a list) in work with env; a
    failed run, or one whose report lacks the required text, ends the check with its output."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write(lines if isinstance(lines, str) else "\n".join(list(lines) + [""]))
    out = subprocess.run(list(argv) + ["deck.in"], cwd=work, env=env, capture_output=True, text=True,
                         timeout=timeout)
    if out.returncode != 0 or required not in out.stdout:
        sys.exit("run failed:\n" + (out.stdout[-3000:] if required else out.stdout) + out.stderr)
    return out.stdout


@contextlib.contextmanager
def scratch(data, prefix):
    """A scratch folder and the environment of runs in it (the basis library folder data)."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        yield work, dict(os.environ, basis=os.path.abspath(data), TMPDIR=work)


def energy(report):
    """The energy of "eng> E=" in a report."""
    return float(re.search(r"eng> E=\s*(\S+)", report).group(1))


def energy_and_dipole(argv, work, env, lines):
    """Energy and dipole ("eng> D=") of one converged energy run."""
    report = run_in(argv, work, env, lines, required=" converged!")
    return energy(report), [float(v) for v in re.search(r"eng> D=(.*)", report).group(1).split()]


def run(args, deck, prefix):
    """The report of the deck text run on args.np processes in a scratch folder; a failed run ends
    the check with its output."""
    with scratch(args.data, prefix) as (work, env):
        cmd = [os.path.abspath(args.binary)]
        if args.np > 1:
            cmd = [args.mpiexec, "-n", str(args.np)] + cmd
        return run_in(cmd, work, env, deck, timeout=300)
