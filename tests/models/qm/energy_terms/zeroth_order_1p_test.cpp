// The zeroth-order energy over a random parameter set: the gradient against
// central differences of the energy, the Hessian against central
// differences of the gradient, for every three-centre kind; the translation
// sum rule; the order of two atoms of different elements in the input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;

using QmZeroth = test::RandomSet;

TEST_F(QmZeroth, DerivativesAgainstDifferences) {
  const struct {
    const char* m;
    bool set2;
    int ekind;  // set in the header (the "m" line gives 0..3 of its own)
  } kinds[] = {{"m 1 0 0 0", false, -1}, {"m 1 eo 0 0", true, -1}, {"m 1 es 0 0", true, -1},
               {"m 1 ec 0 0", false, -1}, {"m 1 K*0.5 0 0 0", false, -1}};
  for (const auto& k : kinds) {
    alike_ = true;
    char* b = make(k.m, k.set2);
    if (qmp::getp(b, qmp::kind::ec)) {
      // Three-centre records of the triples ("ec" is one record per triple).
      const int nt = qmp::ntypes(b);
      for (int e = 0; e < nt * nt * (nt + 1) / 2; ++e) {
        char* p = qmp::getp(b, qmp::kind::ec) + 296 * e;
        const double d[6] = {0.4, 0.5, 0.3, 1.8, 2.0, 2.4};
        for (int x = 0; x < 6; ++x) qmp::setd(p, 8 * x, d[x]);
        for (int x = 6; x < 36; ++x) qmp::setd(p, 8 * x, 0.02 * std::sin(x + e));
        qmp::seti(p, 288, e % 2 ? 1 : 3);
      }
    }
    const int n = 4;
    std::vector<double> g(3 * n, 0.0), h(3 * n * (3 * n + 1) / 2, 0.0);
    qm_Ex0_1p(g.data(), kR4, kZ4, b, n);
    qm_Exx0_1p(h.data(), kR4, kZ4, b, n);
    double sum[3] = {0, 0, 0};
    for (int a = 0; a < n; ++a)
      for (int x = 0; x < 3; ++x) sum[x] += g[3 * a + x];
    for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-11) << k.m;
    for (int p = 0; p < 3 * n; ++p) {
      double xp[12], xm[12];
      for (int q = 0; q < 12; ++q) xp[q] = xm[q] = kR4[q];
      xp[p] += 1e-4;
      xm[p] -= 1e-4;
      double ep, em;
      qm_E0_1p(&ep, xp, kZ4, b, n, 0);
      qm_E0_1p(&em, xm, kZ4, b, n, 0);
      EXPECT_NEAR(g[p], (ep - em) / 2e-4, 1e-7 * std::max(1.0, std::fabs(g[p]))) << k.m << " " << p;
      std::vector<double> gp(3 * n, 0.0), gm(3 * n, 0.0);
      qm_Ex0_1p(gp.data(), xp, kZ4, b, n);
      qm_Ex0_1p(gm.data(), xm, kZ4, b, n);
      for (int q = 0; q < 3 * n; ++q) {
        const double d2 = (gp[q] - gm[q]) / 2e-4;
        const double hv = h[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p];
        EXPECT_NEAR(hv, d2, 1e-6 * std::max(1.0, std::fabs(d2))) << k.m << " " << p << "," << q;
      }
    }
    arena_free(b);
  }
}

TEST_F(QmZeroth, AtomOrderAndOneAtom) {
  char* b = make("m 1 0 0 0", false);
  const int32_t Z2[2] = {8, 1}, Z2r[2] = {1, 8};
  const double R2[6] = {0, 0, 0, 0.3, 1.1, 1.4}, R2r[6] = {0.3, 1.1, 1.4, 0, 0, 0};
  double e1, e2, e0;
  qm_E0_1p(&e1, R2, Z2, b, 2, 0);
  qm_E0_1p(&e2, R2r, Z2r, b, 2, 0);
  EXPECT_NEAR(e1, e2, 1e-13);
  qm_E0_1p(&e0, R2, Z2, b, 1, 0);
  double one;
  qm_E0_1p(&one, R2, Z2, b, 1, -1);
  EXPECT_EQ(one, 0.0);
  EXPECT_NE(e0, e1);
  std::vector<double> g(6, 0.0);
  qm_Ex0_1p(g.data(), R2, Z2, b, 1);
  for (double x : g) EXPECT_EQ(x, 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
