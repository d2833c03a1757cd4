// Explicit-shell blocks, s-Gaussian overlaps and one-centre integrals:
// closed forms for s primitives, derivatives against central differences,
// the moments' first component against the overlap, empty shells, the
// refused derivative order, and the one-centre integrals and moments in
// closed form.
#include "integrals/shell_pairs/explicit_shells.hpp"
#include "integrals/shell_pairs/multipole_interaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

class ExplicitShells : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

const double kA[3] = {0.2, -0.4, 0.7}, kB[3] = {1.1, 0.5, -0.3};
const double kExpA[2] = {1.3, 0.4}, kCoefA[2] = {0.6, 0.5};
const double kExpB[3] = {2.1, 0.7, 0.25}, kCoefB[3] = {0.3, 0.5, 0.4};

// Single s primitives: S = (pi/P)^(3/2) exp(-ab R^2/P), T = ab/P (3 - 2 ab R^2/P) S.
TEST_F(ExplicitShells, SPrimitivesInClosedForm) {
  const double a = 0.9, b = 1.7, one = 1.0;
  double S = 0.0, T = 0.0;
  Sccij(&S, kA, kB, &a, &b, &one, 1e-20, &one, 1, 1, 0, 0, 0);
  Tccij(&T, kA, kB, &a, &b, &one, 1e-20, &one, 1, 1, 0, 0, 0);
  double R2 = 0.0;
  for (int k = 0; k < 3; ++k) R2 += (kA[k] - kB[k]) * (kA[k] - kB[k]);
  const double P = a + b, x = a * b * R2 / P, s = std::pow(kPi / P, 1.5) * std::exp(-x);
  EXPECT_NEAR(S, s, 1e-15);
  EXPECT_NEAR(T, a * b / P * (3 - 2 * x) * s, 1e-14);
  // Two s shells on one centre: no first derivative.
  double g[3];
  Sccij(g, kA, kA, &a, &b, &one, 1e-20, &one, 1, 1, 0, 0, 1);
  for (double v : g) EXPECT_EQ(v, 0.0);
}

