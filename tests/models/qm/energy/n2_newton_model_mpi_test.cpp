// The QM_N2 Newton model over 1, 2 and 3 processes: A1, A2 and the
// preconditioner Z from random F and P on the d list equal the same
// formulas on dense matrices (the products exact on dd), outside and
// inside the switching zone of the distance cut; no element of Z above 4;
// invr2 on its own.
#include "models/qm/energy/n2_newton_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/energy/n2_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

class QmN2NewtonModelMpi : public test::RandomSet {};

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
  char* qd = make("m 1 0 0 0", false);
  const int n = 11;
  std::vector<int32_t> Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  const double a = 0.7, b = 1.3, rd = 6.7;
  for (double w : {0.01, 1.0}) {
    char ctrl[qmc::kBytes] = {};
    const double dist[2] = {rd, w};
    const int32_t mc = 4;
    std::memcpy(ctrl + qmc::kDistance, dist, sizeof dist);
    std::memcpy(ctrl + qmc::kMc, &mc, sizeof mc);
    QmN2Setup s;
    if (master) testing::internal::CaptureStdout();
    qm_n2_setup(&s, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
    if (master) testing::internal::GetCapturedStdout();
    const int N = s.N;
    auto pair_of = [&](int p) {
      int i = 0;
      while (s.off0[i + 1] <= p) ++i;
      return i;
    };
    std::vector<int> atom(N);
    for (int p = 0; p < N; ++p) atom[p] = pair_of(p);
    auto in = [&](const QmN2Pattern& l, int p, int q) {
      for (int e = l.rows[atom[p]]; e < l.rows[atom[p] + 1]; ++e)
        if (l.cols[e] == atom[q]) return true;
      return false;
    };
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    dvec F(static_cast<size_t>(N) * N, 0.0), P(F.size(), 0.0), FP(F.size(), 0.0), P2(F.size(), 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q)
        if (in(s.d, p, q)) {
          F[p * N + q] = F[q * N + p] = u(g);
          P[p * N + q] = P[q * N + p] = 0.5 * u(g);
        }
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q)
        for (int r = 0; r < N; ++r) FP[p * N + q] += F[p * N + r] * P[r * N + q], P2[p * N + q] += P[p * N + r] * P[r * N + q];
    auto lay = [&](const QmN2Pattern& l, const dvec* A) {
      SparseBlockMatrix* M = qm_n2_matrix(l, s.off0.data(), n);
      if (A)
        for (int i = 0; i < n; ++i)
          for (int e = l.rows[i]; e < l.rows[i + 1]; ++e) {
            const int k = l.cols[e], c = s.off0[k + 1] - s.off0[k];
            for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
              for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
                M->table[e][(p - s.off0[i]) * c + q - s.off0[k]] = (*A)[p * N + q];
          }
      return M;
    };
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
        double r = 0;
        for (int c = 0; c < 3; ++c) r += std::pow(xyz[3 * atom[p] + c] - xyz[3 * atom[q] + c], 2);
        const double t = std::sqrt(r) - (rd - w);
        if (t > 0) {
          double h;
          f01exp(&h, 0, 2 * t / w - 1);
          z = 0.5 * (1 - h) * z + b * 0.5 * (1 + h);
          zone += in(s.d, p, q);
        }
        RZ[x] = 1 / std::sqrt(z * z + 0.0625);
      }
    if (w > 0.5) {
      EXPECT_GT(zone, 0);
    } else {
      EXPECT_EQ(zone, 0);
    }
    auto diff = [&](SparseBlockMatrix* M, const dvec& A) {
      double d = 0.0, top = 0.0;
      for (int i = 0; i < n; ++i)
        for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
          const int k = M->col_list[e], c = s.off0[k + 1] - s.off0[k];
          for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
            for (int q = s.off0[k]; q < s.off0[k + 1]; ++q) {
              const double v = M->table[e][(p - s.off0[i]) * c + q - s.off0[k]];
              d = std::fmax(d, std::fabs(v - A[p * N + q]));
              top = std::fmax(top, v);
            }
        }
      mpi_message(&d, 1, kMsgDouble, 0, '>');
      mpi_message(&d, 1, kMsgDouble, 0, 'b');
      return std::pair<double, double>{d, top};
    };
    EXPECT_LT(diff(A1, R1).first, 1e-14) << w;
    EXPECT_LT(diff(A2, R2).first, 1e-13) << w;
    const auto [dz, top] = diff(mZ, RZ);
    EXPECT_LT(dz, 1e-12) << w;
    EXPECT_LE(top, 4.0);
    arena_free(mF);
  }
  arena_free(qd);
}

}  // namespace
}  // namespace qv
