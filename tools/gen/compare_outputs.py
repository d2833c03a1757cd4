#!/usr/bin/env python3
"""Bit-for-bit comparison of two captures of kernel and deck outputs.

  python3 tools/gen/compare_outputs.py BEFORE AFTER

BEFORE and AFTER are two files, or two directories of files with the same
names: the listings of the kernel digest program
(amplitude_terms_digest, one line per kernel, case and output block with
the digest of its bits) and the outputs of decks or test programs. Every
line must be equal, digits and all, except the lines that report times,
dates, hosts or paths, which differ from run to run. Exit 1 with the lines
that differ, or when a file is missing on one side.

A regeneration of a kernel family is accepted when the capture before and
the capture after agree: the digest program prints the exact bits, so one
changed factor in one table row shows as a changed line.
"""
import os
import re
import sys

# Lines that change from run to run without any number of the method changing.
VOLATILE = re.compile(r"time:|\btime\s*=|^\s*ratio\s*=|seconds|wall|cpu time|elapsed|date|host|\[ *\d+ ms|\(\d+ ms",
                      re.IGNORECASE)


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [l.rstrip("\n") for l in f if not VOLATILE.search(l)]


def compare_file(a, b, name):
    la, lb = lines(a), lines(b)
    bad = 0
    for n in range(max(len(la), len(lb))):
        x = la[n] if n < len(la) else "<end>"
        y = lb[n] if n < len(lb) else "<end>"
        if x != y:
            bad += 1
            if bad <= 20:
                print("%s:%d\n  before: %s\n  after:  %s" % (name, n + 1, x, y))
    if bad > 20:
        print("%s: %d more lines differ" % (name, bad - 20))
    return bad


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    a, b = argv[1], argv[2]
    if os.path.isdir(a) != os.path.isdir(b):
        print("compare_outputs: %s and %s are not both files or both directories" % (a, b))
        return 2
    pairs = []
    if os.path.isdir(a):
        names = sorted(set(os.listdir(a)) | set(os.listdir(b)))
        missing = [n for n in names if not (os.path.isfile(os.path.join(a, n)) and os.path.isfile(os.path.join(b, n)))]
        for n in missing:
            print("only on one side: %s" % n)
        pairs = [(os.path.join(a, n), os.path.join(b, n), n) for n in names if n not in missing]
        bad = len(missing)
    else:
        pairs, bad = [(a, b, os.path.basename(a))], 0
    compared = 0
    for x, y, name in pairs:
        bad += compare_file(x, y, name)
        compared += 1
    if bad:
        print("compare_outputs: %d line(s) differ in %d file(s) compared" % (bad, compared))
        return 1
    print("compare_outputs: %d file(s) equal to the last bit" % compared)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
