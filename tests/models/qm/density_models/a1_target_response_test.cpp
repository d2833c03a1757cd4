// Target response of the a1 band energy: gq equals the production
// response's with W = F; gq and Hq equal central differences of E_F and gq
// with the parameters re-solved, for the frame-form kernels and the
// directional ones (which agree); the Newton search over displacements
// keeps the total count under M = s, reaches its threshold and prints its
// last line with a negative counter; maxit 0 does nothing; the printed
// check agrees.
#include "models/qm/density_models/a1_target_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_target_response_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2, kNc = 28, kLp = kL * (kL + 1) / 2;
constexpr double kTotal = 7.0;

Mat unit_blocks() {
  Mat c(kNc, 0.0);
  for (int b = 0, r = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int i = 0; i < n; ++i) c[r + i * (n + 1)] = 1;
    r += n * n;
  }
  return c;
}

struct Model {
  Mat F, q, c, a;
};

// Two low levels per block of more than one function, couplings of 0.2 at
// most; the targets are the block traces of the one-total solve, moved a
// little so that the per-block solve differs from it.
Model model(double shift = 1) {
  std::mt19937 g(12);
  Model s;
  s.F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : s.F) x *= 0.2;
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.F[k * (k + 1) / 2 + k] += (k - kOffsets[b]) < 2 ? -1.0 : 1.0;
  s.c = unit_blocks(), s.a = Mat(kN, 1.0);
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.c.data(), s.a.data(), s.F.data(), nullptr, kOffsets.data(), kL, kTotal, 0, 0x1p-40,
                              1024, -1),
            0);
  Mat D(kP);
  qm_t_Da1QN(D.data(), s.F.data(), s.c.data(), s.a.data(), kOffsets.data(), kL, kTotal, 1);
  s.q.assign(kL, 0.0);
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.q[b] += D[k * (k + 1) / 2 + k];
  s.q[0] += 0.03 * shift, s.q[3] -= 0.02 * shift;
  s.c = unit_blocks(), s.a = Mat(kN, 1.0);
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0, 0, 0x1p-44,
                              1024, -1),
            0);
  return s;
}

// Parameters re-solved at targets q (from c, a) for the flag's form.
void resolve(Model& s, const Mat& q, Mat& c, Mat& a, int flag) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_DDa1_opt2(c.data(), a.data(), s.F.data(), q.data(), kOffsets.data(), kL, 0, 0, 0x1p-44, flag, 1024,
                           -1),
            0);
  testing::internal::GetCapturedStdout();
}

TEST(QmA1TargetResponse, FirstDerivativeIsTheProductionResponse) {
  arena();
  Model s = model();
  Mat gF(kP), gq1(kL), gq(kL), Hq(kLp);
  qm_t_PuDDa1_1p(gF.data(), gq1.data(), s.c.data(), s.a.data(), s.F.data(), s.F.data(), s.q.data(), kOffsets.data(),
                 kL);
  double E = 0;
  qm_t_uDDa1_2(&E, gq.data(), nullptr, s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0);
  for (int i = 0; i < kL; ++i) EXPECT_NEAR(gq[i], gq1[i], 1e-9) << i;
}

