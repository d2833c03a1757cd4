"""Tests of budget.py: the two-core projection counts a measured stage by its work (its
wall seconds where it ran on two cores) and a stage still to come at its table figure; a run projected
over the limit (70 minutes) fails with one line naming the stage; the marks of a real run log each
stage; the cost tables are refreshed from a whole run on idle cores only, the test tables
keeping the tests at or above their threshold that the run ran; a bad table, log or path is
refused with one line naming the file and the line, and nothing is written."""

import io
import os
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

import budget


def record(wall, cores, shared=0.0):
    return {"wall": wall, "cpu": wall * cores, "cores": cores, "shared": shared}


class Projection(unittest.TestCase):
    def test_measured_and_table_stages(self):
        done = {"release build": record(100, 15), "checks": record(10, 15)}
        costs = {"release build": 9999, "release tests": 1200, "sanitizer build": 600, "sanitizer tests": 1300}
        total, parts = budget.projection(done, costs)
        # 100*15/2 + 10*15/2 measured; the three stages to come from the table, the
        # table's figure of a measured stage not counted
        self.assertAlmostEqual(total, 750 + 75 + 1200 + 600 + 1300)
        self.assertEqual([p[2] for p in parts], ["measured", "measured", "table", "table", "table"])

    def test_a_wide_stage_counts_its_work_not_its_idle_cores(self):
        cases = [  # (wall, processor seconds, cores, two-core seconds)
            (100, 1500, 15, 750),   # busy throughout: its work over two
            (100, 400, 15, 200),    # an idle tail: the work, not 15 cores of wall
            (100, 120, 15, 100),    # one long test: never below its wall seconds
            (100, 150, 2, 100),     # two cores: as it ran
        ]
        for wall, cpu, cores, want in cases:
            with self.subTest(wall=wall, cpu=cpu, cores=cores):
                stage = {"wall": wall, "cpu": cpu, "cores": cores, "shared": 0.0}
                self.assertAlmostEqual(budget.two_core_seconds(stage), want)

    def test_over_the_seventy_minutes_names_the_stage(self):
        # 70 minutes on two cores are the budget of a run with an empty compiler cache.
        costs = {"sanitizer build": 900, "sanitizer tests": 1500}
        cases = [  # (projected minutes, over the limit?)
            (70.0, False),   # exactly at the limit
            (69.0, False),
            (71.0, True),
            (75.0, True),    # within the former 80 minutes
        ]
        for minutes, over in cases:
            with self.subTest(minutes=minutes):
                wall = minutes * 60 - 900 - 1500 - 300 - 30
                done = {"release build": record(300, 2), "checks": record(30, 2),
                        "release tests": record(wall, 2)}
                line = budget.over_budget("release tests", done, costs, budget.LIMIT_MINUTES)
                if not over:
                    self.assertIsNone(line)
                    continue
                self.assertIn("'release tests'", line)
                self.assertIn(f"{minutes:.1f} min", line)
                self.assertIn("over the 70 min limit", line)
                self.assertNotIn("\n", line)

    def test_busy_ticks_of_the_allowed_processors(self):
        stat = ("cpu  100 0 100 1000 50 0 0 0 0 0\n"
                "cpu0 10 1 20 500 7 2 3 0 0 0\n"
                "cpu1 40 0 10 300 9 0 0 0 0 0\n"
                "cpu2 99 0 0 1 0 0 0 0 0 0\n")
        # busy: everything but idle and I/O wait, of cpu0 and cpu1 only
        self.assertEqual(budget.busy_ticks([0, 1], stat), (10 + 1 + 20 + 2 + 3) + (40 + 10))


