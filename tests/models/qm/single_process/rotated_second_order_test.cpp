// The second-order correction of rotated orbitals on random matrices (n = 7;
// two closed, two open, three virtual orbitals, and none open), the
// reference orbitals the eigenvectors of G: the gradient against central
// differences of E2 at zero and at random amplitudes, the second derivative
// at zero against central differences of the gradient along a random
// direction; at zero amplitudes E2 is that of the reference orbitals; the
// two printing checks report only small deviations.
#include "models/qm/single_process/rotated_second_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/single_process/second_order_vo.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::rotated_second_order_test {
namespace {

using Vec = std::vector<double>;

TEST(QmRotatedSecondOrder, GradientAndSecondDerivativeAgainstDifferences) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
  constexpr int n = 7;
  std::mt19937 g(12);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  Vec Fc(packed_size(n)), Fs(Fc.size()), G(Fc.size());
  for (double& x : Fc) x = u(g);
  for (double& x : Fs) x = 0.3 * u(g);
  for (double& x : G) x = 0.5 * u(g);
  for (int i = 0; i < n; ++i) G[packed_size(i) + i] = -1.0 + 0.4 * i, Fc[packed_size(i) + i] += -1.0 + 0.4 * i;
  Vec C0(n * n, 0.0), e0(n), A(G);
  for (int i = 0; i < n; ++i) C0[i * n + i] = 1.0;
  jacdiag(A.data(), C0.data(), e0.data(), n, n);
  ordev(C0.data(), e0.data(), n, n, 1);
  for (int ns : {2, 0}) {
    const int nc = 2, nv = n - nc - ns, L = nc * ns + nc * nv + ns * nv;
    auto e2 = [&](const Vec& T, Vec* gr) {
      double E = 0.0;
      Vec gl(L);
      qm_E2voT2_1p(&E, gl.data(), T.data(), Fc.data(), Fs.data(), G.data(), C0.data(), nc, ns, n);
      if (gr) *gr = gl;
      return E;
    };
    // At zero: the correction of the reference orbitals.
    {
      Vec P1(Fc.size(), 0.0), P1s(P1), P2(P1), W(n * n, 0.0);
      double want = 0.0;
      qm_E2vo_1p(&want, P1.data(), P1s.data(), P2.data(), W.data(), Fc.data(), Fs.data(), G.data(), C0.data(),
                 e0.data(), nc, ns, n, 1);
      EXPECT_LT(want, -1e-3);
      EXPECT_NEAR(e2(Vec(L, 0.0), nullptr), want, 1e-13) << ns;
    }
    Vec T1(L);
    for (double& t : T1) t = 0.2 * u(g);
    const double h = 1e-5;
    for (const Vec& T : {Vec(L, 0.0), T1}) {
      Vec gr;
      e2(T, &gr);
      double big = 0.0;
      for (int k = 0; k < L; ++k) {
        Vec p(T), m(T);
        p[k] += h, m[k] -= h;
        const double d = (e2(p, nullptr) - e2(m, nullptr)) / (2 * h);
        EXPECT_NEAR(gr[k], d, 1e-8) << ns << " " << k;
        big = std::max(big, std::fabs(d));
      }
      EXPECT_GT(big, 1e-3) << ns;
    }
    Vec X(L), H(L), gp, gm, p(L), m(L);
    for (double& x : X) x = u(g);
    qm_E2voX0_1p(H.data(), X.data(), Fc.data(), Fs.data(), G.data(), C0.data(), nc, ns, n);
    for (int k = 0; k < L; ++k) p[k] = h * X[k], m[k] = -h * X[k];
    e2(p, &gp);
    e2(m, &gm);
    double big = 0.0;
    for (int k = 0; k < L; ++k) {
      const double d = (gp[k] - gm[k]) / (2 * h);
      EXPECT_NEAR(H[k], d, 1e-7) << ns << " " << k;
      big = std::max(big, std::fabs(d));
    }
    EXPECT_GT(big, 1e-3) << ns;
    // The printing checks: every reported largest deviation small.
    testing::internal::CaptureStdout();
    qm_E2voT2_test2_1p(Fc.data(), Fs.data(), G.data(), C0.data(), nc, ns, n);
    qm_E2voT2_test1_1p(Fc.data(), Fs.data(), G.data(), C0.data(), nc, ns, 0.1, n);
    const std::string out = testing::internal::GetCapturedStdout();
    int lines = 0;
    for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++lines)
      EXPECT_LT(std::stod(out.substr(at + 4, 6)), 1e-6) << ns;
    EXPECT_EQ(lines, L) << ns;
    int glines = 0;
    for (size_t at = out.find("G("); at != std::string::npos; at = out.find("G(", at + 1), ++glines) {
      const size_t open = out.find('(', out.find('=', at));
      EXPECT_LT(std::fabs(std::stod(out.substr(open + 1, 14))), 1e-7) << ns;
    }
    EXPECT_EQ(glines, L) << ns;
  }
}

}  // namespace
}  // namespace qv::rotated_second_order_test
