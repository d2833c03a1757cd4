// Overlap multipoles: Jacobians, gradient and Hessian of the backward pass
// against central differences; odd degrees cancel between opposite partners.
#include "models/mm/force_field/overlap_multipoles.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::overlap_multipoles_test {
namespace {

// C with degrees 1..3, H with degree 1; tb rows in both directions, one of
// them the pure direction (k = 1).
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { q } C 0 H 0
pa { Lt } C 3 H 1
sb { si } C 1 H 1.0 C 1 C 1.0
tb { c1 c2 c3 a o k }
 C 1 H 0.7 -0.4 0.3 1.3 2.0 0
 H 1 C 0.5 0.0 0.0 0.0 0.0 1
 C 1 C 0.9 0.6 -0.2 1.1 2.9 0
 C 0 H 0.2 0.3 0.1 1.0 3.9 0
 H 0 H 0.4 0.0 0.0 1.2 3.4 0
$end
)";

class OverlapMultipoles : public test::MmSystemTest {
 protected:
  void forward(std::vector<double>& M, std::vector<double>& S, const double* x = nullptr) {
    const MmSystem s = at(x);
    M.assign(m_.nLt, 0);
    S.assign(m_.sLt, 0);
    mm_Omb(M.data(), S.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_.Lt, s, m_.nLt, m_.sLt);
  }
};

TEST_F(OverlapMultipoles, DerivativesMatchDifferences) {
  build(kSet);
  const int N = m_.system.N, K = 3 * N, nM = m_.nLt, nS = m_.sLt;
  EXPECT_EQ(nM, 2 * 15 + 6 * 3);
  EXPECT_EQ(nS, 2 * 3 + 6);
  std::vector<double> M(nM), S(nS), dM(K * nM, 0.0), dS(K * nS, 0.0);
  mm_Omb(M.data(), S.data(), dM.data(), dS.data(), nullptr, nullptr, nullptr, nullptr, m_.Lt, m_.system, nM, nS);
  std::vector<double> gM(nM), gS(nS);
  for (int q = 0; q < nM; ++q) gM[q] = std::sin(1.0 + q);
  for (int q = 0; q < nS; ++q) gS[q] = std::cos(2.0 + q);
  auto gradient = [&](const double* x, double* g, double* H) {
    const MmSystem s = at(x);
    std::fill(g, g + K, 0.0);
    mm_Omb(nullptr, nullptr, nullptr, nullptr, g, H, gM.data(), gS.data(), m_.Lt, s, nM, nS);
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K), H(K * (K + 1) / 2, 0.0);
  gradient(x.data(), g.data(), H.data());
  const double h = 2e-5;  // the steep degree-3 profiles need the short step
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, q = x, Mp, Sp, Mq, Sq, gp(K), gq(K);
    p[k] += h;
    q[k] -= h;
    forward(Mp, Sp, p.data());
    forward(Mq, Sq, q.data());
    double e = 0;
    for (int a = 0; a < nM; ++a) {
      const double fd = (Mp[a] - Mq[a]) / (2 * h);
      EXPECT_NEAR(dM[k * nM + a], fd, 1e-7) << k << " " << a;
      e += gM[a] * fd;
    }
    for (int a = 0; a < nS; ++a) {
      const double fd = (Sp[a] - Sq[a]) / (2 * h);
      EXPECT_NEAR(dS[k * nS + a], fd, 1e-7) << k << " " << a;
      e += gS[a] * fd;
    }
    EXPECT_NEAR(g[k], e, 1e-7) << k;
    gradient(p.data(), gp.data(), nullptr);
    gradient(q.data(), gq.data(), nullptr);
    test::expect_hessian_row(H.data(), k, gp.data(), gq.data(), K, h, 1e-6);
  }
  for (int c = 0; c < 3; ++c) {
    double t = 0;
    for (int i = 0; i < N; ++i) t += g[3 * i + c];
    EXPECT_NEAR(t, 0.0, 1e-12);
  }
}

TEST_F(OverlapMultipoles, OppositePartnersCancelOddDegrees) {
  // H-C-H on a line, both C-H bonds alike: degree 1 and 3 vanish, degree 2
  // doubles, and S is twice one partner's square.
  build(kSet, {{6, 0, 0, 0, "C", {1, 2}}, {1, 0, 0, 2.06, "H", {0}}, {1, 0, 0, -2.06, "H", {0}}});
  std::vector<double> M, S;
  forward(M, S);
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(M[q], 0.0, 1e-15);
  for (int q = 8; q < 15; ++q) EXPECT_NEAR(M[q], 0.0, 1e-15);
  double two = 0;
  for (int q = 3; q < 8; ++q) two += M[q] * M[q];
  EXPECT_NEAR(S[1], 0.5 * two, 1e-14);  // each partner's square is a quarter of |2p|^2
  EXPECT_GT(S[0], 0.0);
  // The hydrogens' own dipoles (the k = 1 row H->C: pure direction, 0.5 x unit).
  EXPECT_NEAR(M[15] * M[15] + M[16] * M[16] + M[17] * M[17], S[3], 1e-15);
}

}  // namespace
}  // namespace qv::overlap_multipoles_test
