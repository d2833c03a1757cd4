"""Tests of check_records.py: the tree as it stands passes; a planted literal record
name in a record-store call, in a call of a folder's wrapper or name builder, or on
the way of a table (a struct member's default, assignment or place in an initialiser,
an array, a range-for list, a local) fails, naming the file, the line and the routine
or table; a record name declared in two folders fails; the folders still pending and
the names still declared twice are left out."""

import io
import os
import tempfile
import unittest
from contextlib import redirect_stdout

import check_records

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class RecordCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One scan of the tree serves every test on it: a planted line replaces the text of its
        # file and that file's definitions; the rest of the analysis is redone as the check does.
        cls.files = check_records.read_sources(os.path.join(TOP, "src"))
        cls.declared = check_records.declared_routines(cls.files)
        cls.definitions = check_records.routine_definitions(cls.files)
        cls.context = check_records.name_context(cls.files)
        cls.pending = check_records.pending(TOP)
        cls.headers = check_records.name_headers(cls.files)
        cls.known = check_records.known_routines(cls.definitions, cls.headers)

    def run_check(self, top):
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_records.main(["--root", top])
        return status, out.getvalue()

    def planted_findings(self, path, after, planted, skip=()):
        """(literal findings of the tree with the planted lines inserted after the first line of
        src/path that starts with after, the line numbers of the planted lines)."""
        with open(os.path.join(TOP, "src", path)) as f:
            lines = f.read().split("\n")
        at = next(i for i, l in enumerate(lines) if l.startswith(after)) + 1
        lines[at:at] = planted
        files = dict(self.files)
        files[path] = check_records.blank_comments("\n".join(lines))
        definitions = dict(self.definitions)
        definitions[path] = check_records.file_definitions(path, files[path], self.declared, *self.context)
        known = check_records.known_routines(definitions, self.headers)
        skip = list(self.pending) + list(skip)
        # With the routines unchanged only the planted file's findings can differ from the
        # tree's (none: test_tree_passes).
        scanned = {path: files[path]} if known == self.known else files
        return check_records.literal_names(scanned, known, skip), [at + 1 + k for k in range(len(planted))]

    def test_tree_passes(self):
        found = check_records.literal_names(self.files, self.known, self.pending)
        self.assertEqual(found, [])
        self.assertEqual(check_records.declared_again(self.files, check_records.twice(TOP), self.pending), [])

    def test_names_declared_once(self):
        # A name declared in a second folder's records.hpp (or its stage headers), or twice in
        # one folder's, fails at the second declaration; the lower folder's constant used
        # above, or a name of records_twice.txt, passes.
        low = '#pragma once\nnamespace qv::a_rec {\ninline constexpr const char* kDa = "Da";\n}\n'
        cases = [
            # (records.hpp of a/b, its stage header a/b/x_records.hpp, records_twice.txt, status, message)
            ('#pragma once\ninline constexpr const char* kDa = "Da";\n', None, None, 1,
             'src/a/b/records.hpp:2: record name "Da" declared again (first in a): name the first constant'),
            ('#pragma once\n#include "a/records.hpp"\ninline constexpr const char* kDa = a_rec::kDa;\n', None, None, 0, None),
            ('#pragma once\nconstexpr char kD[] = "Da";\n', None, "Da  # a, a/b\n", 0, None),
            ('#pragma once\n#include "a/b/x_records.hpp"\n', '#pragma once\nconstexpr char kX[] = "Da";\n', None, 1,
             'src/a/b/x_records.hpp:2: record name "Da" declared again (first in a)'),
            ('#pragma once\ninline constexpr const char* kE = "E";\ninline constexpr const char* kE2 = "E";\n', None, None, 1,
             'src/a/b/records.hpp:3: record name "E" declared again (first in a/b)'),
        ]
        for upper, stage, listed, want, message in cases:
            with self.subTest(upper=upper), tempfile.TemporaryDirectory() as tmp:
                write(os.path.join(tmp, "src", "a", "records.hpp"), low)
                write(os.path.join(tmp, "src", "a", "b", "records.hpp"), upper)
                if stage:
                    write(os.path.join(tmp, "src", "a", "b", "x_records.hpp"), stage)
                if listed:
                    write(os.path.join(tmp, "tools", "layout", "records_twice.txt"), listed)
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)

    def test_planted_literals_in_real_tree_fail(self):
        cases = [
            # (line planted in read_control, the routine the message names)
            ('  c.nactive = disk_read_int32("Nactive");', "disk_read_int32"),
            # a kernel that hands its name parameters on to the store
            ('  scfDnn("Da", nullptr, hf::kCa, 1, 1);', "scfDnn"),
            # the name of a family built in place
            ('  disk_free(("guess." + std::string(kType)).c_str());', "disk_free"),
        ]
        # All in one planted file: each planted line is reported on its own.
        path = "scf/hartree_fock/scf_controls.cpp"
        found, lines = self.planted_findings(path, "void read_control(", [planted for planted, _ in cases])
        self.assertEqual([(p, l, c) for p, l, _, c in found], [(path, l, routine) for l, (_, routine) in zip(lines, cases)])

    def test_planted_tables_in_real_tree_fail(self):
        # (file, line it follows, planted line, what the message names)
        cases = [
            # a row of a struct table whose first member reaches spin_name
            ("correlation/sd/drivers/unrestricted_driver.cpp", "std::vector<Shape> record_list(",
             '  const Shape extra{"ci.Fno", "a", N, oa, 0, 0};', "Shape::record, which reaches a call of spin_name"),
            # a range-for list of literals handed to the store
            ("control/input_scf.cpp", "void reserve_space(",
             '  for (const char* r : {hf::kDa, "Db"}) disk_alloc(r, 8);', "r, which reaches a call of disk_alloc"),
            # a name builder of a records.hpp called with its family's letters
            ("correlation/sd/densities/unrestricted_densities.cpp", "void u_D_CCSD(",
             '  const sd_rec::SdName Q = sd_rec::spin_name("ci.Qoooo", "ab");', "spin_name"),
        ]
        for path, after, planted, what in cases:
            with self.subTest(path=path):
                found, lines = self.planted_findings(path, after, [planted])
                self.assertEqual([(p, l, w) for p, l, _, w in found], [(path, lines[0], what)])

    def test_pending_folder_is_left_out(self):
        path = "scf/hartree_fock/scf_controls.cpp"
        planted = ['  c.nactive = disk_read_int32("Nactive");']  # found outside a pending folder (above)
        # a folder stands for those below it
        found, _ = self.planted_findings(path, "void read_control(", planted, skip=["scf"])
        self.assertEqual(found, [])

    def test_pending_list_of_a_clone(self):
        # The list is read from the clone given by --root: comments and slashes dropped.
        with tempfile.TemporaryDirectory() as tmp:
            write(os.path.join(tmp, "src", "scf", "x", "f.cpp"), 'void f() { disk_read("Da", 0, p, 8); }\n')
            status, out = self.run_check(tmp)
            self.assertEqual(status, 1, out)
            write(os.path.join(tmp, "tools", "layout", "records_pending.txt"), "# folders\nscf/  # all below\n")
            status, out = self.run_check(tmp)
            self.assertEqual(status, 0, out)

    def test_name_builder(self):
        # A routine of a records.hpp taking name parameters builds names: its name arguments are
        # the family's constants, never letters; a parameter of another type (a spin label) is free.
        builder = ('#pragma once\nstruct Spin {\n  const char* text;\n};\n'
                   'inline Name spin_name(const char* record, Spin spin) { return join(record, spin.text); }\n')
        cases = [
            ('void f() { disk_free(spin_name(kRvvoo, "ab")); }\n', 0, None),
            ('void f() {\n  const Name n = spin_name("ci.Rvvoo", "ab");\n}\n', 1,
             'src/a/x/f.cpp:2: record name "ci.Rvvoo" written as a literal in a call of spin_name'),
            ('auto n = [](const char* r, Spin s) { return spin_name(r, s); };\nvoid f() { n("ci.T1", "a"); }\n', 1,
             'record name "ci.T1" written as a literal in a call of n'),
        ]
        for text, want, message in cases:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as tmp:
                write(os.path.join(tmp, "src", "a", "records.hpp"), builder)
                write(os.path.join(tmp, "src", "a", "x", "f.cpp"), text)
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)
                else:
                    self.assertEqual(out, "")

    def test_small_tree(self):
        header = ("#pragma once\nvoid put_doubles(const char* name, const double* p, long n);\nvoid twice(const char* a, const char* title);\n"
                  "inline int count(const std::string& rec) { return disk_read_int32(rec.c_str()); }\n")
        wrappers = ("void put_doubles(const char* name, const double* p, long n) {\n"
                    "  disk_write(name, 0, p, 8 * n);\n}\n"
                    "namespace {\nvoid local_put(int k, const char* name) { disk_alloc(name, k); }\n}  // namespace\n"
                    "void twice(const char* a, const char* title) { put_doubles(a, nullptr, 0); print(title); }\n")
        cases = [
            # (text of a/x/f.cpp, status, message)
            ('void f() { disk_read(kName, 0, p, 8); }\n', 0, None),
            ('void f() {\n  disk_read("Da", 0, p, 8);\n}\n', 1,
             'src/a/x/f.cpp:2: record name "Da" written as a literal in a call of disk_read'),
            ('void f() { disk_write(closed ? kDa : "Db", 0, p, 8); }\n', 1, 'record name "Db"'),
            ('void f() { disk_copy(kA, "B", 0, 0, 8); }\n', 1, 'record name "B" written as a literal'),
            ('void f() { DiskIO("io", 0, p, 8, 1); }\n', 1, 'in a call of DiskIO'),
            ('void f() { put_doubles("Fa", p, 3); }\n', 1, 'record name "Fa" written as a literal in a call of put_doubles'),
            ('void f() { int n = count("Na"); }\n', 1, 'in a call of count'),
            ('void f() { twice(kA, "a title"); }\n', 0, None),
            ('void f() { twice("A", kTitle); }\n', 1, 'in a call of twice'),
            # local_put is file-local to g.cpp: a routine of that name here is another
            ('void local_put(int k, const char* s);\nvoid f() { local_put(1, "text"); }\n', 0, None),
            ('void f() {\n  auto get = [&](const char* r) { disk_read(r, 0, p, 8); };\n  get("E");\n}\n', 1,
             'f.cpp:3: record name "E" written as a literal in a call of get'),
            ('// disk_read("Da", 0, p, 8) in a comment\nvoid f() { /* disk_free("X"); */ }\n', 0, None),
            ('void f() { disk_read(name_of(\'"\'), 0, p, 8); }\n', 0, None),
            ('void f() { obj.disk_read("x"); }\n', 0, None),
            # a name handed on inside an expression or through a local
            ('void g(const char* base) { disk_free((std::string(base) + ".x").c_str()); }\nvoid f() { g("Da"); }\n', 1,
             'f.cpp:2: record name "Da" written as a literal in a call of g'),
            ('void g(const char* base) {\n  const std::string r = std::string(base) + "a";\n  disk_free(r.c_str());\n}\n'
             'void f() { g("Fa"); }\n', 1, 'record name "Fa" written as a literal in a call of g'),
            # struct members that name records: default, assignment, place in initialisers and rows
            ('struct Names {\n  const char* c = "Ca";\n  int n = 0;\n};\nvoid f(const Names& r) { disk_read(r.c, 0, p, 8); }\n', 1,
             'f.cpp:2: record name "Ca" written as a literal in Names::c, which reaches a call of disk_read'),
            ('struct Names {\n  const char* c = nullptr;\n};\nvoid f() {\n  Names r;\n  r.c = "Cb";\n  disk_read(r.c, 0, p, 8);\n}\n', 1,
             'f.cpp:6: record name "Cb" written as a literal in Names::c'),
            ('struct Row {\n  const char* title;\n  const char* rec;\n};\nconst Row kRows[] = {{"a title", kA}, {"b", "Db"}};\n'
             'void f() { for (const Row& w : kRows) disk_free(w.rec); }\n', 1,
             'f.cpp:5: record name "Db" written as a literal in Row::rec, which reaches a call of disk_free'),
            ('struct Row {\n  const char* title;\n  const char* rec;\n};\nvoid f() {\n  const Row w = Row{"x", "Eb"};\n  disk_free(w.rec);\n}\n',
             1, 'f.cpp:6: record name "Eb" written as a literal in Row::rec'),
            # the title column of the same rows, and a member that reaches no store call
            ('struct Row {\n  const char* title;\n  const char* rec;\n};\nconst Row kRows[] = {{"a title", kA}};\n'
             'void f() { for (const Row& w : kRows) disk_free(w.rec); print(w.title); }\n', 0, None),
            ('struct Opts {\n  const char* label = " Iteration";\n};\nvoid f(const Opts& o) { print(o.label); }\n', 0, None),
            # tables of literals: an array, a range-for list, a local, a choice
            ('void f() {\n  const char* const names[2] = {"Tvo", "Zvo"};\n  disk_free(names[1]);\n}\n', 1,
             'f.cpp:2: record name "Tvo" written as a literal in names, which reaches a call of disk_free'),
            ('void f() {\n  for (const char* r : {kA, "Fb"}) disk_alloc(r, 8);\n}\n', 1,
             'f.cpp:2: record name "Fb" written as a literal in r, which reaches a call of disk_alloc'),
            ('void f(bool c) {\n  const char* r = c ? kA : "Gb";\n  disk_free(r);\n}\n', 1,
             'record name "Gb" written as a literal in r, which reaches a call of disk_free'),
            # a local of the same name elsewhere, an argument of another call, a named constant
            ('void f() { for (const char* r : {"x", "y"}) print(r); }\nvoid g(const char* r) { disk_free(r); }\n', 0, None),
            ('void f() {\n  const char* r = lookup("key");\n  disk_free(r);\n}\n', 0, None),
            ('constexpr char kLocal[] = "loc.X";\nvoid f() { disk_free(kLocal); }\n', 0, None),
            # members declared several to a line, each in its place of the initialiser
            ('struct Spin {\n  const char *C, *e, *Y;\n  int o, nv;\n};\nvoid f(const Spin& s) { disk_write(s.Y, 0, p, 8); }\n'
             'void g() {\n  const Spin a{kC, kE, "ri.Ya", 1, 2};\n}\n', 1,
             'f.cpp:7: record name "ri.Ya" written as a literal in Spin::Y, which reaches a call of disk_write'),
            ('struct Spin {\n  const char *C, *e, *Y;\n};\nvoid f(const Spin& s) { disk_write(s.Y, 0, p, 8); }\n'
             'void g() {\n  const Spin a{kC, "a title", kY};\n}\n', 0, None),
            # rows read through a range-for with auto, and through a pointer
            ('struct Row {\n  const char* title;\n  const char* rec;\n};\nconst Row kRows[] = {{"t", kA}, {"u", "Fc"}};\n'
             'void f() { for (const auto& w : kRows) disk_free(w.rec); }\n', 1,
             'f.cpp:5: record name "Fc" written as a literal in Row::rec, which reaches a call of disk_free'),
            ('struct Row {\n  const char* title;\n  const char* rec;\n};\nconst Row kRows[] = {{"t", "Fd"}};\n'
             'void f(const Row* w) { disk_free(w->rec); }\n', 1, 'record name "Fd" written as a literal in Row::rec'),
            # names handed on in a struct to a callee that reads its members
            ('struct Recs {\n  const char *Da, *Ha;\n};\nvoid use(const Recs& r) {\n  const char* h = r.Ha;\n  disk_alloc(h, 8);\n}\n'
             'void wrap(const char* Da, const char* Ha) {\n  const Recs r{Da, Ha};\n  use(r);\n}\n'
             'void f() { wrap(kDa, "itHa"); }\n', 1,
             'f.cpp:12: record name "itHa" written as a literal in a call of wrap'),
            ('struct Recs {\n  const char *Da, *title;\n};\nvoid use(const Recs& r) { disk_alloc(r.Da, 8); print(r.title); }\n'
             'void wrap(const char* Da, const char* title) {\n  const Recs r{Da, title};\n  use(r);\n}\n'
             'void f() { wrap(kDa, "a title"); }\n', 0, None),
            # a struct's member in the place of another struct's member that reaches a call
            ('struct Inner {\n  const char *Ra, *Rb;\n};\nstruct Outer {\n  const char *x, *y;\n};\n'
             'void use(const Outer& o) { disk_free(o.y); }\n'
             'void wrap(const Inner& r) {\n  const Outer o{r.Rb, r.Ra};\n  use(o);\n}\n'
             'void f() {\n  const Inner i{"Rz", kB};\n  wrap(i);\n}\n', 1,
             'f.cpp:13: record name "Rz" written as a literal in Inner::Ra, which reaches a call of disk_free'),
            ('struct Inner {\n  const char *Ra, *Rb;\n};\nstruct Outer {\n  const char *x, *y;\n};\n'
             'void use(const Outer& o) { disk_free(o.y); print(o.x); }\n'
             'void wrap(const Inner& r) {\n  const Outer o{r.Rb, r.Ra};\n  use(o);\n}\n'
             'void f() {\n  const Inner i{kA, "a title"};\n  wrap(i);\n}\n', 0, None),
            # a choice's condition and the arguments of a call that makes no name are no sources
            ('void g(const char* word) {\n  const char* r = is(word, "MP3") ? kG : kY;\n  disk_free(r);\n}\nvoid f() { g("MP3"); }\n',
             0, None),
            ('void g(const char* word) {\n  const auto rows = rows_of(word);\n  disk_free(rows.front());\n}\nvoid f() { g("CCSD"); }\n',
             0, None),
        ]
        for text, want, message in cases:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                write(os.path.join(src, "a/x/io.hpp"), header)
                write(os.path.join(src, "a/x/g.cpp"), wrappers)
                write(os.path.join(src, "a/x/f.cpp"), text)
                status, out = self.run_check(tmp)
                self.assertEqual(status, want, out)
                if message:
                    self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
