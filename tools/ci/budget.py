#!/usr/bin/env python3
"""CI's time budget: the stages of the test command, their seconds, and the cost tables.

CI gets 90 minutes for one run of .ci/run on a machine of two cores. The test command
marks the end of each stage with `budget.py mark`, which appends to a log in the build
folder the stage's wall seconds, the processor seconds of the test command's processes,
and the share of its processors that other work took meanwhile; it then projects the
whole run onto two cores: the stages done so far at their processor seconds over two (at
their wall seconds where they ran on two cores or fewer), the stages still to come at
their seconds in .ci/stage_costs.txt.
A projection over the limit (70 minutes, the budget of a run with an empty compiler
cache) fails the run after the stage that takes it there, with one line naming the stage.

`budget.py refresh` rewrites the cost tables in .ci/ from a whole run of the test
command: the seconds of each stage (.ci/stage_costs.txt) and of each test at or above a
threshold (ctest's own CTestCostData.txt of each build, which ctest reads to start the
longest tests first). It refuses a run whose test stages shared their processors with
other work: a test's seconds beside other work measure the other work.

A table or log that cannot be read as written (a negative or non-finite figure, a line
without its tab or with a second one, a stage the test command does not run, a short
stage line, a path that is not a regular file) is refused with one line naming the file
and the line, before anything is written; refresh writes its tables only when every one
of them is read, each beside its old one and then renamed over it.

Usage:
  budget.py mark --log L --stage NAME [--jobs N] [--costs .ci/stage_costs.txt] [--limit-minutes 70]
  budget.py start --log L
  budget.py refresh --log L --release-build B --sanitizer-build S [--ci .ci] [--max-shared 0.1]
"""

import argparse
import datetime
import math
import os
import re
import sys
import time

LIMIT_MINUTES = 70
# Stages in the order the test command runs them; the log names them so.
STAGES = ["release build", "checks", "release tests", "sanitizer build", "sanitizer tests"]


def cpus():
    """The processors this process may run on."""
    try:
        return sorted(os.sched_getaffinity(0))
    except AttributeError:  # not Linux
        return list(range(os.cpu_count() or 1))


def busy_ticks(cpu_ids, stat_text=None):
    """Clock ticks the given processors spent busy (not idle, not waiting) since boot."""
    if stat_text is None:
        with open("/proc/stat") as f:
            stat_text = f.read()
    wanted = {f"cpu{c}" for c in cpu_ids}
    total = 0
    for line in stat_text.splitlines():
        fields = line.split()
        if fields and fields[0] in wanted:
            values = [int(v) for v in fields[1:]]
            # user nice system idle iowait irq softirq steal ...
            total += sum(values) - values[3] - (values[4] if len(values) > 4 else 0)
    return total


