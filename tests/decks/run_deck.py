#!/usr/bin/env python3
"""Runs one input deck through the real quorvel binary and checks the report.

The deck NAME.in is run in a fresh working directory with a fresh TMPDIR;
NAME.expect says how to run it and what must hold afterwards, one directive
a line ('#' starts a comment):

  np: N [N ...]         processes (1: no launcher; more: mpiexec -n N); with several
                        counts ctest runs the deck once per count (--np picks one)
  argv: WORDS           arguments instead of the deck's name ({deck} is the deck)
  env: NAME=VALUE       extra environment (VALUE may use {tmpdir}, {data}, the
                        project's data directory, {decks}, this directory (the top of the area folders),
                        {models}, the folder of the built model_potential (--models),
                        and {python}, the interpreter running this script)
  unsetenv: NAME        removed from the environment
  stdin: pipe           the deck is also sent through a pipe on standard input
  signal: SIG AFTER [FILE]  send signal number SIG to the program after AFTER seconds
                        (counted from when FILE appears in the working directory)
  status: N             exit status (default 0)
  line: TEXT            a line of standard output equals TEXT (right blanks ignored)
  once: TEXT            exactly one line of standard output equals TEXT (right blanks
                        ignored), on any number of processes
  contains: TEXT        standard output contains TEXT
  absent: TEXT          standard output does not contain TEXT
  count: N TEXT         exactly N lines of standard output contain TEXT
  stderr: TEXT          standard error contains TEXT
  number: REGEX VALUE TOL   the first group of REGEX in standard output is VALUE within TOL (NaN: never)
  file: NAME            NAME exists in the working directory afterwards
  filecontains: NAME | TEXT   file NAME contains TEXT
  nofile: NAME          NAME does not exist afterwards
  noglob: PATTERN       no file of the working directory matches PATTERN afterwards
  tmpfiles: N           TMPDIR holds N files afterwards (default 0: nothing left behind)
  geometry: r I J VALUE TOL      distance of atoms I, J (from 1) in the last "MOL>"
  geometry: a I J K VALUE TOL    block of Cartesian lines, in its unit; angle I-J-K in degrees
  structure: TAG r|a I J [K] VALUE TOL   as geometry:, in the last block printed under TAG
  falls: N REGEX        the first groups of the matching lines (numbers) decrease
                        strictly, leaving out the last N of them
  rises: N REGEX        the same, increasing, leaving out the first N
  same: N REGEX         run again on N processes (fresh directory): the lines matching
                        REGEX and the exit status are the same in both runs
  agree: N TOL REGEX    the same, but the numbers of the matching lines need only agree
                        within TOL (relative to 1 + |value|): sums the processes share
                        may differ in their last digits
  before: DECK          first run DECK (a deck of the same area folder, or a path relative to it;
                        its own .expect ignored) in the same working directory with the same
                        environment; it must end with status 0
  chmod: NAME MODE      then set the mode (octal) of file NAME of the working directory
  truncate: NAME BYTES  then cut file NAME to BYTES bytes
  mkfifo: NAME          then make a FIFO (with no writer) NAME in the working directory
  mkdir: NAME           then make a directory NAME in the working directory
  filesize: NAME BYTES  file NAME holds exactly BYTES bytes afterwards

Exit status 0 when every check holds; otherwise each failed check is printed.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


# Each run in a session of its own, so that a run that times out goes whole:
# killing the launcher alone once left a process of the group behind, paused
# for good.
def start_session(cmd, **kw):
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True, **kw)


def end_session(proc):
    """Kills every process of proc's session; (stdout, stderr) so far."""
    os.killpg(proc.pid, signal.SIGKILL)
    return proc.communicate()


def parse_expect(path):
    directives = []
    with open(path) as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, _, value = line.partition(":")
            directives.append((key.strip(), value[1:] if value.startswith(" ") else value))
    return directives