TEST(QmA1TargetResponse, DerivativesAreDifferencesInBothForms) {
  arena();
  Model s = model();
  Mat gq0(kL), Hq0(kLp);
  for (int flag : {0, 1}) {
    Mat c = s.c, a = s.a, gq(kL), Hq(kLp);
    resolve(s, s.q, c, a, flag);
    double E = 0;
    qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c.data(), a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, flag);
    if (flag == 0) gq0 = gq, Hq0 = Hq;
    for (int i = 0; i < kL; ++i) EXPECT_NEAR(gq[i], gq0[i], 1e-8) << flag;
    for (int p = 0; p < kLp; ++p) EXPECT_NEAR(Hq[p], Hq0[p], 1e-7) << flag;
    // The band energy's higher target derivatives are large here (errors
    // of plain central differences scale as h^2 from 3e-5 at h = 1e-3):
    // Richardson's combination of steps h and h/2 removes that term.
    auto diff = [&](int i, double h, double* dE, Mat& dg) {
      Mat qp = s.q, qm = s.q, cp = c, ap = a, cm = c, am = a, gp(kL), gm(kL);
      qp[i] += h, qm[i] -= h;
      resolve(s, qp, cp, ap, flag);
      resolve(s, qm, cm, am, flag);
      double Ep = 0, Em = 0;
      qm_t_uDDa1_2(&Ep, gp.data(), nullptr, cp.data(), ap.data(), s.F.data(), qp.data(), kOffsets.data(), kL, flag);
      qm_t_uDDa1_2(&Em, gm.data(), nullptr, cm.data(), am.data(), s.F.data(), qm.data(), kOffsets.data(), kL, flag);
      *dE = (Ep - Em) / (2 * h);
      dg.assign(kL, 0.0);
      for (int j = 0; j < kL; ++j) dg[j] = (gp[j] - gm[j]) / (2 * h);
    };
    double hmax = 0;
    for (int i = 0; i < kL; ++i) {
      double e1 = 0, e2 = 0;
      Mat g1, g2;
      diff(i, 2e-4, &e1, g1);
      diff(i, 1e-4, &e2, g2);
      EXPECT_NEAR(gq[i], (4 * e2 - e1) / 3, 1e-7 * std::fmax(1, std::fabs(gq[i]))) << flag << " " << i;
      for (int j = 0; j < kL; ++j) {
        const double d = (4 * g2[j] - g1[j]) / 3;
        hmax = std::fmax(hmax, std::fabs(d));
        EXPECT_NEAR(Hq[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i], d, 1e-6 * std::fmax(1, std::fabs(d)))
            << flag << " " << i << " " << j;
      }
    }
    EXPECT_GT(hmax, 1e-2);
  }
}

// The band energy has no lower bound over the targets (the a1 density is
// idempotent only in its diagonal blocks) and steps of 1/8 in dq move the
// targets by up to 1/2 here, so the search is checked for descent
// directions (g.d < 0 in the eigenvectors), the agreement of both kernel
// forms, its conserved total and its counter: the
// threshold met at the first pass, one more line with counter -1 ends it.
TEST(QmA1TargetResponse, NewtonSearchDescendsAndKeepsTheTotal) {
  arena();
  Model s = model();
  Mat M(kLp, 1.0), q0 = s.q, q(kL), dq(kL, 0.0);
  for (int i = 0; i < kL; ++i) M[i * (i + 3) / 2] = 1 - kL;
  testing::internal::CaptureStdout();
  qm_t_uDDa1_opt2(s.c.data(), s.a.data(), s.F.data(), q.data(), q0.data(), M.data(), dq.data(), kOffsets.data(), kL,
                  0, 0, 0x1p-24);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(dq, Mat(kL, 0.0));
  const double total = q0[0] + q0[1] + q0[2] + q0[3] + q0[4];
  std::vector<double> E0;
  for (int flag : {0, 1}) {
    Mat c = s.c, a = s.a, dx(kL, 0.0);
    testing::internal::CaptureStdout();
    qm_t_uDDa1_opt2(c.data(), a.data(), s.F.data(), q.data(), q0.data(), M.data(), dx.data(), kOffsets.data(), kL,
                    flag, 3, 0x1p-24);
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<double> E;
    for (size_t at = out.find("It="); at != std::string::npos; at = out.find("It=", at + 1))
      if (at == 0 || out[at - 1] == '\n') E.push_back(std::atof(out.c_str() + out.find("E=", at) + 2));
    ASSERT_EQ(E.size(), 3u) << flag;
    EXPECT_NE(out.find(" a1 target search: stopped at its limit of 3 passes"), std::string::npos);
    if (flag == 0) E0 = E;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(E[k], E0[k], 1e-9 * std::fabs(E0[k]));
    for (size_t at = out.find("\ng:\n"); at != std::string::npos; at = out.find("\ng:\n", at + 1)) {
      const size_t d = out.find("\nd:\n", at);
      char* p = const_cast<char*>(out.c_str()) + at + 4;
      char* r = const_cast<char*>(out.c_str()) + d + 4;
      double gd = 0;
      for (int k = 0; k < kL; ++k) gd += std::strtod(p, &p) * std::strtod(r, &r);
      EXPECT_LT(gd, 0.0) << flag;
    }
    EXPECT_NEAR(q[0] + q[1] + q[2] + q[3] + q[4], total, 1e-12);
  }
  testing::internal::CaptureStdout();
  qm_t_uDDa1_opt2(s.c.data(), s.a.data(), s.F.data(), q.data(), q0.data(), M.data(), dq.data(), kOffsets.data(), kL,
                  0, 64, 1e3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("It=  0: E="), 0u);
  EXPECT_NE(out.find("\nIt= -1: E="), std::string::npos);
  EXPECT_EQ(out.find("It=  1"), std::string::npos);
  EXPECT_EQ(out.find("at its limit"), std::string::npos);
  EXPECT_GT(std::fabs(dq[0]) + std::fabs(dq[1]), 1e-3);
}