def children_ticks(pid):
    """User and system clock ticks of the waited-for descendants of a process."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    # after the name: state(3) ... utime(14) stime(15) cutime(16) cstime(17)
    return int(fields[13]) + int(fields[14])


def snapshot(pid):
    ids = cpus()
    return {"time": time.time(), "cpu": children_ticks(pid), "busy": busy_ticks(ids), "ncpu": len(ids)}


class Refused(Exception):
    """A table, log or path that cannot be read as written: one line naming it."""


def lines_of(path, missing_ok=True):
    """[(line number, text)] of a regular file; [] for a missing one where allowed."""
    if not os.path.lexists(path):
        if missing_ok:
            return []
        raise Refused(f"{path}: no such file")
    if not os.path.isfile(path):
        raise Refused(f"{path}: not a regular file")
    try:
        with open(path) as f:
            return [(i + 1, line.rstrip("\n")) for i, line in enumerate(f)]
    except (OSError, UnicodeDecodeError) as e:
        raise Refused(f"{path}: cannot be read ({e.strerror if isinstance(e, OSError) else e.reason})")


def figure(path, number, text, what, integer=False):
    """A finite, non-negative number of a line, or the line is refused."""
    try:
        value = int(text) if integer else float(text)
    except ValueError:
        value = None
    if value is None or not math.isfinite(value) or value < 0:
        kind = "a whole number" if integer else "a finite number"
        raise Refused(f"{path}:{number}: {what} '{text}' is not {kind} of 0 or more")
    return value


# The fields of the log's lines: kind, then these.
START_FIELDS = ("time", "processor ticks", "busy ticks")
STAGE_FIELDS = ("name", "wall seconds", "processor seconds", "cores", "other work's share") + START_FIELDS


def read_log(path):
    """[(kind, fields)] of the stage log: 'start' and 'stage' lines, tab-separated,
    each with all its fields."""
    entries = []
    for number, line in lines_of(path):
        parts = line.split("\t")
        if parts[0] not in ("start", "stage"):
            continue
        fields = START_FIELDS if parts[0] == "start" else STAGE_FIELDS
        if len(parts) != 1 + len(fields):
            raise Refused(f"{path}:{number}: a '{parts[0]}' line has {len(parts) - 1} tab-separated fields, "
                          f"not {len(fields)} ({', '.join(fields)})")
        for text, what in zip(parts[1:], fields):
            if what != "name":
                figure(path, number, text, what, integer=what in ("cores", "processor ticks", "busy ticks"))
        entries.append(parts)
    return entries


def stages_of(entries):
    """{stage: record} from the log: wall and processor seconds, cores, the share of
    the cores' busy time that was not the test command's."""
    result = {}
    for parts in entries:
        if parts[0] != "stage":
            continue
        _, name, wall, cpu, cores, shared = parts[:6]
        result[name] = {"wall": float(wall), "cpu": float(cpu), "cores": int(cores), "shared": float(shared)}
    return result


def read_stage_costs(path):
    """{stage: two-core seconds} of .ci/stage_costs.txt: a stage's name, a tab, its seconds."""
    costs = {}
    for number, line in lines_of(path):
        if line.startswith("#") or not line.strip():
            continue
        parts = line.split("\t")
        if len(parts) != 2:
            raise Refused(f"{path}:{number}: '{line}' is not a stage's name, one tab and its seconds")
        name, seconds = parts
        if name not in STAGES:
            raise Refused(f"{path}:{number}: '{name}' is no stage of the test command ({', '.join(STAGES)})")
        if name in costs:
            raise Refused(f"{path}:{number}: the stage '{name}' stands twice")
        costs[name] = figure(path, number, seconds, "the seconds")
    return costs


def two_core_seconds(record):
    """A stage's seconds on two cores. Run on two cores or fewer: its wall seconds times
    its cores over two. Run on more: its processor seconds over two, and never less than
    its wall seconds; its wall seconds times its cores would count the idle tail of a wide
    machine (the last long tests, the last links) as work that two cores have to do."""
    if record["cores"] <= 2:
        return record["wall"] * record["cores"] / 2
    return max(record["cpu"] / 2, record["wall"])


def projection(done, costs):
    """(total two-core seconds, [(stage, seconds, 'measured' or 'table')])."""
    parts = []
    for name in STAGES:
        if name in done:
            parts.append((name, two_core_seconds(done[name]), "measured"))
        elif name in costs:
            parts.append((name, costs[name], "table"))
    for name in done:
        if name not in STAGES:
            parts.append((name, two_core_seconds(done[name]), "measured"))
    return sum(p[1] for p in parts), parts


def over_budget(stage, done, costs, limit_minutes):
    """The one line of a run projected over the limit after the given stage, or None."""
    total, parts = projection(done, costs)
    if total <= limit_minutes * 60:
        return None
    listed = ", ".join(f"{name} {seconds / 60:.1f}" + ("" if how == "measured" else " (table)")
                       for name, seconds, how in parts)
    shared = done[stage]["shared"]
    note = f"; other work took {shared:.0%} of its cores" if shared >= 0.1 else ""
    return (f"budget: after the stage '{stage}' the run is projected at {total / 60:.1f} min on two cores, "
            f"over the {limit_minutes} min limit ({listed}){note}")


