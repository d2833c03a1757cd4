"""Tests of the term-table generator: a table that reads an index over the
wrong space, sums an index once, drops a free index or cannot be read is
refused; factors reach the equation and the code exactly; the operation
order of the code follows the table."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvgen.term_table import Block, Routine, TermError, factor_code  # noqa: E402
from fractions import Fraction  # noqa: E402

SPACES = {"a": "v", "b": "v", "c": "v", "d": "v", "i": "o", "j": "o", "k": "o"}
ARRAYS = {"R": "v v o o", "T": "v v o o", "W": "v v v v", "F": "o o", "V": "v o v o"}
ARGS = ["double* R", "const double* T", "const double* W", "const double* F", "const double* V", "int No",
        "int Nv"]


def routine(*statements, optional=()):
    return Routine("sci_test", "a test table", ("R", "a b i j"), SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS,
                   list(statements), optional=optional)


class TermTable(unittest.TestCase):
    def test_ladder_with_half(self):
        r = routine("+1/2 W[a b c d] T[c d i j] | d c")
        self.assertEqual(r.equation(), ["R[a,b,i,j] += sum_dc 1/2 W[a,b,c,d] T[c,d,i,j]"])
        self.assertIn("x += 0.5 * W[at4(a, b, c, d, v, v, v)] * T[at4(c, d, i, j, v, v, o)];", r.code())

    def test_factors_exact(self):
        self.assertEqual(factor_code(Fraction(1)), ("", ""))
        self.assertEqual(factor_code(Fraction(2)), ("2 * ", ""))
        self.assertEqual(factor_code(Fraction(3, 8)), ("0.375 * ", ""))
        self.assertEqual(factor_code(Fraction(1, 3)), ("1 * ", " / 3"))  # 1/3 has no exact double

    def test_grouped_products_keep_order(self):
        r = routine("- F[k i] T[a b k j] - F[k j] T[a b i k] | k", "+ V[c i a k] T[c b k j] | k c")
        code = r.code()
        first = code.index("x -= F[at2(k, i, o)] * T[at4(a, b, k, j, v, v, o)] + F[at2(k, j, o)]")
        self.assertLess(first, code.index("x += V[at4(c, i, a, k, v, o, v)]"))
        self.assertEqual(r.equation()[0],
                         "R[a,b,i,j] -= sum_k (F[k,i] T[a,b,k,j] + F[k,j] T[a,b,i,k])")

    def test_antisymmetriser(self):
        r = routine("P(ab) P(ij) + V[c i a k] T[c b k j] | k c")
        self.assertEqual(r.equation(), ["R[a,b,i,j] += P(ab) P(ij) sum_kc V[c,i,a,k] T[c,b,k,j]"])
        code = r.code()
        terms = ["V[at4(c, i, a, k, v, o, v)] * T[at4(c, b, k, j, v, v, o)]",
                 " - V[at4(c, i, b, k, v, o, v)] * T[at4(c, a, k, j, v, v, o)]",
                 " - V[at4(c, j, a, k, v, o, v)] * T[at4(c, b, k, i, v, v, o)]",
                 " + V[at4(c, j, b, k, v, o, v)] * T[at4(c, a, k, i, v, v, o)];"]
        flat = " ".join(code.split())
        self.assertIn("x += " + " ".join("".join(terms).split()), flat)
        for bad in ("P(ak) + V[c i a k] T[c b k j] | k c", "P(ai) + V[c i a k] T[c b k j] | k c"):
            with self.subTest(bad), self.assertRaises(TermError):
                routine(bad)

    def test_blocks_in_turn(self):
        r = Routine("sci_two", "two blocks", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[(("R", "a b i j"), ["+ W[a b c d] T[c d i j] | d c"]),
                            (("F", "i j"), ["+ T[c d i k] T[c d j k] | k d c"])])
        code = r.code()
        self.assertLess(code.index("R[at4(a, b, i, j, v, v, o)] += x;"), code.index("F[at2(i, j, o)] += x;"))
        self.assertEqual(r.equation()[1], "F[i,j] += sum_kdc T[c,d,i,k] T[c,d,j,k]")
        with self.assertRaises(TermError):
            Routine("sci_two", "", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[(("F", "i a"), ["+ T[c a i k] F[k c] | k c"])])

    def test_optional_input_guarded(self):
        self.assertIn("if (F)\n", routine("- F[k i] T[a b k j] | k", optional=["F"]).code())

    def test_refused(self):
        bad = {
            "summed once": "+ W[a b c d] T[c b i j] | d c",
            "free dropped": "+ F[k i] T[a c k j] | k c",
            "unreadable": "+ W[a b c d T[c d i j] | d c",
            "not summed": "+ F[k i] T[a b k j]",
            "over v read as o": "+ F[c i] T[a b c j] | c",
            "summed and free": "+ F[i i] T[a b i j] | i",
            "zero factor": "+0 F[k i] T[a b k j] | k",
        }
        for what, text in bad.items():
            with self.subTest(what), self.assertRaises(TermError):
                routine(text)

    def test_scale_added_once(self):
        r = routine("+ V[c i a k] T[c b k j] | k c")
        scaled = Routine("sci_test", "", ("R", "a b i j"), SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS + ["double f"],
                         None, scalars=["f"], blocks=[Block(("R", "a b i j"), ["+ V[c i a k] T[c b k j] | k c"],
                                                            scale="-1/2 f")])
        self.assertIn("R[at4(a, b, i, j, v, v, o)] += x;", r.code())
        self.assertIn("R[at4(a, b, i, j, v, v, o)] -= 0.5 * f * x;", scaled.code())
        self.assertEqual(scaled.equation(), ["R[a,b,i,j] -= 1/2 f sum_kc V[c,i,a,k] T[c,b,k,j]"])
        for bad in ("-0", "1/3", "-g", "2 +"):
            with self.subTest(bad), self.assertRaises(TermError):
                Routine("sci_test", "", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None, scalars=["f"],
                        blocks=[Block(("F", "i j"), ["+ T[c d i k] T[c d j k] | k d c"], scale=bad)]).code()

    def test_direct_combination_and_guard(self):
        r = Routine("sci_test", "", None, SPACES, dict(ARRAYS, Tt="v v o o"), {"o": "No", "v": "Nv"},
                    ARGS + ["double x"], None, scalars=["x"], combos={"Tt": ("a b i j", "+ 2 T[a b i j] - T[b a i j]")},
                    blocks=[Block(("R", "a b i j"), ["+ Tt[a b i j]"], scale="x", direct=True, when=["R"])])
        code = " ".join(r.code().split())
        self.assertIn("if (R) for (Index j = 0;", code)
        self.assertIn("R[at4(a, b, i, j, v, v, o)] += x * (2.0 * T[at4(a, b, i, j, v, v, o)] - "
                      "T[at4(b, a, i, j, v, v, o)]);", code)
        self.assertIn("with Tt[a,b,i,j] = 2 T[a,b,i,j] - T[b,a,i,j]", r.equation())
        with self.assertRaises(TermError):  # a direct block sums nothing
            Routine("sci_test", "", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[Block(("F", "i j"), ["+ T[c d i k] T[c d j k] | k d c"], scale="1", direct=True)])

    def test_into_element_and_steps_in_order(self):
        r = Routine("sci_test", "", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None, optional=["F"],
                    blocks=["helper(R, No, Nv);", Block(("R", "a b i j"), ["- F[k i] T[a b k j] | k"], into=True)])
        code = r.code()
        self.assertLess(code.index("helper(R, No, Nv);"), code.index("double x = R[at4(a, b, i, j, v, v, o)];"))
        self.assertIn("R[at4(a, b, i, j, v, v, o)] = x;", code)
        with self.assertRaises(TermError):  # an element read back is not scaled
            Routine("sci_test", "", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[Block(("R", "a b i j"), ["- F[k i] T[a b k j] | k"], into=True, scale="2")])

    def test_block_spaces(self):
        spaces = {"a": "va", "b": "va", "i": "oa", "j": "oa", "k": "oa"}
        arrays = {"D": "oa oa", "Tab": "va vb oa ob"}
        args = ["double* D", "const double* Tab", "int Noa", "int Nob", "int Nva", "int Nvb"]
        sizes = {"oa": "Noa", "ob": "Nob", "va": "Nva", "vb": "Nvb"}
        row = ["+ Tab[a b i k] Tab[a b j k] | k b a"]
        r = Routine("uci_test", "", None, spaces, arrays, sizes, args, None,
                    blocks=[Block(("D", "i j"), row, spaces={"b": "vb", "k": "ob"})])
        self.assertIn("for (Index k = 0; k < ob; ++k)", r.code())
        with self.assertRaises(TermError):  # b read over va where the slot runs over vb
            Routine("uci_test", "", None, spaces, arrays, sizes, args, None, blocks=[Block(("D", "i j"), row)])

    def test_committed_family_checks(self):
        from qvgen import unrestricted_doubles_terms
        files = unrestricted_doubles_terms.files()
        cpp = files[unrestricted_doubles_terms.CPP]
        self.assertEqual(cpp.count("\nvoid "), 2)
        for line in cpp.splitlines():
            self.assertLessEqual(len(line), 120, line)

    def test_family_lines(self):
        from qvgen import density_terms, singles_terms
        for family, routines in ((density_terms, 16), (singles_terms, 6)):
            cpp = family.files()[family.CPP]
            self.assertEqual(cpp.count("\nvoid "), routines)
            for line in cpp.splitlines():
                self.assertLessEqual(len(line), 120, line)
            for body in cpp.split("\nvoid ")[1:]:
                self.assertLessEqual(body[:body.index("\n}\n")].count("\n"), 150, body.split("(")[0])


if __name__ == "__main__":
    unittest.main()
