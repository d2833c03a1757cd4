// Radial functions of a basis block and the services over radial orbitals:
// values against the sum over primitives written out here, derivatives
// against central differences, the a r^2 > 40 cut-off, the sign convention
// against an independent scan, <r^p> against a Simpson quadrature, the
// core/valence/virtual lists as a permutation, and default occupations
// worked by hand.
#include "molecule/molecule_basis/atomic_radial.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// Per-l vectors of a block.
struct PerL {
  std::vector<std::vector<double>> v;
  std::vector<double*> p;
  PerL(const AtomicBasisBlock* b, std::function<int64_t(int)> size, double fill = 0.0) {
    for (int l = 0; l <= b->lmax; ++l) v.emplace_back(static_cast<size_t>(size(l)), fill);
    for (auto& x : v) p.push_back(x.data());
  }
};

// Radial function i of l from the staged shells, primitives with a r^2 > 40
// left out, and its derivative.
double radial_value(const std::vector<StagedShell>& shells, int l, int i, double r, double* deriv = nullptr) {
  double v = 0.0, d = 0.0;
  int seen = 0;
  for (const StagedShell& s : shells) {
    if (s.l != l || seen++ != i) continue;
    for (int k = 0; k < s.n; ++k) {
      const double a = s.exponent[k];
      if (a * r * r > 40.0) continue;
      const double e = std::exp(-a * r * r);
      v += s.c[0][k] * std::pow(r, l) * e;
      d += s.c[0][k] * ((l == 0 ? 0.0 : l * std::pow(r, l - 1)) - 2.0 * a * std::pow(r, l + 1)) * e;
    }
  }
  if (deriv) *deriv = d;
  return v;
}

class AtomicRadialTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells, int mode = 0) {
    return atbset(shells.data(), static_cast<int>(shells.size()), mode);
  }
};

// Shells sharing primitives across l (the powers r^l are built per primitive).
const std::vector<StagedShell> kShells = {staged_shell(0, {0.15, 1.2, 9.0}, {0.4, 0.7, -0.3}),
                                          staged_shell(1, {1.2, 0.5}, {1.0, 0.6}),
                                          staged_shell(0, {0.5}, {1.0}),
                                          staged_shell(2, {0.15, 9.0}, {0.9, 0.2}),
                                          staged_shell(1, {30.0}, {2.0}),
                                          staged_shell(2, {1.2}, {-0.5})};

TEST_F(AtomicRadialTest, ValuesAndDerivativesAgainstTheDirectSum) {
  AtomicBasisBlock* b = block(kShells);
  PerL val(
      b, [b](int l) { return b->nsl[l]; }, 7.0),
      der(
          b, [b](int l) { return b->nsl[l]; }, 7.0);
  PerL val0(
      b, [b](int l) { return b->nsl[l]; }, 7.0);
  for (double r : {0.0, 0.03, 0.4, 1.0, 1.7, 3.3, 6.0}) {
    atbfval(b, val.p.data(), der.p.data(), r);
    atbfval0(val0.p.data(), b, r);
    for (int l = 0; l <= 2; ++l)
      for (int i = 0; i < b->nsl[l]; ++i) {
        double d = 0.0;
        const double v = radial_value(kShells, l, i, r, &d);
        EXPECT_NEAR(val.v[l][i], v, 1e-14 * (1 + std::fabs(v))) << l << i << " r=" << r;
        EXPECT_EQ(val0.v[l][i], val.v[l][i]) << l << i << " r=" << r;
        // Central difference, away from the cut-off of every primitive.
        if (r > 0.0) {
          const double h = 1e-5;
          const double fd = (radial_value(kShells, l, i, r + h) - radial_value(kShells, l, i, r - h)) / (2.0 * h);
          EXPECT_NEAR(der.v[l][i], fd, 1e-7 * (1 + std::fabs(fd))) << l << i << " r=" << r;
        }
        EXPECT_NEAR(der.v[l][i], d, 1e-13 * (1 + std::fabs(d))) << l << i << " r=" << r;
      }
  }
}

