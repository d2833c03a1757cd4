#!/usr/bin/env python3
"""Bit-for-bit comparison of two captures of kernel and deck outputs.

  python3 tools/gen/compare_outputs.py BEFORE AFTER

BEFORE and AFTER are two files, or two directories of files with the same
names: the listings of the kernel digest program
(amplitude_terms_digest, one line per kernel, case and output block with
the digest of its bits) and the outputs of decks or test programs. Every
line must be equal, digits and all, except the lines that report times,
dates, hosts or paths, which differ from run to run, and the seconds
columns of the tables that have them (the "time" column of an iteration
table up to its blank line, the "t" column of the fitted Kohn-Sham table,
the two times of each process's row under "Message passing statistics:"),
and the seconds and rates within a line (" t=" with one decimal, the
"f=" rate of a distributed product, "MB/s"). Exit 1 with the lines that differ, or when a
file is missing on one side.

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


# An iteration table's header ("it. ... time [integrals]") and the header of
# the per-process message table.
ITERATION_HEADER = re.compile(r"^\s*it\.\s.*\btime\b")
# The fitted Kohn-Sham table: seconds in its last column.
FITTED_HEADER = re.compile(r"^\s*it\s+E\s+dE\s+g\s+x\s+t\s*$")
MESSAGE_HEADER = re.compile(r"^\s*Message passing statistics:")
# Seconds printed as " t=12.3" (a temperature has more decimals and stays),
# the product rate after them, and transfer rates.
INLINE_SECONDS = re.compile(r"(?<![\w.])t=\s*-?\d+\.\d(?:e[-+]\d+)?(?![\d])(?:,\s*-?\d+\.\d(?![\d]))?")
PRODUCT_RATE = re.compile(r"^(\s*t=<s>, )f=\s*\d+\.\d$")
TRANSFER_RATE = re.compile(r"-?\d+\.?\d*\s*MB/s")
NUMBER = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")


def numeric_row(tokens):
    return bool(tokens) and all(NUMBER.match(t) for t in tokens) and tokens[0].isdigit()


def mask_times(raw):
    """The lines with the seconds columns of their tables replaced by "<s>"."""
    out, mode, after_time = [], None, 0
    for line in raw:
        tokens = line.split()
        if ITERATION_HEADER.match(line):
            mode, after_time = "iterations", len(tokens) - 1 - tokens.index("time")
        elif FITTED_HEADER.match(line):
            mode, after_time = "iterations", 0
        elif MESSAGE_HEADER.match(line):
            mode = "messages"
        elif mode == "iterations":
            if not tokens:
                mode = None
            elif numeric_row(tokens) and len(tokens) >= after_time + 2:
                tokens[-1 - after_time] = "<s>"
                line = " ".join(tokens)
        elif mode == "messages" and tokens and tokens[0] != "node":
            if numeric_row(tokens) and len(tokens) == 7:
                tokens[3] = tokens[6] = "<s>"
                line = " ".join(tokens)
            else:
                mode = None
        line = INLINE_SECONDS.sub("t=<s>", line)
        line = PRODUCT_RATE.sub(r"\1f=<s>", line)
        out.append(TRANSFER_RATE.sub("<MB/s>", line))
    return out


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = [l.rstrip("\n") for l in f]
    return [l for l in mask_times(raw) if not VOLATILE.search(l)]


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
