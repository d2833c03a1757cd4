// Three-centre products of two-centre blocks: every kernel's first and
// second derivatives by the first two positions against central
// differences, with the null and unit per-shell values alike, the
// symmetric block of equal sides, and the pair factor's closed cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "models/qm/blocks/three_centre_products.hpp"
#include "runtime/arena.hpp"

namespace qv::three_centre_products_test {
namespace {

// Guarded by a static flag, so both tests can call it in either order and memm still runs once.
void products_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Records of 48 bytes: five doubles from 0, an int at 44, and bytes 40 to 43 left zero. The int is
// 0 for k = 0, 3, 6 and so on and 1 otherwise, so one set mixes both settings. The second double
// falls with k and turns negative from k = 13 (0.5 - 0.52 = -0.02).
std::vector<char> records(int n, double base) {
  std::vector<char> p(48 * n, 0);
  for (int k = 0; k < n; ++k) {
    const double v[5] = {base + 0.03 * k, 0.5 - 0.04 * k, 0.1, -0.02, 0.0};
    std::memcpy(p.data() + 48 * k, v, sizeof v);
    const int stars = k % 3 == 0 ? 0 : 1;
    std::memcpy(p.data() + 48 * k + 44, &stars, 4);
  }
  return p;
}

using Kernel = std::function<void(double*, const double*, const double*, int)>;

// Derivatives by atoms 1 and 2 of an n-element result against differences.
void check(const Kernel& f, int n, const char* what) {
  const double r1[3] = {0.1, 0.3, -0.2}, r2[3] = {1.7, -0.6, 0.9};
  // The caller's n sizes these buffers and is the stride between components as well, so it must
  // equal the kernel's element count exactly; a wrong n would compare unrelated elements.
  std::vector<double> g(6 * n), h(21 * n);
  f(g.data(), r1, r2, 1);
  f(h.data(), r1, r2, 2);
  auto pk = [](int a, int b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; };
  for (int A = 0; A < 2; ++A)
    for (int x = 0; x < 3; ++x) {
      // Both atoms are copied for either sign, since the kernel takes the two positions together;
      // only the atom chosen by A then moves.
      double p1[3] = {r1[0], r1[1], r1[2]}, p2[3] = {r2[0], r2[1], r2[2]};
      double m1[3] = {r1[0], r1[1], r1[2]}, m2[3] = {r2[0], r2[1], r2[2]};
      (A == 0 ? p1 : p2)[x] += 1e-4;
      (A == 0 ? m1 : m2)[x] -= 1e-4;
      std::vector<double> vp(n), vm(n), gp(6 * n), gm(6 * n);
      f(vp.data(), p1, p2, 0);
      f(vm.data(), m1, m2, 0);
      f(gp.data(), p1, p2, 1);
      f(gm.data(), m1, m2, 1);
      for (int q = 0; q < n; ++q) {
        // The tolerance is absolute for derivatives up to 1 and relative above: 0.01 may be off by
        // 1e-7, 50 by 5e-6.
        const double d1 = (vp[q] - vm[q]) / 2e-4;
        EXPECT_NEAR(g[(3 * A + x) * n + q], d1, 1e-7 * std::max(1.0, std::fabs(d1))) << what << A << x;
        for (int B = 0; B < 2; ++B)
          for (int y = 0; y < 3; ++y) {
            const double d2 = (gp[(3 * B + y) * n + q] - gm[(3 * B + y) * n + q]) / 2e-4;
            // The mixed part is a full 3 x 3 block at 6 to 14, not a packed triangle. Atom 2 along
            // y with atom 1 along z gives 6 + 3 + 2 = 11 both from A = 1, x = 1, y = 2 and from A
            // = 0, x = 2, y = 1.
            int idx;
            if (A == 0 && B == 0)
              idx = pk(x, y);
            else if (A == 1 && B == 1)
              idx = 15 + pk(x, y);
            else
              idx = A == 1 ? 6 + 3 * x + y : 6 + 3 * y + x;  // 6 + 3 s + t: s of atom 2, t of atom 1
            EXPECT_NEAR(h[idx * n + q], d2, 1e-6 * std::max(1.0, std::fabs(d2))) << what << A << x << B << y;
          }
      }
    }
}

TEST(QmThreeCentreProducts, DerivativesAgainstDifferences) {
  products_arena();
  const double rk[3] = {-0.8, 1.2, 0.4};
  const std::vector<char> lik = records(20, 0.6), ljk = records(20, 0.7), lij = records(20, 0.8);
  const double si[8] = {0.9, 1.1, 0.8, 0.7, 1.2, 0.9, 1.0, 1.3}, sj[8] = {1.1, 0.6, 0.7, 1.2, 0.8, 1.0, 1.4, 0.9};
  const double sk[8] = {0.95, 0.8, 1.05, 0.9, 0.7, 1.1, 1.2, 1.0};
  const double hk[3] = {-0.4, 0.3, 0.2}, ai[3] = {0.6, 0.9, 0.0}, aj[3] = {0.7, 0.5, 1.0};
  const double ei[2] = {0.9, 0.8}, ej[2] = {1.1, 0.7};
  // The third atom is captured and never moves, so only derivatives by the first two are tested.
  // The cut-offs of 30 lie far beyond its distances to them, about 1.4 and 3.1.
  check([&](double* o, const double* a, const double* b, int d) {
    qm_SikSjkHk(o, a, b, rk, lik.data(), ljk.data(), 30, 30, hk, si, sj, sk, 1, 2, 1, 1, 1, d);
  }, 4 * 9, "SikSjkHk");
  // Null per-shell lists go through the derivative orders too, not just through the values.
  check([&](double* o, const double* a, const double* b, int d) {
    qm_SikSjkHk(o, a, b, rk, lik.data(), ljk.data(), 30, 30, hk, nullptr, nullptr, nullptr, 1, 1, 1, 0, 0, d);
  }, 16, "SikSjkHk one-centre");
  check([&](double* o, const double* a, const double* b, int d) {
    qm_SikSjkHkBij(o, a, b, rk, lik.data(), ljk.data(), 30, 30, 30, hk, si, sj, sk, ai, aj, 1, 2, 1, d);
  }, 4 * 9, "SikSjkHkBij");
  // The leading orders 1, 2, 1 are those of the first call, yet this result has 16 elements
  // instead of 36, so n cannot be copied from there.
  check([&](double* o, const double* a, const double* b, int d) {
    qm_SkiSkjHij(o, a, b, rk, lik.data(), ljk.data(), 30, 30, 30, lij.data(), 1, 2, 1, d);
  }, 16, "SkiSkjHij");
  // A scalar result: with n = 1 the gradient is six numbers and the second derivatives are 21.
  check([&](double* o, const double* a, const double* b, int d) {
    qm_EkSkiSkj(o, a, b, rk, lik.data(), ljk.data(), 30, 30, hk, ei, ej, sk, 1, d);
  }, 1, "EkSkiSkj");
}

TEST(QmThreeCentreProducts, ClosedCases) {
  products_arena();
  const double ri[3] = {0.1, 0.3, -0.2}, rj[3] = {1.7, -0.6, 0.9}, rk[3] = {-0.8, 1.2, 0.4};
  const std::vector<char> lik = records(20, 0.6);
  const double ones[3] = {1, 1, 1};
  std::vector<double> a(16), b(16), s(16);
  // A null list in place of hk has to act as a factor of one for each shell, which the second call
  // passes explicitly.
  qm_SikSjkHk(a.data(), ri, rj, rk, lik.data(), lik.data(), 30, 30, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 1, 1,
              0);
  qm_SikSjkHk(b.data(), ri, rj, rk, lik.data(), lik.data(), 30, 30, ones, nullptr, nullptr, nullptr, 1, 1, 1, 1, 1,
              0);
  for (int q = 0; q < 16; ++q) EXPECT_NEAR(a[q], b[q], 1e-15);
  // With both outer atoms at ri and the same records on both sides, the two factors of the product
  // are equal, so exchanging p and q must not change the result.
  qm_SikSjkHk(s.data(), ri, ri, rk, lik.data(), lik.data(), 30, 30, ones, nullptr, nullptr, nullptr, 1, 1, 1, 1, 1, 0);
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(s[p + 4 * q], s[q + 4 * p], 1e-15);
  // The pair factor: one exponential for s shells; a zero factor empties its block.
  const double a0[2] = {0.8, 0.0}, b0[1] = {1.2};
  double B[4];
  // The first element is exp(-0.96 r) with r = sqrt(4.58), about 2.14, so roughly 0.128. The zero
  // factor of the second shell is a case of its own: put into the same expression it would give
  // exp(0) = 1, but its three elements must be exactly 0.
  qm_Bij(B, ri, rj, a0, b0, 1, 30, 0, 0);
  double r = 0;
  for (int k = 0; k < 3; ++k) r += (ri[k] - rj[k]) * (ri[k] - rj[k]);
  r = std::sqrt(r);
  EXPECT_NEAR(B[0], std::exp(-2 * 0.8 * 1.2 / 2.0 * r), 1e-14);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(B[p], 0.0);
  // Beyond the pair cut-off the B-weighted product vanishes.
  std::vector<double> z(6 * 16, 1.0);
  const double ai[2] = {0.6, 0.9}, aj[2] = {0.7, 0.5};
  // The pair cut-off of 1.0 is below the distance of 2.14. The buffer starts at 1.0, so the kernel
  // has to write the zeros into all six gradient components and may not just return early.
  qm_SikSjkHkBij(z.data(), ri, rj, rk, lik.data(), lik.data(), 30, 30, 1.0, nullptr, nullptr, nullptr, nullptr, ai,
                 aj, 1, 1, 1, 1);
  for (double x : z) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv::three_centre_products_test
