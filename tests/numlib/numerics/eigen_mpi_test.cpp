// Collective eigen-solver, matrix product and rotations inside a real process
// group (1 to 4 processes). Every process runs every test in step and
// builds the same operands (same generator, same seed); operands and results
// exist on the master only. References: matrices with prescribed eigenvalues
// (tests/support/spectra.hpp) against fixed bounds, and the serial diagm,
// reduce3, reflect3, mulmm and rot2x2na on the same data, computed locally on
// every process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/eigen_solver_testing.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/rotations.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "support/spectra.hpp"

namespace {

using dvec = std::vector<double>;

class EigenMpi : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 28, 0); }
};

dvec random_vector(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

double* on_master(dvec& v) { return qv::master ? v.data() : nullptr; }

// Sizes 1, 2, 3, 50; 4 * 64 = 256 (serial on four processes) and 260 (distributed on 2, 3, 4).
TEST_F(EigenMpi, DiagonalizeEqualsTheSerialSolver) {
  std::mt19937 gen(51);
  for (int n : {1, 2, 3, 50, 256, 260}) {
    const dvec A0 = random_vector(gen, int64_t{n} * (n + 1) / 2);
    dvec Ar = A0, Vr(int64_t{n} * n), wr(n);
    qv::diagm(Ar.data(), Vr.data(), wr.data(), n);
    dvec A = A0, V(int64_t{n} * n, -9.0), w(n, -9.0);
    qv::diagonalize(qv::master ? A.data() : nullptr, qv::master ? V.data() : nullptr,
                    qv::master ? w.data() : nullptr, n);
    if (qv::master) {
      for (int k = 0; k < n; k++) {
        EXPECT_NEAR(w[k], wr[k], 1e-12 * n) << "n=" << n << " k=" << k;
        for (int i = 0; i < n; i++)
          EXPECT_NEAR(V[int64_t{k} * n + i], Vr[int64_t{k} * n + i], 1e-9) << "n=" << n << " k=" << k;
      }
    } else {
      for (double x : V) ASSERT_EQ(x, -9.0);
      for (double x : w) ASSERT_EQ(x, -9.0);
    }
  }
}

// Working precision on every process count and every path: n = 300 is
// serial on one process and distributed on 2, 3 and 4. The large orders take
// paths of their own (reflections 96 at a time from order 1536, per-stage
// timers above 1024 rows per process), reached here at n = 468 with those
// thresholds lowered to 384 and 192: on one process serial with 96
// reflections per group, on two distributed (234 rows each) with the 96 and
// the timers. 468 = 1620 = 2100 mod 96: the last reduction panel and
// reflection group are as short as those of the production-size orders.
TEST_F(EigenMpi, PrescribedSpectraToWorkingPrecision) {
  struct Case {
    int n;
    std::string name;
    std::vector<double> lambda;  // empty: a random matrix
  };
  std::vector<Case> cases;
  for (const qv_test::Spectrum& s : qv_test::hard_spectra(300, 61)) cases.push_back({300, s.name, s.lambda});
  constexpr int large = 468;
  if (qv::Nproc <= 2) {
    cases.push_back({large, "all at once", qv_test::hard_spectra(large, 62).back().lambda});
    cases.push_back({large, "random", {}});
  }
  std::mt19937 gen(63);
  for (const Case& c : cases) {
    const int n = c.n;
    const qv::EigenLargeOrdersForTests lowered(n == large ? 384 : 1536, n == large ? 192 : 1024);
    const dvec A0 =
        c.lambda.empty() ? random_vector(gen, int64_t{n} * (n + 1) / 2) : qv_test::prescribed_matrix(c.lambda, 64 + n);
    dvec A = A0, V(int64_t{n} * n, -9.0), w(n, -9.0);
    testing::internal::CaptureStdout();
    qv::diagonalize(on_master(A), on_master(V), on_master(w), n);
    const std::string out = testing::internal::GetCapturedStdout();
    if (!qv::master) continue;
    if (n == large && qv::Nproc == 2) {
      EXPECT_NE(out.find("reflect"), std::string::npos) << "stages not timed: " << out;
    }
    const qv_test::EigenErrors err = qv_test::eigen_errors(A0.data(), V.data(), w.data(), n);
    EXPECT_LE(err.orth, 1e-13) << c.name << " n=" << n;
    EXPECT_LE(err.resid, 1e-13) << c.name << " n=" << n;
    if (c.lambda.empty()) continue;
    const double norm = std::max(std::fabs(c.lambda.front()), std::fabs(c.lambda.back()));
    for (int k = 0; k < n; k++) ASSERT_NEAR(w[k], c.lambda[k], 1e-13 * norm) << c.name << " n=" << n << " k=" << k;
  }
}

TEST_F(EigenMpi, Reduce3pAndReflect3pEqualTheSerialForms) {
  std::mt19937 gen(52);
  for (int n : {1, 2, 3, 5, 17, 40}) {
    const dvec A0 = random_vector(gen, int64_t{n} * (n + 1) / 2);
    dvec Ar = A0, dr(n), er(n, 0.0);
    qv::reduce3(Ar.data(), dr.data(), er.data(), n);
    dvec A = A0, d(n, -9.0), e(n, 0.0);
    qv::reduce3p(on_master(A), on_master(d), on_master(e), n);
    if (qv::master) {
      for (int i = 0; i < n; i++) EXPECT_NEAR(d[i], dr[i], 1e-13 * n) << "n=" << n << " i=" << i;
      for (int i = 1; i < n; i++) EXPECT_NEAR(e[i], er[i], 1e-13 * n) << "n=" << n << " i=" << i;
      for (size_t i = 0; i < A.size(); i++) EXPECT_NEAR(A[i], Ar[i], 1e-13 * n) << "n=" << n << " @" << i;
    }
    for (int dir : {1, -1}) {
      const dvec V0 = random_vector(gen, int64_t{n} * n);
      dvec Vr = V0, V = V0;
      qv::reflect3(Ar.data(), Vr.data(), n, n, dir);
      qv::reflect3p(on_master(Ar), on_master(V), n, dir);
      if (qv::master) {
        for (size_t i = 0; i < V.size(); i++) EXPECT_NEAR(V[i], Vr[i], 1e-13 * n) << "n=" << n << " dir=" << dir;
      }
    }
  }
}

// k below and at 32 Nproc, several passes, every result code, n and m below Nproc.
TEST_F(EigenMpi, MultiplyEqualsMulmm) {
  std::mt19937 gen(53);
  struct Case {
    int n, k, m, codeA, codeB, codeC;
  };
  const int kp = 32 * qv::Nproc;
  const Case cases[] = {{5, kp - 1, 4, 1, 1, 1},  {70, kp, 66, 1, -1, 1},   {2, 1500, 3, -1, 1, 1},
                        {1, 1025, 1, -1, -1, -1}, {70, 700, 70, 1, 1, 0},   {65, 65 * 4, 65, 1, 1, 2},
                        {66, 200, 66, -1, 1, -3}, {130, 130, 130, 0, 1, -2}, {40, 40 * 4, 40, 1, 1, 3}};
  for (const Case& cs : cases) {
    const bool packedA = cs.codeA == 0;
    const dvec A = random_vector(gen, packedA ? int64_t{cs.n} * (cs.n + 1) / 2 : int64_t{cs.n} * cs.k);
    const dvec B = random_vector(gen, int64_t{cs.k} * cs.m);
    const int64_t sizeC = cs.codeC == 1 || cs.codeC == -1 ? int64_t{cs.n} * cs.m : int64_t{cs.m} * (cs.m + 1) / 2;
    const dvec C0 = random_vector(gen, sizeC);
    for (double beta : {0.0, -0.5}) {
      dvec R = C0, C = C0;
      qv::mulmm(A.data(), B.data(), R.data(), cs.n, cs.k, cs.m, 0.75, beta, cs.codeA, cs.codeB, cs.codeC);
      qv::multiply(qv::master ? A.data() : nullptr, qv::master ? B.data() : nullptr, on_master(C), cs.n, cs.k,
                   cs.m, 0.75, beta, cs.codeA, cs.codeB, cs.codeC);
      if (qv::master) {
        for (int64_t i = 0; i < sizeC; i++)
          EXPECT_NEAR(C[i], R[i], 1e-12 * cs.k) << "n=" << cs.n << " k=" << cs.k << " codeC=" << cs.codeC;
      }
    }
  }
}

// nr below Nproc (empty blocks), several 128-row blocks, X with itself and against Y.
TEST_F(EigenMpi, RotateEqualsTheSerialKernel) {
  std::mt19937 gen(54);
  for (int nr : {1, 3, 700}) {
    const int nc = 5, ny = 3;
    const dvec X0 = random_vector(gen, int64_t{nr} * nc), Y0 = random_vector(gen, int64_t{nr} * ny);
    const dvec a1 = random_vector(gen, nc * (nc - 1) / 2), a2 = random_vector(gen, nc * ny);
    dvec X = X0, R = X0;
    qv::rotate(on_master(X), on_master(X), qv::master ? a1.data() : nullptr, nr, nc, nc);
    qv::rot2x2na(R.data(), R.data(), a1.data(), nr, nc, nc);
    dvec X2 = X0, Y2 = Y0, R2 = X0, S2 = Y0;
    qv::rotate(on_master(X2), on_master(Y2), qv::master ? a2.data() : nullptr, nr, nc, ny);
    qv::rot2x2na(R2.data(), S2.data(), a2.data(), nr, nc, ny);
    if (qv::master) {
      for (size_t i = 0; i < X.size(); i++) EXPECT_NEAR(X[i], R[i], 1e-14) << "nr=" << nr;
      for (size_t i = 0; i < X2.size(); i++) EXPECT_NEAR(X2[i], R2[i], 1e-14) << "nr=" << nr;
      for (size_t i = 0; i < Y2.size(); i++) EXPECT_NEAR(Y2[i], S2[i], 1e-14) << "nr=" << nr;
    }
  }
}

TEST_F(EigenMpi, DiagonrotEqualsTheSerialSolver) {
  std::mt19937 gen(55);
  const int n = 40;  // k = 40 reaches the tiled products on up to 1 process only; the rotations are split
  const dvec A = random_vector(gen, n * (n + 1) / 2);
  dvec Ar = A, Vr(n * n), wr(n), V(n * n), w(n);
  qv::diagm(Ar.data(), Vr.data(), wr.data(), n);
  testing::internal::CaptureStdout();
  qv::diagonrot(qv::master ? A.data() : nullptr, on_master(V), on_master(w), n);
  const std::string out = testing::internal::GetCapturedStdout();
  if (qv::master) {
    EXPECT_NE(out.find(" it= 0: f="), std::string::npos);
    for (int k = 0; k < n; k++) {
      EXPECT_NEAR(w[k], wr[k], 1e-9) << k;
      for (int i = 0; i < n; i++) EXPECT_NEAR(V[k * n + i], Vr[k * n + i], 1e-6) << k << " " << i;
    }
  } else {
    EXPECT_EQ(out, "");
  }
}

}  // namespace
