"""Tests of the term-table generator: a table that reads an index over the
wrong space, sums an index once, drops a free index or cannot be read is
refused; factors reach the equation and the code exactly; the operation
order of the code follows the table."""

import os
import sys
import re
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvgen.term_table import (Block, Given, NestBlock, PackedBlock, Routine, SumBlock, TermError,  # noqa: E402
                              factor_code)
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

    def test_sums_apart_and_joined(self):
        arrays = dict(ARRAYS, H="v v o o", s="")
        r = Routine("sci_test", "", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None, zero=["F"],
                    scratch=["H", "s"],
                    blocks=[SumBlock(("H", "a b i j"), ["= W[a b c d] T[c d i j] | d c", "&- F[k i] T[a b k j] | k",
                                                        "+= 1/2 : V[c i a k] T[c b k j] | k c"], set=True),
                            SumBlock(("s", ""), ["= 2 : H[a b i j] T[a b i j] | j i b a"], set=True),
                            SumBlock(("R", "a b i j"), ["= 1/4 H[a b i j] s[]"])])
        code = " ".join(r.code().split())
        self.assertIn("double x = s1 - s2; double s3 = 0;", code)
        self.assertIn("s2 += (F ? F[at2(k, i, o)] : 0.0) * T[at4(a, b, k, j, v, v, o)];", code)
        self.assertIn("x += 0.5 * s3; H[at4(a, b, i, j, v, v, o)] = x;", code)
        self.assertIn("double x = 2.0 * s1; s = x;", code)
        self.assertIn("double x = 0.25 * H[at4(a, b, i, j, v, v, o)] * s; R[at4(a, b, i, j, v, v, o)] += x;", code)
        self.assertIn("arena_carve(scratch, 1,", code)
        self.assertTrue(code.rstrip().endswith("arena_free(block); }"))
        self.assertEqual(r.equation()[:2], ["H[a,b,i,j] = sum_dc W[a,b,c,d] T[c,d,i,j] - sum_k F[k,i] T[a,b,k,j]",
                                            "H[a,b,i,j] += 1/2 sum_kc V[c,i,a,k] T[c,b,k,j]"])
        for bad in (["&+ F[k i] T[a b k j] | k"], ["+= F[k i] T[a b k j] | k"],
                    ["= F[k i] T[a b k j] | k", "= F[k i] T[a b k j] | k"], ["= - F[k i] T[a b k j] | k"]):
            with self.subTest(bad), self.assertRaises(TermError):
                SumBlock(("R", "a b i j"), bad)

    def test_canonical_triples_and_fused_sums(self):
        spaces = dict(SPACES, l="o")
        arrays = {"G": "v v v o o o", "T1": "v o", "V": "v v o o", "G1": "v o"}
        args = ["double* G", "double* G1", "const double* T1", "const double* V", "int No", "int Nv"]
        r = Routine("sci_test", "", None, spaces, arrays, {"o": "No", "v": "Nv"}, args, None,
                    blocks=[Block(("G", "a b c i j k"), ["+ T1[a i] V[b c j k]", "+ T1[b i] V[c a j k]"],
                                  scatter=True),
                            SumBlock(("G1", "a i"), ["= T1[b j] V[a b i j] | j b", "&+ T1[b j] V[b a i j] | j b"],
                                     scale="1/4", after=["+ T1[a j] V[b b i j] | j b"])])
        code = " ".join(r.code().split())
        self.assertIn("for (Index j = 0; j <= k; ++j) for (Index i = 0; i <= j; ++i) for (Index c = 0; c < v; ++c) "
                      "for (Index b = 0; b <= c; ++b) for (Index a = 0; a <= b; ++a) {", code)
        self.assertIn("x = G[at6(a, b, c, i, j, k, v, v, v, o, o)] + x; if (a == b || b == c || i == j || j == k) "
                      "x = 0; amplitude::scatter_triples(G, {a, b, c}, {i, j, k}, x, v, o);", code)
        self.assertIn("double s1 = 0, s2 = 0, s3 = 0; for (Index j = 0; j < o; ++j) for (Index b = 0; b < v; ++b) {",
                      code)
        self.assertIn("double x = s1 + s2; G1[at2(a, i, v)] += 0.25 * x; G1[at2(a, i, v)] += s3;", code)
        self.assertIn("G1[a,i] += 1/4 (sum_jb T1[b,j] V[a,b,i,j] + sum_jb T1[b,j] V[b,a,i,j])", r.equation())
        with self.assertRaises(TermError):  # a scattered block is a plain triples block
            Routine("sci_test", "", None, spaces, arrays, {"o": "No", "v": "Nv"}, args, None,
                    blocks=[Block(("G1", "a i"), ["+ T1[a i]"], scatter=True)])

    def test_function_of_indices(self):
        arrays = dict(ARRAYS, Q="v v o o")
        fn = Block(("Q", "a b i j"), ["+ W[a b c d] T[c d i j] | d c", "- F[k i] T[a b k j] | k"], scale="-1",
                   outline=True)
        r = Routine("sci_fn", "a function", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                    functions=[fn], blocks=[Block(("R", "a b j i"), ["+ Q[a b i j]"], order="j i b a",
                                                  lower={"i": "j"}, minus=("i", "j"), scale="1/2")])
        code = r.code()
        self.assertIn("[[gnu::noinline]]\ndouble sci_fn_Q(const double* T, const double* W, const double* F, "
                      "Index a, Index b,", code)
        self.assertIn("  return -x;", code)
        flat = " ".join(code.split())
        self.assertIn("for (Index j = 0; j < o; ++j) for (Index i = 0; i < j; ++i) for (Index b = 0; b < v; ++b)"
                      " for (Index a = 0; a < v; ++a) {", flat)
        self.assertIn("x += sci_fn_Q(T, W, F, a, b, i, j, o, v);", code)
        self.assertLess(code.index("R[at4(a, b, j, i, v, v, o)] += 0.5 * x;"),
                        code.index("R[at4(a, b, i, j, v, v, o)] -= 0.5 * x;"))
        self.assertIn("with Q[a,b,i,j] = -(sum_dc W[a,b,c,d] T[c,d,i,j] - sum_k F[k,i] T[a,b,k,j])", r.equation())
        for bad in (dict(order="j i b"), dict(lower={"j": "i"}, order="j i b a"), dict(minus=("a", "c"))):
            with self.subTest(bad), self.assertRaises(TermError):
                Routine("sci_fn", "a function", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                        functions=[fn], blocks=[Block(("R", "a b j i"), ["+ Q[a b i j]"], **bad)])

    def test_parts_inlined_on_request(self):
        parts = [("ladder", [Block(("R", "a b i j"), ["+ W[a b c d] T[c d i j] | d c"])]),
                 ("fock", [Block(("R", "a b i j"), ["- F[k i] T[a b k j] | k"])])]
        for inline, outline in ((False, False), (True, False), (False, True)):
            r = Routine("sci_parts", "parts", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None,
                        inline_parts=inline, outline_parts=outline, parts=parts)
            code = r.code()
            self.assertLess(code.index("sci_parts_ladder(R, T, W, o, v);"), code.index("sci_parts_fock(R, T, F, o, v);"))
            self.assertEqual(code.count("[[gnu::always_inline]] inline\nvoid sci_parts_"), 2 if inline else 0)
            self.assertEqual(code.count("[[gnu::noinline]]\nvoid sci_parts_"), 2 if outline else 0)
        with self.assertRaises(TermError):
            Routine("sci_parts", "parts", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None, inline_parts=True,
                    outline_parts=True, parts=parts)

    def test_nested_sums_in_their_order(self):
        def nest(*body, **kw):
            return Routine("sci_nest", "nested", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"},
                           ARGS, None, blocks=[NestBlock("a b i j", list(body), **kw)])

        r = nest("q = 0", "q: + W[a b c d] T[c d i j] | d c",
                 ("k", ["t = + V[c k c k] | c", "q: - t[] T[a b k j]", ("c", ["q: + V[c i a k] T[c b k j]"])]),
                 "R[a b i j] += 1/2 q[]", lower={"a": "b"})
        code = r.code()
        code = code[code.index("void sci_nest("):]
        order = ["double q = 0;", "q += W[", "for (Index k = 0; k < o; ++k) {", "double t = 0;",
                 "t += V[at4(c, k, c, k", "q -= t * T[", "for (Index c = 0; c < v; ++c) {", "q += V[",
                 "R[at4(a, b, i, j, v, v, o)] += 0.5 * q;"]
        at = [code.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        self.assertIn("for (Index a = 0; a < b; ++a) {", code)
        self.assertEqual(r.equation()[:4], ["over a,b,i,j (a < b):", "  q = 0",
                                            "  q += sum_dc W[a,b,c,d] T[c,d,i,j]", "  over k:"])
        self.assertEqual(r.equation()[4:6], ["    t = sum_c V[c,k,c,k]", "    q -= t T[a,b,k,j]"])
        bad = {
            "summed once": ("q = 0", "q: + W[a b c d] T[c b i j] | d c", "R[a b i j] += q[]"),
            "local read before formed": ("R[a b i j] += q[]", "q = 0"),
            "written with a sum": ("R[a b i j] += W[a b c d] T[c d i j] | d c",),
            "index neither bound nor summed": ("q = 0", "q: + F[k i] T[a b k j]", "R[a b i j] += q[]"),
            "loop index rebound": ("q = 0", ("i", ["q: + F[i i]"]), "R[a b i j] += q[]"),
            "no array written": ("q = 0",),
        }
        for what, body in bad.items():
            with self.subTest(what), self.assertRaises(TermError):
                nest(*body)

    def test_nested_pairs_up_to_outer_with_combinations(self):
        arrays = dict(ARRAYS, K="v v o o")

        def nest(order, combos=None):
            body = ["s = 0", "u = + T[a c i j] K[c b i j] | c", "s: + 2 u[]",
                    "R[a b i j] += s[]", "R[a b j i] -= s[]"]
            return Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                           combos=combos or {"K": ("a b i j", "+ T[a b i j] - 1/2 T[b a j i]")},
                           blocks=[NestBlock("a b i j", body, order=order)])

        r = nest("j i<=j b a")
        code = r.code()
        code = code[code.index("void sci_pairs("):]
        order = ["for (Index j = 0; j < o; ++j)", "for (Index i = 0; i <= j; ++i)", "for (Index b = 0; b < v; ++b)",
                 "for (Index a = 0; a < v; ++a) {", "double s = 0;", "double u = 0;",
                 "u += T[at4(a, c, i, j, v, v, o)] * (T[at4(c, b, i, j, v, v, o)] - 0.5 * T[at4(b, c, j, i, v, v, o)]);",
                 "s += 2 * u;", "R[at4(a, b, i, j, v, v, o)] += s;", "R[at4(a, b, j, i, v, v, o)] -= s;"]
        at = [code.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        self.assertEqual(r.equation()[0], "over a,b,i,j (i <= j):")
        # In parts, a combination is stated (and passed) only where it is read.
        parts = Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                        combos={"K": ("a b i j", "+ T[a b i j] - 1/2 T[b a j i]")},
                        parts=[("ladder", [Block(("R", "a b i j"), ["+ W[a b c d] T[c d i j] | d c"])]),
                               ("pairs", [NestBlock("a b i j", ["s = + T[a c i j] K[c b i j] | c",
                                                                "R[a b i j] += s[]"], order="j i<=j b a")])])
        self.assertEqual(parts.code().count("//   with K[a,b,i,j] = T[a,b,i,j] - 1/2 T[b,a,j,i]"), 1)
        # A scattered doubles block sums off the repeated indices and writes -0.0 there, in the copies' order.
        d = Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[NestBlock("a b i j", ["s = + T[a c i j] W[c b a b] | c", "R[a b i j] += s[]"],
                                      scatter=True)]).code()
        order = ["for (Index i = 0; i <= j; ++i)", "for (Index a = 0; a <= b; ++a) {", "double y = 0.0;",
                 "if (a != b && i != j) {", "double s = 0;", "R[at4(a, b, i, j, v, v, o)] += s;",
                 "y = R[at4(a, b, i, j, v, v, o)];",
                 "R[at4(a, b, i, j, v, v, o)] = R[at4(b, a, j, i, v, v, o)] = y;",
                 "R[at4(b, a, i, j, v, v, o)] = R[at4(a, b, j, i, v, v, o)] = -y;"]
        at = [d.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        # A strictly canonical doubles block runs a < b, i < j and touches no element with a repeated index.
        d = Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[NestBlock("a b i j", ["s = + T[a c i j] W[c b a b] | c", "R[a b i j] += s[]"],
                                      scatter="strict")]).code()
        order = ["for (Index i = 0; i < j; ++i)", "for (Index a = 0; a < b; ++a) {", "double s = 0;",
                 "R[at4(a, b, i, j, v, v, o)] += s;", "const double y = R[at4(a, b, i, j, v, v, o)];",
                 "R[at4(b, a, j, i, v, v, o)] = y;",
                 "R[at4(b, a, i, j, v, v, o)] = R[at4(a, b, j, i, v, v, o)] = -y;"]
        at = [d.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        self.assertNotIn("a != b", d)
        # A Given half runs only where its output is given, its equation says so.
        g = Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[Given("R", [NestBlock("a b i j", ["s = + T[a c i j] W[c b a b] | c",
                                                              "R[a b i j] += s[]"])])])
        code = g.code()
        self.assertIn("  if (R) {\n    for (Index j = 0; j < o; ++j)", code)
        self.assertIn("//   over a,b,i,j (where R is given):", code)
        with self.assertRaises(TermError):
            Given("R", [Given("T", [])])
        # A zeroed doubles block sums on every a <= b, i <= j, then zeroes the repeats and writes the copies in turn.
        d = Routine("sci_pairs", "pairs", None, SPACES, arrays, {"o": "No", "v": "Nv"}, ARGS, None,
                    blocks=[NestBlock("a b i j", ["s = + T[a c i j] W[c b a b] | c", "R[a b i j] += s[]"],
                                      scatter="zeroed")]).code()
        order = ["for (Index i = 0; i <= j; ++i)", "for (Index a = 0; a <= b; ++a) {", "double s = 0;",
                 "R[at4(a, b, i, j, v, v, o)] += s;", "double y = R[at4(a, b, i, j, v, v, o)];",
                 "if (a == b || i == j) y = 0;", "R[at4(a, b, i, j, v, v, o)] = y;",
                 "R[at4(b, a, i, j, v, v, o)] = -y;", "R[at4(a, b, j, i, v, v, o)] = -y;",
                 "R[at4(b, a, j, i, v, v, o)] = y;"]
        at = [d.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        with self.assertRaises(TermError):  # zeroed is for doubles blocks
            Routine("sci_nest3", "z", None, dict(SPACES, e="v", l="o"), {"G3": "v v v o o o"}, {"o": "No", "v": "Nv"},
                    ["double* G3", "int No", "int Nv"], None,
                    blocks=[NestBlock("a b c i j k", ["G3[a b c i j k] += G3[a b c i j k]"], scatter="zeroed")])
        for bad in ("i<=j j b a", "j i<=k b a"):
            with self.subTest(bad), self.assertRaises(TermError):
                nest(bad)
        with self.assertRaises(TermError):
            nest("j i<=j b a", combos={"K": ("a b i j", "+ T[a b i j] W[a b a b]")})

    def test_nested_guards_scatter_and_parts(self):
        spaces = dict(SPACES, e="v", l="o")
        arrays = dict(ARRAYS, G3="v v v o o o", T3="v v v o o o", Q="v v v v o o o o")
        args = ["double* G3", "const double* T3", "const double* F", "const double* W", "const double* Q",
                "double* R", "int No", "int Nv"]

        def nest(body, scatter=True, parts=None, **kw):
            blocks = None if parts else [NestBlock("a b c i j k", list(body), scatter=scatter)]
            return Routine("sci_nest3", "nested triples", None, spaces, arrays, {"o": "No", "v": "Nv"}, args, None,
                           optional=["F"], blocks=blocks, parts=parts, **kw)

        r = nest(["u = 0",
                  ("l", ["u: - F[l i] T3[a b c l j k]", "u: - F[l j] T3[a b c i l k]"]),
                  ("d", ["u: + W[d a d b] T3[d b c i j k]", "u: - F[i j] T3[a b d i j k]"]),
                  "G3[a b c i j k] += 1/2 u[]"])
        code = r.code()
        code = code[code.index("void sci_nest3("):]
        # A loop every line of which reads F is guarded once; elsewhere the line alone.
        self.assertIn("if (F)\n                for (Index l = 0; l < o; ++l) {", code)
        self.assertIn("for (Index d = 0; d < v; ++d) {\n                u += W[", code)
        self.assertIn("if (F)\n                  u -= F[at2(i, j, o)]", code)
        for loop in ("for (Index k = 0; k < o; ++k)", "for (Index j = 0; j <= k; ++j)",
                     "for (Index i = 0; i <= j; ++i)", "for (Index c = 0; c < v; ++c)",
                     "for (Index b = 0; b <= c; ++b)", "for (Index a = 0; a <= b; ++a) {"):
            self.assertIn(loop, code)
        tail = ["G3[at6(a, b, c, i, j, k, v, v, v, o, o)] += 0.5 * u;",
                "double y = G3[at6(a, b, c, i, j, k, v, v, v, o, o)];",
                "if (a == b || b == c || i == j || j == k) y = 0;",
                "amplitude::scatter_triples(G3, {a, b, c}, {i, j, k}, y, v, o);"]
        at = [code.index(t) for t in tail]
        self.assertEqual(at, sorted(at))
        self.assertIn("over a,b,c,i,j,k (canonical, each element then written on its signed copies):", r.equation())
        # Strictly canonical sets: no element with a repeated index is formed or zeroed.
        strict = Routine("sci_nest3", "strict", None, spaces, arrays, {"o": "No", "v": "Nv"}, args, None,
                         blocks=[NestBlock("a b c i j k", ["u = + W[d a b c] T3[d b c i j k] | d",
                                                           "G3[a b c i j k] += u[]"], scatter="strict")])
        code = strict.code()
        for loop in ("for (Index j = 0; j < k; ++j)", "for (Index i = 0; i < j; ++i)",
                     "for (Index b = 0; b < c; ++b)", "for (Index a = 0; a < b; ++a) {"):
            self.assertIn(loop, code)
        self.assertNotIn("y = 0;", code)
        self.assertIn("amplitude::scatter_triples(G3, {a, b, c}, {i, j, k}, y, v, o);", code)
        self.assertIn("over a,b,c,i,j,k (strictly canonical, each element then written on its signed copies):",
                      strict.equation())
        with self.assertRaises(TermError):
            NestBlock("a b c i j k", ["G3[a b c i j k] += W[a a a a]"], scatter="loose")
        # Quadruples are read through at8.
        q = nest(["u = 0", ("d l", ["u: + Q[a b c d i j k l] T3[d b c l j k]"]), "G3[a b c i j k] += u[]"])
        self.assertIn("Q[at8(a, b, c, d, i, j, k, l, v, v, v, v, o, o, o)]", q.code())
        # A nested block in a part takes the arrays it reads and writes.
        p = nest(None, parts=[("one", [NestBlock("a b c i j k", ["u = 0", "u: + W[d a b c] T3[d b c i j k] | d",
                                                                 "G3[a b c i j k] += u[]"])])])
        self.assertIn("  sci_nest3_one(G3, T3, W, o, v);", p.code())
        bad = {
            "scatter of two arrays": ["G3[a b c i j k] += W[a a a a]", "R[a b i j] += W[a a a a]"],
            "local from an optional array": ["t = + F[i j]", "G3[a b c i j k] += t[]"],
        }
        for what, body in bad.items():
            with self.subTest(what), self.assertRaises(TermError):
                nest(body).code()

    def test_nested_energy_sums(self):
        arrays = dict(ARRAYS, S="v v o", E="")
        args = ["const double* T", "const double* F", "double* E", "int No", "int Nv"]

        def nest(body, outer=("e",), steps=None):
            block = NestBlock("i j", list(body), order="i j", outer=list(outer))
            return Routine("sci_energy", "an energy", None, SPACES, arrays, {"o": "No", "v": "Nv"}, args, None,
                           scratch=["S"], blocks=steps or ["double e = 0;", block, "*E = e;"])

        r = nest([("k<=j", [("a b<=a", ["w = + T[a b i j] - T[b a i j]", "w: + F[k k] T[a b j i]",
                                         "S[a b k] = w[]", "S[b a k] = - w[]"]),
                            "f = [k == j ? 1.0 : 2.0]",
                            ("a b", ["d = + F[i i] - F[j j]", "y = + S[a b k]", "q = y[] / d[]",
                                     "e: + 1/4 f[] q[] y[]", "e: + 1/36 q[] y[]"])])])
        code = r.code()
        code = code[code.index("void sci_energy("):]
        order = ["double e = 0;", "for (Index i = 0; i < o; ++i)", "for (Index j = 0; j < o; ++j) {",
                 "for (Index k = 0; k <= j; ++k) {", "for (Index b = 0; b <= a; ++b) {",
                 "double w = T[at4(a, b, i, j, v, v, o)] - T[at4(b, a, i, j, v, v, o)];", "w += F[",
                 "S[at3(a, b, k, v, v)] = w;", "S[at3(b, a, k, v, v)] = -w;",
                 "const double f = k == j ? 1.0 : 2.0;", "const double d = F[", "const double y = S[",
                 "const double q = y / d;", "e += 0.25 * f * q * y;", "e += 1 * q * y / 36;", "*E = e;",
                 "arena_free(block);"]
        at = [code.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        eq = r.equation()
        for line in ["  over k<=j:", "      S[b,a,k] = -w", "    f = k == j ? 1.0 : 2.0", "      q = y / d"]:
            self.assertIn(line, eq)
        bad = {
            "accumulator not declared": [("k", ["g: + F[k k]"])],
            "quotient of a local not formed": [("k", ["q = y[] / d[]", "e: + q[]"])],
            "loop up to no outer index": [("k<=m", ["e: + F[k k]"])],
            "negative add to an array": [("k", ["S[a a k] += - F[k k]"])],
        }
        for what, body in bad.items():
            with self.subTest(what), self.assertRaises(TermError):
                nest(body).code()

    def test_packed_pairs_kronecker_and_guards(self):
        arrays = dict(ARRAYS, H="", Fv="v v", g="", gd="v v")
        args = ["double* H", "double* g", "const double* F", "const double* Fv", "const double* V", "int No",
                "int Nv", "int flag"]

        def packed(lines, output=("H", "b j", "a i"), walk="lower", offsets=("", ""), spaces=None):
            block = PackedBlock(output, lines, walk=walk, offsets=offsets)
            return Routine("sci_packed", "a packed matrix", None, spaces or SPACES, arrays, {"o": "No", "v": "Nv"},
                           args, None, blocks=[block])

        r = packed(["= delta[i j] Fv[b a] - delta[a b] F[j i]", "+= [flag == 0] 2 V[b i a j]", "-= V[a j b i]"],
                   offsets=("m", "m"))
        code = r.code()
        order = ["amplitude::for_vo_pairs(o, v, [&](Index i, Index a, Index j, Index b, Index p, Index q) {",
                 "double x = (i == j ? 1.0 : 0.0) * Fv[at2(b, a, v)] - (a == b ? 1.0 : 0.0) * F[at2(j, i, o)];",
                 "if (flag == 0) x += 2 * V[at4(b, i, a, j, v, o, v)];", "x -= V[at4(a, j, b, i, v, o, v)];",
                 "H[packed_index(m + q, m + p)] = x;"]
        at = [code.index(fragment) for fragment in order]
        self.assertEqual(at, sorted(at))
        self.assertEqual(r.equation(), ["H[m + bj,m + ai] over (b,j) <= (a,i), packed:",
                                        "  = delta[i,j] Fv[b,a] - delta[a,b] F[j,i]",
                                        "  += 2 V[b,i,a,j] where flag == 0", "  -= V[a,j,b,i]"])
        # Every (q, p) of two blocks, the offset on p's side.
        r = packed(["= V[b i a j]"], walk="all", offsets=("", "m"))
        self.assertIn("const Index p = m + at2(a, i, v);", r.code())
        self.assertIn("H[packed_index(at2(b, j, v), p)] = V[at4(b, i, a, j, v, o, v)];", r.code())
        # Guarded lines of a nested block and an output at a C++ position.
        nest = NestBlock("b a j i", [("if i == j", ["gd[a b] += Fv[a b]"]), ("if a == b", ["gd[a b] -= F[j i]"])],
                         order="i j a b")
        r = Routine("sci_fit", "a fit", None, SPACES, arrays, {"o": "No", "v": "Nv"}, args, None,
                    positions={"gd": ("a b", "g[packed_index(a, b)]")}, blocks=[nest])
        flat = " ".join(r.code().split())
        self.assertIn("if (i == j) { g[packed_index(a, b)] += Fv[at2(a, b, v)]; }", flat)
        self.assertIn("if (a == b) { g[packed_index(a, b)] -= F[at2(j, i, o)]; }", flat)
        self.assertIn("  where i == j:", r.equation())
        bad = {
            "free index twice": (["= delta[i j] Fv[b a] V[b i a j]"], {}),
            "index missing": (["= Fv[b a]"], {}),
            "Kronecker over two spaces": (["= delta[i a] Fv[b j]"], {}),
            "guard on no index or parameter": (["= V[b i a j]", "+= [c == 0] V[a j b i]"], {}),
            "guarded first line": (["= [flag == 0] V[b i a j]"], {}),
            "sum in a packed line": (["= V[b i a k] F[k j] | k"], {}),
            "lower triangle over two spaces": (["= V[b i a j]"], {"spaces": dict(SPACES, b="o", j="v")}),
            "two offsets of a triangle": (["= V[b i a j]"], {"offsets": ("m", "")}),
            "output with slots": (["= V[b i a j]"], {"output": ("Fv", "b j", "a i")}),
            "a letter named as a compound": (["= V[b i a j]"], {"output": ("H", "b j", "p i"),
                                                                  "spaces": dict(SPACES, p="v")}),
        }
        for what, (lines, options) in bad.items():
            with self.subTest(what), self.assertRaises(TermError):
                packed(lines, **options).code()

    def test_divided_products(self):
        r = routine("+ W[a b c d] T[c d i j] / 2 | d c", "- F[k i] T[a b k j] / 4 | k")
        code = r.code()
        self.assertIn("x += W[at4(a, b, c, d, v, v, v)] * T[at4(c, d, i, j, v, v, o)] / 2;", code)
        self.assertIn("x -= F[at2(k, i, o)] * T[at4(a, b, k, j, v, v, o)] / 4;", code)
        nest = NestBlock("a i", ["s = + F[i i] W[a a a a] / 2", "V[a i a i] = + s[] / 4"])
        r = Routine("sci_nest", "a nest", None, SPACES, ARRAYS, {"o": "No", "v": "Nv"}, ARGS, None, blocks=[nest])
        self.assertEqual(r.equation()[1:], ["  s = F[i,i] W[a,a,a,a] / 2", "  V[a,i,a,i] = s / 4"])
        for bad in ("+ 2 W[a b c d] T[c d i j] / 2 | d c", "+ W[a b c d] T[c d i j] / 1 | d c"):
            with self.subTest(bad), self.assertRaises(TermError):
                routine(bad)

    def test_committed_family_checks(self):
        from qvgen import unrestricted_doubles_terms
        files = unrestricted_doubles_terms.files()
        cpp = files[unrestricted_doubles_terms.CPP]
        self.assertEqual(cpp.count("\nvoid "), 2)
        for line in cpp.splitlines():
            self.assertLessEqual(len(line), 120, line)

    def test_family_lines(self):
        from qvgen import (cis_matrices, density_terms, hamiltonian_overlaps, quadratic_singles_terms, singles_terms,
                           triples_doubles_terms, triples_energy, triples_fifth_order, triples_singles_terms,
                           triples_source_terms, triples_triples_terms)
        for family, routines in ((cis_matrices, 12), (density_terms, 16), (singles_terms, 6), (hamiltonian_overlaps, 28),
                                 (triples_singles_terms, 6), (triples_doubles_terms, 10),
                                 (quadratic_singles_terms, 1), (triples_fifth_order, 3),
                                 (triples_source_terms, 2), (triples_triples_terms, 9),
                                 (triples_energy, 6)):
            cpp = family.files()[family.CPP]
            self.assertEqual(cpp.count("\nvoid "), routines)
            for line in cpp.splitlines():
                self.assertLessEqual(len(line), 120, line)
            for body in cpp.split("\nvoid ")[1:]:
                self.assertLessEqual(body[:body.index("\n}\n")].count("\n"), 150, body.split("(")[0])


class TriplesMatrixProducts(unittest.TestCase):
    """The element loops of the CCSDT product kernels: the images of an
    antisymmetriser against the parity of its permutations, and the refusals."""

    @staticmethod
    def parity(perm, base):
        p = [base.index(x) for x in perm]
        sign = 1
        for u in range(len(p)):
            for w in range(u + 1, len(p)):
                if p[u] > p[w]:
                    sign = -sign
        return sign

    def test_images_carry_the_parity_of_their_permutation(self):
        from qvgen.triples_matrix_products import PATTERNS, images
        for name in PATTERNS:
            base = "".join(sorted(PATTERNS[name].split()[0][1:]))
            imgs = images([name])
            self.assertEqual(len({"".join(m[x] for x in base) for _, m in imgs}), len(imgs), name)
            for sign, m in imgs:
                perm = "".join(m[x] for x in base)
                want = 1 if name.startswith("(") else self.parity(perm, base)
                self.assertEqual(sign, -want if name.startswith("-") else want, (name, perm))
        # Two antisymmetrisers: the outer one varies slowest, the signs multiply.
        imgs = images(["i/jk", "ab/c"])
        self.assertEqual(len(imgs), 9)
        self.assertEqual([s for s, _ in imgs], [1, -1, 1, -1, 1, -1, 1, -1, 1])
        self.assertEqual("".join(imgs[3][1][x] for x in "abcijk"), "abcjik")

    def test_a_line_is_one_expression_or_one_statement_an_image(self):
        from qvgen.triples_matrix_products import statement
        self.assertEqual(statement("t += 1/2 A(ab/c) z(a b c K)", ""),
                         ["t += 0.5 * (z(a, b, c, K) - z(a, c, b, K) + z(b, c, a, K));"])
        self.assertEqual(statement("t += A(-abc) z(a b c)", "")[0][:22], "t += -z(a, b, c) + z(a")
        self.assertEqual(statement("y -= each C(ijk) U1[a i]", ""),
                         ["y -= U1[at2(a, i, nv)];", "y -= U1[at2(a, j, nv)];", "y -= U1[at2(a, k, nv)];"])
        self.assertEqual(statement("R3[a b c i j k] += x * t", ""),
                         ["R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] += x * t;"])

    def test_refusals(self):
        from qvgen.triples_matrix_products import TableError, statement
        for bad in ("t += A(a/cb) z(a b c)",        # no such antisymmetriser
                    "t += A(ab/c) X2[a b c]",       # an array read at three of its four slots
                    "t += A(ab/c) z(a b c) + 1",    # a term it cannot read
                    "t += 1/3 A(ab/c) z(a b c)",    # a factor that is no binary fraction
                    "t = each C(abc) z(a b c)",     # each starts no accumulator
                    "t += each z(a b c)",           # each without an antisymmetriser
                    "t A(ab/c) z(a b c)"):          # a term without an operator
            with self.subTest(bad), self.assertRaises(TableError):
                statement(bad, "")
        from qvgen.triples_matrix_products import Nest
        with self.assertRaises(TableError):  # two accumulators for one sum
            Nest("a d", ["s t = sum(l) Fvo[d l] X1[a l]"]).code("")

    def test_a_nest_sums_each_accumulator_from_zero_in_its_loop(self):
        from qvgen.triples_matrix_products import Nest
        self.assertEqual(Nest("a d", ["s t = sum(l) Fvo[d l] ; X1[a l]", "IvvF[d a] = s"]).code(""), [
            "for (Index a = 0; a < nv; ++a)", "  for (Index d = 0; d < nv; ++d) {", "    double s = 0, t = 0;",
            "    for (Index l = 0; l < no; ++l) {", "      s += Fvo[at2(d, l, nv)];", "      t += X1[at2(a, l, nv)];",
            "    }", "    IvvF[at2(d, a, nv)] = s;", "  }"])

    def test_family_lines(self):
        from qvgen import triples_matrix_products as family
        cpp = family.files()[family.CPP]
        self.assertEqual(cpp.count("\nvoid ") + cpp.count("\ndouble "), 20)
        for line in cpp.splitlines():
            self.assertLessEqual(len(line), 120, line)
        for body in re.split(r"\n(?:void|double) ", cpp)[1:]:
            self.assertLessEqual(body[:body.index("\n}\n")].count("\n"), 150, body.split("(")[0])


class ProductRows(unittest.TestCase):
    """The product rows of the CCSDT kernels (qvgen/triples_product_rows.py)."""

    def code(self, row, scratch=()):
        from qvgen.triples_product_rows import Arrays
        return row.code(Arrays(list(scratch)), "")

    def test_a_product_takes_its_codes_and_leading_dimensions_from_the_slots(self):
        from qvgen.triples_product_rows import Product
        # Summed slots leading in A and B: A read transposed (-1), B as it stands (1).
        self.assertEqual(self.code(Product("WvoooP[c l j k] = sum(d e) Rvvvo[d e c l] X2[d e j k]"))[0].replace(
            "\n    ", " "), "mulmm_ld(Rvvvo, int(nv * nv), -1, X2, int(nv * nv), 1, WvoooP, int(nv * no), int(nv * no), "
                          "int(nv * nv), int(no * no), 1.0, 0.0);")
        # Trailing in both: A as it stands, B transposed with the columns' extent.
        line = self.code(Product("B[a b i j] = sum(k) T2[a b i k] Foo[j k]", when="Foo"))[0]
        self.assertTrue(line.startswith("if (Foo) mulmm_ld(T2, int(nv * nv * no), 1, Foo, int(no), -1, B,"), line)
        half = self.code(Product("Woooo[k l i j] = 1/2 sum(c d) V2[c d k l] X2[c d i j]"))[0]
        self.assertTrue(half.replace("\n    ", " ").endswith("0.5, 0.0);"), half)

    def test_a_gather_runs_its_slots_last_first_and_its_pairs_below_their_partner(self):
        from qvgen.triples_product_rows import Gather
        self.assertEqual(self.code(Gather("Y2r[a<b i l] = Y2[a b i l]"), [("Y2r", "v<v o o")]), [
            "for (Index l = 0; l < no; ++l)", "  for (Index i = 0; i < no; ++i)", "    for (Index b = 0; b < nv; ++b)",
            "      for (Index a = 0; a < b; ++a) Y2r[pair_at(a, b) + npv * (i + no * l)] = Y2[at4(a, b, i, l, nv, nv, "
            "no)];"])
        cond = self.code(Gather("T3k[d<e a i<j<k] = T3[d e a i j k]", when="n(d e) == n(i j k) - n(a)"),
                         [("T3k", "v<v v o<o<o")])
        self.assertIn("if (sp.bv(d) + sp.bv(e) == sp.bo(i) + sp.bo(j) + sp.bo(k) - sp.bv(a))", "\n".join(cond))

    def test_a_classed_product_writes_its_class_tables_before_the_product(self):
        from qvgen.triples_product_rows import Classed
        out = self.code(Classed("ZG[a<b i ; c j<k] = sum(l) Y2r[a<b i l] Gp[l c j<k]", rows="spin_class(n(a b) - n(i))",
                                k="n(l)", cols="spin_class(n(j k) - n(c))"),
                        [("Y2r", "v<v o o"), ("Gp", "o v o<o")])
        self.assertEqual(out[0], "Classed cZG = classed_alloc(npv * no, no, nv * npo);")
        self.assertIn("for (Index l = 0; l < no; ++l) cZG.kc[l] = sp.bo(l);", out)
        self.assertEqual(out[-1], "classed_product(ZG, cZG, Y2r, npv * no, 1, Gp, no, 1, 0.0);")

    def test_refusals(self):
        from qvgen.triples_product_rows import Classed, Gather, Product, TableError
        packed = [("Y2r", "v<v o o"), ("Gp", "o v o<o"), ("Rp", "v<v v<v")]
        for bad in (lambda: Product("WvoooP[c l j k] = sum(d e) Rvvvo[d c e l] X2[d e j k]"),  # summed slots inside
                    lambda: Product("WvoooP[c l j k] = sum(d e) Rvvvo[d e c l] X2[e d j k]"),  # two orders of the sum
                    lambda: Product("WvoooP[l c j k] = sum(d e) Rvvvo[d e c l] X2[d e j k]"),  # not rows then columns
                    lambda: Product("WvoooP[c l j k] = 1/3 sum(d e) Rvvvo[d e c l] X2[d e j k]"),  # inexact factor
                    lambda: Gather("Y2r[a b i l] = Y2[a b i l]"),                 # read at another packing
                    lambda: Gather("Y2r[a<b i l] = Y2[a b i m]"),                 # no loop runs m
                    lambda: Gather("Rp[d<e a<b] = Rvvvv[d e a b]", when="n(x) == 0"),  # a letter of no space
                    lambda: Classed("ZG[a<b i ; c j<k] = sum(l) Gp[l c j<k] Y2r[a<b i l]", rows="0", k="0",
                                    cols="0"),                                    # rows and columns exchanged
                    lambda: Classed("ZG[a<b i c j<k] = sum(l) Y2r[a<b i l] Gp[l c j<k]", rows="0", k="0", cols="0")):
            with self.assertRaises(TableError):
                self.code(bad(), packed)

    def test_family_lines(self):
        from qvgen import triples_product_rows as family
        cpp = family.files()[family.CPP]
        self.assertEqual(len(re.findall(r"\n(?:static )?void ", cpp)), 9)
        for line in cpp.splitlines():
            self.assertLessEqual(len(line), 120, line)
        for body in re.split(r"\n(?:static )?void ", cpp)[1:]:
            self.assertLessEqual(body[:body.index("\n}\n")].count("\n"), 150, body.split("(")[0])


if __name__ == "__main__":
    unittest.main()
