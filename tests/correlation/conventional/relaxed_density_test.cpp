// The orbital response of the relaxed MP2 density on its own: the iteration
// lines, the line that says the equations are not converged when the limit
// is reached, the early end when the first residual is already below the
// threshold, and the totals of the restricted mode (D = 2 Da, W = 2 x the
// alpha energy-weighted density); the same for the restricted open-shell
// response (48 iterations; D = Da + Db, Da0 - Db0 = C_s C_s^T).
#include <gtest/gtest.h>

#include <string>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class RelaxedDensity : public TwoElectron {
 protected:
  // Water STO-3G with test orbitals, orbital energies and a Lagrangian
  // without structure; the unrelaxed correction zero.
  void setup() {
    load(water_a("STO-3G"));
    write_record("VNNNN", b_, Writer::kGroups, 1e-12);
    const int64_t N = n_, np = N * (N + 1) / 2;
    std::vector<double> C = test::test_orbitals(N), e(N), Y(N * N), zero(N * N, 0.0);
    for (int64_t p = 0; p < N; ++p) e[p] = p < 5 ? -2.0 + 0.3 * p : 0.5 + 0.2 * p;
    for (int64_t x = 0; x < N * N; ++x) Y[x] = 0.05 * std::sin(0.7 * x + 0.2);
    disk_write("Ca", 0, C.data(), 8 * N * N);
    disk_write("ea", 0, e.data(), 8 * N);
    disk_write("Ya", 0, Y.data(), 8 * N * N);
    for (const char* r : {"Da0", "Da", "D", "Wa", "W"}) disk_write(r, 0, zero.data(), 8 * np);
  }
  void solve(double threshold) {
    DMP2I("Da0", "Da0", "Da", "Da", "D", "Wa", threshold, "Wa", "W", "Ya", "Ya", "Ca", "Ca", "ea", "ea", "VNNNN", 1, 4,
          4, n_, 1);
  }
  std::string run(double threshold) {
    testing::internal::CaptureStdout();
    solve(threshold);
    return testing::internal::GetCapturedStdout();
  }
  static int lines_with(const std::string& out, const std::string& text) {
    int count = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++count;
    return count;
  }
};

TEST_F(RelaxedDensity, TheIterationLimitIsSaid) {
  setup();
  QV_EXPECT_STOP(solve(0.0), " iter 31: .* MP2 orbital response not converged in 32 iterations: no energy is given");
}

TEST_F(RelaxedDensity, ALooseThresholdEndsAfterTheFirstIteration) {
  setup();
  const std::string out = run(1.0);
  EXPECT_EQ(lines_with(out, " iter "), 1) << out;
  EXPECT_EQ(lines_with(out, "not converged"), 0) << out;
  const int64_t np = int64_t{n_} * (n_ + 1) / 2;
  std::vector<double> D(np), Da(np);
  disk_read("D", 0, D.data(), 8 * np);
  disk_read("Da", 0, Da.data(), 8 * np);
  for (int64_t x = 0; x < np; ++x) EXPECT_DOUBLE_EQ(D[x], 2.0 * Da[x]) << x;
}

// The restricted open-shell response: water STO-3G with three doubly (one
// core), one singly occupied orbital, made-up Fock matrices, density,
// Lagrangian and shift derivatives.
class OpenShellRelaxedDensity : public RelaxedDensity {
 protected:
  void setup_open() {
    setup();
    const int64_t N = n_, np = N * (N + 1) / 2;
    std::vector<double> Fa(np), Fb(np), D(np), z(N, 0.0);
    for (int64_t x = 0; x < np; ++x) {
      Fa[x] = 0.03 * std::cos(0.3 * x);
      Fb[x] = 0.03 * std::cos(0.3 * x + 0.1);
      D[x] = 0.01 * std::sin(0.9 * x);
    }
    z[4] = 0.02;
    disk_write("Fa", 0, Fa.data(), 8 * np);
    disk_write("Fb", 0, Fb.data(), 8 * np);
    disk_write("D", 0, D.data(), 8 * np);
    disk_write("lzab", 0, z.data(), 8 * N);
    for (const char* r : {"Db0", "Db"}) disk_write(r, 0, D.data(), 8 * np);
  }
  void solve_open(double threshold) {
    DMP2rI("Da0", "Db0", "Da", "Db", "D", "W", threshold, "Ca", "ea", "Fa", "Fb", "Ya", "lzab", "VNNNN", 1, 4, 3, n_);
  }
  std::string run_open(double threshold) {
    testing::internal::CaptureStdout();
    solve_open(threshold);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(OpenShellRelaxedDensity, TheIterationLimitIsSaid) {
  setup_open();
  QV_EXPECT_STOP(solve_open(0.0),
                 " iter 47: .* MP2 orbital response not converged in 48 iterations: no energy is given");
}

TEST_F(OpenShellRelaxedDensity, ALooseThresholdEndsAfterTheFirstIteration) {
  setup_open();
  const std::string out = run_open(1.0);
  EXPECT_EQ(lines_with(out, " iter "), 1) << out;
  EXPECT_EQ(lines_with(out, "not converged"), 0) << out;
  const int64_t N = n_, np = N * (N + 1) / 2;
  std::vector<double> D(np), Da(np), Db(np), Da0(np), Db0(np), C(N * N);
  disk_read("D", 0, D.data(), 8 * np);
  disk_read("Da", 0, Da.data(), 8 * np);
  disk_read("Db", 0, Db.data(), 8 * np);
  disk_read("Da0", 0, Da0.data(), 8 * np);
  disk_read("Db0", 0, Db0.data(), 8 * np);
  disk_read("Ca", 0, C.data(), 8 * N * N);
  for (int64_t m = 0; m < N; ++m)
    for (int64_t l = 0; l <= m; ++l) {
      const int64_t x = m * (m + 1) / 2 + l;
      EXPECT_NEAR(D[x], Da[x] + Db[x], 1e-14) << x;
      // The singly occupied orbital is column 4 (core 1 + 3 doubly occupied).
      EXPECT_NEAR(Da0[x] - Db0[x], C[m + N * 4] * C[l + N * 4], 1e-14) << x;
    }
}

}  // namespace
}  // namespace qv
