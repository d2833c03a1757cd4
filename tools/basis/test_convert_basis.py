"""Tests of convert_basis.py over small hand-written Gaussian94 inputs.

Expected texts are written out by hand from the library syntax (segmented
layout, "set =" patterns, ECP triples c n a); the round-trip test reads the
written groups back with a token reader that follows that syntax.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert_basis as cb  # noqa: E402

WATERISH = """spherical

! Tiny set for tests
! A. Author, J. Test. 1, 1 (2000).

****
H     0
S   2   1.00
      3.0D+00              0.5
      0.5                  0.6
S   1   2.00
      0.25                 1.0
****
O     0
SP   2   1.00
     10.0          -0.1          0.2
      1.0           0.9          0.8
D   1   1.00
      0.8                  1.0
****
"""

ECP_TEXT = """spherical
****
Rb     0
S   1   1.00
      0.5                  1.0
****

RB     0
RB-ECP     2     28
d-ul potential
  1
2      3.0            -12.5
s-ul potential
  2
2      5.0             89.5
1      2.0              0.25
p-ul potential
  1
2      4.0             58.5
"""


def entry(z, shells):
    return cb.format_entry(z, shells, "test")


class ParseGbs(unittest.TestCase):
    def test_shells_scale_sp_and_fortran_exponent(self):
        d = cb.parse_gbs(WATERISH, "t.gbs")
        self.assertEqual(d.harmonics, "spherical")
        self.assertEqual(sorted(d.basis), [1, 8])
        # Scale factor 2 multiplies the exponent by 4; 3.0D+00 is 3.
        self.assertEqual(d.basis[1], [cb.Shell(0, [3.0, 0.5], [0.5, 0.6]),
                                      cb.Shell(0, [1.0], [1.0])])
        # SP gives an s and a p shell over the same exponents.
        self.assertEqual(d.basis[8], [cb.Shell(0, [10.0, 1.0], [-0.1, 0.9]),
                                      cb.Shell(1, [10.0, 1.0], [0.2, 0.8]),
                                      cb.Shell(2, [0.8], [1.0])])
        self.assertEqual(d.ecp, {})
        self.assertIn(" A. Author, J. Test. 1, 1 (2000).", d.comments)

    def test_ecp_block(self):
        d = cb.parse_gbs(ECP_TEXT, "e.gbs")
        self.assertEqual(d.basis[37], [cb.Shell(0, [0.5], [1.0])])
        # Triples are stored as (c, n, a); the local part is the d potential.
        self.assertEqual(d.ecp[37], cb.Ecp(28, 2, [(-12.5, 2, 3.0)],
                                           [[(89.5, 2, 5.0), (0.25, 1, 2.0)],
                                            [(58.5, 2, 4.0)]]))

    def test_version_line_skipped(self):
        # lanl2dz.gbs opens with "cartesian" and the exchange library's version line.
        d = cb.parse_gbs("cartesian\n\n v1.2.2 \n\n****\nH 0\nS 1 1.00\n 1.0 1.0\n****\n", "l.gbs")
        self.assertEqual(d.harmonics, "cartesian")
        self.assertEqual(d.basis[1], [cb.Shell(0, [1.0], [1.0])])

    def test_errors_name_file_and_line(self):
        cases = [
            ("spherical\n****\nH 0\nS 1 1.00\n 1.0 1.0\nnonsense here\n", "t.gbs:6"),
            ("****\nH 0\nS 2 1.00\n 1.0 1.0\n", "t.gbs:4"),
            ("****\nH 0\nSP 1 1.00\n 1.0 1.0\n", "t.gbs:4"),
            ("****\nH 0\nS 1 1.00\n 1.0x 1.0\n", "t.gbs:4"),
            ("****\nH 0\nS 1 1.00\n 1.0 1.0\n****\nH 0\nS 1 1.00\n 2.0 1.0\n", "t.gbs:6"),
            ("RB 0\nRB-ECP 1 28\np-ul potential\n1\n2 1.0 1.0\np-ul potential\n1\n2 1.0 1.0\n",
             "t.gbs:6"),
        ]
        for text, where in cases:
            with self.subTest(where=where):
                with self.assertRaises(cb.ConvertError) as ctx:
                    cb.parse_gbs(text, "t.gbs")
                self.assertIn(where, str(ctx.exception))


class Format(unittest.TestCase):
    def test_entry_text(self):
        shells = [cb.Shell(0, [13.0107, 1.9622572], [0.019682158, 0.13796524]),
                  cb.Shell(1, [0.8], [1.0])]
        self.assertEqual(entry(1, shells), [
            "1 2", "0 2", "  13.0107 0.019682158", "  1.9622572 0.13796524",
            "1 1", "  0.8 1.0"])

    def test_numbers_read_back_exactly(self):
        for x in (0.1, 1e-7, 123456.789012345, -0.0044173707857, 2.0 / 3.0):
            self.assertEqual(float(cb.fmt(x)), x)

    def test_reader_limits_refused(self):
        big = cb.Shell(0, [1.0] * 193, [1.0] * 193)
        with self.assertRaises(cb.ConvertError):
            entry(1, [big])
        entry(1, [cb.Shell(0, [1.0] * 192, [1.0] * 192)])
        with self.assertRaises(cb.ConvertError):
            entry(1, [cb.Shell(0, [1.0], [1.0])] * 513)
        entry(1, [cb.Shell(0, [1.0], [1.0])] * 512)
        nine = [(1.0, 2, 1.0)] * 9
        for e in (cb.Ecp(10, 1, nine, [[]]), cb.Ecp(10, 1, [], [nine]),
                  cb.Ecp(10, 5, [], [[]] * 5)):
            self.assertIsNotNone(cb.ecp_problem(e))
            with self.assertRaises(cb.ConvertError):
                cb.format_ecp(11, e, "test")
        self.assertIsNone(cb.ecp_problem(cb.Ecp(10, 4, [(1.0, 2, 1.0)] * 8, [[]] * 4)))

    def test_ecp_text(self):
        e = cb.Ecp(28, 2, [(-12.5, 2, 3.0)], [[(89.5, 2, 5.0), (0.25, 1, 2.0)], []])
        self.assertEqual(cb.format_ecp(37, e, "t"), [
            "37 28 2", "1", "  -12.5 2 3.0", "2", "  89.5 2 5.0", "  0.25 1 2.0", "0"])

    def test_patterns_split_at_255(self):
        names = ["n%03d-%s" % (i, "x" * 20) for i in range(30)]   # 25 characters each
        pats = cb.patterns(names)
        self.assertEqual("|".join(pats), "|".join(names))
        self.assertTrue(all(len(p) <= 255 for p in pats))
        self.assertEqual(len(pats[0]), 9 * 25 + 8)    # 9 names fit, 10 would be 259
        self.assertEqual(cb.patterns(["a", "b"]), ["a|b"])

    def test_names(self):
        for bad in ("", "a b", "a&b", "a|b", "x" * 32, "a$b", "a=b"):
            with self.subTest(name=bad):
                with self.assertRaises(cb.ConvertError):
                    cb.check_name(bad)
        cb.check_name("x" * 31)
        self.assertEqual(cb.names_with_aliases("6-31G*"), ["6-31G*", "6-31g*"])
        self.assertEqual(cb.names_with_aliases("def2-universal-jfit"), ["def2-universal-jfit"])

    def test_dollar_in_comment_spelled_out(self):
        self.assertEqual(cb.comment_text(["cost $5", "plain"]), ["cost <dollar>5", "plain"])


def make_set(name, zs, default_fit=None, ecp=None):
    d = cb.GbsData()
    for z in zs:
        d.basis[z] = [cb.Shell(0, [float(z)], [1.0])]
    d.ecp = dict(ecp or {})
    d.comments = [" Ref. %s" % name, "!!!!", " Ref. %s" % name]
    return cb.SetSource(name, d, "src-" + name, default_fit)


class Library(unittest.TestCase):
    def test_whole_library_text(self):
        pot = cb.Ecp(2, 1, [(-1.5, 2, 2.0)], [[(3.0, 2, 4.0)]])
        a = make_set("A", [1, 3], default_fit="F", ecp={3: pot})
        b = make_set("b", [1])
        f = make_set("F", [1])
        u = make_set("U", [1, 3])
        text = cb.build_library([a, b], [f, u], "A", "U", ["Head line"])
        expected = """Head line

