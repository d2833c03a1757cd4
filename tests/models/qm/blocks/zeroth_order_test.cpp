// Zeroth-order energy blocks: the closed values of the one-shell cases, the
// list walks against the tensors built from the same lists, the neighbour
// term against central differences, and the three-body energy's
// derivatives against central differences with translational invariance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "models/qm/blocks/one_centre_tensors.hpp"
#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::zeroth_order_test {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

TEST(QmZerothOrder, OneShellClosedValues) {
  const int32_t n[1] = {2};
  const double g = 0.7, h = 0.4;
  double out;
  EXPECT_DOUBLE_EQ(qm_e0iiii(&out, &g, &g, n, 0, 1, 0.5), -(2 * g - 0.5 * g));
  EXPECT_DOUBLE_EQ(qm_e0iiii(&out, &g, &g, n, 0, 0, 0.5), -2 * g);
  EXPECT_DOUBLE_EQ(qm_v0iiii(&out, &g, n, 0), -2 * g);
  EXPECT_DOUBLE_EQ(qm_v0iiiiii(&out, &h, n, 0), 8 * h / 6);
  EXPECT_EQ(qm_v0iiiiii(&out, &h, n, -1), 0.0);
}

// The list walk picks the same energy as the tensor built from the list:
// -1/2 sum over functions of occupations times (aa|bb), the coupled degree
// 0 of repeated-shell pairs being the only part that survives the average
// over the shell's components.
TEST(QmZerothOrder, ListWalkEqualsTheTensorsEnergy) {
  arena();
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  for (int L = 1; L <= 2; ++L) {
    std::vector<double> ga(100);
    for (auto& x : ga) x = u(g);
    const int32_t n[3] = {2, 3, 4};
    const int N = (L + 1) * (L + 1), m = N * (N + 1) / 2;
    std::vector<double> T(m * (m + 1) / 2);
    qm_Riiii(T.data(), ga.data(), L, L, L, L, 0, 0, 0);
    double a, b;
    qm_v0iiii(&a, ga.data(), n, L);
    qm_e0iiii(&b, T.data(), T.data(), n, L, 0, 0.0);
    EXPECT_NEAR(a, b, 1e-12) << L;
  }
}

std::vector<char> records(int n) {
  std::vector<char> p(48 * n, 0);
  for (int k = 0; k < n; ++k) {
    const double v[5] = {0.6 + 0.03 * k, 0.4, -0.1, 0.05, 0.0};
    std::memcpy(p.data() + 48 * k, v, sizeof v);
    const int stars = 1;
    std::memcpy(p.data() + 48 * k + 44, &stars, 4);
  }
  return p;
}

TEST(QmZerothOrder, NeighbourTermDerivativesAndCutOff) {
  const std::vector<char> vb = records(40);
  const int32_t n[2] = {2, 3};
  const double fi[4] = {0.8, 1.0, 1.2, 1.0};
  double o[3] = {0, 0, 0}, p[3] = {0, 0, 0}, m[3] = {0, 0, 0};
  qm_v0iiiij(o, vb.data(), fi, 0.9, n, 1, 2.1, 20.0, 2);
  qm_v0iiiij(p, vb.data(), fi, 0.9, n, 1, 2.1 + 1e-4, 20.0, 1);
  qm_v0iiiij(m, vb.data(), fi, 0.9, n, 1, 2.1 - 1e-4, 20.0, 1);
  EXPECT_NEAR(o[1], (p[0] - m[0]) / 2e-4, 1e-8);
  EXPECT_NEAR(o[2], (p[1] - m[1]) / 2e-4, 1e-7);
  EXPECT_NE(o[0], 0.0);
  double z[3] = {0.5, 0, 0};
  qm_v0iiiij(z, vb.data(), fi, 0.9, n, 1, 25.0, 20.0, 0);  // adds nothing beyond the cut-off
  EXPECT_EQ(z[0], 0.5);
}

TEST(QmZerothOrder, ThreeBodyDerivatives) {
  const double xi[3] = {0.1, 0.2, -0.3}, xj[3] = {1.9, -0.4, 0.5}, xk[3] = {0.6, 1.7, 1.1};
  for (int form : {0, 1, 3, 5}) {
    alignas(8) char ec[296] = {};
    const double p[6] = {0.5, 0.7, 0.3, 1.8, 2.2, 2.6};
    std::memcpy(ec, p, sizeof p);
    for (int k = 0; k < 30; ++k) {
      const double w = 0.2 * std::cos(k + form);
      std::memcpy(ec + 48 + 8 * k, &w, 8);
    }
    std::memcpy(ec + 288, &form, 4);
    double g[6], h[21];
    qm_Eijk(g, xi, xj, xk, ec, 1);
    qm_Eijk(h, xi, xj, xk, ec, 2);
    // Translation: the derivative by x_k is minus the other two; moving all
    // three atoms together changes nothing.
    double shifted[3][3], e0, e1;
    for (int a = 0; a < 3; ++a) {
      shifted[0][a] = xi[a] + 0.3;
      shifted[1][a] = xj[a] + 0.3;
      shifted[2][a] = xk[a] + 0.3;
    }
    qm_Eijk(&e0, xi, xj, xk, ec, 0);
    qm_Eijk(&e1, shifted[0], shifted[1], shifted[2], ec, 0);
    EXPECT_NEAR(e0, e1, 1e-13) << form;
    for (int atom = 0; atom < 2; ++atom)
      for (int c = 0; c < 3; ++c) {
        double ip[3] = {xi[0], xi[1], xi[2]}, im[3] = {xi[0], xi[1], xi[2]};
        double jp[3] = {xj[0], xj[1], xj[2]}, jm[3] = {xj[0], xj[1], xj[2]};
        (atom == 0 ? ip : jp)[c] += 1e-4;
        (atom == 0 ? im : jm)[c] -= 1e-4;
        double vp, vm, gp[6], gm[6];
        qm_Eijk(&vp, ip, jp, xk, ec, 0);
        qm_Eijk(&vm, im, jm, xk, ec, 0);
        qm_Eijk(gp, ip, jp, xk, ec, 1);
        qm_Eijk(gm, im, jm, xk, ec, 1);
        EXPECT_NEAR(g[3 * atom + c], (vp - vm) / 2e-4, 1e-7) << form << atom << c;
        for (int d = 0; d < 3; ++d) {
          const double fd_i = (gp[d] - gm[d]) / 2e-4, fd_j = (gp[3 + d] - gm[3 + d]) / 2e-4;
          if (atom == 0) {
            EXPECT_NEAR(h[c >= d ? c * (c + 1) / 2 + d : d * (d + 1) / 2 + c], fd_i, 1e-6) << form;
            EXPECT_NEAR(h[6 + 3 * d + c], fd_j, 1e-6) << form;  // d of x_j, c of x_i
          } else {
            EXPECT_NEAR(h[15 + (c >= d ? c * (c + 1) / 2 + d : d * (d + 1) / 2 + c)], fd_j, 1e-6) << form;
          }
        }
      }
  }
  alignas(8) char off[296] = {};
  double z[21];
  qm_Eijk(z, xi, xj, xk, off, 2);
  for (double x : z) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv::zeroth_order_test
