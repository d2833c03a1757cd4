// The fragment energy on one process: fragments without coupling give the
// exact occupied energy and no E2; a weak coupling gives the second-order
// energy, against the exact energy change (the error falls as the fourth
// power of the coupling here).
#include "models/qm/orbital_models/fragment_energy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

double value(const std::string& out, const char* key) {
  const size_t p = out.find(key);
  if (p == std::string::npos) return 1e300;
  return std::stod(out.substr(p + std::string(key).size()));
}

// Two fragments of atoms (2 + 1 functions, 2 functions); lam scales the
// coupling blocks between them.
std::vector<double> two_fragments(double lam) {
  std::vector<double> F = bench_test::model_fock(5, 0.6);
  for (int j = 3; j < 5; ++j)
    for (int i = 0; i < 3; ++i) F[packed_index(i, j)] *= lam;
  return F;
}

TEST(QmFragmentEnergy, SecondOrderEnergyOfTheCouplings) {
  bench_test::arena();
  const int32_t offsets[4] = {0, 2, 3, 5}, frag[3] = {0, 0, 1};
  const int No = 2;
  struct Row {
    double lam, tol;
  } rows[] = {{0.0, 1e-10}, {0.4, 2e-6}, {0.2, 1.2e-7}, {0.1, 1e-8}};
  double E0 = 0.0;
  for (const Row& row : rows) {
    const std::vector<double> F = two_fragments(row.lam);
    std::vector<double> C, e;
    bench_test::eigen(F, C, e, 5);
    testing::internal::CaptureStdout();
    qm_t_Emm(F.data(), offsets, frag, No, 3, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n M = 2\n"), std::string::npos) << out;
    if (row.lam == 0.0) {
      E0 = e[0] + e[1];
      EXPECT_NEAR(value(out, " E0  ="), E0, 1e-10) << out;
      EXPECT_NEAR(value(out, " E2  ="), 0.0, 1e-12) << out;
    } else {
      EXPECT_NEAR(value(out, " E0  ="), E0, 1e-10) << out;
      const double exact = e[0] + e[1] - E0;
      EXPECT_NEAR(value(out, " E2  ="), exact, row.tol) << row.lam << out;
      EXPECT_GT(std::fabs(exact), 300 * row.tol) << row.lam;
    }
  }
}

}  // namespace
}  // namespace qv
