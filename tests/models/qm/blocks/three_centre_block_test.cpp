// The three-centre block: derivatives by atoms 1 and 2 against central
// differences in both modes and for the radial forms, translation of all
// three atoms, the derivative by atom 3 as minus the others, the mirrored
// shell blocks of the centre mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "models/qm/blocks/three_centre_block.hpp"
#include "runtime/arena.hpp"

namespace qv::three_centre_block_test {
namespace {

// The static flag lets memm run only on the first call, so a further test in this file can also
// start with arena() without setting the memory up twice.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Each record takes 296 bytes: six doubles at 0, thirty at 48, the form as an int at 48 + 30 * 8 =
// 288, then four zero bytes. The first double and the thirty values change with k, so picking a
// wrong record changes the numbers.
std::vector<char> triples(int n, int form) {
  std::vector<char> p(296 * n, 0);
  for (int k = 0; k < n; ++k) {
    const double d[6] = {0.4 + 0.01 * k, 0.5, 0.3, 1.6, 1.9, 2.2};
    std::memcpy(p.data() + 296 * k, d, sizeof d);
    for (int j = 0; j < 30; ++j) {
      const double v = 0.1 * std::sin(1.0 + j + 0.7 * k);
      std::memcpy(p.data() + 296 * k + 48 + 8 * j, &v, 8);
    }
    std::memcpy(p.data() + 296 * k + 288, &form, 4);
  }
  return p;
}

TEST(QmThreeCentreBlock, DerivativesAgainstDifferences) {
  arena();
  const double r1[3] = {0.1, 0.3, -0.2}, r2[3] = {1.7, -0.6, 0.9}, r3[3] = {-0.8, 1.2, 0.4};
  // Both mode 0 cases have LA equal to LB. The mirror check at the end of the loop uses one N for
  // both indices and would misread a rectangular block.
  const struct {
    int LA, LB, mode, form;
  } cases[] = {{1, 2, 1, 1}, {2, 1, 1, 0}, {1, 1, 1, 5}, {2, 2, 0, 1}, {1, 1, 0, 0}};
  auto pk = [](int a, int b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; };
  for (const auto& c : cases) {
    const std::vector<char> rec = triples(60, c.form);
    const int n = (c.LA + 1) * (c.LA + 1) * (c.LB + 1) * (c.LB + 1);
    // n is also the stride between derivative components. In h come 6 packed ones for atom 1, 9
    // mixed and 6 packed for atom 2; LA = 1, LB = 2 gives n = 4 * 9 = 36 and 756 doubles.
    std::vector<double> g(6 * n), h(21 * n), v0(n);
    qm_Hijk(v0.data(), r1, r2, r3, rec.data(), c.LA, c.LB, c.mode, 0);
    qm_Hijk(g.data(), r1, r2, r3, rec.data(), c.LA, c.LB, c.mode, 1);
    qm_Hijk(h.data(), r1, r2, r3, rec.data(), c.LA, c.LB, c.mode, 2);
    std::vector<double> d3(n, 0.0);  // by atom 3: minus the sum of the others
    for (int A = 0; A < 3; ++A)
      for (int x = 0; x < 3; ++x) {
        double p[3][3], m[3][3];
        for (int a = 0; a < 3; ++a) {
          const double* r = a == 0 ? r1 : a == 1 ? r2 : r3;
          for (int k = 0; k < 3; ++k) p[a][k] = m[a][k] = r[k];
        }
        p[A][x] += 1e-4;
        m[A][x] -= 1e-4;
        std::vector<double> vp(n), vm(n), gp(6 * n), gm(6 * n);
        qm_Hijk(vp.data(), p[0], p[1], p[2], rec.data(), c.LA, c.LB, c.mode, 0);
        qm_Hijk(vm.data(), m[0], m[1], m[2], rec.data(), c.LA, c.LB, c.mode, 0);
        // g has no part for atom 3. A common shift leaves the block unchanged, so the three
        // gradients sum to zero and minus the first two must match the difference. Second
        // derivatives are not compared for this atom.
        if (A == 2) {
          for (int q = 0; q < n; ++q)
            EXPECT_NEAR(-(g[x * n + q] + g[(3 + x) * n + q]), (vp[q] - vm[q]) / 2e-4, 1e-7) << "atom 3";
          continue;
        }
        qm_Hijk(gp.data(), p[0], p[1], p[2], rec.data(), c.LA, c.LB, c.mode, 1);
        qm_Hijk(gm.data(), m[0], m[1], m[2], rec.data(), c.LA, c.LB, c.mode, 1);
        for (int q = 0; q < n; ++q) {
          const double d1 = (vp[q] - vm[q]) / 2e-4;
          EXPECT_NEAR(g[(3 * A + x) * n + q], d1, 1e-7 * std::max(1.0, std::fabs(d1)))
              << c.mode << c.form << " " << A << x << " " << q;
          for (int B = 0; B < 2; ++B)
            for (int y = 0; y < 3; ++y) {
              // Differencing the analytic gradient once divides its rounding by 2e-4; differencing
              // values twice would divide by 1e-8 and could not be held to 1e-6 as easily.
              const double d2 = (gp[(3 * B + y) * n + q] - gm[(3 * B + y) * n + q]) / 2e-4;
              // Atom 2 has the slow index in the mixed part: x of atom 1 with z of atom 2 is 6 + 3
              // * 2 + 0 = 12, whichever of the two is displaced.
              const int idx = A == 0 && B == 0 ? pk(x, y) : A == 1 && B == 1 ? 15 + pk(x, y)
                                                        : A == 1      ? 6 + 3 * x + y
                                                                      : 6 + 3 * y + x;
              EXPECT_NEAR(h[idx * n + q], d2, 1e-6 * std::max(1.0, std::fabs(d2)))
                  << c.mode << c.form << " " << A << x << B << y;
            }
        }
      }
    // Translating all three atoms changes nothing.
    double t1[3], t2[3], t3[3];
    for (int k = 0; k < 3; ++k) {
      t1[k] = r1[k] + 0.37;
      t2[k] = r2[k] + 0.37;
      t3[k] = r3[k] + 0.37;
    }
    std::vector<double> vt(n);
    qm_Hijk(vt.data(), t1, t2, t3, rec.data(), c.LA, c.LB, c.mode, 0);
    for (int q = 0; q < n; ++q) EXPECT_NEAR(vt[q], v0[q], 1e-13);
    if (c.mode == 0) {
      const int N = (c.LA + 1) * (c.LA + 1);
      for (int k = 0; k < 21; ++k)
        for (int a = 0; a < N; ++a)
          for (int b = 0; b < N; ++b) {
            // shell blocks (la, lb) and (lb, la) are transposes; the (l, l) blocks need not be symmetric
            const int la = static_cast<int>(std::sqrt(a)), lb = static_cast<int>(std::sqrt(b));
            // The truncated roots are shell numbers: function 0 gives 0, 1 to 3 give 1, 4 to 8
            // give 2.
            if (la != lb) {
              EXPECT_EQ(h[k * n + a + N * b], h[k * n + b + N * a]);
            }
          }
    }
  }
}

}  // namespace
}  // namespace qv::three_centre_block_test
