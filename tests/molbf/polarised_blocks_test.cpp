// Polarised blocks on two random atoms (5 functions with a core and an
// occupied function; 2 functions with an occupied one): the functional's
// gradient and Hessian columns against central differences of the
// parameters (restricted with and without the core projection,
// unrestricted), the parameter count, the canonicalisation leaving the
// energy unchanged, and the optimiser lowering it to convergence.
#include "molbf/polarised_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::polarised_blocks_test {
namespace {

using namespace qv_test;

constexpr int natoms = 2, N = 7;
const int32_t m[2] = {5, 2}, Nc[2] = {1, 0}, No[2] = {1, 1};
// Per-l counts matching the set columns: atom 0 s 2 (core, occupied), p 1;
// atom 1 s 2 (occupied).
const int32_t n0[2] = {2, 1}, c0[2] = {1, 0}, o0[2] = {1, 0};
const int32_t n1[1] = {2}, c1[1] = {0}, o1[1] = {1};
const int32_t* n[2] = {n0, n1};
const int32_t* c[2] = {c0, c1};
const int32_t* o[2] = {o0, o1};
const int32_t L[2] = {1, 0};

class PolarisedBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    std::mt19937 g(54117);
    Matrix s = random_spd(N, g), f = random_matrix(N, N, g);
    std::vector<double> d(N);
    for (int k = 0; k < N; ++k) d[k] = 1.0 / std::sqrt(s[k + N * k]);
    for (int a = 0; a < N; ++a)
      for (int b = 0; b < N; ++b) s[a + N * b] *= d[a] * d[b];
    Matrix f2 = random_matrix(N, N, g);
    for (int a = 0; a < N; ++a)
      for (int b = 0; b < a; ++b) {
        f[a + N * b] = f[b + N * a] = 0.2 * (f[a + N * b] + f[b + N * a]);
        f2[a + N * b] = f2[b + N * a] = f[a + N * b] + 0.05 * (f2[a + N * b] + f2[b + N * a]);
      }
    for (int a = 0; a < N; ++a) f[a + N * a] = -2.0 + 0.5 * a, f2[a + N * a] = -1.9 + 0.5 * a;
    S = pack(s, N), Fa = pack(f, N), Fb = pack(f2, N);
    wa.assign(N, 0.0), wb.assign(N, 0.0);
    wa[0] = wa[1] = 1.0, wb[0] = 1.0;
    blocks.assign(25 + 4, 0.0);
    for (int i = 0; i < 5; ++i) blocks[i * 5 + i] = 1.0;
    blocks[25] = blocks[28] = 1.0;
    C[0] = blocks.data(), C[1] = blocks.data() + 25;
  }
  double energy(int unrestricted, int core) {
    double E = 0.0;
    mpbf_E(&E, nullptr, nullptr, C, nullptr, Fa.data(), Fb.data(), S.data(), wa.data(), wb.data(), m, Nc, No, natoms,
           2, unrestricted != 0 ? 1 : 2, 0, unrestricted, core);
    return E;
  }
  std::vector<double> S, Fa, Fb, wa, wb, blocks;
  double* C[2];
};

TEST_F(PolarisedBlocks, DerivativesAgainstCentralDifferences) {
  const struct {
    int unrestricted, core, nb;
  } cases[] = {{0, 0, 2}, {0, 1, 2}, {1, 0, 1}};
  for (const auto& k : cases) {
    // A turned start, so that no parameter sits at a symmetric point.
    std::vector<double> x(static_cast<size_t>(mpbf_nx(m, Nc, No, natoms, 1)));
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.05 * std::sin(1.0 + i);
    mpbf_clx(x.data(), C, C, m, Nc, No, natoms, 1, 1);
    testing::internal::CaptureStdout();
    const double worst = mpbf_E_test(C, Fa.data(), Fb.data(), S.data(), wa.data(), wb.data(), m, Nc, No, natoms, 2,
                                     k.nb, k.unrestricted, k.core);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 1e-6) << "unrestricted " << k.unrestricted << " core " << k.core << "\n"
                           << out.substr(0, 1500);
    EXPECT_NE(out.find(" g(  1)="), std::string::npos);
  }
}

TEST_F(PolarisedBlocks, ParameterCounts) {
  // Atom 0: (5 - 2) x 2 mixings, with the core 1 x 1 more; atom 1: 1 x 1.
  EXPECT_EQ(mpbf_nx(m, Nc, No, natoms, 0), 7);
  EXPECT_EQ(mpbf_nx(m, Nc, No, natoms, 1), 8);
  // An atom whose functions are all core or occupied has no mixing.
  const int32_t mf[1] = {2}, cf[1] = {1}, of[1] = {1};
  EXPECT_EQ(mpbf_nx(mf, cf, of, 1, 0), 0);
  EXPECT_EQ(mpbf_nx(mf, cf, of, 1, 1), 1);
}

TEST_F(PolarisedBlocks, CanonicalisationKeepsTheEnergy) {
  std::vector<double> x(7);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * std::cos(2.0 + i);
  mpbf_clx(x.data(), C, C, m, Nc, No, natoms, 0, 1);
  const double before = energy(0, 0);
  std::vector<double> e(7, 0.0);
  double* eps[2] = {e.data(), e.data() + 5};
  mpbf_cdiag(C, eps, Fa.data(), nullptr, m, Nc, No, natoms, 0);
  EXPECT_NEAR(energy(0, 0), before, 1e-12);
}

TEST_F(PolarisedBlocks, OptimiserLowersTheEnergyToConvergence) {
  std::mt19937 g(3);
  std::vector<std::vector<double>> store;
  const int sizes[3] = {2, 1, 2};
  for (int b = 0; b < 3; ++b) store.push_back(pack(random_spd(sizes[b], g), sizes[b]));
  for (int b = 0; b < 3; ++b) store.push_back(random_matrix(sizes[b], sizes[b], g));
  double* S0[2] = {store[0].data(), store[1].data()};
  double* S1[1] = {store[2].data()};
  double* Q0[2] = {store[3].data(), store[4].data()};
  double* Q1[1] = {store[5].data()};
  double** Sl[2] = {S0, S1};
  double** Q[2] = {Q0, Q1};
  std::vector<double> e(7, 0.0);
  double* eps[2] = {e.data(), e.data() + 5};
  double E = energy(0, 0);
  const double start = E;
  testing::internal::CaptureStdout();
  mpbf_opt(C, eps, &E, Fa.data(), Fb.data(), S.data(), 0.00390625, 1.52587890625e-05, 5.9604644775390625e-8,
           wa.data(), wb.data(), Sl, Q, m, Nc, No, n, c, o, L, natoms, 2, 2, 0, 0, 32);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" conv!"), std::string::npos) << out;
  EXPECT_NE(out.find(" it= 0: E=0.0000000000,"), std::string::npos) << out;
  EXPECT_LT(E, start - 1e-3);
  EXPECT_NEAR(E, energy(0, 0), 1e-12);
}

}  // namespace
}  // namespace qv::polarised_blocks_test