class Marks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.tmp.name, "stages.tsv")
        self.costs = os.path.join(self.tmp.name, "stage_costs.txt")
        with open(self.costs, "w") as f:
            f.write("# two-core seconds\nrelease tests\t600\nsanitizer build\t600\nsanitizer tests\t600\n")

    def tearDown(self):
        self.tmp.cleanup()

    def mark(self, stage, limit):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            code = budget.main(["mark", "--log", self.log, "--stage", stage, "--jobs", "2",
                                "--costs", self.costs, "--limit-minutes", str(limit)])
        return code, out.getvalue(), err.getvalue()

    def test_a_run_within_and_over_the_limit(self):
        self.assertEqual(budget.main(["start", "--log", self.log]), 0)
        code, out, err = self.mark("release build", 80)
        self.assertEqual(code, 0, err)
        self.assertIn("stage release build", out)
        done = budget.stages_of(budget.read_log(self.log))
        self.assertEqual(set(done), {"release build"})
        self.assertLessEqual(done["release build"]["cores"], 2)
        # 1800 s of the table are 30 minutes: a 29-minute limit is exceeded
        code, out, err = self.mark("checks", 29)
        self.assertEqual(code, 1)
        self.assertEqual(len(err.strip().splitlines()), 1)
        self.assertIn("'checks'", err)
        self.assertEqual(set(budget.stages_of(budget.read_log(self.log))), {"release build", "checks"})

    def test_the_test_command_stops_over_seventy_minutes(self):
        # As tools/dev.sh calls it, with no limit of its own: a release build of 2401 s or
        # 2399 s on two cores, the checks just done, 1800 s of the table still to come.
        cases = [(2401, 1), (2399, 0)]  # (release build seconds, status)
        for seconds, status in cases:
            with self.subTest(seconds=seconds):
                now = budget.snapshot(os.getpid())
                with open(self.log, "w") as f:
                    f.write(f"start\t0\t0\t0\nstage\trelease build\t{seconds}\t{2 * seconds}\t2\t0\t"
                            f"{now['time']:.3f}\t{now['cpu']}\t{now['busy']}\n")
                out, err = io.StringIO(), io.StringIO()
                with redirect_stdout(out), redirect_stderr(err):
                    code = budget.main(["mark", "--log", self.log, "--stage", "checks", "--jobs", "2",
                                        "--costs", self.costs])
                self.assertEqual(code, status, err.getvalue())
                lines = err.getvalue().strip().splitlines()
                self.assertEqual(len(lines), status)
                if status:
                    self.assertIn("'checks'", lines[0])
                    self.assertIn("over the 70 min limit", lines[0])

    def test_a_bad_cost_table_is_refused_and_the_log_kept(self):
        cases = [  # (the table's third line, what the one line says)
            ("release tests\t-99999", "'-99999' is not a finite number of 0 or more"),
            ("release tests\tnan", "'nan' is not a finite number"),
            ("release tests\t600\t1200", "not a stage's name, one tab and its seconds"),
            ("release tests 600", "not a stage's name, one tab and its seconds"),
            ("release test\t600", "'release test' is no stage of the test command"),
            ("sanitizer build\t600", "the stage 'sanitizer build' stands twice"),
        ]
        for third, said in cases:
            with self.subTest(line=third):
                with open(self.costs, "w") as f:
                    f.write(f"# two-core seconds\nsanitizer build\t600\n{third}\nsanitizer tests\t600\n")
                self.assertEqual(budget.main(["start", "--log", self.log]), 0)
                with open(self.log) as f:
                    before = f.read()
                code, out, err = self.mark("release build", 80)
                self.assertEqual(code, 2, out)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(f"{self.costs}:3: ", err)
                self.assertIn(said, err)
                with open(self.log) as f:
                    self.assertEqual(f.read(), before)

    def test_bad_paths_and_short_log_lines_are_refused(self):
        self.assertEqual(budget.main(["start", "--log", self.log]), 0)
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            code = budget.main(["mark", "--log", self.log, "--stage", "checks", "--costs", self.tmp.name])
        self.assertEqual((code, err.getvalue()), (2, f"budget: {self.tmp.name}: not a regular file\n"))
        cases = [  # (a log's second line, what the one line says)
            ("stage\trelease build\t300", "a 'stage' line has 2 tab-separated fields, not 8"),
            ("stage\trelease build\t300\t600\t2\t0\t0\t0", "has 7 tab-separated fields, not 8"),
            ("stage\trelease build\t-300\t600\t2\t0\t0\t0\t0", "wall seconds '-300' is not"),
            ("stage\trelease build\t300\t600\ttwo\t0\t0\t0\t0", "cores 'two' is not a whole number"),
        ]
        for second, said in cases:
            with self.subTest(line=second):
                with open(self.log, "w") as f:
                    f.write(f"start\t0\t0\t0\n{second}\n")
                code, _, err = self.mark("checks", 80)
                self.assertEqual(code, 2)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(f"{self.log}:2: ", err)
                self.assertIn(said, err)

    def test_a_mark_without_start_fails(self):
        code, _, err = self.mark("checks", 80)
        self.assertEqual(code, 2)
        self.assertIn("no start", err)