TEST_F(AtomicRadialTest, PrimitivesBeyondTheCutOffAreSkipped) {
  // One s shell of two primitives; at r = sqrt(41 / 9) the tight one has a r^2 = 41.
  const std::vector<StagedShell> s = {staged_shell(0, {0.1, 9.0}, {1.0, 1e30})};
  AtomicBasisBlock* b = block(s);
  double v = 0.0, d = 0.0;
  double* pv = &v;
  double* pd = &d;
  const double r = std::sqrt(41.0 / 9.0);
  atbfval(b, &pv, &pd, r);
  EXPECT_DOUBLE_EQ(v, std::exp(-0.1 * r * r));  // exp(-41) * 1e30 would dominate
  EXPECT_DOUBLE_EQ(d, -0.2 * r * std::exp(-0.1 * r * r));
  // Beyond every primitive: exactly 0.
  atbfval(b, &pv, &pd, 25.0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(d, 0.0);
  atbfval0(&pv, b, 25.0);
  EXPECT_EQ(v, 0.0);
}

TEST_F(AtomicRadialTest, FitValuesTakeTheSShellsInOrder) {
  const std::vector<StagedShell> s = {staged_shell(1, {0.7}, {1.0}), staged_shell(0, {0.3, 2.0}, {0.5, 0.8}),
                                      staged_shell(2, {1.1}, {1.0}), staged_shell(0, {2.0, 50.0}, {-1.0, 3.0})};
  AtomicBasisBlock* fit = block(s);
  std::vector<double> v(3, 9.0), d(3, 9.0);
  for (double r : {0.0, 0.5, 1.3, 4.0}) {
    atafval(fit, v.data(), d.data(), r);
    for (int i = 0; i < 2; ++i) {
      double dref = 0.0;
      const double ref = radial_value(s, 0, i, r, &dref);
      EXPECT_NEAR(v[static_cast<size_t>(i)], ref, 1e-14) << i << " r=" << r;
      EXPECT_NEAR(d[static_cast<size_t>(i)], dref, 1e-13) << i << " r=" << r;
    }
    EXPECT_EQ(v[2], 9.0);  // only the two s shells are written
  }
  // A fit block without s shells writes nothing.
  AtomicBasisBlock* ponly = block({staged_shell(1, {0.7}, {1.0})});
  v[0] = 9.0;
  atafval(ponly, v.data(), d.data(), 1.0);
  EXPECT_EQ(v[0], 9.0);
}

// r phi(r) of an orbital on the 51 radii: the sign of the extreme, scanned
// here without atbfval0.
double extreme_sign(const std::vector<StagedShell>& s, int l, const double* c, int n) {
  double best = 0.0;
  for (int i = 0; i <= 50; ++i) {
    const double r = 0.005 * std::pow(2000.0, i / 50.0);
    double phi = 0.0;
    for (int p = 0; p < n; ++p) phi += c[p] * radial_value(s, l, p, r);
    if (std::fabs(r * phi) > std::fabs(best)) best = r * phi;
  }
  return best;
}

TEST_F(AtomicRadialTest, SignConvention) {
  const std::vector<StagedShell> s = {staged_shell(0, {0.05}, {1.0}), staged_shell(0, {0.8}, {1.0}),
                                      staged_shell(0, {12.0}, {1.0}), staged_shell(1, {0.3}, {1.0}),
                                      staged_shell(1, {3.0}, {1.0})};
  AtomicBasisBlock* b = block(s);
  // s: negative everywhere; positive everywhere; a node with the larger lobe
  // negative (outer), a node with the larger lobe positive. p: negative.
  std::vector<double> cs = {-1.0, -0.5, -0.2, 0.3, 0.1, 1.0, -1.0, 0.0, 3.0, 1.0, 0.0, -3.0};
  std::vector<double> cp = {-0.4, -1.0, 0.05, -1.0};
  const std::vector<double> cs0 = cs, cp0 = cp;
  double* C[2] = {cs.data(), cp.data()};
  const int32_t norb[2] = {4, 2};
  atfsign(C, b, norb, 1);
  const double want_s[4] = {-1, 1, -1, 1};  // factor applied
  for (int k = 0; k < 4; ++k) {
    EXPECT_GT(extreme_sign(s, 0, cs.data() + 3 * k, 3), 0.0) << k;
    for (int p = 0; p < 3; ++p) EXPECT_EQ(cs[3 * k + p], want_s[k] * cs0[3 * k + p]) << k << p;
  }
  for (int p = 0; p < 2; ++p) EXPECT_EQ(cp[p], -cp0[p]);
  for (int p = 0; p < 2; ++p) EXPECT_EQ(cp[2 + p], -cp0[2 + p]);  // r phi largest at the tight negative lobe
  EXPECT_GT(extreme_sign(s, 1, cp.data() + 2, 2), 0.0);
  // Orbitals beyond the counts (and lmax) are untouched.
  std::vector<double> cs2 = cs0;
  double* C2[2] = {cs2.data(), cp.data()};
  const int32_t one[2] = {1, 0};
  atfsign(C2, b, one, 0);
  EXPECT_EQ(cs2[0], 1.0);
  for (size_t i = 3; i < cs2.size(); ++i) EXPECT_EQ(cs2[i], cs0[i]);
}

TEST_F(AtomicRadialTest, ExpectationValuesAgainstQuadrature) {
  AtomicBasisBlock* b = block(kShells);
  atbnorm(b, 0);
  // Orbitals as arbitrary combinations: result = 4 pi int phi^2 r^(p+2) dr.
  std::vector<double> c0 = {0.7, -0.4, 0.2, 0.9}, c1 = {0.3, 0.8, -1.1, 0.5}, c2 = {1.0, 0.0, 0.4, -0.6};
  double* C[3] = {c0.data(), c1.data(), c2.data()};
  const int32_t norb[3] = {2, 2, 2};
  PerL res(b, [](int) { return 2; });
  // The references by Simpson's rule on [0, 30] (60000 intervals), every
  // power, degree and orbital in one pass over the points; r^(p+2) phi^2
  // vanishes at 0 for p >= -1.
  const int powers[4] = {1, 2, -1, 0};
  double ref[4][3][2] = {};
  const int m = 60000;
  const double h = 30.0 / m;
  std::vector<double> e(b->np);
  for (int i = 1; i <= m; ++i) {
    const double r = i * h;
    const double w = i == m ? 1.0 : i % 2 == 1 ? 4.0 : 2.0;
    for (int q = 0; q < b->np; ++q) e[q] = std::exp(-b->exps[q] * r * r);
    for (int l = 0; l <= 2; ++l) {
      const int n = b->nsl[l];
      double phi[2] = {0.0, 0.0};
      for (int j = 0; j < n; ++j) {
        double f = 0.0;
        for (int q = 0; q < b->np; ++q) f += b->c1[q * b->ns + b->fsl[l] + j] * e[q];
        f *= std::pow(r, l);
        for (int k = 0; k < 2; ++k) phi[k] += C[l][k * n + j] * f;
      }
      for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 2; ++k) ref[t][l][k] += w * phi[k] * phi[k] * std::pow(r, powers[t] + 2);
    }
  }
  for (int t = 0; t < 4; ++t) {
    const int p = powers[t];
    atffr(res.p.data(), C, b, norb, p, 2);
    for (int l = 0; l <= 2; ++l)
      for (int k = 0; k < 2; ++k) {
        const double want = 4.0 * kPi * ref[t][l][k] * h / 3.0;
        EXPECT_NEAR(res.v[l][k], want, 1e-8 * std::fabs(want)) << "p=" << p << " l=" << l << " k=" << k;
      }
  }
  // Coefficient mode 1 with zero small components: the same numbers.
  std::vector<StagedShell> s1 = kShells;
  AtomicBasisBlock* b1 = block(s1, 1);
  atbnorm(b1, 0);
  PerL res0(b, [](int) { return 2; }), res1(b, [](int) { return 2; });
  atffr(res0.p.data(), C, b, norb, 2, 2);
  atffr(res1.p.data(), C, b1, norb, 2, 2);
  for (int l = 0; l <= 2; ++l)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(res1.v[l][k], res0.v[l][k], 1e-13 * res0.v[l][k]);
  // With small components the small metric enters: a larger value.
  for (StagedShell& s : s1)
    for (int i = 0; i < s.n; ++i) s.c[1][i] = 0.1 * s.c[0][i];
  AtomicBasisBlock* b2 = block(s1, 1);
  atbnorm(b2, 0);
  atffr(res1.p.data(), C, b2, norb, 2, 2);
  for (int l = 0; l <= 2; ++l)
    for (int k = 0; k < 2; ++k) EXPECT_GT(res1.v[l][k], res0.v[l][k]);
}