def last_structure(lines, tag="MOL>"):
    """Atom positions of the last Cartesian structure block printed under tag."""
    atoms, block = [], None
    for l in lines:
        if l.startswith(tag + "$molecule"):
            block = []
        elif block is not None and l.startswith(tag + "$end"):
            atoms, block = block, None
        elif block is not None:
            w = l[len(tag):].split()
            if len(w) >= 4:
                try:
                    block.append([float(v) for v in w[1:4]])
                except ValueError:
                    pass
    return atoms


def internal_value(atoms, kind, idx):
    import math
    p = [atoms[i - 1] for i in idx]
    if kind == "r":
        return math.dist(p[0], p[1])
    u = [a - b for a, b in zip(p[0], p[1])]
    v = [a - b for a, b in zip(p[2], p[1])]
    c = sum(a * b for a, b in zip(u, v)) / (math.hypot(*u) * math.hypot(*v))
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--mpiexec", default="mpiexec.mpich")
    ap.add_argument("--deck", required=True)
    ap.add_argument("--timeout", type=float, default=240)
    ap.add_argument("--np", type=int, help="process count (default: the first of the np line)")
    ap.add_argument("--models", default="", help="folder of the model_potential program")
    args = ap.parse_args()

    deck = os.path.abspath(args.deck)
    expect = parse_expect(os.path.splitext(deck)[0] + ".expect")
    get = lambda k: [v for key, v in expect if key == k]

    # The working directory goes whatever the outcome: a failure prints the
    # whole report, so nothing is kept for later.
    work = tempfile.mkdtemp(prefix="qvdeck.")
    try:
        tmpdir = os.path.join(work, "tmp")
        os.mkdir(tmpdir)
        shutil.copy(deck, os.path.join(work, "deck.in"))

        env = dict(os.environ)
        env["TMPDIR"] = tmpdir
        for name in get("unsetenv"):
            env.pop(name.strip(), None)
        for item in get("env"):
            name, _, value = item.partition("=")
            data = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))
            decks = os.path.dirname(os.path.abspath(__file__))
            env[name.strip()] = value.replace("{tmpdir}", tmpdir).replace("{data}", data).replace("{decks}", decks)
            env[name.strip()] = env[name.strip()].replace("{python}", sys.executable)
            env[name.strip()] = env[name.strip()].replace("{models}", os.path.abspath(args.models))

        np_ = args.np if args.np else int((get("np") or ["1"])[0].split()[0])
        argv = (get("argv") or ["{deck}"])[0].split()
        argv = [a.replace("{deck}", "deck.in") for a in argv]
        cmd = [os.path.abspath(args.binary)] + argv
        if np_ > 1:
            cmd = [args.mpiexec, "-n", str(np_)] + cmd

        for before in get("before"):
            source = os.path.join(os.path.dirname(deck), before.strip())
            shutil.copy(source, os.path.join(work, "before.in"))
            first = [os.path.abspath(args.binary), "before.in"]
            done = subprocess.run(first, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=args.timeout)
            if done.returncode != 0:
                print(f"FAIL: {before.strip()} ended with status {done.returncode}")
                sys.stdout.write(done.stdout.decode(errors="replace"))
                return 1
        for item in get("chmod"):
            name, mode = item.split()
            os.chmod(os.path.join(work, name), int(mode, 8))
        for item in get("truncate"):
            name, size = item.split()
            os.truncate(os.path.join(work, name), int(size))
        for name in get("mkfifo"):
            os.mkfifo(os.path.join(work, name.strip()))
        for name in get("mkdir"):
            os.mkdir(os.path.join(work, name.strip()))

        same_runs = []
        stdin_data = None
        if (get("stdin") or [""])[0].strip() == "pipe":
            with open(deck, "rb") as f:
                stdin_data = f.read()

        failures = []
        reruns = [(item.partition(" ")[0], None, item.partition(" ")[2]) for item in get("same")]
        for item in get("agree"):
            count, tol, regex = item.split(" ", 2)
            reruns.append((count, float(tol), regex))
        for count, tol, regex in reruns:
            other = [os.path.abspath(args.binary)] + argv
            if int(count) > 1:
                other = [args.mpiexec, "-n", count] + other
            wdir = tempfile.mkdtemp(prefix="qvdeck.")
            try:
                shutil.copy(deck, os.path.join(wdir, "deck.in"))
                env2 = dict(env)
                env2["TMPDIR"] = wdir
                rerun = start_session(other, cwd=wdir, env=env2)
                try:
                    rout, rerr = rerun.communicate(timeout=args.timeout)
                except subprocess.TimeoutExpired:
                    end_session(rerun)
                    raise
            finally:
                shutil.rmtree(wdir, ignore_errors=True)
            same_runs.append((count, tol, re.compile(regex), rerun.returncode, rout.decode(errors="replace").splitlines(),
                              rerr.decode(errors="replace")))

        proc = start_session(cmd, cwd=work, env=env,
                             stdin=subprocess.PIPE if stdin_data is not None else subprocess.DEVNULL)
        sig = get("signal")
        try:
            if sig:
                number, after, *marker = sig[0].split()
                if marker:
                    # A loaded machine may take seconds to start the run: wait for
                    # the program to reach the point the signal is meant for.
                    deadline = time.monotonic() + args.timeout
                    while not os.path.exists(os.path.join(work, marker[0])) and proc.poll() is None \
                            and time.monotonic() < deadline:
                        time.sleep(0.05)
                time.sleep(float(after))
                proc.send_signal(int(number))
            out, err = proc.communicate(input=stdin_data, timeout=args.timeout)
        except subprocess.TimeoutExpired:
            out, err = end_session(proc)
            print(f"FAIL: timed out after {args.timeout} s")
            sys.stdout.write(out.decode(errors="replace"))
            if err:
                sys.stdout.write("--- standard error:\n" + err.decode(errors="replace"))
            return 1
        out = out.decode(errors="replace")
        err = err.decode(errors="replace")
        lines = out.splitlines()

        number = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
        # The other runs' side of a failed comparison, shown with the failures.
        others_shown = []
        for count, tol, regex, status, other, other_err in same_runs:
            mine = [l for l in lines if regex.search(l)]
            theirs = [l for l in other if regex.search(l)]
            before = len(failures)
            if status != proc.returncode:
                failures.append(f"exit status {status} on {count} processes, {proc.returncode} here")
            if tol is not None:
                a = [number.findall(l) for l in mine]
                b = [number.findall(l) for l in theirs]
                shape = [len(x) for x in a] == [len(x) for x in b]
                worst = max((abs(float(x) - float(y)) / (1 + abs(float(x)))
                             for u, v in zip(a, b) for x, y in zip(u, v)), default=0.0) if shape else 0.0
                if not mine or not shape or worst > tol:
                    failures.append(f"{len(mine)} lines matching {regex.pattern!r} here, {len(theirs)} on {count}"
                                    f" processes" + ("" if not mine or not shape else f", numbers {worst:.1e} apart"))
            elif not mine or mine != theirs:
                failures.append(f"{len(mine)} lines matching {regex.pattern!r} here, {len(theirs)} on {count} processes"
                                + ("" if not mine else ", not the same"))
            if len(failures) > before:
                others_shown.append((count, regex.pattern, theirs, other_err))
        want_status = int((get("status") or ["0"])[0])
        if proc.returncode != want_status:
            failures.append(f"exit status {proc.returncode}, expected {want_status}")
        for key, value in expect:
            if key == "line":
                if value.rstrip() not in (l.rstrip() for l in lines):
                    failures.append(f"no line equal to {value!r}")
            elif key == "once":
                got = sum(1 for l in lines if l.rstrip() == value.rstrip())
                if got != 1:
                    failures.append(f"{got} lines equal to {value!r}, expected one")
            elif key == "contains":
                if value not in out:
                    failures.append(f"standard output lacks {value!r}")
            elif key == "absent":
                if value in out:
                    failures.append(f"standard output holds {value!r}")
            elif key == "count":
                n, _, text = value.partition(" ")
                got = sum(1 for l in lines if text in l)
                if got != int(n):
                    failures.append(f"{got} lines hold {text!r}, expected {n}")
            elif key == "stderr":
                if value not in err:
                    failures.append(f"standard error lacks {value!r}")
            elif key == "number":
                regex, value_s, tol_s = value.rsplit(" ", 2)
                m = re.search(regex, out)
                if not m:
                    failures.append(f"no match for {regex!r}")
                elif not abs(float(m.group(1)) - float(value_s)) <= float(tol_s):  # a NaN fails too
                    failures.append(f"{regex!r} gave {m.group(1)}, expected {value_s} within {tol_s}")
            elif key in ("geometry", "structure"):
                # geometry: KIND I J [K] VALUE TOL on the "MOL>" block; structure: TAG first.
                w = value.split()
                tag, w = ("MOL>", w) if key == "geometry" else (w[0], w[1:])
                idx = [int(v) for v in w[1:-2]]
                atoms = last_structure(lines, tag)
                if len(atoms) < max(idx):
                    what = "" if key == "geometry" else tag + " "
                    failures.append(f"no {what}structure block with {max(idx)} atoms for {value!r}")
                else:
                    got = internal_value(atoms, w[0], idx)
                    if abs(got - float(w[-2])) > float(w[-1]):
                        failures.append(f"{key} {value!r} gave {got:.10f}")
            elif key in ("falls", "rises"):
                n, _, regex = value.partition(" ")
                vals = [float(m.group(1)) for m in (re.search(regex, l) for l in lines) if m]
                vals = vals[:len(vals) - int(n)] if key == "falls" else [-v for v in vals[int(n):]]
                if len(vals) < 2:
                    failures.append(f"fewer than two values match {regex!r}")
                elif any(b >= a for a, b in zip(vals, vals[1:])):
                    failures.append(f"the values of {regex!r} do not {key[:-1]}: {vals}")
            elif key == "file":
                if not os.path.exists(os.path.join(work, value.strip())):
                    failures.append(f"file {value.strip()!r} missing")
            elif key == "filecontains":
                name, _, text = value.partition(" | ")
                path = os.path.join(work, name.strip())
                if not os.path.exists(path) or text not in open(path, errors="replace").read():
                    failures.append(f"file {name.strip()!r} lacks {text!r}")
            elif key == "noglob":
                hits = glob.glob(os.path.join(work, value.strip()))
                if hits:
                    failures.append(f"files {[os.path.basename(h) for h in hits]} match {value.strip()!r}")
            elif key == "filesize":
                name, size = value.split()
                path = os.path.join(work, name)
                got = os.path.getsize(path) if os.path.exists(path) else None
                if got != int(size):
                    failures.append(f"file {name!r} holds {got} bytes, expected {size}")
            elif key == "nofile":
                if os.path.exists(os.path.join(work, value.strip())):
                    failures.append(f"file {value.strip()!r} exists")
        left = os.listdir(tmpdir)
        want_tmp = int((get("tmpfiles") or ["0"])[0])
        if len(left) != want_tmp:
            failures.append(f"TMPDIR holds {left}, expected {want_tmp} files")

        if failures:
            print("command:", " ".join(cmd))
            for f in failures:
                print("FAIL:", f)
            print("---- standard output ----")
            sys.stdout.write(out)
            print("---- standard error ----")
            sys.stdout.write(err)
            for count, pattern, theirs, other_err in others_shown:
                print(f"---- lines matching {pattern!r} on {count} processes ----")
                sys.stdout.write("".join(l + "\n" for l in theirs))
                print(f"---- standard error on {count} processes ----")
                sys.stdout.write(other_err)
            return 1
        print(f"deck {os.path.basename(deck)}: {len(expect)} directives hold")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
