"""Tests of sanitizer_decks.py: the decks chosen reach every line of src/ that a deck
reaches beyond the unit tests, a deck adding nothing is left out, the cheaper of two
decks reaching the same lines is taken, a deck long in Release is not chosen and the
lines only it reaches are counted; and on a program compiled with --coverage, the
lines each run reached are read back through gcov, src/ only."""

import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest
from contextlib import redirect_stdout

import sanitizer_decks


class Choice(unittest.TestCase):
    def test_cases(self):
        unit = {("src/a.cpp", 1), ("src/a.cpp", 2)}
        cases = [  # (decks, costs, chosen)
            ({"deck.a": {("src/a.cpp", 1)}}, {}, []),  # nothing beyond the unit tests
            ({"deck.a": {("src/a.cpp", 3)}, "deck.b": {("src/a.cpp", 3), ("src/a.cpp", 1)}},
             {"deck.a": 5.0, "deck.b": 1.0}, ["deck.b"]),  # the same line: the cheaper deck
            ({"deck.a": {("src/a.cpp", 3)}, "deck.b": {("src/b.cpp", 1)}}, {}, ["deck.a", "deck.b"]),
            ({"deck.big": {("src/a.cpp", k) for k in range(3, 10)}, "deck.part": {("src/a.cpp", 4)}},
             {}, ["deck.big"]),  # reached by a deck chosen before
        ]
        for decks, costs, chosen in cases:
            with self.subTest(decks=sorted(decks)):
                got, beyond = sanitizer_decks.choose(unit, decks, costs)
                self.assertEqual(sorted(got), sorted(chosen))
                everything = set().union(*(v - unit for v in decks.values()))
                self.assertEqual(set().union(set(), *(beyond[d] for d in got)), everything)


class Selection(unittest.TestCase):
    def test_long_decks_are_counted_not_chosen(self):
        with tempfile.TemporaryDirectory() as tmp:
            cov = os.path.join(tmp, "cov")
            os.makedirs(cov)
            with open(os.path.join(cov, "lines.json"), "w") as f:
                json.dump({"unit": [["src/a.cpp", 1]],
                           "decks": {"deck.short": [["src/a.cpp", 1], ["src/a.cpp", 2]],
                                     "deck.same": [["src/a.cpp", 2]],
                                     "deck.long": [["src/a.cpp", 2], ["src/b.cpp", 7]]}}, f)
            costs = os.path.join(tmp, "costs.txt")
            with open(costs, "w") as f:
                f.write("# seconds\ndeck.long 40.0\ndeck.same 1.2\n")
            out = os.path.join(tmp, "list.txt")
            with redirect_stdout(io.StringIO()):
                code = sanitizer_decks.main(["select", "--build", tmp, "--coverage-dir", cov, "--costs", costs,
                                             "--out", out])
            self.assertEqual(code, 0)
            with open(out) as f:
                text = f.read()
            # deck.short (1 s, not in the table) reaches line 2 cheaper than deck.same; the
            # 40-s deck is not chosen, its one line of its own counted
            self.assertEqual([l.split() for l in text.splitlines() if l.startswith("deck.")], [["deck.short", "1"]])
            self.assertIn("all of them but\n# 1 lines that only 1 longer decks reach", text)


@unittest.skipUnless(shutil.which("g++") and shutil.which("gcov"), "needs g++ and gcov")
class Coverage(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        os.makedirs(os.path.join(self.top, "src"))
        os.makedirs(os.path.join(self.top, "build"))
        with open(os.path.join(self.top, "src", "k.cpp"), "w") as f:
            f.write("int twice(int x) {\n"
                    "  return 2 * x;\n"
                    "}\n"
                    "int thrice(int x) {\n"
                    "  return 3 * x;\n"
                    "}\n")
        with open(os.path.join(self.top, "main.cpp"), "w") as f:
            f.write("int twice(int);\nint thrice(int);\n"
                    "int main(int argc, char**) { return argc > 2 ? thrice(argc) & 1 : twice(argc) & 0; }\n")
        build = os.path.join(self.top, "build")
        for name in ("k", "main"):
            source = os.path.join(self.top, "src", "k.cpp") if name == "k" else os.path.join(self.top, "main.cpp")
            subprocess.run(["g++", "--coverage", "-O0", "-c", source, "-o", os.path.join(build, name + ".o")],
                           check=True, cwd=build)
        subprocess.run(["g++", "--coverage", "k.o", "main.o", "-o", "p"], check=True, cwd=build)

    def tearDown(self):
        self.tmp.cleanup()

    def test_lines_of_each_run(self):
        build = os.path.join(self.top, "build")
        cov = os.path.join(self.top, "cov")
        for prefix, args in (("unit", []), ("deck.three", ["x", "y"])):
            env = dict(os.environ, GCOV_PREFIX=os.path.join(cov, prefix), GCOV_PREFIX_STRIP="0")
            subprocess.run([os.path.join(build, "p")] + args, env=env, cwd=build)
        unit = sanitizer_decks.covered_lines(os.path.join(cov, "unit"), build, self.top, 2)
        deck = sanitizer_decks.covered_lines(os.path.join(cov, "deck.three"), build, self.top, 2)
        # main.cpp is outside src/: not counted
        self.assertEqual({f for f, _ in unit | deck}, {"src/k.cpp"})
        self.assertIn(("src/k.cpp", 2), unit)
        self.assertNotIn(("src/k.cpp", 5), unit)
        self.assertIn(("src/k.cpp", 5), deck)
        self.assertNotIn(("src/k.cpp", 2), deck)
        chosen, _ = sanitizer_decks.choose(unit, {"deck.three": deck}, {})
        self.assertEqual(chosen, ["deck.three"])


if __name__ == "__main__":
    unittest.main()