def mark(args):
    pid = os.getppid()
    now = snapshot(pid)
    # Both read before the log grows: a bad table leaves the log as it was.
    entries = read_log(args.log)
    costs = read_stage_costs(args.costs)
    last = None
    for parts in entries:
        last = parts
    if last is None:
        print("budget: no start in the stage log " + args.log, file=sys.stderr)
        return 2
    t0, cpu0, busy0 = float(last[-3]), int(last[-2]), int(last[-1])
    ticks = os.sysconf("SC_CLK_TCK")
    wall = now["time"] - t0
    cpu = (now["cpu"] - cpu0) / ticks
    busy = (now["busy"] - busy0) / ticks
    cores = min(args.jobs, now["ncpu"]) if args.jobs else now["ncpu"]
    # The share of the run's own cores that other work must have taken: its busy time
    # on the processors we may use beyond what the processors we did not need had.
    others = max(0.0, busy - cpu)
    shared = max(0.0, others - (now["ncpu"] - cores) * wall) / max(wall * cores, 1e-9)
    with open(args.log, "a") as f:
        f.write(f"stage\t{args.stage}\t{wall:.1f}\t{cpu:.1f}\t{cores}\t{shared:.3f}\t"
                f"{now['time']:.3f}\t{now['cpu']}\t{now['busy']}\n")
    done = stages_of(read_log(args.log))
    total, _ = projection(done, costs)
    print(f"stage {args.stage}: {wall:.0f} s wall, {cpu:.0f} s processor on {cores} cores "
          f"(other work {shared:.0%} of them); the run projected at {total / 60:.1f} min on two cores")
    line = over_budget(args.stage, done, costs, args.limit_minutes)
    if line:
        print(line, file=sys.stderr)
        return 1
    return 0


def start(args):
    now = snapshot(os.getppid())
    os.makedirs(os.path.dirname(os.path.abspath(args.log)), exist_ok=True)
    with open(args.log, "w") as f:
        f.write(f"start\t{now['time']:.3f}\t{now['cpu']}\t{now['busy']}\n")
    return 0


def read_ctest_costs(path):
    """{test: seconds} of ctest's CTestCostData.txt (name, runs, seconds; failures after '---').
    A name may hold spaces (a parameterised unit test's): the last two words are the figures."""
    costs = {}
    for number, line in lines_of(path, missing_ok=False):
        if line.startswith("---"):
            break
        if not line.split():
            continue
        parts = line.rsplit(None, 2)
        if len(parts) != 3:
            raise Refused(f"{path}:{number}: '{line}' is not a test's name, runs and seconds")
        figure(path, number, parts[1], "the runs", integer=True)
        costs[parts[0]] = figure(path, number, parts[2], "the seconds")
    return costs


def tests_run(build):
    """Names of the tests ctest's last run in build ran (its LastTest.log)."""
    names = set()
    for _, line in lines_of(os.path.join(build, "Testing", "Temporary", "LastTest.log"), missing_ok=False):
        m = re.match(r"\d+/\d+ Testing: (.+)", line)
        if m:
            names.add(m.group(1).strip())
    return names


def test_table(costs, threshold, header):
    lines = [f"# {h}" for h in header]
    # The seed reads a name as one word: a name with spaces orders itself.
    lines += [f"{name} {seconds:.2f}" for name, seconds in sorted(costs.items())
              if seconds >= threshold and len(name.split()) == 1]
    return "\n".join(lines) + "\n"


