// The difference checks of the orbital-energy functionals report small
// deviations on random data: the packed functional with and without the
// core projection, and the block functional over two atoms for one and two
// Fock matrices, with and without the core projection.
#include "molbf/derivative_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

struct Random {
  std::vector<double> F, F2, S;
  Random(int n, unsigned seed) {
    std::mt19937 g(seed);
    Matrix s = random_spd(n, g), f = random_matrix(n, n, g), f2 = random_matrix(n, n, g);
    std::vector<double> d(n);
    for (int k = 0; k < n; ++k) d[k] = 1.0 / std::sqrt(s[k + n * k]);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) s[a + n * b] *= d[a] * d[b];
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < a; ++b) {
        f[a + n * b] = f[b + n * a] = 0.2 * (f[a + n * b] + f[b + n * a]);
        f2[a + n * b] = f2[b + n * a] = f[a + n * b] + 0.02 * f2[a + n * b];
      }
    // Well-separated roots: the differences of the second derivatives
    // then stay near their rounding level.
    for (int a = 0; a < n; ++a) f[a + n * a] = -2.0 + 1.0 * a, f2[a + n * a] = -1.8 + 1.0 * a;
    F = pack(f, n), F2 = pack(f2, n), S = pack(s, n);
  }
};

class DerivativeChecks : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST_F(DerivativeChecks, PackedFunctional) {
  const Random r(5, 1);
  for (int core : {0, 1}) {
    testing::internal::CaptureStdout();
    const double worst = mbf_Eo_test(r.F.data(), r.S.data(), core != 0 ? 1 : 0, core != 0 ? 4 : 5, 3, 2, core);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 1e-6) << out.substr(0, 1500);
    EXPECT_NE(out.find("kc=" + std::to_string(core)), std::string::npos);
    EXPECT_NE(out.find("W( 1, 1) = "), std::string::npos);
    EXPECT_NE(out.find("D( 1, 1) = "), std::string::npos);
  }
}

TEST_F(DerivativeChecks, BlockFunctional) {
  // Atom 0: s 3 (core 1, occupied 1), p 2 (occupied 1); atom 1: s 2
  // (occupied 1); N = 11, M = 6.
  const int32_t L[2] = {1, 0};
  const int32_t n0[2] = {3, 2}, c0[2] = {1, 0}, o0[2] = {1, 1}, n1[1] = {2}, c1[1] = {0}, o1[1] = {1};
  const int32_t* n[2] = {n0, n1};
  const int32_t* c[2] = {c0, c1};
  const int32_t* o[2] = {o0, o1};
  const Random r(11, 2);
  double** C[2];
  double** pointers = nullptr;
  mbf_clmem(C, &pointers, n, L, 2, kMbfSquare);
  mbf_c10(C, n, L, 2);
  std::vector<double> w1(11, 0.0), w2(11, 0.0);
  for (int i = 0; i < 3; ++i) w1[i] = 1.0;
  for (int i = 0; i < 2; ++i) w2[i] = 1.0;
  const struct {
    int two_fock, core, nb;
  } cases[] = {{0, 0, 3}, {0, 1, 3}, {1, 0, 2}};
  for (const auto& k : cases) {
    testing::internal::CaptureStdout();
    const double worst = mbf_E_test(C, r.F.data(), r.F2.data(), r.S.data(), w1.data(), k.two_fock != 0 ? w2.data() : w1.data(),
                                    n, c, o, L, 2, 3, k.nb, k.two_fock, k.core);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 1e-6) << "two_fock " << k.two_fock << " core " << k.core << "\n" << out.substr(0, 1500);
    EXPECT_NE(out.find(" g(  1)="), std::string::npos);
    EXPECT_NE(out.find("sym:"), std::string::npos);
  }
  arena_free(pointers[0]);
  arena_free(pointers);
}

}  // namespace
}  // namespace qv
