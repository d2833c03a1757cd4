// The QM_N2 start density over 1, 2 and 3 processes on the chain of the
// set-up test: with every pair near, the density equals the projector onto
// the Ne lowest eigenvectors of F (Jacobi) to within the last kept step; with a short density range
// every step equals the same step taken here on dense matrices kept on the
// d list; one step, no step, the unit-matrix start and the empty and full
// occupations.
#include "models/qm/energy/n2/n2_purification.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

class QmN2PurificationMpi : public test::RandomSet {
 protected:
  QmN2Setup s;
  char* qd = nullptr;

  void build(double rd, int n) {
    qd = make("m 1 0 0 0", false);
    std::vector<int32_t> Z(n);
    std::vector<double> xyz;
    for (int a = 0; a < n; ++a) {
      Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
      xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
    }
    qm_rec::QmControl ctrl{};
    ctrl.distance[0] = rd, ctrl.distance[1] = 1.0;
    ctrl.mc = 4;
    if (master) testing::internal::CaptureStdout();
    qm_n2_setup(&s, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
    if (master) testing::internal::GetCapturedStdout();
  }

  // A symmetric F (row-major N x N): spread diagonal, small couplings.
  dvec fock(unsigned seed) const {
    const int N = s.N;
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    dvec F(static_cast<size_t>(N) * N);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q) F[p * N + q] = F[q * N + p] = p == q ? 2.0 * u(g) : 0.1 * u(g);
    return F;
  }

  // F kept on the d list (zero elsewhere).
  dvec on_d(const dvec& A) const {
    const int N = s.N;
    dvec B(A.size(), 0.0);
    for (int i = 0; i < s.n; ++i)
      for (int e = s.d.rows[i]; e < s.d.rows[i + 1]; ++e) {
        const int k = s.d.cols[e];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int q = s.off0[k]; q < s.off0[k + 1]; ++q) B[p * N + q] = A[p * N + q];
      }
    return B;
  }

  // Largest difference of this process's blocks of M from the dense A,
  // over all processes.
  double diff(SparseBlockMatrix* M, const dvec& A) const {
    const int N = s.N;
    double d = 0.0;
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], c = s.off0[k + 1] - s.off0[k];
        for (int p = s.off0[i]; p < s.off0[i + 1]; ++p)
          for (int q = s.off0[k]; q < s.off0[k + 1]; ++q)
            d = std::fmax(d, std::fabs(M->table[e][(p - s.off0[i]) * c + q - s.off0[k]] - A[p * N + q]));
      }
    mpi_message(&d, 1, kMsgDouble, 0, '>');
    mpi_message(&d, 1, kMsgDouble, 0, 'b');
    return d;
  }

  struct Mats {
    SparseBlockMatrix *P, *F, *P2, *X;
  };
  Mats lay_out(const dvec& F) const {
    Mats m;
    m.P = qm_n2_matrix(s.d_lower, s.off0.data(), s.n);
    m.F = qm_n2_matrix(s.d_lower, s.off0.data(), s.n);
    m.P2 = qm_n2_matrix(s.dd_lower, s.off0.data(), s.n);
    m.X = qm_n2_matrix(s.d_lower, s.off0.data(), s.n);
    dvec A = F;
    mi_movAnn(A.data(), m.F->table, s.off0.data(), s.off0.data(), m.F->col_list, m.F->row_start, s.n, s.n, 1, 0, 1);
    return m;
  }

  std::string run(const Mats& m, int Ne, int steps, double a = 0.0) const {
    if (master) testing::internal::CaptureStdout();
    qm_n2_D0(m.P, m.F, m.P2, m.X, s, a, Ne, steps);
    return master ? testing::internal::GetCapturedStdout() : std::string();
  }
};

dvec mul(const dvec& A, const dvec& B, int N) {
  dvec C(A.size(), 0.0);
  for (int p = 0; p < N; ++p)
    for (int r = 0; r < N; ++r)
      for (int q = 0; q < N; ++q) C[p * N + q] += A[p * N + r] * B[r * N + q];
  return C;
}

double trace(const dvec& A, int N) {
  double t = 0;
  for (int p = 0; p < N; ++p) t += A[p * N + p];
  return t;
}

