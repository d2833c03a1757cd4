// The orbital response of the relaxed MP2 density on its own: the iteration
// lines, the line that says the equations are not converged when the limit
// is reached, the early end when the first residual is already below the
// threshold, and the totals of the restricted mode (D = 2 Da, W = 2 x the
// alpha energy-weighted density).
#include <gtest/gtest.h>

#include <string>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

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
  std::string run(double threshold) {
    testing::internal::CaptureStdout();
    DMP2I("Da0", "Da0", "Da", "Da", "D", "Wa", threshold, "Wa", "W", "Ya", "Ya", "Ca", "Ca", "ea", "ea", "VNNNN", 1, 4,
          4, n_, 1);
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
  const std::string out = run(0.0);
  EXPECT_EQ(lines_with(out, " iter "), 32) << out;
  EXPECT_EQ(lines_with(out, "not converged after 32 iterations"), 1) << out;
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

}  // namespace
}  // namespace qv
