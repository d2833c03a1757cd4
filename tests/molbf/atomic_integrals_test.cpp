// Atomic overlap, model Hamiltonian and mean radii against closed forms for
// normalised s Gaussians g_a = (2a/pi)^(3/4) exp(-a r^2):
//   <g_a|g_b> = (2 sqrt(ab) / (a + b))^(3/2),  <g_a|T|g_b> = 3ab/(a + b) <g_a|g_b>,
//   <g_a|-Z/r|g_b> = -Z (2 pi / (a + b)) N_a N_b,
//   repulsion of a normalised Gaussian charge of exponent q by the density
//   |g_a|^2 (exponent p = 2a): 2/sqrt(pi) sqrt(pq / (p + q)),
//   <r> of |g_a|^2 = 2 / sqrt(2 pi a).
#include "molbf/atomic_integrals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

constexpr double kPi = std::numbers::pi;

double norm(double a) { return std::pow(2.0 * a / kPi, 0.75); }
double overlap(double a, double b) { return std::pow(2.0 * std::sqrt(a * b) / (a + b), 1.5); }
double kinetic(double a, double b) { return 3.0 * a * b / (a + b) * overlap(a, b); }
double nuclear(double a, double b, double Z) { return -Z * 2.0 * kPi / (a + b) * norm(a) * norm(b); }

class AtomicIntegrals : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  static AtomicBasisBlock* s_block(const std::vector<double>& exps) {
    std::vector<StagedShell> s;
    for (double a : exps) s.push_back(staged_shell(0, {a}, {1.0}));
    AtomicBasisBlock* b = atbset(s.data(), static_cast<int>(s.size()), 0);
    atbnorm(b, 0);
    return b;
  }
};

TEST_F(AtomicIntegrals, OverlapAndModelHamiltonianOfSGaussians) {
  const double a = 0.8, b = 3.1;
  const AtomicBasisBlock* block = s_block({a, b});
  double s[3], h[3];
  double* sp[1] = {s};
  double* hp[1] = {h};
  double** S[1] = {sp};
  double** H[1] = {hp};
  mbf_s0(S, &block, 1);
  EXPECT_NEAR(s[0], 1.0, 1e-13);
  EXPECT_NEAR(s[1], overlap(a, b), 1e-13);
  EXPECT_NEAR(s[2], 1.0, 1e-13);
  const double ex[3] = {a, a, b}, ey[3] = {a, b, b};
  // Rows: Z, reference of the screening: none for hydrogen and a ghost atom.
  for (int Z : {1, 0, 2, 8}) {
    mbf_h0(H, &block, &Z, nullptr, nullptr, 1, 137.0);
    double alpha[kMaxScreening], w[kMaxScreening];
    const int nk = Z > 0 ? atcv(alpha, w, Z, 0) : 0;
    if (Z == 1) {
      EXPECT_EQ(nk, 0);
    }
    double electrons = 0.0;
    for (int i = 0; i < 3; ++i) {
      double want = kinetic(ex[i], ey[i]) + nuclear(ex[i], ey[i], Z);
      for (int k = 0; k < nk; ++k) {
        // The product g_x g_y is S_xy times a normalised Gaussian of exponent x + y.
        const double q = alpha[k], p = ex[i] + ey[i];
        const double charge = w[k] / std::pow(q / kPi, 1.5);
        if (i == 0) electrons += charge;
        want += overlap(ex[i], ey[i]) * charge * 2.0 / std::sqrt(kPi) * std::sqrt(p * q / (p + q));
      }
      EXPECT_NEAR(h[i], want, 1e-11) << "Z " << Z << " element " << i;
    }
    if (Z > 1) {
      EXPECT_NEAR(electrons, Z - 1.0, 1e-10) << "the screening density holds the other electrons";
    }
  }
}

TEST_F(AtomicIntegrals, MeanRadiusAndSign) {
  const double a = 1.7;
  const AtomicBasisBlock* block = s_block({a});
  const int32_t L = 0, n0 = 1;
  const int32_t* n[1] = {&n0};
  double c = -1.0, r = 0.0;
  double* cp[1] = {&c};
  double* rp[1] = {&r};
  double** C[1] = {cp};
  double** R[1] = {rp};
  mbf_frad(C, R, &block, &L, n, 1);
  EXPECT_EQ(c, 1.0);
  EXPECT_NEAR(r, 2.0 / std::sqrt(2.0 * kPi * a), 1e-12);
}

}  // namespace
}  // namespace qv
