"""Tests of the loop-nest writer: the C++ of a line keeps the products and sums
in the order of the table, factors are exact, and a table that reads an index
no loop runs, sums an index no array reads, runs an index twice, gives an index
no space or cannot be read is refused."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvgen.loop_nests import Nest, NestError, Routine, routine, wrap  # noqa: E402
from qvgen.uci_cc02_products import ROUTINES, mirror  # noqa: E402
from qvgen import rci_cc02_products as rp  # noqa: E402

SPACES = {"i": "o", "j": "o", "a": "v", "b": "v", "m": "c"}


def written(*lines, loops="j i"):
    r = Routine("test", "const Side& s", [Nest(loops, list(lines))], spaces=SPACES, prefix=lambda n: "s." + n,
                what="a test")
    return routine(r)


class LoopNests(unittest.TestCase):
    def test_sum_into_a_local(self):
        text = written("double d = 0", "m a : d -= x[a m] (V[a i j m] + V[a j i m])", "f[i j] = d")
        self.assertIn("      for (Index m = 0; m < c; ++m)\n"
                      "        for (Index a = 0; a < v; ++a) d -= s.x(a, m) * (s.V(a, i, j, m) + s.V(a, j, i, m));",
                      text)
        self.assertIn("//      d -= sum_ma x[a,m] (V[a,i,j,m] + V[a,j,i,m])", text)
        self.assertIn("      s.f(i, j) = d;", text)

    def test_products_in_the_order_written(self):
        # (x 2) I and 2 (x I) round differently: the table's order is kept.
        text = written("double d = 0", "b : d += x[b i] 2 I[a b] - y[b j]", "f[i j] = d", loops="j i a")
        self.assertIn("d += s.x(b, i) * 2 * s.I(a, b) - s.y(b, j);", text.replace("\n", " ").replace("  ", ""))

    def test_leading_minus_and_exact_factors(self):
        text = written("double u = 0", "a : u += -x[a i] y[a j] + 1/2 z[a i]", "u w = 0", "f[i j] += 1/4 u")
        self.assertIn("u += -s.x(a, i) * s.y(a, j) + 0.5 * s.z(a, i);", text)
        self.assertIn("u = 0, w = 0;", text)
        self.assertIn("s.f(i, j) += 0.25 * u;", text)
        with self.assertRaises(NestError):
            written("f[i j] += 1/3 g[i j]")

    def test_scatter_statements_share_one_loop(self):
        text = written("const z = q[i j]", "a : r[a i] += V[a j] z ; r[a j] -= V[a i] z")
        self.assertIn("for (Index a = 0; a < v; ++a) {\n", text)
        self.assertIn("s.r(a, i) += s.V(a, j) * z;\n", text)
        self.assertIn("s.r(a, j) -= s.V(a, i) * z;\n", text)
        self.assertIn("for a: r[a,i] += V[a,j] z; r[a,j] -= V[a,i] z", text)

    def test_bounds_from_suffixes(self):
        text = written("double d = 0", "k:ob a:vb : d += x[a k] y[a k]", "f[i j] = d")
        self.assertIn("for (Index k = 0; k < ob; ++k)", text)
        self.assertIn("for (Index a = 0; a < vb; ++a)", text)

    def test_refusals(self):
        bad = [
            ("a : d += x[a k]",),             # k runs in no loop
            ("a b : d += x[a i]",),           # b summed, read by no array
            ("i : d += x[i]",),               # i runs twice
            ("e : d += x[e i]",),             # e has no space
            ("a : d += x[a i] $ y[a]",),      # cannot be read
            ("a : d x[a i]",),                # no assignment
            ("a : d += (x[a i] + y[a j]",),   # unclosed bracket
        ]
        for lines in bad:
            with self.assertRaises(NestError, msg=lines[0]):
                written("double d = 0", *lines)

    def test_long_lines_break_between_terms(self):
        text = "  x += " + " + ".join("s.A(a, b, c, %d) * s.B(%d, i)" % (k, k) for k in range(8)) + ";"
        chunks = wrap(text)
        self.assertGreater(len(chunks), 1)
        self.assertTrue(all(len(p) <= 120 for p in chunks))
        self.assertEqual(" ".join(p.strip() for p in chunks), text.strip())


class SpinMirror(unittest.TestCase):
    def test_mirror_exchanges_the_spins(self):
        n = mirror(Nest("k:ob a:va", ["x -= A.xov[b j] Ivvoo[a b j k] + B.xco[k m] Ioovc_ab[j k a m]",
                                      "W21[a k] = tab[a b k j]"]))
        self.assertEqual(n.loops, "k:oa a:vb")
        self.assertEqual(n.lines, ["x -= B.xov[b j] Ivvoo[b a k j] + A.xco[k m] Ioovc_ba[j k a m]",
                                   "W22[a k] = tab[b a j k]"])

    def test_mirror_twice_is_the_nest(self):
        for r in ROUTINES:
            for item in r.body:
                if isinstance(item, Nest) and "A." in " ".join(item.lines):
                    twice = mirror(mirror(item))
                    self.assertEqual((twice.loops, twice.lines), (item.loops, item.lines), r.name)



class RestrictedRouting(unittest.TestCase):
    """The restricted products read each <pq|rs> from the first passed block of
    an equivalent index order, as the kernels' first form did."""

    def test_every_pattern_reads_a_block_of_its_classes(self):
        self.assertEqual(len(rp.ROUTE), 81)
        for pattern, (name, order) in rp.ROUTE.items():
            self.assertEqual("".join(pattern[order[x]] for x in range(4)), name)
            earlier = rp.STORED[:rp.STORED.index(name)]
            for other in earlier:
                for o in rp.ORDERS:
                    self.assertNotEqual("".join(pattern[o[x]] for x in range(4)), other)

    def test_the_first_order_of_the_first_block(self):
        # <il|lj> is <ij|ll> = <ji|ll> in the passed oocc block: the order (0,3,2,1) comes before (3,0,1,2).
        i, j, l, a, b, k = ("i", "o"), ("j", "o"), ("l", "c"), ("a", "v"), ("b", "v"), ("k", "o")
        self.assertEqual(rp.V(i, l, l, j), "Voocc[i j l l]")
        self.assertEqual(rp.V(a, k, k, i), "Vvooo[a k k i]")
        self.assertEqual(rp.V(a, b, i, j), "Vvvoo[a b i j]")
        self.assertEqual(rp.V(i, a, j, b), "Vvovo[a i b j]")

    def test_generator_signs_and_zero_classes(self):
        self.assertEqual(rp.K(("a", "v"), ("m", "c")), ("+", "xvc[a m]"))
        self.assertEqual(rp.K(("m", "c"), ("a", "v")), ("-", "xvc[a m]"))
        self.assertIsNone(rp.K(("i", "o"), ("j", "o")))
        lines = rp.df(("a", "o"), ("b", "o"), "x")
        self.assertFalse([t for t in lines if t.startswith("u:o")])
        self.assertEqual(lines[0], "u:c : x += - xoc[a u] foc[b u] - xoc[b u] foc[a u]")

if __name__ == "__main__":
    unittest.main()
