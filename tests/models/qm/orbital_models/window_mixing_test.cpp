// The C0 functionals of mixing parameters: their gradients against central
// differences (the checks' own "max=" lines), the pair form equal to the
// mixing form at X = 0 (value without leakage, and with two orbitals the
// gradient), and the mixing of a set by X.
#include "models/qm/orbital_models/window_mixing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "models/qm/orbital_models/window_functional.hpp"

namespace qv::window_mixing_test {
namespace {

// Builds a small fixed system of three atoms with one function each, lets qm_cron derive the w, A
// and B arrays from the coefficients, and runs the window functionals on them. Arrays passed
// together come from one Set, since w, A and B belong to its C0. The gradient test reads its
// result from captured output through last_max, while the other two compare returned numbers.
constexpr int32_t kOffsets[4] = {0, 1, 2, 3};
constexpr int kAtoms = 3, kN = 3;
constexpr double kXyz[9] = {0.0, 0.0, 0.0, 1.8, 0.2, 0.0, 0.3, 1.5, 0.7};
constexpr double kD0 = 3.0, kD1 = 2.0;

struct Set {
  std::vector<double> F, C0, w, A, B;
  int m;
};

Set set(int m) {
  Set s;
  s.m = m;
  s.F = bench_test::model_fock(kN, 0.5);
  s.C0.assign(kN * m, 0.0);
  // Orbital i is the run of kN values from kN * i. The added 1.0 falls on k = 0, 4 and 8, function
  // i of orbital i, and the small sine term keeps the other coefficients nonzero.
  for (int k = 0; k < kN * m; ++k) s.C0[k] = 0.2 * std::sin(1.0 + 1.7 * k) + (k % (kN + 1) == 0 ? 1.0 : 0.0);
  s.w.assign(kN * m, 0.0);
  s.A.assign(3 * kN * m, 0.0);
  s.B.assign(3 * kN * m, 0.0);
  for (int i = 0; i < m; ++i)
    qm_cron(s.w.data() + kN * i, s.A.data() + 3 * kN * i, s.B.data() + 3 * kN * i, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, s.C0.data() + kN * i, nullptr, kXyz, kOffsets, kAtoms, 0, kD0,
            kD1);
  return s;
}

// Reads the number after the last "max=". Output without one yields 1e300, which fails the
// callers' upper bound instead of passing unnoticed.
double last_max(const std::string& out) {
  const size_t at = out.rfind("max=");
  return at == std::string::npos ? 1e300 : std::stod(out.substr(at + 4));
}

TEST(QmWindowMixing, GradientsAgreeWithDifferences) {
  bench_test::arena();
  Set s = set(3);
  // C is a copy, so nothing the second check does to its coefficients reaches the third, which
  // reads s.C0.
  std::vector<double> R(9, 0.0), C = s.C0;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) R[3 * i + c] = kXyz[3 * i + c];
  testing::internal::CaptureStdout();
  qm_t_fC0X_test(s.F.data(), s.C0.data(), s.w.data(), s.A.data(), s.B.data(), kN, 0.7, 0.5, 3);
  const std::string x = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  qm_t_fC0o_test(s.F.data(), C.data(), nullptr, kXyz, kOffsets, nullptr, kD0, kD1, 0.3, 1.0, 0.7, 0.5, kN, 3, kAtoms);
  const std::string o = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  qm_t_fC0oX_test(s.F.data(), s.C0.data(), R.data(), kXyz, kOffsets, 3, kD0, kD1, 0.7, 0.5, kAtoms);
  const std::string ox = testing::internal::GetCapturedStdout();
  EXPECT_LT(last_max(x), 1e-7) << x;
  EXPECT_LT(last_max(o), 1e-7) << o;
  EXPECT_LT(last_max(ox), 1e-7) << ox;
}

TEST(QmWindowMixing, PairFormEqualsTheMixingFormAtZero) {
  bench_test::arena();
  for (int m : {2, 3}) {
    Set s = set(m);
    std::vector<double> G2(m * m), H2(m * m), GX(m * m), D(m * m);
    double fh = 0.0, fx = 0.0;
    qm_t_fC0hX(&fh, G2.data(), H2.data(), s.F.data(), s.C0.data(), s.w.data(), 0.7, s.A.data(), s.B.data(), kN, m);
    qm_t_fC0X(&fx, GX.data(), D.data(), nullptr, s.F.data(), s.C0.data(), 0.7, 0.0, s.w.data(), s.A.data(),
              s.B.data(), kN, m);
    EXPECT_NEAR(fh, fx, 1e-13) << m;
    // With two orbitals the off-diagonal elements sit at 1 and 2; with three, only the value and
    // the exactly zero diagonal are checked.
    if (m == 2) {
      EXPECT_NEAR(G2[1], GX[1], 1e-12);
      EXPECT_NEAR(G2[2], GX[2], 1e-12);
    }
    for (int q = 0; q < m; ++q) EXPECT_EQ(GX[q * m + q], 0.0);
  }
}

TEST(QmWindowMixing, MixingOfASet) {
  bench_test::arena();
  std::vector<double> C = {1, 0, 0, 0, 1, 0};  // two orbitals of three functions
  const std::vector<double> X = {0.0, 0.25, -0.5, 0.0};  // symmetric 0.25, rotation -0.5
  // C is changed in place. The numbers are multiples of 0.25, which doubles hold exactly, so the
  // comparison needs no tolerance.
  qm_t_xC0(C.data(), X.data(), 3, 2);
  // c_0 = c0_0 + (0.25 + 0.5) c0_1, c_1 = c0_1 + (0.25 - 0.5) c0_0.
  EXPECT_EQ(C, (std::vector<double>{1.0, 0.75, 0.0, -0.25, 1.0, 0.0}));
}

}  // namespace
}  // namespace qv::window_mixing_test
