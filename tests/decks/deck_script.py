"""Shared part of the property checks that run one written deck and read its report."""
import argparse
import concurrent.futures
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile

DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))


def arguments():
    """--binary, --data, --mpiexec and --np of a check."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--mpiexec", default="")
    ap.add_argument("--np", type=int, default=1)
    return ap.parse_args()


def status_in(argv, work, env, lines, timeout=600):
    """Status, report and standard error of the deck (its text, or its lines) run by argv (a list)
    in work with env."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write(lines if isinstance(lines, str) else "\n".join(list(lines) + [""]))
    out = subprocess.run(list(argv) + ["deck.in"], cwd=work, env=env, capture_output=True, text=True,
                         timeout=timeout)
    return out.returncode, out.stdout, out.stderr


def run_in(argv, work, env, lines, timeout=600, required=""):
    """The report of the deck (its text, or its lines), run by argv (a list) in work with env; a
    failed run, or one whose report lacks the required text, ends the check with its output."""
    status, stdout, stderr = status_in(argv, work, env, lines, timeout)
    if status != 0 or required not in stdout:
        sys.exit("run failed:\n" + (stdout[-3000:] if required else stdout) + stderr)
    return stdout


@contextlib.contextmanager
def scratch(data, prefix):
    """A scratch folder and the environment of runs in it (the basis library folder data)."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        yield work, dict(os.environ, basis=os.path.abspath(data), TMPDIR=work)


def near(label, a, b, tol):
    """Prints the comparison of a with b; 1 where they differ by more than tol, else 0."""
    ok = abs(a - b) <= tol
    print(f"{label}: {a: .12f} {b: .12f} differ by {abs(a - b):.2e} {'ok' if ok else 'FAIL'}")
    return 0 if ok else 1


def energy(report):
    """The energy of "eng> E=" in a report."""
    return float(re.search(r"eng> E=\s*(\S+)", report).group(1))


def four_point(e, step):
    """The 4-point difference (8 (E(h) - E(-h)) - (E(2h) - E(-2h))) / 12h of the energies e at
    -2h, -h, h and 2h (keys -2, -1, 1, 2)."""
    return (8 * (e[1] - e[-1]) - (e[2] - e[-2])) / (12 * step)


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


FLOAT = r"[-+]?\d\.\d+e[-+]\d+"


def block(text, key, count, prefix="eng>"):
    """The numbers of the prefix lines from "prefix key=" up to the next key ("prefix X=", the
    key after blanks) or the group's end; there must be count of them (a block that ran on into
    the next one would otherwise pass unseen through zip)."""
    m = re.search(r"%s %s=(.*\n(?:%s(?!\s*[$A-Za-z]+=|\s*\$).*\n)*)" % (prefix, key, prefix), text)
    if not m:
        sys.exit("no %s %s= block in:\n%s" % (prefix, key, text[-3000:]))
    values = [float(v) for v in re.findall(FLOAT, m.group(1))]
    if len(values) != count:
        sys.exit("%s %s= holds %d numbers, not %d" % (prefix, key, len(values), count))
    return values


def full(packed, n):
    """The symmetric n x n matrix of its lower triangle packed by rows."""
    h = [[0.0] * n for _ in range(n)]
    p = 0
    for i in range(n):
        for j in range(i + 1):
            h[i][j] = h[j][i] = packed[p]
            p += 1
    return h


def hessian_blocks(report, n):
    """The nuclear Hessian ("eng> H=", packed), "DipoleX" ("Dx", 3n) and the field-field block
    ("A", 6) of a task HESSIAN report of n coordinates."""
    return full(block(report, "H", n * (n + 1) // 2), n), block(report, "Dx", 3 * n), block(report, "A", 6)


def sum_rule_failures(label, H, tol_h):
    """The translational sum rule of the Hessian H (each row's entries of one direction sum to 0
    over the atoms): prints each row and direction beyond tol_h, returns their count."""
    n = len(H)
    failures = 0
    for k in range(n):
        for c in range(3):
            t = sum(H[k][3 * a + c] for a in range(n // 3))
            if abs(t) > tol_h:
                print(f"{label}: row {k} direction {c} sums to {t:.3e}  FAILED")
                failures += 1
    return failures


def fresh_rows(label, H, Dx, gradient_at, x0, d, step, tol_h, tol_dx):
    """H and Dx times the displacement d against central differences (step) of the analytic
    gradients and dipoles of task GRADIENT runs at x0 -+ step d (gradient_at(x) returns the
    report), whose grids are built anew at each structure, and the translational sum rule;
    prints the largest gaps, returns the failures. tol_dx widens by the printed dipoles'
    rounding over the step."""
    n = len(H)
    g, mu = {}, {}
    for s in (-1, 1):
        out = gradient_at([a + s * step * b for a, b in zip(x0, d)])
        g[s], mu[s] = block(out, "G", n), block(out, "D", 3)
    Hd = [sum(H[r][c] * d[c] for c in range(n)) for r in range(n)]
    worst = max(abs(Hd[r] - (g[1][r] - g[-1][r]) / (2 * step)) for r in range(n))
    failures = int(worst > tol_h)
    print(f"{label}: largest |H.d - differences of fresh-grid gradients| {worst:.2e}"
          f"{'  FAILED' if worst > tol_h else ''}")
    # The dipoles print 9 digits: their rounding adds up to 1e-8 |mu| / (2 step) to tol_dx.
    tol_d = tol_dx + 1e-8 * max(abs(v) for v in mu[1] + mu[-1]) / (2 * step)
    Dxd = [sum(Dx[3 * c + k] * d[c] for c in range(n)) for k in range(3)]
    wd = max(abs(Dxd[k] - (mu[1][k] - mu[-1][k]) / (2 * step)) for k in range(3))
    failures += wd > tol_d
    print(f"{label}: largest |DipoleX.d - differences of dipoles| {wd:.2e} (tolerance {tol_d:.1e})"
          f"{'  FAILED' if wd > tol_d else ''}")
    return failures + sum_rule_failures(label, H, tol_h)


def polarisability_against(label, A, dipole1, tol):
    """The field-field block A against the report of task DIPOLE1, which prints the
    polarisability itself ("num> A="): A must be its negative; failures."""
    alpha = block(dipole1, "A", 6, prefix="num>")
    worst = max(abs(a + b) for a, b in zip(A, alpha))
    print(f"{label}: largest |A + polarisability by fields| {worst:.2e} (xx {A[0]:.6f}, {alpha[0]:.6f})"
          f"{'  FAILED' if worst > tol else ''}")
    return 1 if worst > tol else 0


def same_matrix(label, H1, H2, tol):
    """Two matrices equal to tol; failures."""
    worst = max(abs(a - b) for r1, r2 in zip(H1, H2) for a, b in zip(r1, r2))
    print(f"{label}: largest difference {worst:.2e}{'  FAILED' if worst > tol else ''}")
    return 1 if worst > tol else 0


def table_arguments(data=DATA):
    """--binary, --mpiexec, --data (the basis library folder; required where data is None) and
    --only (the rows whose name holds this word) of a table of refused runs."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--mpiexec", default="mpiexec.mpich")
    ap.add_argument("--data", default=data, required=data is None)
    ap.add_argument("--only", default="", help="rows whose name holds this word")
    args = ap.parse_args()
    args.data = os.path.abspath(args.data)
    return args