// Block with core and minimal-basis shells per l set by hand.
AtomicBasisBlock* counted(AtomicBasisBlock* b, std::vector<int> core, std::vector<int> minimal) {
  int ncore = 0, nmin = 0;
  for (int l = 0; l <= b->lmax; ++l) {
    b->ncorel[l] = core[static_cast<size_t>(l)];
    b->nminl[l] = minimal[static_cast<size_t>(l)];
    ncore += (2 * l + 1) * std::min(core[static_cast<size_t>(l)], b->nsl[l]);
    nmin += (2 * l + 1) * std::min(std::max(minimal[static_cast<size_t>(l)], core[static_cast<size_t>(l)]), b->nsl[l]);
  }
  b->ncore = ncore;
  b->nmin = nmin;
  return b;
}

TEST_F(AtomicRadialTest, CoreValenceVirtualListsOfOneBlock) {
  // s s s p p d: functions s0 s1 s2 | p 3..5, p 6..8 | d 9..13.
  AtomicBasisBlock* b =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {2.0}, {1.0}), staged_shell(0, {3.0}, {1.0}),
             staged_shell(1, {1.0}, {1.0}), staged_shell(1, {2.0}, {1.0}), staged_shell(2, {1.0}, {1.0})});
  counted(b, {1, 0, 0}, {2, 1, 0});
  std::vector<int32_t> core(14, -1), val(14, -1), virt(14, -1);
  aticov(core.data(), val.data(), virt.data(), b, 100);
  EXPECT_EQ(std::vector<int32_t>(core.begin(), core.begin() + 2), (std::vector<int32_t>{100, -1}));
  EXPECT_EQ(std::vector<int32_t>(val.begin(), val.begin() + 5), (std::vector<int32_t>{101, 103, 104, 105, -1}));
  EXPECT_EQ(std::vector<int32_t>(virt.begin(), virt.begin() + 10),
            (std::vector<int32_t>{102, 106, 107, 108, 109, 110, 111, 112, 113, -1}));
  // No core shells: the core list stays empty, valence starts with the first function.
  counted(b, {0, 0, 0}, {1, 1, 0});
  std::fill(core.begin(), core.end(), -1);
  std::fill(val.begin(), val.end(), -1);
  aticov(core.data(), val.data(), virt.data(), b, 0);
  EXPECT_EQ(core[0], -1);
  EXPECT_EQ(std::vector<int32_t>(val.begin(), val.begin() + 5), (std::vector<int32_t>{0, 3, 4, 5, -1}));
}

