// Solvers of A(T) + G = 0: residuals through the operator kernels (already
// proven), diagonal Fock blocks against G / D, the four-index transformation
// against its formula and its inverse, the pair-domain forms with full
// domains against the canonical ones, masks and the printed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

class DoublesSolvers : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// Symmetric Fock blocks: diagonal levels (occupied below -1, virtual above
// +1) with off-diagonal elements of size off.
Vec levels(I n, double base, double step, double off, unsigned seed) {
  Vec f = symmetric_matrix(n, seed);
  for (I q = 0; q < n; ++q)
    for (I p = 0; p < n; ++p) f[p + n * q] = p == q ? base + step * p : off * f[p + n * q];
  return f;
}

int count_lines(const std::string& s, const std::string& start) {
  int n = 0;
  for (std::size_t at = 0; (at = s.find(start, at)) != std::string::npos; at += start.size()) ++n;
  return n;
}

TEST_F(DoublesSolvers, DiagonalFockGivesQuotients) {
  const I no = 2, nv = 3;
  const Vec foo = levels(no, -1.5, 0.2, 0.0, 1), fvv = levels(nv, 1.0, 0.3, 0.0, 2);
  const Vec g1 = random_vec(no * nv, 3), g2 = exchange_symmetric_doubles(no, nv, 4);
  Vec t1(g1.size(), 7.0), e1(g1.size(), 0.0), t2(g2.size(), 7.0), e2(g2.size(), 0.0), tn(g2.size(), 7.0);
  rci_T1(e1.data(), g1.data(), foo.data(), fvv.data(), 0, no, nv);
  rci_T2(e2.data(), g2.data(), foo.data(), fvv.data(), 0, no, nv);
  testing::internal::CaptureStdout();
  rci_T1it(t1.data(), g1.data(), foo.data(), fvv.data(), no, nv);
  rci_T2it(t2.data(), g2.data(), foo.data(), fvv.data(), no, nv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  rci_T2n(tn.data(), g2.data(), foo.data(), fvv.data(), no, nv);
  EXPECT_LT(max_diff(t1, e1), 1e-14);
  EXPECT_LT(max_diff(t2, e2), 1e-14);
  EXPECT_LT(max_diff(tn, e2), 1e-13);
}

// Full Fock blocks: the solutions make A(T) + G vanish.
TEST_F(DoublesSolvers, FullFockResiduals) {
  const I no = 3, nv = 4;
  const Vec foo = levels(no, -1.5, 0.2, 0.05, 5), fvv = levels(nv, 1.0, 0.3, 0.05, 6);
  const Vec g1 = random_vec(no * nv, 7), g2 = exchange_symmetric_doubles(no, nv, 8);
  Vec t1(g1.size()), t2(g2.size()), tn(g2.size());
  rci_T1it(t1.data(), g1.data(), foo.data(), fvv.data(), no, nv);
  rci_T2it(t2.data(), g2.data(), foo.data(), fvv.data(), no, nv);
  rci_T2n(tn.data(), g2.data(), foo.data(), fvv.data(), no, nv);
  Vec r1(g1), r2(g2), rn(g2);
  rci_h11T(r1.data(), t1.data(), foo.data(), fvv.data(), no, nv);
  rci_F2T2(r2.data(), t2.data(), foo.data(), fvv.data(), 1.0, no, nv);
  rci_F2T2(rn.data(), tn.data(), foo.data(), fvv.data(), 1.0, no, nv);
  const Vec zero1(g1.size(), 0.0), zero2(g2.size(), 0.0);
  EXPECT_LT(max_diff(r1, zero1), 1e-10);
  EXPECT_LT(max_diff(r2, zero2), 1e-10);
  EXPECT_LT(max_diff(rn, zero2), 1e-13);
}

// A solver stopped by its step limit says so.
TEST_F(DoublesSolvers, StepLimitIsReported) {
  const I no = 2, nv = 3;
  // Occupied and virtual levels interleaved: the operator is indefinite and
  // the descent cannot settle.
  const Vec foo = levels(no, -0.1, 0.5, 0.3, 9), fvv = levels(nv, -0.2, 0.3, 0.3, 10);
  const Vec g1 = random_vec(no * nv, 11);
  Vec t1(g1.size());
  testing::internal::CaptureStdout();
  rci_T1it(t1.data(), g1.data(), foo.data(), fvv.data(), no, nv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "rci_T1it: not converged in 64 steps\n");
}

TEST_F(DoublesSolvers, FourIndexTransformation) {
  const I no = 2, nv = 3;
  // Orthogonal matrices: eigenvectors from the direct solver's own route
  // are not needed; plane rotations composed by hand are.
  auto rotation = [](I n, double angle) {
    Vec u(n * n, 0.0);
    for (I p = 0; p < n; ++p) u[p * (n + 1)] = 1;
    for (I p = 0; p + 1 < n; ++p) {
      Vec r(n * n, 0.0), out(n * n, 0.0);
      for (I q = 0; q < n; ++q) r[q * (n + 1)] = 1;
      const double c = std::cos(angle * (p + 1)), s = std::sin(angle * (p + 1));
      r[p + n * p] = c, r[p + 1 + n * (p + 1)] = c, r[p + n * (p + 1)] = -s, r[p + 1 + n * p] = s;
      for (I x = 0; x < n; ++x)
        for (I y = 0; y < n; ++y)
          for (I z = 0; z < n; ++z) out[x + n * y] += u[x + n * z] * r[z + n * y];
      u = out;
    }
    return u;
  };
  const Vec uo = rotation(no, 0.4), uv = rotation(nv, 0.7), t0 = exchange_symmetric_doubles(no, nv, 12);
  Vec t(t0);
  rci_T2C(t.data(), uo.data(), uv.data(), no, nv, 1);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          double x = 0;
          for (I l = 0; l < no; ++l)
            for (I k = 0; k < no; ++k)
              for (I d = 0; d < nv; ++d)
                for (I c = 0; c < nv; ++c)
                  x += uv[c + nv * a] * uv[d + nv * b] * uo[k + no * i] * uo[l + no * j] *
                       t0[at4(c, d, k, l, nv, nv, no)];
          EXPECT_NEAR(t[at4(a, b, i, j, nv, nv, no)], x, 1e-13);
        }
  rci_T2C(t.data(), uo.data(), uv.data(), no, nv, -1);
  EXPECT_LT(max_diff(t, t0), 1e-14);
}