@contextlib.contextmanager
def refusal_scratch(prefix, data, **extra):
    """A scratch folder, the empty TMPDIR inside it and the environment of a run there (the basis
    library folder data, the variables extra)."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        yield work, tmp, dict(os.environ, TMPDIR=tmp, basis=data, **extra)


def run_refused(args, np_, work, env, more=(), timeout=60):
    """Status, standard output and standard error of the binary on deck.in (and the arguments more)
    in work on np_ processes, or None where it has not ended within timeout. A session of its own,
    so that a hanging run goes with all its processes."""
    cmd = [os.path.abspath(args.binary), "deck.in"] + list(more)
    if np_ > 1:
        cmd = [args.mpiexec, "-n", str(np_)] + cmd
    proc = subprocess.Popen(cmd, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        stdout, stderr = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return None
    return proc.returncode, stdout.decode(errors="replace"), stderr.decode(errors="replace")


def refusal_faults(label, status, lines, stderr, line, absent, tmp, times=1, more=(), tail=12, tail_err=800):
    """What a refused run got wrong, as one message (none: []): a status other than 1, the line not
    exactly times among the report's lines (stripped at the right), a mark of work (absent) in them,
    anything left in TMPDIR, and the faults more the caller found; the message ends with the last
    lines of the report and of standard error."""
    faults = []
    if status != 1:
        faults.append(f"status {status}, not 1")
    got = lines.count(line.rstrip())
    if got != times:
        faults.append(f"the line {line!r} appears {got} times, not {times}")
    faults += list(more)
    faults += [f"{word!r} in the report" for word in absent if any(word in l for l in lines)]
    if os.listdir(tmp):
        faults.append(f"left in TMPDIR: {os.listdir(tmp)}")
    if not faults:
        return []
    return [f"{label}: " + "; ".join(faults) + "\n" + "\n".join(l[:300] for l in lines[-tail:]) + "\n"
            + stderr[-tail_err:]]


def refused(args, np_, work, tmp, env, deck, label, line, absent, times=1, tail=12, tail_err=800):
    """The faults (refusal_faults) of the deck text run in work as deck.in on np_ processes, the
    report on standard output."""
    with open(os.path.join(work, "deck.in"), "w") as f:
        f.write(deck)
    done = run_refused(args, np_, work, env)
    if done is None:
        return [f"{label}: no end within 60 s"]
    status, stdout, stderr = done
    return refusal_faults(label, status, [l.rstrip() for l in stdout.splitlines()], stderr, line, absent, tmp,
                          times=times, tail=tail, tail_err=tail_err)


def refusal_table(runs, one, workers=3):
    """The faults of one(*r) for every r of runs, printed, and the count; status 1 on a fault. A
    refused run spends its time starting and ending, hardly any of it on a processor: a few at a
    time keep the table short."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        faults = [f for found in pool.map(lambda r: one(*r), runs) for f in found]
    for f in faults:
        print("FAIL:", f)
    print(f"{len(runs)} runs, {len(faults)} failed")
    return 1 if faults else 0