Set A  (group basis; from src-A)
  elements: H Li
  core potentials: Li
  default fit set: F
  references:
    Ref. A

Set b  (group basis; from src-b)
  elements: H
  references:
    Ref. b

Set F  (group basis2; from src-F)
  elements: H
  references:
    Ref. F

Set U  (group basis2; from src-U)
  elements: H Li
  references:
    Ref. U

$basis
default = A
set = A|a
1 1
0 1
  1.0 1.0
3 1
0 1
  3.0 1.0
set = b
1 1
0 1
  1.0 1.0
$end

$basis2
default = A
set = F|f|A|a
1 1
0 1
  1.0 1.0
set = U|u|b
1 1
0 1
  1.0 1.0
set = U|u|A|a
3 1
0 1
  3.0 1.0
$end

$ecp
default = A
set = A|a
3 2 1
1
  -1.5 2 2.0
1
  3.0 2 4.0
$end
"""
        self.assertEqual(text, expected)

    def test_no_ecp_group_without_potentials(self):
        text = cb.build_library([make_set("A", [1])], [make_set("F", [1])], "A", "F", [])
        self.assertNotIn("$ecp", text)
        self.assertEqual(text.count("$"), 4)

    def test_shared_potential_written_once(self):
        pot = cb.Ecp(2, 1, [(-1.5, 2, 2.0)], [[(3.0, 2, 4.0)]])
        other = cb.Ecp(2, 1, [(-1.0, 2, 2.0)], [[(3.0, 2, 4.0)]])
        sets = [make_set("A", [3], ecp={3: pot}), make_set("B", [3], ecp={3: pot}),
                make_set("C", [3], ecp={3: other})]
        lines = cb.ecp_group(sets, "A")
        self.assertEqual(lines.count("3 2 1"), 2)
        self.assertIn("set = A|a|B|b", lines)
        self.assertIn("set = C|c", lines)

    def test_unfit_potential_drops_the_element(self):
        nine = cb.Ecp(10, 1, [(1.0, 2, 1.0)] * 9, [[]])
        d = cb.GbsData()
        d.basis = {1: [cb.Shell(0, [1.0], [1.0])], 53: [cb.Shell(0, [1.0], [1.0])]}
        d.ecp = {53: nine}
        s = cb.SetSource("D", d, "src", drop_unfit_ecp=True)
        self.assertEqual(sorted(d.basis), [1])
        self.assertEqual(d.ecp, {})
        self.assertEqual([z for z, _ in s.dropped], [53])
        with self.assertRaises(cb.ConvertError):
            d2 = cb.GbsData()
            d2.basis = {53: [cb.Shell(0, [1.0], [1.0])]}
            d2.ecp = {53: nine}
            cb.ecp_group([cb.SetSource("E", d2, "src")], "E")

    def test_label_given_two_entries_refused(self):
        # A set named like the lower-case alias of another set.
        with self.assertRaises(cb.ConvertError):
            cb.basis_group("basis", [make_set("AB", [1]), make_set("ab", [1])], "AB")

    def test_missing_fit_set_refused(self):
        with self.assertRaises(cb.ConvertError):
            cb.build_library([make_set("A", [1], default_fit="G")], [make_set("F", [1])],
                             "A", "F", [])


def read_group(text, group):
    """Token reader of a segmented basis group: {(label, Z): [(l, exps, coefs)]}."""
    tok = text.split()
    i = tok.index("$" + group) + 1
    assert tok[i:i + 2] == ["default", "="]
    i += 3
    pattern, out = None, {}
    while tok[i] != "$end":
        if tok[i] == "set":
            assert tok[i + 1] == "="
            pattern = tok[i + 2].split("|")
            i += 3
            continue
        z, count = int(tok[i]), int(tok[i + 1])
        i += 2
        shells = []
        for _ in range(count):
            l, n = int(tok[i]), int(tok[i + 1])
            i += 2
            vals = [float(x) for x in tok[i:i + 2 * n]]
            i += 2 * n
            shells.append((l, vals[0::2], vals[1::2]))
        for name in pattern:
            out[(name, z)] = shells
    return out


class RoundTrip(unittest.TestCase):
    def test_written_groups_read_back(self):
        d = cb.parse_gbs(WATERISH, "t.gbs")
        s = cb.SetSource("W-1", d, "t.gbs")
        text = cb.build_library([s], [], "W-1", None, [])
        got = read_group(text, "basis")
        self.assertEqual(sorted(got), [("W-1", 1), ("W-1", 8), ("w-1", 1), ("w-1", 8)])
        for z in (1, 8):
            self.assertEqual(got[("W-1", z)],
                             [(sh.l, sh.exponents, sh.coefficients) for sh in d.basis[z]])

    def test_committed_library_is_current(self):
        """Regenerated from the installed psi4-data, the library is unchanged."""
        top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        path = os.path.join(top, "data", "basis.lib")
        if not os.path.isdir("/usr/share/psi4/basis") or not os.path.exists(path):
            self.skipTest("psi4-data not installed")
        orbital, fit = cb.load_shipped("/usr/share/psi4/basis")
        text = cb.build_library(orbital, fit, cb.DEFAULT_ORBITAL, cb.FALLBACK_FIT,
                                cb.preamble(cb.package_version("psi4-data")))
        with open(path, encoding="ascii") as f:
            self.assertTrue(f.read() == text, "data/basis.lib differs; regenerate: " + cb.COMMAND)

    def test_shipped_library_reads(self):
        """The committed library, when present: every set reads and the
        labels users write find data."""
        top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        path = os.path.join(top, "data", "basis.lib")
        if not os.path.exists(path):
            self.skipTest("data/basis.lib not generated")
        with open(path, encoding="ascii") as f:
            text = f.read()
        orb = read_group(text, "basis")
        fit = read_group(text, "basis2")
        for name, z in [("def2-SVP", 8), ("6-31g*", 6), ("cc-pVTZ", 1), ("STO-3G", 53)]:
            self.assertIn((name, z), orb)
        for name, z in [("def2-SVP", 8), ("cc-pVDZ", 1), ("cc-pVDZ", 2),
                        ("def2-universal-jkfit", 86), ("cc-pVTZ-RI", 6)]:
            self.assertIn((name, z), fit)
        # Water in 6-31G*: O 3s2p1d, H 2s.
        self.assertEqual([sh[0] for sh in orb[("6-31G*", 8)]], [0, 0, 1, 0, 1, 2])
        self.assertEqual([sh[0] for sh in orb[("6-31G*", 1)]], [0, 0])


if __name__ == "__main__":
    unittest.main()