TEST_F(DoublesSolvers, PairDomains) {
  const I no = 3, nv = 4;
  const Vec foo = levels(no, -1.5, 0.2, 0.0, 13), fvv = levels(nv, 1.0, 0.3, 0.05, 14);
  const Vec g2 = exchange_symmetric_doubles(no, nv, 15);
  Vec unit(nv * nv, 0.0), ones(g2.size(), 1.0);
  for (I a = 0; a < nv; ++a) unit[a * (nv + 1)] = 1;

  // Full domains, unit metric, diagonal Foo: the canonical direct solution.
  Vec tp(g2.size(), 0.0), tn(g2.size());
  rci_T2_n(tp.data(), g2.data(), ones.data(), foo.data(), fvv.data(), unit.data(), no, nv);
  rci_T2n(tn.data(), g2.data(), foo.data(), fvv.data(), no, nv);
  EXPECT_LT(max_diff(tp, tn), 1e-12);

  // Full domains in a non-orthogonal basis (metric Svv positive definite)
  // with diagonal Foo: the pair update solves the non-orthogonal equations.
  Vec svv = symmetric_matrix(nv, 17);
  for (I q = 0; q < nv * nv; ++q) svv[q] *= 0.1;
  for (I a = 0; a < nv; ++a) svv[a * (nv + 1)] = 1;
  Vec ts(g2.size(), 0.0);
  rci_T2_n(ts.data(), g2.data(), ones.data(), foo.data(), fvv.data(), svv.data(), no, nv);
  Vec rs(g2);
  rci_F2T2_n(rs.data(), ts.data(), foo.data(), fvv.data(), svv.data(), no, nv);
  EXPECT_LT(max_diff(rs, Vec(g2.size(), 0.0)), 1e-12);

  // A pair with no domain is left as it was.
  Vec w(ones);
  for (I q = 0; q < nv * nv; ++q) w[q + nv * nv * (1 + no * 2)] = 0;  // pair (1,2)
  Vec t = random_vec(g2.size(), 16);
  const Vec before(t);
  rci_T2_n(t.data(), g2.data(), w.data(), foo.data(), fvv.data(), unit.data(), no, nv);
  for (I q = 0; q < nv * nv; ++q) EXPECT_EQ(t[q + nv * nv * (1 + no * 2)], before[q + nv * nv * (1 + no * 2)]);

  // The pair-domain iteration with full domains reproduces the canonical
  // solution of a non-diagonal Fvv, within its few steps.
  testing::internal::CaptureStdout();
  Vec ti(g2.size(), 5.0);
  rci_T2it_n(ti.data(), g2.data(), foo.data(), fvv.data(), unit.data(), ones.data(), no, nv);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(max_diff(ti, tn), 1e-9);
  EXPECT_GE(count_lines(out, "iter="), 1);
  EXPECT_LE(count_lines(out, "iter="), 8);
  EXPECT_EQ(out.rfind("iter= 0: E=", 0), 0u);

  // A 0/1 mask keeps its zeros exactly; a zero right-hand side prints nothing.
  Vec p(no * nv);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) p[a + nv * i] = (a + i) % 2 == 0 ? 1.0 : 0.0;
  Vec mask(g2.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          mask[at4(a, b, i, j, nv, nv, no)] = std::max(p[a + nv * i], p[a + nv * j]) * std::max(p[b + nv * i], p[b + nv * j]);
  testing::internal::CaptureStdout();
  rci_T2it_n(ti.data(), g2.data(), foo.data(), fvv.data(), unit.data(), mask.data(), no, nv);
  testing::internal::GetCapturedStdout();
  for (I q = 0; q < I(ti.size()); ++q)
    if (mask[q] == 0) {
      EXPECT_EQ(ti[q], 0.0);
    }
  const Vec zero(g2.size(), 0.0);
  testing::internal::CaptureStdout();
  rci_T2it_n(ti.data(), zero.data(), foo.data(), fvv.data(), unit.data(), ones.data(), no, nv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ti, zero);
}

}  // namespace
}  // namespace qv