class Refresh(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        self.ci = os.path.join(self.top, "ci")
        os.makedirs(self.ci)
        # deck.long and deck.e are seeded lines of tests the run left out (by label).
        for build, lines, ran in (
                ("build", ["unit.A 1 0.4", "deck.b 1 1.6", "deck.c 2 30.25", "deck.e 1 3.0", "Sizes/T.U/c0 o2 1 9.5"],
                 ["unit.A", "deck.b", "deck.c", "Sizes/T.U/c0 o2"]),
                ("build-asan", ["unit_prog 1 7.5", "deck.b 1 4.9", "deck.long 1 105.5"], ["unit_prog", "deck.b"])):
            d = os.path.join(self.top, build, "Testing", "Temporary")
            os.makedirs(d)
            with open(os.path.join(d, "CTestCostData.txt"), "w") as f:
                f.write("\n".join(lines) + "\n---\ndeck.failed\n")
            with open(os.path.join(d, "LastTest.log"), "w") as f:
                f.write("Start testing: Dec 31 05:00 UTC\n")
                for i, name in enumerate(ran):
                    f.write(f"{i + 1}/{len(ran)} Testing: {name}\n{i + 1}/{len(ran)} Test: {name}\nTest Passed.\n")

    def tearDown(self):
        self.tmp.cleanup()

    def log(self, shared):
        path = os.path.join(self.top, "stages.tsv")
        with open(path, "w") as f:
            f.write("start\t0\t0\t0\n")
            for name, wall in zip(budget.STAGES, (300, 20, 700, 400, 800)):
                s = shared if name.endswith("tests") else 0.5
                f.write(f"stage\t{name}\t{wall}\t{wall * 2}\t2\t{s}\t0\t0\t0\n")
        return path

    def refresh(self, log):
        err = io.StringIO()
        with redirect_stdout(io.StringIO()), redirect_stderr(err):
            code = budget.main(["refresh", "--log", log, "--release-build", os.path.join(self.top, "build"),
                                "--sanitizer-build", os.path.join(self.top, "build-asan"), "--ci", self.ci])
        return code, err.getvalue()

    def test_tables_from_a_run_on_idle_cores(self):
        code, err = self.refresh(self.log(0.02))
        self.assertEqual(code, 0, err)
        stages = budget.read_stage_costs(os.path.join(self.ci, "stage_costs.txt"))
        self.assertEqual(stages, {"release build": 300, "checks": 20, "release tests": 700,
                                  "sanitizer build": 400, "sanitizer tests": 800})

        def table(name):
            with open(os.path.join(self.ci, name)) as f:
                return [line.split() for line in f if not line.startswith("#")]

        self.assertEqual(table("test_costs_release.txt"), [["deck.b", "1.60"], ["deck.c", "30.25"]])
        self.assertEqual(table("test_costs_sanitizer.txt"), [["unit_prog", "7.50"]])

    def test_a_crowded_run_changes_nothing(self):
        code, err = self.refresh(self.log(0.3))
        self.assertEqual(code, 1)
        self.assertIn("release tests (30%)", err)
        self.assertEqual(os.listdir(self.ci), [])

    def test_garbage_in_either_build_changes_nothing(self):
        old = "# the old table\nrelease build\t1\n"
        cases = [  # (build, its CTestCostData.txt, line, what the one line says)
            ("build", "unit.A 1 0.4\ndeck.b 1 fast\n", 2, "the seconds 'fast' is not a finite number"),
            ("build-asan", "unit_prog 1 7.5\ndeck.b 1 -4.9\n", 2, "the seconds '-4.9' is not"),
            ("build-asan", "unit_prog 7.5\n", 1, "'unit_prog 7.5' is not a test's name, runs and seconds"),
        ]
        for build, data, number, said in cases:
            with self.subTest(build=build, data=data):
                with open(os.path.join(self.ci, "stage_costs.txt"), "w") as f:
                    f.write(old)
                path = os.path.join(self.top, build, "Testing", "Temporary", "CTestCostData.txt")
                with open(path, "w") as f:
                    f.write(data)
                code, err = self.refresh(self.log(0.02))
                self.assertEqual(code, 2)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(f"{path}:{number}: {said}", err)
                with open(os.path.join(self.ci, "stage_costs.txt")) as f:
                    self.assertEqual(f.read(), old)
                self.assertEqual(os.listdir(self.ci), ["stage_costs.txt"])
                self.tearDown()
                self.setUp()

    def test_a_partial_run_changes_nothing(self):
        path = os.path.join(self.top, "partial.tsv")
        with open(path, "w") as f:
            f.write("start\t0\t0\t0\nstage\trelease build\t300\t600\t2\t0\t0\t0\t0\n")
        code, err = self.refresh(path)
        self.assertEqual(code, 1)
        self.assertIn("not of a whole run", err)
        self.assertEqual(os.listdir(self.ci), [])


if __name__ == "__main__":
    unittest.main()
