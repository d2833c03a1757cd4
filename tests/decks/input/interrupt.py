#!/usr/bin/env python3
# deck test: deck.interrupt processors=2 timeout=90 release -- --binary {binary} --data {source}/data --mpiexec {mpiexec}
"""Interrupted runs, killed again and again at different moments (during start-up, while the
integrals and the guess are made, at the start of the SCF and inside it), one try per row and
moment, 25 in all:

  alone     one process without a launcher, SIGINT, SIGTERM and SIGHUP to it;
  ranks     two processes, SIGINT to every process (a batch system's kill);
  one rank  two processes, SIGTERM to the second process alone;
  Ctrl-C    two processes, SIGINT to the launcher's process group (a terminal's Ctrl-C);
  launcher  two processes, SIGTERM to the launcher alone;
  hang-up   two processes, SIGHUP to the launcher alone (a closed terminal or ssh session).

Each try must end within 10 s with status 1, with the line saying that the run was interrupted on
standard error and as the last line of the report, with no process of the run left and nothing
left in TMPDIR or the working folder. Every other try has its report in a file ("quorvel deck.in
out.txt"), the others on standard output, where the launcher's own lines are left out. Under the
launcher the status is the launcher's, made from those of the processes it has taken back when
their output closes (one it killed gives 9, one not yet taken 0): whichever process got the
signal, every process of the host ends with status 1 before the launcher can kill one, and is
taken back before its output closes. One exception, the launcher's: when the launcher itself was
signalled, mpiexec.mpich (Hydra 4.0) forwards the signal to the processes and may still end with
0, having taken back neither (6 of 140 such tries with this script and the run on one core, none
of 35 on more); such a run must still end with the interrupted line, and the script counts how
often the launcher lost the status.

SIGHUP is the launcher's alone: mpiexec.mpich leaves it at its default action and dies of it, and
its proxy then kills every process of the run with SIGKILL at once (seen by strace), so no
process can write a line. That row checks the run as README describes it: the launcher ended
by SIGHUP, no process left, nothing in TMPDIR, and the save file named in the deck (one there
before the run) untouched, with no partial copy beside it.

  interrupt.py --binary quorvel --data DIR --mpiexec mpiexec.mpich
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(HERE))  # the decks' shared modules
import deck_script  # noqa: E402

# Benzene in 6-31G with integrals computed in every iteration and the record store in a file of
# TMPDIR: the SCF starts after some 0.4 s and runs for seconds, so every moment below falls inside.
DECK = """$control task=energy theory=hf basis={data}/basis.lib $end
$system disk=1 $end
$integral direct=1 $end
$molecule
 cartesian
 set = 6-31G
 6  0.000000  1.396792  0.0
 6  1.209657  0.698396  0.0
 6  1.209657 -0.698396  0.0
 6  0.000000 -1.396792  0.0
 6 -1.209657 -0.698396  0.0
 6 -1.209657  0.698396  0.0
 1  0.000000  2.484212  0.0
 1  2.151390  1.242106  0.0
 1  2.151390 -1.242106  0.0
 1  0.000000 -2.484212  0.0
 1 -2.151390 -1.242106  0.0
 1 -2.151390  1.242106  0.0
