#!/usr/bin/env python3
"""The decks the sanitizer pass runs: those that reach code of src/ no unit test reaches.

The sanitizer build runs every unit-test program (and every MPI test program); of the
decks it needs only those whose code paths the unit tests leave unchecked. This tool
reads the line coverage (gcov) of a Release build compiled with --coverage once: the
union of the lines of src/ that the unit and MPI test programs reach, and for each deck
test the lines it reaches beyond those. Of the decks under 1.5 s in Release (not in
.ci/test_costs_release.txt; the longer ones take several times as long under the
sanitizers, more than CI has) it then chooses decks until every such line is reached by
one of them, each time the deck with the most lines still unreached per second of its
Release cost (a deck not listed costs 1 s), and writes their names to
.ci/sanitizer_decks.txt, its header counting the lines only longer decks reach. A deck
whose lines beyond the unit tests are all reached by decks chosen before it repeats,
under the sanitizers, code already checked there: its numbers stay checked in Release.
The lines each run reached are kept in D/lines.json for a second selection.

  sanitizer_decks.py configure --build B [--jobs N]
      configure and build B as the coverage build (Release, --coverage, one ctest test per
      unit-test program, no benchmarks)
  sanitizer_decks.py run --build B --coverage-dir D [--jobs N] [-R REGEX]
      run the tests of B, the unit and MPI tests into D/unit, each deck test into D/<test>
  sanitizer_decks.py select --build B --coverage-dir D [--out .ci/sanitizer_decks.txt]
      read D with gcov and write the list

tests/decks/CMakeLists.txt gives every deck test not on the list the label
"release_only" in the sanitizer build, which the test command leaves out there.
"""

import argparse
import concurrent.futures
import datetime
import json
import os
import re
import struct
import subprocess
import sys
import threading

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
UNIT = "unit"