// Two blocks of two functions, one low level each, coupled by 0.3. The
// band energy's third target derivatives are large (some 100), so the
// fixed 2^-12 steps of the printed check leave differences of a few 1e-5;
// the derivatives themselves are checked to 1e-7 above.
TEST(QmA1TargetResponse, PrintedCheckAgrees) {
  arena();
  const std::vector<int32_t> off = {0, 2, 4};
  const Mat F = {-1.0, 0.1, 0.5, 0.3, -0.2, -0.8, 0.25, 0.3, 0.05, 0.6};
  Mat c = {1, 0, 0, 1, 1, 0, 0, 1}, a(4, 1.0), q = {1.1, 0.9};
  testing::internal::CaptureStdout();
  qm_t_uDDa1_test(c.data(), a.data(), F.data(), q.data(), off.data(), 2, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t at = out.find("u( "); at != std::string::npos; at = out.find("u( ", at + 1), ++lines) {
    const size_t open = out.find('(', at + 8);
    EXPECT_LT(std::fabs(std::atof(out.c_str() + open + 1)), 1e-4) << out.substr(at, 40);
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(q, Mat({1.1, 0.9}));
  EXPECT_NE(out.find("E = "), std::string::npos);
}

// The tensor route: type 0 gives the same first and second derivatives as
// the multiplier route; type 1 at fixed parameters: v = sum_a r_qq[a] is
// the difference of u = r_q^T 1; a type outside -5 .. 2 is refused with one
// line.
TEST(QmA1TargetResponse, TensorRouteAgreesWithTheMultiplierRoute) {
  arena();
  Model s = model();
  Mat c = s.c, a = s.a, gq(kL), Hq(kLp), u(kL), v(kL * kL);
  resolve(s, s.q, c, a, 1);
  double E = 0;
  qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c.data(), a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 1);
  qm_t_uvDDa1_2(u.data(), v.data(), c.data(), a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0);
  for (int i = 0; i < kL; ++i) EXPECT_NEAR(u[i], gq[i], 1e-9) << i;
  for (int i = 0; i < kL; ++i)
    for (int j = 0; j < kL; ++j)
      EXPECT_NEAR(v[j * kL + i], Hq[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i], 1e-6) << i << " " << j;
  testing::internal::CaptureStdout();
  Mat q = s.q;
  qm_t_uvDDa1_test(c.data(), a.data(), s.F.data(), q.data(), kOffsets.data(), kL, 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at = out.rfind("max = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::atof(out.c_str() + at + 6), 1e-6);
  EXPECT_EQ(q, s.q);
}

TEST(QmA1TargetResponseDeathTest, UnknownTypeIsRefused) {
  arena();
  Model s = model();
  Mat u(40), v(400);
  EXPECT_EXIT(qm_t_uvDDa1_2(u.data(), v.data(), s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 3),
              testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace qv::a1_target_response_test
