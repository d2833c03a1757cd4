"""Tests of fit_sto_ng.py and of the table it wrote (src/molecule/molecule_basis/sto_ng_table.hpp).

References: the radial integrals against composite Simpson quadrature; the
two erfcx branches against each other and against math.erfc; the given
rows reproduced by a fresh fit; every committed row checked with the closed
forms for unit norm, coefficients that solve the normal equations, zero
gradient (a stationary point) and the residual it states.
"""

import decimal
import math
import os
import re
import sys
import unittest
from decimal import Decimal as D

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit_sto_ng as fs  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADER = os.path.join(TOP, "src", "molecule", "molecule_basis", "sto_ng_table.hpp")


def simpson_integrals(kmax, a, steps=40000):
    """int_0^R r^k exp(-r - a r^2) dr, k = 0 .. kmax, by Simpson's rule; the
    integrand is below 1e-30 of its integral beyond R."""
    upper = min(80.0, 9.0 / math.sqrt(a))
    h = upper / steps
    sums = [0.0] * (kmax + 1)
    for i in range(steps + 1):
        r = i * h
        w = 1 if i in (0, steps) else (4 if i % 2 else 2)
        e = w * math.exp(-r - a * r * r)
        p = 1.0
        for k in range(kmax + 1):
            sums[k] += e * p
            p *= r
    return [s * h / 3 for s in sums]


class Integrals(unittest.TestCase):
    def setUp(self):
        self.ctx = decimal.localcontext()
        self.ctx.__enter__()
        decimal.getcontext().prec = 50
        self.pi = fs.pi_decimal()

    def tearDown(self):
        self.ctx.__exit__(None, None, None)

    def test_pi(self):
        self.assertEqual(float(self.pi), math.pi)
        self.assertEqual(str(self.pi)[:32], "3.141592653589793238462643383279")

    def test_erfcx_branches(self):
        # Both sides of the switch at x = 5 against each other, and small x
        # against math.erfc.
        for x in ("0.3", "1.7", "4.9"):
            v = fs.erfcx(D(x), self.pi)
            ref = math.exp(float(x) ** 2) * math.erfc(float(x))
            self.assertAlmostEqual(float(v) / ref, 1.0, delta=1e-14)
        below = fs.erfcx(D("5"), self.pi)
        with decimal.localcontext() as ctx:
            ctx.prec = 50
            above = fs.erfcx(D("5.0000000000000000000000000000000000000001"), self.pi)
        # d/dx erfcx = 2x erfcx - 2/sqrt(pi): the 1e-40 step changes it by ~1e-40.
        self.assertLess(abs(below - above), D("1e-38"))

    def test_radial_integrals_against_quadrature(self):
        for a in (0.003, 0.1, 1.0, 30.0):
            ref = simpson_integrals(16, a)
            got = fs.radial_integrals(16, D(a), self.pi)
            for k in range(17):
                with self.subTest(a=a, k=k):
                    self.assertAlmostEqual(float(got[k]) / ref[k], 1.0, delta=1e-9)

    def test_precision_does_not_change_digits(self):
        # At 50 and 100 digits the integrals agree far beyond a double.
        low = fs.radial_integrals(16, D("0.002"), self.pi)
        with decimal.localcontext() as ctx:
            ctx.prec = 100
            high = fs.radial_integrals(16, D("0.002"), fs.pi_decimal())
        for a, b in zip(low, high):
            self.assertLess(abs(a - b) / b, D("1e-40"))


class GivenRows(unittest.TestCase):
    def test_fit_reproduces_given_rows(self):
        for (ng, n, l), pairs in fs.GIVEN.items():
            if (n, l) != (1, 0) or ng != 2:
                continue   # the others are checked through the committed table
            a, c, _, gmax = fs.fit_row(n, l, ng)
            self.assertEqual([float(v) for v in a], [p[0] for p in pairs])
            self.assertEqual([float(v) for v in c], [p[1] for p in pairs])
            self.assertLess(gmax, D("1e-80"))


def read_table(path):
    """{ng: [(row numbers, name, residual)]} from the generated header."""
    with open(path, encoding="ascii") as f:
        text = f.read()
    tables = {}
    for m in re.finditer(r"kNg(\d)\[(\d+)\]\[(\d+)\] = \{(.*?)\n\};", text, re.S):
        ng, rows, width = int(m.group(1)), int(m.group(2)), int(m.group(3))
        entries = re.findall(r"// (\d)([spdfghi]), residual (\S+)\s*\{([^}]*)\},", m.group(4))
        tables[ng] = (rows, width, [([float(x) for x in e[3].split(",")], int(e[0]),
                                     "spdfghi".index(e[1]), float(e[2])) for e in entries])
    return tables


class CommittedTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(HEADER):
            raise unittest.SkipTest("table not generated")
        cls.tables = read_table(HEADER)

    def test_shape_and_order(self):
        self.assertEqual(sorted(self.tables), [2, 3, 4, 5, 6])
        for ng, (rows, width, entries) in self.tables.items():
            nmax = fs.TABLE_NMAX[ng]
            self.assertEqual(rows, nmax * (nmax + 1) // 2)
            self.assertEqual(width, 2 * ng)
            self.assertEqual([(n, l) for _, n, l, _ in entries],
                             [(n, l) for n in range(1, nmax + 1) for l in range(n)])
            for nums, _, _, _ in entries:
                self.assertEqual(len(nums), 2 * ng)
                exps = nums[0::2]
                self.assertTrue(all(x > 0 for x in exps))
                self.assertEqual(exps, sorted(exps, reverse=True))

    def test_given_rows_in_table(self):
        for (ng, n, l), pairs in fs.GIVEN.items():
            nums = self.tables[ng][2][fs.row_index(n, l)][0]
            self.assertEqual(nums, [v for p in pairs for v in p])

    def test_rows_are_normalised_stationary_fits(self):
        with decimal.localcontext() as ctx:
            ctx.prec = 50
            for ng, (_, _, entries) in self.tables.items():
                for nums, n, l, resid in entries:
                    with self.subTest(ng=ng, n=n, l=l):
                        p = fs.Problem(n, l)
                        a = [D(x) for x in nums[0::2]]
                        c = [D(x) for x in nums[1::2]]
                        f, c_ls, grad = p.evaluate(a)
                        # Normal equations: table coefficients = S^-1 b / sqrt(F).
                        for ct, cl in zip(c, c_ls):
                            self.assertAlmostEqual(float(ct / (cl / f.sqrt())), 1.0, delta=1e-13)
                        # Unit norm in the measure 4 pi int f^2 r^2 dr.
                        norm = sum(ci * cj * p.s_const / ((ai + aj) ** (l + 1) * (ai + aj).sqrt())
                                   for ai, ci in zip(a, c) for aj, cj in zip(a, c))
                        self.assertAlmostEqual(float(norm), 1.0, delta=1e-14)
                        # A maximum of F: gradient zero to the rounding of the printed exponents.
                        self.assertLess(max(abs(float(g)) for g in grad), 1e-12)
                        self.assertAlmostEqual(float(1 - f) / resid, 1.0, delta=1e-3)


if __name__ == "__main__":
    unittest.main()