TEST_F(QmN2PurificationMpi, EveryPairNearGivesTheProjector) {
  build(1000.0, 8);
  const int N = s.N, Ne = N / 2 - 1;
  const dvec F = fock(3);
  Mats m = lay_out(F);
  const std::string out = run(m, Ne, 40);
  // The projector onto the Ne lowest eigenvectors.
  dvec Pk(static_cast<size_t>(N) * (N + 1) / 2), V(static_cast<size_t>(N) * N), e(N);
  for (int p = 0, at = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) Pk[at++] = F[p * N + q];
  jacdiag(Pk.data(), V.data(), e.data(), N, 0);
  ASSERT_GT(e[Ne] - e[Ne - 1], 0.05);
  dvec D(static_cast<size_t>(N) * N, 0.0);
  for (int k = 0; k < Ne; ++k)
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) D[p * N + q] += V[k * N + p] * V[k * N + q];
  // The step that reaches rounding level is not kept: the result is the
  // iterate before it, whose idempotency error is still near 1e-9.
  EXPECT_LT(diff(m.P, D), 1e-4);
  if (master) {
    EXPECT_NE(out.find("fmin="), std::string::npos);
    EXPECT_NE(out.find(" *\n"), std::string::npos) << out;  // stopped, not at the limit
  }
  arena_free(m.P);
}

TEST_F(QmN2PurificationMpi, StepsOnAShortRangeEqualTheDenseSteps) {
  build(7.0, 14);
  const int N = s.N, Ne = N / 2;
  const dvec F = on_d(fock(5));
  // The dense map with the Gershgorin bounds of F.
  double lo = 1e300, hi = -1e300, fn = trace(F, N) / N;
  for (int p = 0; p < N; ++p) {
    double r = 0;
    for (int q = 0; q < N; ++q) r += q == p ? 0.0 : std::fabs(F[p * N + q]);
    lo = std::fmin(lo, F[p * N + p] - r), hi = std::fmax(hi, F[p * N + p] + r);
  }
  const double L = std::fmin(Ne / (hi - fn), (N - Ne) / (fn - lo));
  dvec P(F.size());
  for (size_t x = 0; x < F.size(); ++x) P[x] = -L / N * F[x];
  for (int p = 0; p < N; ++p) P[p * N + p] += (fn * L + Ne) / N;
  for (int steps : {0, 1, 3}) {
    Mats m = lay_out(F);
    const std::string out = run(m, Ne, steps);
    dvec R = P;
    for (int k = 0; k < steps; ++k) {
      const dvec P2 = mul(R, R, N), P3 = on_d(mul(P2, R, N));
      const double t1 = trace(R, N), t2 = trace(P2, N), t3 = trace(P3, N), c = (t2 - t3) / (t1 - t2);
      for (size_t x = 0; x < R.size(); ++x)
        R[x] = c <= 0.5 ? ((1 - 2 * c) * R[x] + (1 + c) * P2[x] - P3[x]) / (1 - c) : ((1 + c) * P2[x] - P3[x]) / c;
      R = on_d(R);
    }
    EXPECT_LT(diff(m.P, R), 1e-12) << steps;
    if (master) {
      int lines = 0;
      for (size_t at = out.find("it="); at != std::string::npos; at = out.find("it=", at + 1)) ++lines;
      EXPECT_EQ(lines, steps) << out;
      EXPECT_NEAR(trace(R, N), Ne, 1e-9);  // the steps keep the trace
    }
    arena_free(m.P);
  }
}

TEST_F(QmN2PurificationMpi, UnitStartAndTheEmptyAndFullOccupations) {
  build(7.0, 8);
  const int N = s.N;
  // F a multiple of the unit matrix: the bounds meet the mean diagonal.
  dvec F(static_cast<size_t>(N) * N, 0.0), U(F.size(), 0.0);
  for (int p = 0; p < N; ++p) F[p * N + p] = -0.7, U[p * N + p] = 1.0;
  struct Case {
    int Ne;
    const dvec* F;
  };
  const dvec G = on_d(fock(9));
  for (const Case& c : {Case{N / 2, &F}, Case{0, &G}, Case{N, &G}}) {
    Mats m = lay_out(*c.F);
    run(m, c.Ne, 0);
    dvec D = U;
    for (double& x : D) x *= static_cast<double>(c.Ne) / N;
    EXPECT_LT(diff(m.P, D), 1e-15) << c.Ne;
    arena_free(m.P);
  }
}

}  // namespace
}  // namespace qv
