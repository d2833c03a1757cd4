// The bond frame of two-centre blocks: a block made of the harmonics of the
// bond direction itself keeps only its m = 0 parts (real solid harmonics
// with m != 0 vanish on the z axis), the norm of any block stays, and only
// the direction of v matters.
#include "integrals/auxiliary/bond_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// The real solid harmonics of degrees 0..L at the point u (order of rotCll).
std::vector<double> harmonics_at(const double* u, int L) {
  std::vector<double> h;
  for (int l = 0; l <= L; ++l) {
    const int8_t* list = cartlist(l);
    double cart[10], sph[7];
    for (int k = 0; k < ncart(l); ++k)
      cart[k] = std::pow(u[0], list[3 * k]) * std::pow(u[1], list[3 * k + 1]) * std::pow(u[2], list[3 * k + 2]);
    spharm(cart, sph, l, 0);
    h.insert(h.end(), sph, sph + nharm(l));
  }
  return h;
}

TEST(BondFrame, HarmonicsOfTheBondKeepOnlyTheirAxialParts) {
  const double v[3] = {0.4, -1.1, 0.7};
  const double r = std::sqrt(0.16 + 1.21 + 0.49), u[3] = {v[0] / r, v[1] / r, v[2] / r};
  for (int l1 = 0; l1 <= 3; ++l1)
    for (int l2 = 0; l2 <= 3; ++l2) {
      const std::vector<double> f = harmonics_at(u, l1), g = harmonics_at(u, l2);
      const int na = static_cast<int>(f.size()), nb = static_cast<int>(g.size());
      std::vector<double> X(na * nb);
      for (int b = 0; b < nb; ++b)
        for (int a = 0; a < na; ++a) X[a + na * b] = f[a] * g[b];
      std::vector<double> Y = X;
      dmt_dijz(Y.data(), v, l1, l2);
      // Axial harmonics at z: the m = 0 member of each degree is at place l^2.
      const std::vector<double> fz = harmonics_at(std::vector<double>{0, 0, 1}.data(), l1),
                                gz = harmonics_at(std::vector<double>{0, 0, 1}.data(), l2);
      for (int b = 0; b < nb; ++b)
        for (int a = 0; a < na; ++a) EXPECT_NEAR(Y[a + na * b], fz[a] * gz[b], 1e-13) << l1 << l2 << " " << a << b;
    }
}

TEST(BondFrame, NormsStayAndOnlyTheDirectionCounts) {
  const int na = 16, nb = 9;
  std::vector<double> X(na * nb);
  for (int k = 0; k < na * nb; ++k) X[k] = std::sin(1.0 + 0.37 * k);
  std::vector<double> A = X, B = X;
  const double v[3] = {-0.3, 0.8, 1.9}, w[3] = {-0.9, 2.4, 5.7};
  dmt_dijz(A.data(), v, 3, 2);
  dmt_dijz(B.data(), w, 3, 2);
  double n0 = 0, n1 = 0, change = 0;
  for (int k = 0; k < na * nb; ++k) {
    EXPECT_NEAR(A[k], B[k], 1e-14);
    n0 += X[k] * X[k];
    n1 += A[k] * A[k];
    change += std::fabs(A[k] - X[k]);
  }
  EXPECT_NEAR(n0, n1, 1e-12);
  EXPECT_GT(change, 0.1);
  const double zero[3] = {0, 0, 0};
  QV_EXPECT_STOP(dmt_dijz(A.data(), zero, 1, 1), "Axyz2c: zero vector");
  QV_EXPECT_STOP(dmt_dijz(A.data(), v, 4, 1), "dmt_dijz: degrees 4, 1");
}

}  // namespace
}  // namespace qv