// Orders 1 and 2 of the overlap and the kinetic energy against central
// differences in RA; the moments' first component is the overlap; an empty
// shell gives zeros of the full size.
TEST_F(ExplicitShells, DerivativesAndMoments) {
  using Kernel = void (*)(double*, const double*, const double*, const double*, const double*, const double*, double,
                          const double*, int, int, unsigned, unsigned, int);
  const int lA = 2, lB = 1, nh = 5 * 3;
  for (Kernel k : {Kernel(Sccij), Kernel(Tccij)}) {
    std::vector<double> d1(3 * nh), d2(6 * nh);
    k(d1.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 1);
    k(d2.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 2);
    const double h = 1e-5;
    const int second[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
    for (int q = 0; q < 3; ++q) {
      double up[3] = {kA[0], kA[1], kA[2]}, down[3] = {kA[0], kA[1], kA[2]};
      up[q] += h;
      down[q] -= h;
      std::vector<double> v0u(nh), v0d(nh), v1u(3 * nh), v1d(3 * nh);
      k(v0u.data(), up, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 0);
      k(v0d.data(), down, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 0);
      k(v1u.data(), up, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 1);
      k(v1d.data(), down, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 1);
      for (int e = 0; e < nh; ++e) {
        EXPECT_NEAR(d1[q * nh + e], (v0u[e] - v0d[e]) / (2 * h), 1e-8 * std::max(1.0, std::fabs(d1[q * nh + e]))) << q << " " << e;
        for (int p = 0; p < 3; ++p)
          EXPECT_NEAR(d2[second[q][p] * nh + e], (v1u[p * nh + e] - v1d[p * nh + e]) / (2 * h),
                      1e-7 * std::max(1.0, std::fabs(d2[second[q][p] * nh + e])))
              << q << p;
      }
    }
  }
  std::vector<double> S(nh), M(10 * nh);
  Sccij(S.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB, 0);
  Sccrrij(M.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, lA, lB);
  for (int e = 0; e < nh; ++e) EXPECT_NEAR(M[e], S[e], 1e-15);
  std::vector<double> empty(6 * nh, 9.0);
  Tccij(empty.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 0, 3, lA, lB, 2);
  for (double v : empty) EXPECT_EQ(v, 0.0);
}

TEST_F(ExplicitShells, OrderOutsideZeroToTwoIsRefused) {
  std::vector<double> out(100);
  QV_EXPECT_STOP(Sccij(out.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, 1, 1, 3), "derivative order 3");
  QV_EXPECT_STOP(Tccij(out.data(), kA, kB, kExpA, kExpB, kCoefA, 1e-20, kCoefB, 2, 3, 1, 1, -1), "derivative order -1");
}

// One atom (an s shell of two primitives, a p shell of one): integrals over
// space (pi/a)^(3/2), first moments sqrt(3)/(2a) (pi/a)^(3/2) on the matching
// p component; the s-Gaussian overlap with its centre on the atom vanishes
// for p, and its derivatives match differences.
TEST_F(ExplicitShells, OneCentreIntegralsAndSOverlaps) {
  const std::vector<StagedShell> shells = {staged_shell(0, {3.0, 0.5}, {0.4, 0.7}), staged_shell(1, {0.8}, {0.9})};
  AtomicBasisBlock* A = atbset(shells.data(), 2, 0);  // raw coefficients
  ASSERT_EQ(A->nf, 4);
  std::vector<double> s0(4), br(16);
  S0bi(A, s0.data());
  Sbri(br.data(), A);
  const double s = 0.4 * std::pow(kPi / 3.0, 1.5) + 0.7 * std::pow(kPi / 0.5, 1.5);
  EXPECT_NEAR(s0[0], s, 1e-13);
  EXPECT_NEAR(br[0], s, 1e-13);
  for (int f = 1; f < 4; ++f) {
    EXPECT_EQ(s0[f], 0.0);
    EXPECT_EQ(br[f], 0.0);
  }
  const double m = 0.9 * std::sqrt(3.0) / (2 * 0.8) * std::pow(kPi / 0.8, 1.5);
  // p components z, x, y (functions 1, 2, 3); moments x, y, z at rows 1, 2, 3.
  EXPECT_NEAR(br[4 + 2], m, 1e-13);
  EXPECT_NEAR(br[8 + 3], m, 1e-13);
  EXPECT_NEAR(br[12 + 1], m, 1e-13);
  EXPECT_NEAR(br[4 + 0], 0.0, 1e-15);
  const double R[3] = {0.3, -0.2, 0.5}, e[2] = {1.1, 0.35}, c[2] = {0.8, 0.6};
  std::vector<double> on(4);
  Sobij(on.data(), R, R, e, c, A, 1e-20, 2);
  for (int f = 1; f < 4; ++f) EXPECT_NEAR(on[f], 0.0, 1e-15);
  const double C[3] = {0.9, 0.1, -0.4};
  std::vector<double> d1(12), d2(24);
  Sobxij(d1.data(), C, R, e, c, A, 1e-20, 2);
  Sobxyij(d2.data(), C, R, e, c, A, 1e-20, 2);
  const double h = 1e-4;
  const int second[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int q = 0; q < 3; ++q) {
    double up[3] = {C[0], C[1], C[2]}, down[3] = {C[0], C[1], C[2]};
    up[q] += h;
    down[q] -= h;
    std::vector<double> vu(4), vd(4), gu(12), gd(12);
    Sobij(vu.data(), up, R, e, c, A, 1e-20, 2);
    Sobij(vd.data(), down, R, e, c, A, 1e-20, 2);
    Sobxij(gu.data(), up, R, e, c, A, 1e-20, 2);
    Sobxij(gd.data(), down, R, e, c, A, 1e-20, 2);
    for (int f = 0; f < 4; ++f) {
      EXPECT_NEAR(d1[q * 4 + f], (vu[f] - vd[f]) / (2 * h), 1e-8) << q << f;
      for (int p = 0; p < 3; ++p) EXPECT_NEAR(d2[second[q][p] * 4 + f], (gu[p * 4 + f] - gd[p * 4 + f]) / (2 * h), 1e-7);
    }
  }
}

// Multipole interaction at unit distance: charge-charge X Y; a z dipole
// (coefficient d) on the second centre against a unit charge on the first
// gives -d dT/dz at (0, 0, 1) = +d; and a charge X at the first centre
// against a Gaussian-free check of the degree split: the quadrupole zz
// coefficient against a charge gives T_zz = 2 in degree 2.
TEST_F(ExplicitShells, MultipoleInteraction) {
  double out = 0.0;
  const double x0 = 1.5, y0 = -0.4;
  Czijkl(&out, &x0, &y0, 0, 0, 1, 1);
  EXPECT_NEAR(out, x0 * y0, 1e-15);
  // Degree 1 on the second centre: monomials x, y, z after the charge slot.
  const double charge = 1.0, dipole[4] = {0.0, 0.0, 0.0, 0.7};
  double d[2];
  Czijkl(d, &charge, dipole, 0, 1, 1, 1);
  EXPECT_NEAR(d[0], 0.0, 1e-15);
  EXPECT_NEAR(d[1], 0.7, 1e-14);
  // Degree 2 on the first centre against a unit charge: d2(1/r)/dz2 = 2 at
  // (0, 0, 1); the zz monomial sits at position 2 of degree 2 (xx, yy, zz).
  double quad[10] = {};
  quad[4 + 2] = 0.3;
  double q3[3];
  Czijkl(q3, quad, &charge, 2, 0, 1, 1);
  EXPECT_NEAR(q3[2], 0.6, 1e-14);
  EXPECT_NEAR(q3[0], 0.0, 1e-15);
}

}  // namespace
}  // namespace qv