TEST_F(AtomicRadialTest, ListsOverAtomsArePermutationOfAllFunctions) {
  AtomicBasisBlock* a =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {2.0}, {1.0}), staged_shell(1, {1.0}, {1.0}),
             staged_shell(1, {2.0}, {1.0}), staged_shell(2, {1.0}, {1.0})});  // nf 13
  counted(a, {1, 0, 0}, {2, 1, 0});
  AtomicBasisBlock* h =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {0.2}, {1.0}), staged_shell(1, {1.0}, {1.0})});  // nf 5
  counted(h, {0, 0}, {1, 0});
  AtomicBasisBlock* blocks[3] = {a, h, a};
  const int nf = 2 * a->nf + h->nf;
  const int ncore = 2 * a->ncore + h->ncore, nmin = 2 * a->nmin + h->nmin;
  ASSERT_EQ(nf, 31);
  ASSERT_EQ(ncore, 2);
  ASSERT_EQ(nmin, 2 * 5 + 1);
  std::vector<int32_t> all(static_cast<size_t>(nf) + 1, -1);
  bficov(all.data(), all.data() + ncore, all.data() + nmin, blocks, 3);
  EXPECT_EQ(all[static_cast<size_t>(nf)], -1);  // nothing written beyond
  std::vector<int32_t> sorted(all.begin(), all.begin() + nf);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < nf; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
  // Each list in basis order; the core functions are the first s of each heavy atom.
  EXPECT_EQ(all[0], 0);
  EXPECT_EQ(all[1], 18);
  for (int i = 1; i < nf; ++i) {
    if (i == ncore || i == nmin) continue;  // a new list begins
    EXPECT_LT(all[static_cast<size_t>(i - 1)], all[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(std::vector<int32_t>(all.begin() + 2, all.begin() + 11),
            (std::vector<int32_t>{1, 2, 3, 4, 13, 19, 20, 21, 22}));
}

TEST_F(AtomicRadialTest, DefaultOccupations) {
  // s: 3 electrons over two shells (2, 1), a third shell empty; p: 4
  // electrons (4/3 each, the second p shell empty); d: 10 over one shell.
  AtomicBasisBlock* b =
      block({staged_shell(0, {1.0}, {1.0}), staged_shell(0, {2.0}, {1.0}), staged_shell(0, {3.0}, {1.0}),
             staged_shell(1, {1.0}, {1.0}), staged_shell(1, {2.0}, {1.0}), staged_shell(2, {1.0}, {1.0})});
  b->nell[0] = 3, b->nell[1] = 4, b->nell[2] = 10;
  std::vector<double> occ(15, -9.0);
  ato1n(occ.data(), b);
  const std::vector<double> want = {2, 1, 0, 4.0 / 3, 4.0 / 3, 4.0 / 3, 0, 0, 0, 2, 2, 2, 2, 2, -9.0};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(occ[i], want[i]) << i;
  // An s shell with one electron gets 1; p with 7 gets 2 then 1/3; a
  // negative count places nothing.
  b->nell[0] = 1, b->nell[1] = 7, b->nell[2] = -2;
  AtomicBasisBlock* h = block({staged_shell(0, {1.0}, {1.0})});
  h->nell[0] = 1;
  AtomicBasisBlock* blocks[2] = {b, h};
  std::fill(occ.begin(), occ.end(), -9.0);
  bfo1n(occ.data(), blocks, 2);
  const std::vector<double> want2 = {1, 0, 0, 2, 2, 2, 1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0, 0, 0, 1};
  for (size_t i = 0; i < want2.size(); ++i) EXPECT_DOUBLE_EQ(occ[i], want2[i]) << i;
}

}  // namespace
}  // namespace qv