def tests_of(build):
    """[(name, command, working directory, environment, processors)] of ctest's tests in build."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         capture_output=True, text=True).stdout
    tests = []
    for t in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(e.split("=", 1) for e in props.get("ENVIRONMENT", []))
        tests.append((t["name"], t["command"], props.get("WORKING_DIRECTORY", build), env,
                      int(props.get("PROCESSORS", 1))))
    return tests


def is_deck(name):
    return name.startswith("deck.")


def run_one(test, coverage_dir, timeout):
    name, command, cwd, env, _ = test
    prefix = os.path.join(coverage_dir, UNIT if not is_deck(name) else name)
    os.makedirs(prefix, exist_ok=True)
    full = dict(os.environ, **env)
    full["GCOV_PREFIX"] = prefix
    full["GCOV_PREFIX_STRIP"] = "0"
    try:
        done = subprocess.run(command, cwd=cwd, env=full, capture_output=True, timeout=timeout)
        return name, done.returncode
    except subprocess.TimeoutExpired:
        return name, "timeout"


def run(args):
    tests = [t for t in tests_of(args.build) if re.search(args.regex, t[0])]
    # tools.* tests run no compiled code
    tests = [t for t in tests if not t[0].startswith("tools.")]
    # the longest first, so that none starts last and runs alone
    costs = read_costs(os.path.join(TOP, ".ci", "test_costs_release.txt"))
    tests.sort(key=lambda t: -costs.get(t[0], 0.0))
    failed = []
    # a test of several processes takes as many of the jobs, as under ctest
    free = [args.jobs]
    lock = threading.Condition()

    def one(test):
        need = min(test[4], args.jobs)
        with lock:
            lock.wait_for(lambda: free[0] >= need)
            free[0] -= need
        try:
            return run_one(test, args.coverage_dir, args.timeout)
        finally:
            with lock:
                free[0] += need
                lock.notify_all()

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, code in pool.map(one, tests):
            if code != 0:
                failed.append(f"{name} ({code})")
    print(f"sanitizer_decks: {len(tests)} tests run into {args.coverage_dir}" +
          (f"; failed: {', '.join(failed)}" if failed else ""))
    return 1 if failed else 0


def gcda_files(prefix):
    found = []
    for root, _, files in os.walk(prefix):
        found += [os.path.join(root, f) for f in files if f.endswith(".gcda")]
    return sorted(found)


COUNTERS = 0x01a10000  # the arc counters' tag of a .gcda record


def reached_any(gcda):
    """Whether a .gcda file holds a counter above zero: a run that never entered the
    object writes its counters as records of negative length (GCC 12) or of zeros."""
    with open(gcda, "rb") as f:
        data = f.read()
    words = len(data) // 4
    k = 16  # magic, version, stamp, checksum
    while k + 8 <= words * 4:
        tag, length = struct.unpack_from("<Ii", data, k)
        k += 8
        if length <= 0:
            continue
        if tag == COUNTERS and any(struct.unpack_from(f"<{length // 8}q", data, k)):
            return True
        k += length
    return False


def covered_lines(prefix, build, source_root, jobs):
    """{(source path relative to the tree, line)} of src/ that the runs written into
    prefix (GCOV_PREFIX) reached."""
    files = [f for f in gcda_files(prefix) if reached_any(f)]
    # gcov looks for the notes file beside the data file
    for gcda in files:
        original = gcda[len(prefix):]
        note = original[:-len(".gcda")] + ".gcno"
        link = gcda[:-len(".gcda")] + ".gcno"
        if os.path.exists(note) and not os.path.lexists(link):
            os.symlink(note, link)
    src = os.path.join(source_root, "src") + os.sep
    lines = set()
    chunks = [files[k:k + 40] for k in range(0, len(files), 40)]

    def one(chunk):
        out = subprocess.run(["gcov", "--json-format", "--stdout"] + chunk, cwd=build,
                             capture_output=True, text=True).stdout
        reached = set()
        for doc in out.splitlines():
            if not doc.startswith("{"):
                continue
            data = json.loads(doc)
            cwd = data.get("current_working_directory", build)
            for f in data["files"]:
                path = os.path.normpath(os.path.join(cwd, f["file"]))
                if not path.startswith(src):
                    continue
                rel = os.path.relpath(path, source_root)
                reached.update((rel, l["line_number"]) for l in f["lines"] if l["count"] > 0)
        return reached

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for reached in pool.map(one, chunks):
            lines |= reached
    return lines


def read_costs(path):
    costs = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and not line.startswith("#"):
                    costs[parts[0]] = float(parts[1])
    return costs


def choose(unit, decks, costs):
    """(chosen decks in the order chosen, {deck: lines beyond the unit tests}): decks
    chosen until every line some deck reaches beyond the unit tests is reached, by
    most lines still unreached per second."""
    beyond = {d: lines - unit for d, lines in decks.items()}
    remaining = set().union(*beyond.values()) if beyond else set()
    chosen = []
    while remaining:
        best = max(sorted(beyond), key=lambda d: len(beyond[d] & remaining) / costs.get(d, 1.0))
        gain = beyond[best] & remaining
        if not gain:
            break
        chosen.append(best)
        remaining -= gain
    return chosen, beyond


def write_list(path, chosen, beyond, unit_lines, decks, costs, max_seconds, left):
    day = datetime.date.today().isoformat()
    seconds = sum(costs.get(d, 1.0) for d in chosen)
    everything = set().union(set(), *(v - unit_lines for v in decks.values()))
    reaching = sum(1 for v in decks.values() if v - unit_lines)
    only_long = set().union(set(), *left.values())
    lines = [
        "# The deck tests the sanitizer build runs: together they reach every line of src/ that a deck",
        f"# under {max_seconds:g} s in Release (.ci/test_costs_release.txt) reaches and no unit or MPI test",
        "# program does. Written by tools/ci/sanitizer_decks.py from the line coverage of a Release build",
        f"# on {day}: the unit and MPI tests reach {len(unit_lines)} lines of src/; {reaching} of {len(decks)}",
        f"# deck tests reach more ({len(everything)} lines in all); these {len(chosen)} reach all of them but",
        f"# {len(only_long)} lines that only {len(left)} longer decks reach (their numbers checked in Release).",
        "# Per deck: the lines it reaches beyond the unit tests.",
    ]
    lines += [f"{d} {len(beyond[d])}" for d in sorted(chosen)]
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".tmp", path)


def read_coverage(args):
    """(unit lines, {deck: lines}) of the coverage directory, read through gcov once and
    kept beside it (lines.json)."""
    kept = os.path.join(args.coverage_dir, "lines.json")
    if os.path.exists(kept):
        with open(kept) as f:
            data = json.load(f)
        return ({tuple(x) for x in data["unit"]},
                {d: {tuple(x) for x in v} for d, v in data["decks"].items()})
    prefixes = sorted(os.listdir(args.coverage_dir))
    if UNIT not in prefixes:
        return None, None
    unit = covered_lines(os.path.join(args.coverage_dir, UNIT), args.build, TOP, args.jobs)
    names = [p for p in prefixes if is_deck(p)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        lines = pool.map(lambda p: covered_lines(os.path.join(args.coverage_dir, p), args.build, TOP, 1), names)
        decks = dict(zip(names, lines))
    with open(kept, "w") as f:
        json.dump({"unit": sorted(unit), "decks": {d: sorted(v) for d, v in decks.items()}}, f)
    return unit, decks


def select(args):
    unit, decks = read_coverage(args)
    if unit is None:
        print(f"sanitizer_decks: no unit-test coverage in {args.coverage_dir}", file=sys.stderr)
        return 1
    costs = read_costs(args.costs)
    # Decks of max_seconds and more in Release take several times that under the
    # sanitizers: the lines only they reach are counted, not chased.
    affordable = {d: v for d, v in decks.items() if costs.get(d, 0.0) < args.max_seconds}
    chosen, beyond = choose(unit, affordable, costs)
    reached = set().union(set(), *(beyond[d] for d in chosen))
    left = {d: (v - unit) - reached for d, v in decks.items() if d not in affordable}
    left = {d: v for d, v in left.items() if v}
    write_list(args.out, chosen, beyond, unit, decks, costs, args.max_seconds, left)
    print(f"sanitizer_decks: {len(chosen)} of {len(decks)} deck tests written to {args.out}")
    return 0


def configure(args):
    flags = "--coverage"
    # Debian's interpreter, as tools/dev.sh: the decks start Python hundreds of times
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    subprocess.run(["cmake", "-S", TOP, "-B", args.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DCMAKE_CXX_FLAGS={flags}", f"-DCMAKE_C_FLAGS={flags}",
                    f"-DCMAKE_EXE_LINKER_FLAGS={flags}", "-DQV_TEST_WHOLE_PROGRAMS=ON", "-DQV_BUILD_BENCH=OFF",
                    "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON", f"-DPython3_EXECUTABLE={python}",
                    "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"],
                   check=True, stdout=subprocess.DEVNULL)
    return subprocess.run(["cmake", "--build", args.build, "-j", str(args.jobs)]).returncode


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    jobs = os.cpu_count() or 1
    p = sub.add_parser("configure")
    p.add_argument("--build", required=True)
    p.add_argument("--jobs", type=int, default=jobs)
    p = sub.add_parser("run")
    p.add_argument("--build", required=True)
    p.add_argument("--coverage-dir", required=True)
    p.add_argument("--jobs", type=int, default=jobs)
    p.add_argument("--timeout", type=float, default=1800)
    p.add_argument("-R", dest="regex", default="")
    p = sub.add_parser("select")
    p.add_argument("--build", required=True)
    p.add_argument("--coverage-dir", required=True)
    p.add_argument("--jobs", type=int, default=jobs)
    p.add_argument("--out", default=os.path.join(TOP, ".ci", "sanitizer_decks.txt"))
    p.add_argument("--costs", default=os.path.join(TOP, ".ci", "test_costs_release.txt"))
    p.add_argument("--max-seconds", type=float, default=1.5)
    args = ap.parse_args(argv)
    args.build = os.path.abspath(args.build)
    if hasattr(args, "coverage_dir"):
        args.coverage_dir = os.path.abspath(args.coverage_dir)
    return {"configure": configure, "run": run, "select": select}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