$end
"""
SCF_HEADER = " Hartree-Fock Equations:"

# The moments: seconds after the report has begun (the heading) or after the SCF header appeared.
START = [("start-up", "start", 0.0), ("set-up", "start", 0.2)]
SCF = [("SCF start", "scf", 0.0), ("mid-SCF", "scf", 0.35)]

# (way, signal, processes, whose status the program controls, moments)
ROWS = [
    ("alone", signal.SIGINT, 1, True, START + SCF),
    ("alone", signal.SIGTERM, 1, True, START + SCF),
    ("alone", signal.SIGHUP, 1, True, SCF[1:]),
    ("ranks", signal.SIGINT, 2, True, START + SCF),
    ("one rank", signal.SIGTERM, 2, True, START[1:] + SCF),
    ("Ctrl-C", signal.SIGINT, 2, False, START + SCF + [("late SCF", "scf", 0.7)]),
    ("launcher", signal.SIGTERM, 2, False, START[1:] + SCF),
    ("hang-up", signal.SIGHUP, 2, False, SCF[1:]),
]
# What the save file of the hang-up row holds before the run; it must be the same after.
OLD_SAVE = b"the orbitals of an earlier run\n"


def descendants(pid):
    """The processes below pid (its children, theirs, ...)."""
    found, todo = [], [pid]
    while todo:
        out = subprocess.run(["pgrep", "-P", str(todo.pop())], capture_output=True, text=True).stdout
        kids = [int(k) for k in out.split()]
        found += kids
        todo += kids
    return found


def alive(pid):
    """True while pid is a process that has not ended (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def ranks_of(proc, binary, nproc):
    """The processes of the run that run the binary (proc itself when it runs alone)."""
    if nproc == 1:
        return [proc.pid]
    mine = []
    for pid in descendants(proc.pid):
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == binary:
                mine.append(pid)
        except OSError:
            pass
    return sorted(mine)


# The launcher's own lines on standard output (its notes, its block on a process's failure).
LAUNCHER_LINES = ("[mpiexec@", "[proxy:", "=", "YOUR APPLICATION TERMINATED", "This typically refers",
                  "Please see the FAQ page")


def scf_started(header, report, proc):
    """Waits (at most 10 s) for the SCF header on standard output (header set) or in the file
    report; False if it never came."""
    t0 = time.monotonic()
    while time.monotonic() - t0 < 10 and proc.poll() is None:
        if report is None:
            if header.wait(0.005):
                return True
        else:
            try:
                with open(report, errors="replace") as f:
                    if SCF_HEADER in f.read():
                        return True
            except OSError:
                pass
            time.sleep(0.005)
    return False


def one_try(args, way, sig, nproc, owned, moment, to_file):
    """The faults of one interrupted run ([] when it held) and its status; to_file: the report
    in a file of the working folder."""
    label, origin, delay = moment
    binary = os.path.realpath(args.binary)
    with tempfile.TemporaryDirectory(prefix="qv_interrupt_") as work:
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        run = os.path.join(work, "run")
        os.mkdir(run)
        hang_up = way == "hang-up"
        deck = DECK.format(data=os.path.abspath(args.data))
        if hang_up:
            deck = deck.replace("$control ", "$control save=x.orb ", 1)
            with open(os.path.join(run, "x.orb"), "wb") as f:
                f.write(OLD_SAVE)
        with open(os.path.join(run, "deck.in"), "w") as f:
            f.write(deck)
        cmd = [binary, "deck.in"] + (["out.txt"] if to_file else [])
        if nproc > 1:
            cmd = [args.mpiexec, "-n", str(nproc)] + cmd
        env = dict(os.environ, TMPDIR=tmp)
        proc = subprocess.Popen(cmd, cwd=run, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        lines, errors, header = [], [], threading.Event()

        def read_out():
            for raw in proc.stdout:
                line = raw.decode(errors="replace").rstrip()
                lines.append(line)
                if line.startswith(SCF_HEADER):
                    header.set()

        readers = [threading.Thread(target=read_out),
                   threading.Thread(target=lambda: errors.extend(proc.stderr))]
        for t in readers:
            t.start()
        faults, seen = [], set()
        t0 = time.monotonic()
        # The moments count from when the report has begun: the handler is in place by then (a
        # signal before it ends the process by its default action, with no line to check).
        report = os.path.join(run, "out.txt")
        while proc.poll() is None and time.monotonic() - t0 < 10:
            begun = os.path.exists(report) and os.path.getsize(report) > 0 if to_file else bool(lines)
            if begun and len(ranks_of(proc, binary, nproc)) == nproc:
                break
            time.sleep(0.005)
        if origin == "scf" and not scf_started(header, os.path.join(run, "out.txt") if to_file else None, proc):
            faults.append("no SCF within 10 s")
        time.sleep(delay)
        ranks = ranks_of(proc, binary, nproc)
        seen.update(ranks)
        if proc.poll() is not None:
            faults.append(f"the run ended before the signal (status {proc.returncode})")
        elif way in ("alone", "ranks"):
            for pid in ranks:
                os.kill(pid, sig)
        elif way == "one rank":
            os.kill(ranks[-1], sig)
        elif way == "Ctrl-C":
            os.killpg(proc.pid, sig)
        else:
            proc.send_signal(sig)
        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = None
            faults.append("still running 10 s after the signal")
        # Whatever is left of the run goes, so that a failed try leaves nothing either.
        left = [pid for pid in seen | set(descendants(proc.pid)) if alive(pid)]
        for _ in range(200):
            if not left:
                break
            time.sleep(0.01)
            left = [pid for pid in left if alive(pid)]
        if left:
            faults.append(f"processes left: {left}")
        for pid in left + [proc.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        proc.wait()
        for t in readers:
            t.join()
        interrupted = f" the run was interrupted by signal {int(sig)}: no result"
        if to_file:
            with open(os.path.join(run, "out.txt"), errors="replace") as f:
                lines = f.read().splitlines()
        lines = [l for l in lines if l.strip() and not l.startswith(LAUNCHER_LINES)]
        last = lines[-1].rstrip() if lines else ""
        if hang_up:
            # The launcher's own death, which README describes; a launcher that forwards SIGHUP
            # would end with status 1 and the line, and README's paragraph would need mending.
            if status != -signal.SIGHUP:
                faults.append(f"status {status}, not the launcher's death by SIGHUP (README's paragraph)")
            with open(os.path.join(run, "x.orb"), "rb") as f:
                if f.read() != OLD_SAVE:
                    faults.append("the save file changed")
        else:
            if status is not None and status != 1 and (owned or status != 0):
                faults.append(f"status {status}, not 1")
            if last != interrupted:
                faults.append(f"last line {last!r}, not {interrupted!r}")
            if interrupted not in b"".join(errors).decode(errors="replace").splitlines():
                faults.append("standard error lacks the interrupted line")
        if os.listdir(tmp):
            faults.append(f"left in TMPDIR: {os.listdir(tmp)}")
        kept = ["deck.in"] + (["out.txt"] if to_file else []) + (["x.orb"] if hang_up else [])
        if sorted(os.listdir(run)) != sorted(kept):
            faults.append(f"left in the working folder: {sorted(os.listdir(run))}")
        if faults:
            faults.append("standard error: " + b"".join(errors).decode(errors="replace")[-400:])
        return faults, status


def main():
    args = deck_script.arguments()
    failed = tries = 0
    lost = []
    for way, sig, nproc, owned, moments in ROWS:
        for moment in moments:
            tries += 1
            to_file = tries % 2 == 0
            faults, status = one_try(args, way, sig, nproc, owned, moment, to_file)
            name = f"{way}, {signal.Signals(sig).name}, {moment[0]}, report {'in a file' if to_file else 'on stdout'}"
            print(f"{name}: status {status} {'FAIL ' + '; '.join(faults) if faults else 'ok'}")
            failed += bool(faults)
            if status == 0:
                lost.append(name)
    print(f"{tries} tries, {failed} failed; the launcher ended with status 0 in {len(lost)}: {lost}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
