// The QM_N2 Newton model over 1, 2 and 3 processes: A1, A2 and the
// preconditioner Z from random F and P on the d list equal the same
// formulas on dense matrices (the products exact on dd), outside and
// inside the switching zone of the distance cut; no element of Z above 4;
// invr2 on its own.
#include "models/qm/energy/n2/n2_newton_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "n2_dense.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2NewtonModelMpi : public test::QmN2Dense {};

TEST(QmN2InverseRoot, Values) {
  double v[3] = {2.0, -4.0, 0.0};
  invr2(v, 3, 0.0);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], 0.25);
  double u[2] = {3.0, 7.0};
  invr2(u, 1, 4.0);
  EXPECT_EQ(u[0], 0.2);
  EXPECT_EQ(u[1], 7.0);
  invr2(u, 0, 1.0);
  EXPECT_EQ(u[0], 0.2);
}

TEST_F(QmN2NewtonModelMpi, MatricesAndPreconditionerEqualTheDenseFormulas) {
  const double a = 0.7, b = 1.3, rd = 6.7;
  for (double w : {0.01, 1.0}) {
    build(11, rd, w);
    const int N = s.N;
    const dvec F = random_on(s.d, 11, 1.0), P = random_on(s.d, 12, 0.5);
    const dvec FP = mask(s.dd, mul(F, P)), P2 = mul(P, P);
    SparseBlockMatrix* mF = lay(s.d_lower, &F);
    SparseBlockMatrix* mP = lay(s.d_lower, &P);
    SparseBlockMatrix* mFP = lay(s.dd_full, &FP);
    SparseBlockMatrix* mP2 = lay(s.dd_lower, &P2);
    SparseBlockMatrix* A1 = lay(s.d_lower, nullptr);
    SparseBlockMatrix* A2 = lay(s.dd_lower, nullptr);
    SparseBlockMatrix* mZ = lay(s.d_lower, nullptr);
    qm_n2_Z(A1, A2, mZ, mF, mP, mFP, mP2, xyz.data(), s, a, b);

    dvec R1(F.size()), R2(F.size()), RZ(F.size());
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        const size_t x = static_cast<size_t>(p) * N + q;
        R1[x] = -2 * F[x] + 2 * a * P[x];
        R2[x] = 3 * F[x] - 2 * FP[x] - 2 * FP[q * N + p] + (p == q ? a : 0.0) - 6 * a * P[x] + 4 * a * P2[x];
      }
    int zone = 0;
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        const size_t x = static_cast<size_t>(p) * N + q;
        double z = 2 * R1[x] * P[x] + R1[q * N + q] * P[p * N + p] + P[q * N + q] * R1[p * N + p] +
                   R2[p * N + p] + R2[q * N + q];
        double keep, rest;
        cut(p, q, &keep, &rest);
        if (keep != 1.0) zone += in(s.d, p, q);
        z = keep * z + b * rest;
        RZ[x] = 1 / std::sqrt(z * z + 0.0625);
      }
    if (w > 0.5) {
      EXPECT_GT(zone, 0);
    } else {
      EXPECT_EQ(zone, 0);
    }
    EXPECT_LT(diff(A1, R1), 1e-14) << w;
    EXPECT_LT(diff(A2, mask(s.dd, R2)), 1e-13) << w;
    EXPECT_LT(diff(mZ, RZ), 1e-12) << w;
    double top = 0;
    for (int32_t q = 0; q < mZ->count; ++q) top = std::fmax(top, mZ->table[0][q]);
    EXPECT_LE(top, 4.0);
    arena_free(mF);
  }
}

}  // namespace
}  // namespace qv