def write_tables(tables):
    """Writes {path: text}: each beside its old table first, then all renamed over them,
    so that a table that cannot be written leaves every old one as it was."""
    written = []
    try:
        for path, text in tables.items():
            with open(path + ".tmp", "w") as f:
                f.write(text)
            written.append(path)
    except OSError as e:
        for path in written:
            os.remove(path + ".tmp")
        raise Refused(f"{e.filename}: cannot be written ({e.strerror})")
    for path in written:
        os.replace(path + ".tmp", path)


def refresh(args):
    done = stages_of(read_log(args.log))
    missing = [s for s in STAGES if s not in done]
    if missing:
        print(f"budget: the stage log {args.log} is not of a whole run (no {', '.join(missing)})", file=sys.stderr)
        return 1
    crowded = [f"{s} ({done[s]['shared']:.0%})" for s in ("release tests", "sanitizer tests")
               if done[s]["shared"] > args.max_shared]
    if crowded:
        print("budget: other work took more than " f"{args.max_shared:.0%} of the cores in " + ", ".join(crowded) +
              ": its test seconds are not the tests' own; run again on idle cores", file=sys.stderr)
        return 1
    day = datetime.date.today().isoformat()
    cores = {s: done[s]["cores"] for s in STAGES}
    where = (f"a whole run of the test command on {cores['release tests']} cores on {day}, other work at "
             f"{done['release tests']['shared']:.0%} and {done['sanitizer tests']['shared']:.0%} of them in the "
             f"two test stages")
    tables = {}
    lines = ["# Seconds of each stage of the test command projected on two cores (wall seconds times the",
             "# cores over two, or processor seconds over two on more cores; a stage's name, a tab, its",
             f"# seconds), from {where}. Written by tools/ci/budget.py refresh."]
    lines += [f"{s}\t{two_core_seconds(done[s]):.0f}" for s in STAGES]
    tables[os.path.join(args.ci, "stage_costs.txt")] = "\n".join(lines) + "\n"
    for build, name, threshold, what in (
            (args.release_build, "test_costs_release.txt", args.release_threshold, "Release build's"),
            (args.sanitizer_build, "test_costs_sanitizer.txt", args.sanitizer_threshold, "sanitizer build's")):
        # The seeded lines of tests the run left out (labels) would stay as they were.
        ran = tests_run(build)
        costs = {test: seconds for test, seconds in
                 read_ctest_costs(os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")).items()
                 if test in ran}
        tables[os.path.join(args.ci, name)] = test_table(costs, threshold, [
            f"Seconds of the {what} tests of {threshold:g} s and more, from {where}.",
            "tools/dev.sh hands them to ctest so that the longest start first.",
            "Written by tools/ci/budget.py refresh; refresh after a whole run on cores of its own."])
    write_tables(tables)
    print(f"budget: the cost tables in {args.ci} are refreshed from {where}")
    return 0


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    p = sub.add_parser("start")
    p.add_argument("--log", required=True)
    p = sub.add_parser("mark")
    p.add_argument("--log", required=True)
    p.add_argument("--stage", required=True)
    p.add_argument("--jobs", type=int, default=0)
    p.add_argument("--costs", default=os.path.join(os.path.dirname(__file__), "..", "..", ".ci", "stage_costs.txt"))
    p.add_argument("--limit-minutes", type=float, default=LIMIT_MINUTES)
    p = sub.add_parser("refresh")
    p.add_argument("--log", required=True)
    p.add_argument("--release-build", required=True)
    p.add_argument("--sanitizer-build", required=True)
    p.add_argument("--ci", default=os.path.join(os.path.dirname(__file__), "..", "..", ".ci"))
    p.add_argument("--max-shared", type=float, default=0.1)
    p.add_argument("--release-threshold", type=float, default=1.5)
    p.add_argument("--sanitizer-threshold", type=float, default=5.0)
    args = ap.parse_args(argv)
    try:
        return {"start": start, "mark": mark, "refresh": refresh}[args.command](args)
    except Refused as e:
        print(f"budget: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
