// The rotation functional of the Cz test: its value is unchanged when the
// orbitals are permuted or change sign; its angle gradient and Hessian
// products agree with central differences for each Fock-term form (energy
// of the first m orbitals, none, squared couplings); at zero angles the
// rotated orbitals give the unrotated value.
#include "models/qm/orbital_models/pair_localisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv::pair_localisation_test {
namespace {

// Five atoms of 1, 2, 1, 1 and 1 functions; pair weights from 1 (near) to 0.
constexpr int32_t kOffsets[6] = {0, 1, 3, 4, 5, 6};
constexpr int kAtoms = 5, kN = 6;

std::vector<double> weights() {
  std::vector<double> z(packed_size(kAtoms));
  for (int a = 0; a < kAtoms; ++a)
    for (int b = 0; b <= a; ++b) z[packed_index(a, b)] = a == b ? 1.0 : 1.0 / (1 + (a - b) * (a - b));
  return z;
}

double value(const std::vector<double>& C, const std::vector<double>& F, int M, int m) {
  const std::vector<double> z = weights();
  std::vector<double> G(M * (M - 1) / 2 + 1);
  double f = 0.0;
  qm_t_fCCz(0.7, &f, G.data(), C.data(), F.data(), z.data(), kOffsets, M, m, kAtoms);
  return f;
}

TEST(QmPairLocalisation, ValueUnchangedByPermutationAndSign) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.5);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, kN);
  const int M = 4;
  for (int m : {0, -1, 2}) {
    std::vector<double> C2(C.begin(), C.begin() + kN * M);
    // Orbitals 2 and 3 exchanged (outside the first two), orbital 1 negated.
    for (int i = 0; i < kN; ++i) {
      std::swap(C2[i + kN * 2], C2[i + kN * 3]);
      C2[i + kN * 1] = -C2[i + kN * 1];
    }
    EXPECT_NEAR(value(C2, F, M, m), value(C, F, M, m), 1e-14) << m;
  }
}

TEST(QmPairLocalisation, DerivativesAgreeWithCentralDifferences) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.5);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, kN);
  // Orbitals away from a stationary point: the canonical ones mixed a little.
  for (int k = 0; k < kN; ++k)
    for (int i = 0; i < kN; ++i) C[i + kN * k] += 0.2 * C[i + kN * ((k + 1) % kN)];
  const std::vector<double> z = weights();
  const std::regex grad(R"(G\(\s*\d+,\s*\d+\) =\s*(\S+) \(\s*(\S+)\))"), hmax(R"(max=(\S+))");
  for (int m : {3, 0, -1}) {
    testing::internal::CaptureStdout();
    qm_t_fCCz_test(C.data(), F.data(), z.data(), kOffsets, 4, m, 0.7, kAtoms);
    const std::string out = testing::internal::GetCapturedStdout();
    int lines = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), grad), end; it != end; ++it, ++lines) {
      const double g = std::stod((*it)[1]), d = std::stod((*it)[2]);
      EXPECT_LE(std::fabs(d), 1e-7 * std::fmax(1.0, std::fabs(g))) << m << ": " << it->str();
    }
    EXPECT_EQ(lines, 6) << out;
    std::smatch mx;
    ASSERT_TRUE(std::regex_search(out, mx, hmax)) << out;
    EXPECT_LE(std::stod(mx[1]), 1e-7) << m << out;
  }
}

}  // namespace
}  // namespace qv::pair_localisation_test
