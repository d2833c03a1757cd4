// Point-charge and point-potential contractions: closed forms at and far
// from a record, derivatives with respect to the point against finite
// differences, Gaussian charges of large exponent against points, and the
// fit-primitive form on a hand-built one-atom fit list.
#include "integrals/shell_pairs/point_charges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

constexpr double kPi32 = 5.568327996831708;

class PointCharges : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    atbnorm(b, 0);
    return b;
  }
};

TEST_F(PointCharges, ClosedFormsOfAnSRecord) {
  AtomicBasisBlock* A = block({staged_shell(0, {1.0}, {1.0})});
  const double R[3] = {0.2, -0.1, 0.3};
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, R, R, A, A, 0.0, 0, 1, 0, 0);
  const double q = 1.7, zeta = 0.0;
  Vijq(list, R, &zeta, &q, n, 1, 0);
  EXPECT_NEAR(list[0].potential[0], -q * list[0].prefactor / kPi32 * std::sqrt(list[0].p), 1e-13);
  Vijq(list, R, &zeta, &q, n, 1, 1);  // cleared first: the same value again
  EXPECT_NEAR(list[0].potential[0], -q * list[0].prefactor / kPi32 * std::sqrt(list[0].p), 1e-13);
  // Far away: factor K D(0) / (2 pi R).
  list[0].density[0] = 0.6;
  const double far[3] = {R[0], R[1], R[2] + 40.0};
  double v = 5.0;
  Vqij(&v, far, list, n, 1, 0.0, 1.3);
  EXPECT_NEAR(v, 1.3 * list[0].prefactor * 0.6 / (2 * M_PI * 40.0), 1e-12);
  double none[3] = {1.0, 2.0, 3.0};
  Vqij(none, far, list, 0, 3, 0.0, 1.0);
  for (double x : none) EXPECT_EQ(x, 0.0);
  arena_free(list);
}

TEST_F(PointCharges, DerivativesWithRespectToThePoint) {
  AtomicBasisBlock* A = block({staged_shell(1, {1.3}, {1.0})});
  AtomicBasisBlock* B = block({staged_shell(2, {0.7}, {1.0})});
  const double RA[3] = {0.0, 0.2, 0.1}, RB[3] = {0.4, -0.3, 0.6};
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 0.0, 0, 1, 0, 1);
  std::vector<double> D(A->nf * B->nf);
  for (size_t k = 0; k < D.size(); ++k) D[k] = std::cos(1.3 * k);
  ijDbb(list, nullptr, RA, RB, A, B, D.data(), n, 1);
  const double C[2][3] = {{1.1, 0.4, -0.7}, {-0.6, 0.9, 0.3}};
  const double zetas[2] = {0.0, 3.0};
  std::vector<double> out(8, 0.0), one(2, 0.0), pot(2, 0.0);
  DijVn(out.data(), &C[0][0], zetas, list, n, 2, 1);
  V0kDij(pot.data(), &C[0][0], list, 2, n, 1);
  double pointed[1] = {0.0};
  DijVn(pointed, &C[0][0], nullptr, list, n, 1, 0);
  EXPECT_NEAR(pot[0], pointed[0], 1e-14);
  EXPECT_NEAR(out[0], pot[0], 1e-13);
  const double h = 1e-5;
  for (int i = 0; i < 2; ++i)
    for (int d = 0; d < 3; ++d) {
      double Cp[3] = {C[i][0], C[i][1], C[i][2]}, Cm[3] = {C[i][0], C[i][1], C[i][2]};
      Cp[d] += h;
      Cm[d] -= h;
      double vp = 0.0, vm = 0.0;
      DijVn(&vp, Cp, zetas + i, list, n, 1, 0);
      DijVn(&vm, Cm, zetas + i, list, n, 1, 0);
      EXPECT_NEAR(out[4 * i + 1 + d], (vp - vm) / (2 * h), 1e-8) << i << d;
    }
  // A Gaussian charge of large exponent acts as the point.
  double soft = 0.0, hard = 0.0;
  const double big = 1e12;
  Vqij(&soft, C[0], list, n, 1, big, 1.0);
  Vqij(&hard, C[0], list, n, 1, 0.0, 1.0);
  EXPECT_NEAR(soft, hard, 1e-9);
  arena_free(list);
}

TEST_F(PointCharges, FitPrimitivesOfOneAtom) {
  AtomicBasisBlock* F = block({staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.4}, {1.0})});
  const double K[3] = {0.3, -0.2, 0.5};
  PrimitivePair* fits;
  prodb(&fits, K, F);
  // Hand-set fitted densities: the s primitive alone, then the p one added.
  for (double* p = fits[0].density; p != fits[F->np].density; ++p) *p = 0.0;
  const int s = F->exps[0] == 0.4 ? 1 : 0;
  fits[s].density[0] = 1.0 / std::pow(0.9, 1.5);  // prodb's scaling of an s function
  double out[4] = {0.0, 0.0, 0.0, 0.0};
  Vqxij(out, K, fits + s, 1, 1, 0.0, 2.0);
  // -factor/(a pi^(3/2)) at the centre: times 2 pi^(5/2) the potential 2 pi/a
  // of exp(-a r^2) at its centre, times -factor.
  EXPECT_NEAR(out[0], -2.0 / (0.9 * kPi32), 1e-14);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(out[1 + d], 0.0, 1e-14);
  fits[1 - s].density[2] = 0.7;  // a p component
  const double C[3] = {0.9, 0.1, -0.4}, h = 1e-5;
  double g[4] = {0.0, 0.0, 0.0, 0.0};
  Vqxij(g, C, fits, F->np, 1, 0.0, 1.0);
  for (int d = 0; d < 3; ++d) {
    double Cp[3] = {C[0], C[1], C[2]}, Cm[3] = {C[0], C[1], C[2]};
    Cp[d] += h;
    Cm[d] -= h;
    double vp = 0.0, vm = 0.0;
    Vqxij(&vp, Cp, fits, F->np, 0, 0.0, 1.0);
    Vqxij(&vm, Cm, fits, F->np, 0, 0.0, 1.0);
    EXPECT_NEAR(g[1 + d], (vp - vm) / (2 * h), 1e-8) << d;
  }
  arena_free(fits);
}

}  // namespace
}  // namespace qv
