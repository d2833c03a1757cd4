"""Tests of unity_groups.py: files whose file-local names clash (anonymous
namespaces, statics, namespace-scope constants and types, the enumerators of a
plain enum, a function defined twice) go to different groups, files that do not
clash share one, a file leaving a macro behind is kept alone, files share a
group only with files of the same leading using-directives in an anonymous
namespace (any other using-directive keeps a file alone), the same leading
using-declaration in two files is no clash, a file-local name that code of a
project header the other file includes may bind to (code in the namespace of
the name or inside it naming it unqualified, where no declaration nearer
hides it; a call from anywhere where argument-dependent lookup finds it) is a
clash unless the header was read before it or the name is a using-declaration
and that code is inside the namespace it names, a macro one file's headers
define is a clash with a file that names it (in its code or its conditions)
without defining it, the same alias in two files (compared as written) is no
clash, and the build-time check fails, rewriting the groups, once a source or
a header it includes gains a clash."""

import os
import tempfile
import unittest
from contextlib import redirect_stderr
import io

import unity_groups

HEAD = "#include <cmath>\nnamespace qv {\n"
TAIL = "}  // namespace qv\n"


class UnityGroups(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, body, includes=""):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(includes + HEAD + body + TAIL)
        st = os.stat(path)
        # a later rewrite within the same clock tick must still be seen
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + len(body)))
        return path

    def header(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        st = os.stat(path)
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + len(text)))
        return path

    def groups(self, files, batch=8):
        manifest = os.path.join(self.dir, "manifest.txt")
        with open(manifest, "w") as f:
            for name, mode in files:
                f.write(f"qv_t\t{mode}\t{os.path.join(self.dir, name)}\n")
        roots = [os.path.join(self.dir, "src")]
        result = unity_groups.plan(unity_groups.read_manifest(manifest), batch, {}, roots)
        groups, alone, _ = result["qv_t"]
        names = [sorted(os.path.basename(p) for p in g) for g in groups]
        return names, {os.path.basename(p) for p in alone}

    def together(self, names, a, b):
        return any(a in g and b in g for g in names)

    def pair(self, first, second, first_includes="", second_includes=""):
        """(a.cpp and b.cpp share a group?, the files kept alone)."""
        self.write("a.cpp", first, first_includes)
        self.write("b.cpp", second, second_includes)
        names, alone = self.groups([("a.cpp", "unity"), ("b.cpp", "unity")])
        return self.together(names, "a.cpp", "b.cpp"), alone

    def test_clashes_are_kept_apart(self):
        cases = [  # (first file, second file, kind of clash)
            ("namespace {\nint helper(int n) { return n; }\n}\n", "int f(double x) { return helper(x); }\n",
             "an anonymous-namespace function the other file calls"),
            ("static double scale = 2.0;\n", "double g(double x) { return x * scale; }\n", "a static variable"),
            ("constexpr int kMax = 9;\n", "constexpr int kMax = 10;\n", "namespace-scope constants"),
            ("namespace {\nstruct Shape { int n; };\n}\n", "namespace {\nstruct Shape { double a; };\n}\n",
             "file-local types"),
            ("namespace {\nenum Form { kPlain, kX };\n}\n", "namespace {\nconstexpr int kPlain[1] = {0};\n}\n",
             "an enumerator of a plain enum"),
            ("void Sari(double* out) { out[0] = 1; }\n", "void Sari(double* out) { out[0] = 2; }\n",
             "a function of external linkage defined twice"),
            ("using Pair = int[2];\n", "double h(Pair p) { return p[0]; }\n", "an alias"),
            ("constexpr int kC = 1, kA = 2;\n", "namespace {\nconstexpr int kB = 0, kA = 2;\n}\n",
             "the later names of a list of declarators"),
            ("static std::array<int, 2> pair = {1, 2}, other{3, 4};\n",
             "double u(int k) { return other[k]; }\n", "a name after a brace initialiser and template commas"),
        ]
        for first, second, kind in cases:
            with self.subTest(kind=kind):
                self.assertFalse(self.pair(first, second)[0], kind)

    def test_files_without_clashes_share_a_group(self):
        self.write("a.cpp", "namespace {\nint one() { return 1; }\n}\nint a() { return one(); }\n")
        self.write("b.cpp", "namespace {\nint two() { return 2; }\n}\nint b() { return two(); }\n")
        self.write("c.cpp", "enum class Kind { kOne };\nint c() { return 3; }\n")
        names, alone = self.groups([("a.cpp", "unity"), ("b.cpp", "unity"), ("c.cpp", "unity")])
        self.assertEqual(names, [["a.cpp", "b.cpp", "c.cpp"]])
        # and groups hold at most the batch size
        names, _ = self.groups([("a.cpp", "unity"), ("b.cpp", "unity"), ("c.cpp", "unity")], batch=2)
        self.assertEqual(sorted(len(g) for g in names), [1, 2])

    def test_test_macros_are_no_definitions(self):
        self.write("a_test.cpp", "namespace {\nTEST(Suite, One) { EXPECT_EQ(1, 1); }\n}\n")
        self.write("b_test.cpp", "namespace {\nTEST_F(Fixture, Two) { EXPECT_EQ(2, 2); }\n}\n")
        names, _ = self.groups([("a_test.cpp", "unity"), ("b_test.cpp", "unity")])
        self.assertEqual(names, [["a_test.cpp", "b_test.cpp"]])

    def test_files_that_change_the_next_are_alone(self):
        self.write("m.cpp", "#define QV_WIDE 1\nint m() { return QV_WIDE; }\n")
        self.write("u.cpp", "namespace inner { int x; }\nusing namespace inner;\n")
        self.write("d.cpp", "#define QV_TMP 1\nint d() { return QV_TMP; }\n#undef QV_TMP\n")
        self.write("o.cpp", "int o() { return 0; }\n")
        names, alone = self.groups([("m.cpp", "unity"), ("u.cpp", "unity"), ("d.cpp", "unity"),
                                    ("o.cpp", "apart")])
        self.assertEqual(alone, {"m.cpp", "u.cpp", "o.cpp"})
        self.assertEqual(names, [["d.cpp"]])

    def test_leading_directives_in_an_anonymous_namespace(self):
        lead = "namespace {\nusing namespace qv::test;\n"
        self.write("a.cpp", lead + "int a() { return one(); }\n}\n")
        self.write("b.cpp", lead + "int b() { return two(); }\n}\nint c() { return 3; }\n")
        self.write("other.cpp", "namespace {\nusing namespace qv::other;\nint o() { return 0; }\n}\n")
        self.write("none.cpp", "namespace {\nint n() { return one(); }\n}\n")
        self.write("late.cpp", "namespace {\nint l() { return 1; }\nusing namespace qv::test;\n}\n")
        self.write("named.cpp", "using namespace qv::test;\nint m() { return one(); }\n")
        names, alone = self.groups([(f, "unity") for f in ("a.cpp", "b.cpp", "other.cpp", "none.cpp", "late.cpp",
                                                            "named.cpp")])
        # the same leading directive: together; another directive or none: apart
        self.assertTrue(self.together(names, "a.cpp", "b.cpp"))
        for f in ("other.cpp", "none.cpp"):
            self.assertFalse(self.together(names, "a.cpp", f), f)
        # after a declaration of its namespace, or outside an anonymous one: alone
        self.assertEqual(alone, {"late.cpp", "named.cpp"})

    def test_the_same_leading_using_declaration_is_no_clash(self):
        cases = [  # (second file, together with the first?)
            ("using amplitude::at2;\nint g() { return at2(1, 2); }\n", True),
            ("using other::at2;\nint g() { return at2(1, 2); }\n", False),
            ("int g() { return at2(1, 2); }\n", False),
            ("int h();\nusing amplitude::at2;\nint g() { return at2(1, 2); }\n", False),
            ("using amplitude::at2;\nnamespace {\nint at2(int, int, int) { return 0; }\n}\n", False),
        ]
        for second, together in cases:
            with self.subTest(second=second):
                self.assertEqual(self.pair("using amplitude::at2;\nint f() { return at2(0, 1); }\n", second)[0],
                                 together)

    def test_the_same_alias_is_no_clash(self):
        first = "namespace {\nconstexpr int kA = 1;\nusing I = long;\n}\nI f() { return kA; }\n"
        cases = [  # (second file, together with the first?)
            ("namespace {\nconstexpr int kB = 2;\nusing I = long;\n}\nI g() { return kB; }\n", True),
            ("namespace {\nusing I = int;\n}\nI g() { return 2; }\n", False),
            ("using I = long;\nI g() { return 2; }\n", False),
            ("namespace {\nint I(int x) { return x; }\nusing J = long;\n}\n", False),
            ("namespace {\nconstexpr long kB = sizeof(I);\nusing I = long;\n}\n", False),
        ]
        for second, together in cases:
            with self.subTest(second=second):
                self.assertEqual(self.pair(first, second)[0], together)

    def test_aliases_compare_as_written(self):
        # the parentheses of a function type are part of the alias
        first = "namespace {\nusing Fn = void (*)(int);\n}\n"
        cases = [  # (second file, together with the first?)
            ("namespace {\nusing Fn = void (*)(int);\n}\n", True),
            ("namespace {\nusing Fn = void (*)(double);\n}\n", False),
        ]
        for second, together in cases:
            with self.subTest(second=second):
                self.assertEqual(self.pair(first, second)[0], together)

    def test_names_in_a_files_own_namespace(self):
        # HEAD opens qv: each file's own namespace is qv::<base name>
        own = "namespace {}_test {{\nnamespace {{\nusing namespace qv::dmt;\nconstexpr int kN = {};\n" \
              "int helper() {{ return kN; }}\n}}\nint run() {{ return helper(); }}\n}}\n"
        self.write("a_test.cpp", own.format("a", 1))
        self.write("b_test.cpp", own.format("b", 2))
        self.write("c_test.cpp", "namespace {\nconstexpr int kN = 3;\nint user() { return kN; }\n}\n")
        self.write("d_test.cpp", "int d() { return a_test::run(); }\n")
        self.write("e_test.cpp", own.format("d", 4))  # the namespace of another file
        names, alone = self.groups([(f, "unity") for f in ("a_test.cpp", "b_test.cpp", "c_test.cpp", "d_test.cpp",
                                                            "e_test.cpp")])
        self.assertEqual(alone, set())
        # the same names and directives, each in its file's own namespace: together
        self.assertTrue(self.together(names, "a_test.cpp", "b_test.cpp"))
        # a file whose names the others' reach (its own kN, in qv), one that names
        # a file's own namespace, and names in another file's namespace: apart
        for a, b in (("a_test.cpp", "c_test.cpp"), ("b_test.cpp", "c_test.cpp"), ("a_test.cpp", "d_test.cpp"),
                     ("d_test.cpp", "e_test.cpp")):
            self.assertFalse(self.together(names, a, b), (a, b))

    def test_literals_and_comments_are_not_names(self):
        self.write("a.cpp", "namespace {\nint helper() { return 1; }\n}\n")
        self.write("b.cpp", '// helper\nconst char* s() { return "helper"; }\n/* helper */\n')
        names, _ = self.groups([("a.cpp", "unity"), ("b.cpp", "unity")])
        self.assertTrue(self.together(names, "a.cpp", "b.cpp"))

    def test_names_the_included_headers_use(self):
        # random_set.hpp calls qv::row unqualified; a file-local row of a file
        # before it in the group would be a candidate where it is first read
        self.header("src/row.hpp", "#pragma once\nnamespace qv {\nint row(int n);\n}\n")
        self.header("src/random_set.hpp", '#pragma once\n#include "row.hpp"\nnamespace qv::test {\n'
                    "inline int first_row() { return row(0); }\n}\n")
        self.header("src/fixture.hpp", '#ifndef QV_FIXTURE_HPP\n#define QV_FIXTURE_HPP\n#include "random_set.hpp"\n'
                    "#endif\n")
        self.header("src/other.hpp", "#pragma once\nnamespace qv {\ninline int other() { return 1; }\n}\n")
        local_row = "namespace {\nint row(double x) { return int(x); }\n}\nint a() { return row(1.5); }\n"
        static_row = "static int row(double x) { return int(x); }\nint a() { return row(1.5); }\n"
        self.header("src/cell.hpp", "#pragma once\nnamespace qv {\nstruct Cell {\n  int row;\n};\n}\n")
        self.header("src/layout.hpp", "#pragma once\nnamespace qv::amplitude {\nint sum2(int n);\n"
                    "inline int twice(int n) { return sum2(n) * 2; }\n}\n")
        self.header("src/outer.hpp", "#pragma once\nnamespace qv {\nint sum2(double x);\n"
                    "inline int half() { return sum2(0.5); }\n}\n")
        self.header("src/aliased.hpp", '#pragma once\n#include "layout.hpp"\nnamespace qv {\n'
                    "inline int four() { return la::twice(2); }\n}\n")
        alias = "namespace {\nnamespace la = qv::amplitude;\n}\nint a() { return 1; }\n"
        # qv::kMax and qv::Cell, named (not called) from qv::test: a file-local
        # kMax or Cell of qv::test found first would hide them
        self.header("src/limits.hpp", "#pragma once\nnamespace qv {\nconstexpr int kMax = 10;\n}\n")
        self.header("src/test_limits.hpp", '#pragma once\n#include "limits.hpp"\n#include "cell.hpp"\n'
                    "namespace qv::test {\ninline int limit() { return kMax; }\n"
                    "inline int bytes() { return sizeof(Cell); }\n}\n")
        self.header("src/twice.hpp", "#pragma once\nnamespace qv::test {\n"
                    "inline int twice(int kMax) { return 2 * kMax; }\n}\n")
        self.header("src/expect.hpp", "#pragma once\n#define QV_EXPECT_ROW(x) \\\n  (row(x) == 0)\n")
        near_max = "namespace test {\nnamespace {\nconstexpr int kMax = 3;\n}\nint a() { return kMax; }\n}\n"
        near_cell = "namespace test {\nnamespace {\nstruct Cell {\n  double x[4];\n};\n}\n" \
                    "int a() { return sizeof(Cell); }\n}\n"
        other_row = "namespace other {\nnamespace {\nint row(double x) { return int(x); }\n}\n" \
                    "int a() { return row(1.5); }\n}\n"
        using_sum = "using amplitude::sum2;\nint a() { return sum2(1); }\n"
        user = "int b() { return 2; }\n"
        cases = [  # (first file and its includes, second file's includes, together?, why)
            (local_row, "", '#include "random_set.hpp"\n', False, "the header calls the name"),
            (local_row, "", '#include "fixture.hpp"\n', False, "through another header"),
            (local_row, '#include "random_set.hpp"\n', '#include "random_set.hpp"\n', True,
             "the header read before the name"),
            (local_row, '#include "fixture.hpp"\n', '#include "random_set.hpp"\n', True,
             "read before the name through a guarded header"),
            ('#include "random_set.hpp"\n' + local_row, "", '#include "random_set.hpp"\n', False,
             "included after the name"),
            (local_row, '#if QV_WIDE\n#include "random_set.hpp"\n#endif\n', '#include "random_set.hpp"\n', False,
             "included under an #if"),
            (static_row, '#include "random_set.hpp"\n', '#include "random_set.hpp"\n', False,
             "a static function argument-dependent lookup finds later"),
            (local_row, "", '#include "other.hpp"\n', True, "no header uses the name"),
            (local_row, "", '#include "cell.hpp"\n', True, "a header names it, but not in a call"),
            (alias, "", '#include "aliased.hpp"\n', False, "a header qualifies a name with it"),
            (using_sum, '#include "layout.hpp"\n', '#include "layout.hpp"\n', True,
             "a using-declaration, for code inside the namespace it names"),
            (using_sum, '#include "layout.hpp"\n', '#include "outer.hpp"\n', False,
             "a using-declaration, for code outside the namespace it names"),
            (near_max, "", '#include "test_limits.hpp"\n', False, "a header names a constant it would hide"),
            (near_cell, "", '#include "test_limits.hpp"\n', False, "a header names a type it would hide"),
            (near_max, "", '#include "twice.hpp"\n', True, "a header's parameter of the same name"),
            (other_row, "", '#include "random_set.hpp"\n', True,
             "a header calls it from a namespace whose lookup does not reach it"),
            (local_row, '#include "expect.hpp"\n', '#include "expect.hpp"\n', False,
             "a macro's body, code of the file that uses it, however early the header was read"),
        ]
        for first, first_includes, second_includes, together, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.pair(first, user, first_includes, second_includes), (together, set()), why)

    def test_a_headers_declarations_are_no_uses(self):
        # qv::kMax named from qv::test would meet a file-local kMax of qv::test
        # first; a name the header declares there is no use of it
        self.header("src/limits.hpp", "#pragma once\nnamespace qv {\nconstexpr int kMax = 10;\n"
                    "constexpr int kTwo = 2;\n}\n")
        near_max = "namespace test {\nnamespace {\nconstexpr int kMax = 3;\n}\nint a() { return kMax; }\n}\n"
        cases = [  # (code of the header in qv::test, together?, why)
            ("inline int twice(int kMax) { return 2 * kMax; }\n", True, "a parameter"),
            ("struct Row {\n  int* kMax;\n};\n", True, "a member"),
            ("struct Row;\ninline int first(Row* kMax, int n) { return n; }\n", True,
             "a pointer parameter of a class"),
            ("struct Row;\ninline int g(int n) {\n  Row* kMax = nullptr;\n  return n + (kMax != nullptr);\n}\n",
             True, "a local variable"),
            ("constexpr int kTwice = kTwo * kMax;\n", False, "an operand of an initialiser"),
            ("inline const long kBig(kTwo * kMax);\n", False, "an operand of a variable's parentheses"),
            ("inline int f(int n) { return n * kMax; }\n", False, "an operand in a body"),
            ("inline int h(int n) {\n  for (int kMax = 0; kMax < n; ++kMax) {\n  }\n  return kMax;\n}\n", False,
             "after the loop that declared it"),
            ("inline int h(int n) {\n  int total = 0;\n  for (int kMax = 0; kMax < n; ++kMax) total += kMax;\n"
             "  return total + kMax;\n}\n", False, "after a loop without braces"),
        ]
        for code, together, why in cases:
            with self.subTest(why=why):
                self.header("src/user.hpp",
                            '#pragma once\n#include "limits.hpp"\nnamespace qv::test {\n' + code + "}\n")
                self.assertEqual(self.pair(near_max, "int b() { return 2; }\n", "", '#include "user.hpp"\n'),
                                 (together, set()), why)

    def test_a_headers_macros(self):
        # a macro a header of one file leaves defined replaces or switches the
        # code of a file after it in the group that does not define it itself
        self.header("src/wide.hpp", "#pragma once\n#define QV_WIDE_ROWS 1\n")
        switched = "#ifdef QV_WIDE_ROWS\nint a() { return 2; }\n#else\nint a() { return 1; }\n#endif\n"
        cases = [  # (first file, its includes, together?, why)
            (switched, "", False, "a condition on it"),
            ("int a(int QV_WIDE_ROWS) { return QV_WIDE_ROWS; }\n", "", False, "a name it replaces"),
            (switched, '#include "wide.hpp"\n', True, "both define it"),
            ("int a() { return 1; }\n", "", True, "not named"),
        ]
        for first, includes, together, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.pair(first, "int b() { return 2; }\n", includes, '#include "wide.hpp"\n'),
                                 (together, set()), why)

    def test_a_header_not_found_keeps_a_file_alone(self):
        self.write("a.cpp", "int a() { return 1; }\n", '#include "nowhere.hpp"\n')
        self.write("b.cpp", "int b() { return 2; }\n")
        _, alone = self.groups([("a.cpp", "unity"), ("b.cpp", "unity")])
        self.assertEqual(alone, {"a.cpp"})

    def test_check_fails_when_a_header_gains_a_use(self):
        self.header("row.hpp", "#pragma once\nnamespace qv {\ninline int first() { return 0; }\n}\n")
        a = self.write("a.cpp", "namespace {\nint row(double x) { return int(x); }\n}\nint a() { return row(1.0); }\n")
        b = self.write("b.cpp", "int b() { return first(); }\n", '#include "row.hpp"\n')
        manifest = os.path.join(self.dir, "manifest.txt")
        with open(manifest, "w") as f:
            f.write(f"qv_t\tunity\t{a}\nqv_t\tunity\t{b}\n")
        out = os.path.join(self.dir, "groups.cmake")
        depfile = os.path.join(self.dir, "checked.d")
        argv = ["--manifest", manifest, "--out", out, "--check", "--depfile", depfile, "--stamp", "checked.stamp"]
        self.assertEqual(unity_groups.main(argv[:4]), 0)
        self.assertEqual(unity_groups.main(argv), 0)
        with open(depfile) as f:
            self.assertEqual(f.read(), f"checked.stamp: {os.path.join(self.dir, 'row.hpp')}\n")
        with open(out) as f:
            self.assertIn("UNITY_GROUP", f.read())
        self.header("row.hpp", "#pragma once\nnamespace qv {\nint row(int);\n"
                    "inline int first() { return row(0); }\n}\n")
        with redirect_stderr(io.StringIO()):
            self.assertEqual(unity_groups.main(argv), 1)
        with open(out) as f:
            self.assertNotIn("UNITY_GROUP", f.read())

    def test_check_fails_when_a_clash_appears(self):
        a = self.write("a.cpp", "namespace {\nint one() { return 1; }\n}\n")
        self.write("b.cpp", "int b() { return 2; }\n")
        manifest = os.path.join(self.dir, "manifest.txt")
        with open(manifest, "w") as f:
            f.write(f"qv_t\tunity\t{a}\nqv_t\tunity\t{os.path.join(self.dir, 'b.cpp')}\n")
        out = os.path.join(self.dir, "groups.cmake")
        argv = ["--manifest", manifest, "--out", out]
        self.assertEqual(unity_groups.main(argv), 0)
        self.assertEqual(unity_groups.main(argv + ["--check"]), 0)
        with open(out) as f:
            self.assertIn("UNITY_GROUP", f.read())
        self.write("b.cpp", "int b() { return one(); }\n")
        with redirect_stderr(io.StringIO()) as err:
            self.assertEqual(unity_groups.main(argv + ["--check"]), 1)
        self.assertIn("run the build again", err.getvalue())
        with open(out) as f:
            self.assertNotIn("UNITY_GROUP", f.read())
        self.assertEqual(unity_groups.main(argv + ["--check"]), 0)


if __name__ == "__main__":
    unittest.main()
