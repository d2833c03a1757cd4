#!/usr/bin/env python3
"""Writes the reference-data file of a training molecule from the program's own output.

Usage:
  reference_data.py --binary BIN [--np N] [--task WORD] [--control WORDS] MOLECULE OUT

MOLECULE is a file holding a "$molecule" group. The program is run on a deck
made of "$control task=TASK print=energy WORDS $end" and that group (TASK
energy by default; gradient adds the G= lines, hessian the H= lines; run it
where the basis or library files the control words name are found, or give
"basis=..." in WORDS). OUT receives the "$molecule" group, then every block
the run printed under the tags "eng>", "esp>", "e2r6>" and "mbf>", the tag
stripped, which are the groups the parametrisation reads ("$Energy" with its
E=, D=, G= ... lines, "$esp", "$e2r6", "$mbf").

Example (the HF/cc-pVDZ energy of methane as the reference of a BM fit):
  reference_data.py --binary build/quorvel --control "theory=hf basis=cc-pvdz" ch4.in ch4
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

TAGS = ("eng>", "esp>", "e2r6>", "mbf>")


def molecule_group(text):
    m = re.search(r"^\s*\$molecule\b.*?^\s*\$end\b[^\n]*\n?", text, re.I | re.S | re.M)
    if m is None:
        sys.exit("reference_data.py: no $molecule group in the molecule file")
    return m.group(0).rstrip("\n") + "\n"


def tagged_blocks(output):
    lines = []
    for line in output.splitlines():
        for tag in TAGS:
            if line.startswith(tag):
                lines.append(line[len(tag):])
                break
    return lines


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", required=True)
    p.add_argument("--np", type=int, default=1)
    p.add_argument("--task", default="energy")
    p.add_argument("--control", default="")
    p.add_argument("molecule")
    p.add_argument("out")
    a = p.parse_args()
    with open(a.molecule) as f:
        group = molecule_group(f.read())
    deck = "$control task=%s print=energy %s $end\n%s" % (a.task, a.control, group)
    with tempfile.NamedTemporaryFile("w", suffix=".in", dir=".", delete=False) as f:
        f.write(deck)
        name = f.name
    try:
        cmd = [a.binary, name] if a.np <= 1 else ["mpiexec", "-n", str(a.np), a.binary, name]
        run = subprocess.run(cmd, capture_output=True, text=True)
    finally:
        os.unlink(name)
    if run.returncode != 0:
        sys.stderr.write(run.stdout[-2000:] + run.stderr[-2000:])
        sys.exit("reference_data.py: the run ended with status %d" % run.returncode)
    blocks = tagged_blocks(run.stdout)
    if not blocks:
        sys.exit("reference_data.py: the run printed no eng> block")
    with open(a.out, "w") as f:
        f.write(group)
        f.write("\n".join(blocks) + "\n")


if __name__ == "__main__":
    main()
