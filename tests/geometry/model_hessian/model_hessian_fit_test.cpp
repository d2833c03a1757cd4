// The per-type model Hessian: which terms a few atoms give, translation
// invariance, the offsets and cut distances of its pair rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/model_hessian/h0_kernels.hpp"
#include "geometry/model_hessian/model_hessian_fit.hpp"
#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {
namespace {

// Two atom types with every parameter set.
struct Types {
  std::vector<double> atom;
  Mm0Data block{};
  Types() {
    atom.assign(2 * mm0col::kColumns, 0.0);
    for (int t = 0; t < 2; ++t) {
      double* r = atom.data() + t * mm0col::kColumns;
      r[mm0col::kCq] = 0.4 + 0.1 * t;
      r[mm0col::kH11] = 0.3 + 0.05 * t;
      r[mm0col::kH22] = 0.2;
      r[mm0col::kH33] = 0.25 - 0.05 * t;
      r[mm0col::kA0] = 1.1 + 0.2 * t;
      r[mm0col::kA1] = 0.9;
      r[mm0col::kA2] = 0.8 + 0.1 * t;
      r[mm0col::kRa] = 1.5 + 0.5 * t;
      r[mm0col::kR0] = 2.0;
    }
    block = Mm0Data{2, 1, atom.data(), nullptr, nullptr, {4.0, 3.0, 2.5}};
  }
};

const double kX[15] = {0, 0, 0, 1.9, 0.2, -0.1, 2.6, 1.8, 0.3, -0.8, 1.1, 0.9, 0.4, -1.3, 1.6};
const int32_t kType[5] = {0, 1, 0, 1, 0};

std::vector<double> hessian(int N, void (*f)(double*, const double*, const int32_t*, const Mm0Data*, int),
                            const Types& t) {
  std::vector<double> H(3 * N * (3 * N + 1) / 2, 0.0);
  f(H.data(), kX, kType, &t.block, N);
  return H;
}

bool zero(const std::vector<double>& H) {
  for (double v : H)
    if (v != 0.0) return false;
  return true;
}

TEST(ModelHessianFit, TermsOfFewAtoms) {
  const Types t;
  for (auto f : {mm_H0r2, mm_H0r3, mm_H0r4}) EXPECT_TRUE(zero(hessian(1, f, t)));
  EXPECT_FALSE(zero(hessian(2, mm_H0r2, t)));
  EXPECT_TRUE(zero(hessian(2, mm_H0r3, t)));
  EXPECT_FALSE(zero(hessian(3, mm_H0r3, t)));
  EXPECT_TRUE(zero(hessian(3, mm_H0r4, t)));
  EXPECT_FALSE(zero(hessian(4, mm_H0r4, t)));
  // Two atoms: w B at the diagonal blocks, -w B between them.
  const std::vector<double> H = hessian(2, mm_H0r2, t);
  const double a = 2 * 1.1 * 1.3 / (1.1 + 1.3), s = 1.5 + 2.0, off = 0.5 * (s - 0.5 * 0.25 / s);
  const double w = 0.4 * 0.5 * std::exp(a * off);
  double S[6];
  mm_h0ij(S, kX, kX + 3, a, 0.5 * (1.5 + 2.0) + 4.0);
  EXPECT_NEAR(H[0], w * S[0], 1e-15);
  EXPECT_NEAR(H[3 * 4 / 2 + 0], -w * S[0], 1e-15);
  EXPECT_NEAR(H[3 * 4 / 2 + 3], w * S[0], 1e-15);
}

TEST(ModelHessianFit, TranslationIsANullDirection) {
  const Types t;
  const int N = 5;
  std::vector<double> H(3 * N * (3 * N + 1) / 2, 0.0);
  mm_H0r2(H.data(), kX, kType, &t.block, N);
  mm_H0r3(H.data(), kX, kType, &t.block, N);
  mm_H0r4(H.data(), kX, kType, &t.block, N);
  double scale = 0;
  for (double v : H) scale = std::fmax(scale, std::fabs(v));
  for (int p = 0; p < 3 * N; ++p)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int b = 0; b < N; ++b) {
        const int q = 3 * b + c;
        s += H[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p];
      }
      EXPECT_NEAR(s, 0.0, 1e-13 * scale);
    }
}

TEST(ModelHessianFit, OffsetsAndCuts) {
  // Radii summing to zero: offset 0, so the pair weight is the bare prefactor product.
  Types t;
  t.atom[mm0col::kRa] = 0;
  t.atom[mm0col::kColumns + mm0col::kRa] = 0;
  t.block.r0[0] = 0;  // no cut
  const std::vector<double> H = hessian(2, mm_H0r2, t);
  double S[6];
  mm_h0ij(S, kX, kX + 3, 2 * 1.1 * 1.3 / 2.4, 0.0);
  EXPECT_NEAR(H[0], 0.4 * 0.5 * S[0], 1e-15);
  // The torsion's cut distances follow the column r0 alone.
  Types a, b;
  b.atom[mm0col::kR0] = 0.5;
  b.atom[mm0col::kColumns + mm0col::kR0] = 0.5;
  EXPECT_NE(hessian(4, mm_H0r4, a), hessian(4, mm_H0r4, b));
  EXPECT_EQ(hessian(3, mm_H0r3, a), hessian(3, mm_H0r3, b));
  EXPECT_EQ(hessian(2, mm_H0r2, a), hessian(2, mm_H0r2, b));
}

}  // namespace
}  // namespace qv
