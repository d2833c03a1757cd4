// Multipoles of regularised Coulomb fits: the penalty block holds only the
// same-atom pairs of non-s functions; the first fit (w = 0) is the plain fit
// c = V^-1 v, whose error x - 1/2 v . c is checked against a direct solve,
// and its table holds the nuclear charges minus c_i q_i at each function's
// component; with the penalty the non-s share of the fit falls.
#include "properties/analysis/atomic_multipoles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "property_fixture.hpp"

namespace qv {
namespace {

// Four functions: atom 0 s, p (m 0, 1), atom 1 s.
const std::vector<int32_t> kLabels{0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0};

TEST(AtomicMultipoles, PenaltyBlockAndTable) {
  std::vector<double> M(10), P(10, 0.0);
  for (int e = 0; e < 10; ++e) M[e] = e + 1.0;
  atfitVnn(P.data(), M.data(), kLabels.data(), 4, 2.0);
  // Packed (1,1) = 2, (2,1) = 4, (2,2) = 5; every other element is 0.
  for (int e = 0; e < 10; ++e) EXPECT_EQ(P[e], (e == 2 || e == 4 || e == 5) ? 2.0 * M[e] : 0.0) << e;
  int L = -1, atoms = -1;
  atfitLm(&L, &atoms, kLabels.data(), 4);
  EXPECT_EQ(L, 1);
  EXPECT_EQ(atoms, 2);
  const std::vector<double> c{1.0, 2.0, 3.0, 4.0}, q{0.5, 0.25, 0.125, 2.0}, Z{8.0, 1.0};
  std::vector<double> table(8);
  atfitXn(table.data(), c.data(), q.data(), Z.data(), kLabels.data(), 1, 2, 4);
  EXPECT_EQ(table, (std::vector<double>{8.0 - 0.5, -2.0 * 0.25, -3.0 * 0.125, 0.0, 1.0 - 8.0, 0.0, 0.0, 0.0}))
      << "p function m 0 sits at l^2 + m = 1, m 1 at 2";
}

class MultipoleFits : public PropertyRecords {};

TEST_F(MultipoleFits, PlainFitFirstThenPenalised) {
  // A positive definite metric and overlap.
  const std::vector<double> V{4.0, 1.0, 3.0, 0.5, 0.2, 2.5, 0.3, 0.1, 0.4, 3.5};
  const std::vector<double> S{2.0, 0.3, 1.5, 0.1, 0.2, 1.2, 0.2, 0.1, 0.1, 1.8};
  const std::vector<double> v{1.0, -0.5, 0.7, 2.0}, q{1.0, 0.6, 0.6, 1.0}, Z{3.0, 1.5};
  std::vector<double> A(V);
  A.insert(A.end(), S.begin(), S.end());
  disk_write("fit_A", 0, A.data(), 8 * 20);
  disk_write("fit_v", 0, v.data(), 8 * 4);
  disk_write("fit_Q", 0, Z.data(), 8 * 2);
  disk_write("fit_q", 0, q.data(), 8 * 4);
  disk_write("fit_l", 0, kLabels.data(), 4 * 16);
  const double x = 5.0;
  testing::internal::CaptureStdout();
  atfit("fit_A", "fit_v", "fit_Q", "fit_q", "fit_l", 4, x, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // Direct solve of V c = v (Gaussian elimination on the full matrix).
  double F[4][5];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) F[i][j] = i >= j ? V[i * (i + 1) / 2 + j] : V[j * (j + 1) / 2 + i];
    F[i][4] = v[i];
  }
  for (int k = 0; k < 4; ++k)
    for (int i = k + 1; i < 4; ++i) {
      const double f = F[i][k] / F[k][k];
      for (int j = k; j < 5; ++j) F[i][j] -= f * F[k][j];
    }
  double c[4];
  for (int i = 3; i >= 0; --i) {
    double s = F[i][4];
    for (int j = i + 1; j < 4; ++j) s -= F[i][j] * c[j];
    c[i] = s / F[i][i];
  }
  double vc = 0.0;
  for (int i = 0; i < 4; ++i) vc += v[i] * c[i];
  const std::regex fit(R"( w = (\S+): h = \S+, \S+; e = (\S+); v = (\S+), s = \S+)");
  std::vector<double> e, pv;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), fit); it != std::sregex_iterator(); ++it) {
    e.push_back(std::stod((*it)[2]));
    pv.push_back(std::stod((*it)[3]));
  }
  ASSERT_EQ(e.size(), 26u) << out;
  EXPECT_NEAR(e[0], x - 0.5 * vc, 1e-7);
  EXPECT_NE(out.find("\nL=1 Nr=2\n"), std::string::npos);
  // Total charge of the plain fit: nuclei minus the fitted s charges.
  const std::regex total(R"( q =\s*(\S+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, total));
  EXPECT_NEAR(std::stod(m[1]), 4.5 - c[0] * q[0] - c[3] * q[3], 1e-7);
  EXPECT_LT(pv.back(), 1e-3 * pv.front());
  for (size_t k = 1; k < pv.size(); ++k) EXPECT_LE(pv[k], pv[k - 1] * (1 + 1e-9));
}

}  // namespace
}  // namespace qv
