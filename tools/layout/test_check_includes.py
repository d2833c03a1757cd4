"""Tests of check_includes.py: the tree as it stands passes; a planted include of
an undeclared folder fails, naming the file and the line; a planted use that
closes a cycle among the libraries fails, naming the cycle; a folder put on the
wrong floor of src/README.md, a planted use that lifts a folder above its row of
the floor table and a QV_FOLDERS out of the table's order fail, naming the
folder."""

import io
import os
import shutil
import tempfile
import unittest
from contextlib import redirect_stdout

import check_includes

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class IncludeCheck(unittest.TestCase):
    def run_check(self, top):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_includes.main(["--root", top])
        return status, out.getvalue()

    def test_tree_passes(self):
        status, out = self.run_check(TOP)
        self.assertEqual(status, 0, out)

    def test_planted_include_in_real_tree_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(os.path.join(TOP, "src"), os.path.join(tmp, "src"))
            # The numerical library sits below the dispatchers: it may not reach up.
            victim = os.path.join(tmp, "src", "numlib", "numerics", "vector.cpp")
            lines = open(victim).read().split("\n")
            lines.insert(1, '#include "control/drivers.hpp"')
            write(victim, "\n".join(lines))
            status, out = self.run_check(tmp)
        self.assertEqual(status, 1)
        self.assertIn('src/numlib/numerics/vector.cpp:2: includes "control/drivers.hpp" of control (qv_control), '
                      "which qv_numerics does not declare", out)

    def test_planted_cycle_in_real_tree_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copytree(os.path.join(TOP, "src"), os.path.join(tmp, "src"))
            # The numerical library declaring the solvers closes a loop through
            # everything the solvers stand on.
            cmake = os.path.join(tmp, "src", "numlib", "numerics", "CMakeLists.txt")
            with open(cmake, "a") as f:
                f.write("target_link_libraries(qv_numerics PUBLIC qv_hartree_fock)\n")
            status, out = self.run_check(tmp)
            uses = dict(check_includes.libraries(os.path.join(tmp, "src")).values())
        self.assertEqual(status, 1, out)
        lines = [l for l in out.splitlines() if l.startswith("cycle among the declared libraries: ")]
        self.assertEqual(len(lines), 1, out)
        names = lines[0].split(": ", 1)[1].split(" -> ")
        self.assertEqual(names[0], names[-1])
        self.assertIn("qv_numerics", names)
        self.assertIn("qv_hartree_fock", names)
        for a, b in zip(names, names[1:]):  # every step is a declared use
            self.assertIn(b, uses[a])

    def planted_copy(self, tmp):
        # The floors need only the map and the build files: the sources stay behind.
        def sources(folder, names):
            return [n for n in names if n not in ("CMakeLists.txt", "README.md")
                    and not os.path.isdir(os.path.join(folder, n))]

        shutil.copytree(os.path.join(TOP, "src"), os.path.join(tmp, "src"), ignore=sources)
        shutil.copy(os.path.join(TOP, "CMakeLists.txt"), os.path.join(tmp, "CMakeLists.txt"))

    def edit(self, path, old, new):
        text = open(path).read()
        self.assertIn(old, text)
        write(path, text.replace(old, new, 1))

    def test_map_and_build_files_alone_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.planted_copy(tmp)
            status, out = self.run_check(tmp)
        self.assertEqual(status, 0, out)

    def test_planted_floor_faults_in_real_tree_fail(self):
        cases = [
            # (file, text, replacement, message)
            # The numerical library moved one floor down, beside the run-time services it uses.
            ("src/README.md", "| 1 | runtime, ", "| 1 | runtime, numlib/numerics, ",
             "src/README.md: the floor table names numlib/numerics twice"),
            ("src/README.md", "| 2 | numlib/numerics, ", "| 2 | ",
             "src/README.md: the floor table does not name numlib/numerics"),
            # A use of the run-time services lifts the harmonics off the ground floor.
            ("src/integrals/harmonics/CMakeLists.txt", "${PROJECT_SOURCE_DIR}/src)\n",
             "${PROJECT_SOURCE_DIR}/src)\ntarget_link_libraries(qv_harmonics PUBLIC qv_runtime)\n",
             "src/README.md: integrals/harmonics is on floor 1, its uses put it on floor 2 "
             "(runtime on floor 1)"),
            ("CMakeLists.txt", "runtime integrals/harmonics", "integrals/harmonics runtime",
             "CMakeLists.txt: QV_FOLDERS has integrals/harmonics at position 1, the floor table has "
             "runtime there"),
        ]
        for path, old, new, message in cases:
            with self.subTest(path=path, new=new), tempfile.TemporaryDirectory() as tmp:
                self.planted_copy(tmp)
                self.edit(os.path.join(tmp, path), old, new)
                status, out = self.run_check(tmp)
                self.assertEqual(status, 1, out)
                self.assertIn(message, out)

    def test_moved_folder_fails_on_its_floor(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.planted_copy(tmp)
            readme = os.path.join(tmp, "src", "README.md")
            self.edit(readme, "| 2 | numlib/numerics, ", "| 2 | ")
            self.edit(readme, "| 1 | runtime, ", "| 1 | runtime, numlib/numerics, ")
            status, out = self.run_check(tmp)
        self.assertEqual(status, 1, out)
        self.assertIn("src/README.md: numlib/numerics is on floor 1, its uses put it on floor 2 "
                      "(runtime on floor 1)", out)

    def test_small_tree_floors(self):
        # b uses nothing, a/x uses b, a/y uses a/x and b.
        good = "| 1 | b |\n| 2 | a/x |\n| 3 | a/y |\n"
        cases = [
            (good, "b a/x a/y", 0, None),
            ("| 1 | b |\n| 2 | a/{x} |\n| 3 | a/{y} |\n", "b a/x a/y", 0, None),
            ("| 1 | b |\n| 2 | a/{x, y} |\n", "b a/x a/y", 1,
             "src/README.md: a/y is on floor 2, its uses put it on floor 3 (a/x on floor 2)"),
            ("| 1 | b, a/x |\n| 3 | a/y |\n", "b a/x a/y", 1,
             "src/README.md: a/x is on floor 1, its uses put it on floor 2 (b on floor 1)"),
            ("| 1 | b |\n| 2 | a/x |\n", "b a/x", 1, "src/README.md: the floor table does not name a/y"),
            (good + "| 4 | z |\n", "b a/x a/y z", 1, "src/README.md: the floor table names z, which no folder builds"),
            (good, "b a/y a/x", 1, "CMakeLists.txt: QV_FOLDERS has a/y at position 2, the floor table has a/x there"),
            (good, "b a/x", 1, "CMakeLists.txt: QV_FOLDERS has nothing at position 3, the floor table has a/y there"),
            (good, "# 1\n  b\n  # 2\n  a/x a/y", 0, None),
        ]
        for table, order, want, message in cases:
            with self.subTest(table=table, order=order), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                write(os.path.join(src, "b/CMakeLists.txt"), "add_library(qv_b STATIC b.cpp)\n")
                write(os.path.join(src, "a/x/CMakeLists.txt"),
                      "add_library(qv_ax STATIC x.cpp)\ntarget_link_libraries(qv_ax PUBLIC qv_b MPI::MPI_C)\n")
                write(os.path.join(src, "a/y/CMakeLists.txt"),
                      "add_library(qv_ay STATIC y.cpp)\ntarget_link_libraries(qv_ay PUBLIC qv_b qv_ax)\n")
                write(os.path.join(src, "README.md"),
                      "# Map\n\n## Floors\n\n| floor | folders |\n|---|---|\n%s\n## Folders\n\n"
                      "| folder | holds |\n|---|---|\n| 9 | not a floor |\n" % table)
                write(os.path.join(tmp, "CMakeLists.txt"), "set(QV_FOLDERS\n  %s)\n" % order)
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)

    def test_small_tree_cycles(self):
        cases = [
            # (what qv_ax declares, what qv_b declares, status, message)
            ("qv_b", "", 0, None),
            ("qv_b", "qv_ax", 1, "cycle among the declared libraries: qv_ax -> qv_b -> qv_ax"),
            ("qv_b", "qv_c", 1, "cycle among the declared libraries: qv_ax -> qv_b -> qv_c -> qv_ax"),
            ("", "qv_b", 1, "cycle among the declared libraries: qv_b -> qv_b"),
            ("qv_b qv_gone", "", 1, "src/a/x/CMakeLists.txt: qv_ax declares qv_gone, which no folder builds"),
            ("qv_b MPI::MPI_C", "", 0, None),
        ]
        for ax, b, want, message in cases:
            with self.subTest(ax=ax, b=b), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                write(os.path.join(src, "a/x/CMakeLists.txt"),
                      "add_library(qv_ax STATIC f.cpp)\ntarget_link_libraries(qv_ax PUBLIC %s)\n" % ax)
                write(os.path.join(src, "b/CMakeLists.txt"),
                      "add_library(qv_b STATIC b.cpp)\ntarget_link_libraries(qv_b PUBLIC %s)\n" % b)
                # qv_c closes the longer loop only when qv_b declares it
                write(os.path.join(src, "c/CMakeLists.txt"),
                      "add_library(qv_c STATIC c.cpp)\ntarget_link_libraries(qv_c PUBLIC qv_ax)\n")
                write(os.path.join(src, "a/x/f.cpp"), "")
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)

    def test_small_tree(self):
        # a/x declares b; c is declared by nobody; a nested folder is its own library.
        cases = [
            ('#include "b/b.hpp"\n', 0, None),
            ('#include "a/x/own.hpp"\n', 0, None),
            ('#include "a/x/gen/t.hpp"\n', 0, None),
            ('\n#include "c/c.hpp"\n', 1, 'src/a/x/f.cpp:2: includes "c/c.hpp" of c (qv_c), which qv_ax does not declare'),
            ('#include "a/y/y.hpp"\n', 1, "of a/y (qv_ay), which qv_ax does not declare"),
            ('#include "nowhere/n.hpp"\n', 1, 'includes "nowhere/n.hpp", which no library folder holds'),
            ('#include <vector>\n#include "b/b.hpp"\n', 0, None),
        ]
        for text, want, message in cases:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                write(os.path.join(src, "a/x/CMakeLists.txt"),
                      "add_library(qv_ax STATIC f.cpp)\ntarget_link_libraries(qv_ax\n  PUBLIC qv_b)\n")
                write(os.path.join(src, "a/x/own.hpp"), "")
                write(os.path.join(src, "a/x/gen/t.hpp"), "")
                write(os.path.join(src, "a/y/CMakeLists.txt"), "add_library(qv_ay STATIC y.cpp)\n")
                write(os.path.join(src, "b/CMakeLists.txt"), "add_library(qv_b STATIC b.cpp)\n")
                write(os.path.join(src, "c/CMakeLists.txt"), "add_library(qv_c STATIC c.cpp)\n")
                write(os.path.join(src, "a/x/f.cpp"), text)
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
