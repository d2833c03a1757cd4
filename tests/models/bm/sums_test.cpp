// Bond-order sums: a test energy of all six sums (linear and quadratic in
// them) through the three phases against central differences; one atom;
// invariance under translation; the staircase's closed form and its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/bm/bm_harness.hpp"

namespace qv {
namespace {

// E = sum_k sum_X a_X X_k + 1/2 (sum_X b_X X_k)^2: sensitivities a_X + b_X t_k
// with t_k = sum_Y b_Y Y_k; second derivatives b_X b_Y within an atom.
test::BmTermForms quadratic_of_sums() {
  static constexpr double a[6] = {0.3, -0.7, 0.45, 1.1, -0.6, 0.9};
  static constexpr double b[6] = {0.5, 0.8, -0.4, 0.6, 0.7, -0.9};
  test::BmTermForms t;
  t.energy = [](test::BmState& st, const double*, const int32_t*, const BmData*) {
    double E = 0;
    for (int k = 0; k < st.n; ++k) {
      double tk = 0;
      for (int x = 0; x < 6; ++x) {
        E += a[x] * st.X[x][k];
        tk += b[x] * st.X[x][k];
      }
      E += tk * tk / 2;
      for (int x = 0; x < 6; ++x) st.gX[x][k] += a[x] + b[x] * tk;
      if (st.dX[0].empty()) continue;
      for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) bm_col_axpy(st.hX[x].data(), st.n, k, b[x] * b[y] / 2, st.dX[y].data(), k);
    }
    return E;
  };
  return t;
}

class Sums : public test::BmBlockTest {};

TEST_F(Sums, ChainRuleMatchesDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  // Every sum is in play, and so stays clear of the staircase's edges.
  test::BmState st;
  std::vector<double> s(n), so(n), sa(n), sb(n), sc(n), s8(n);
  bm_sb(s.data(), nullptr, m.R.data(), el.data(), B, n);
  bm_sbo(so.data(), sa.data(), nullptr, nullptr, s.data(), nullptr, m.R.data(), el.data(), B, n);
  bm_sbc(sb.data(), sc.data(), nullptr, nullptr, so.data(), s.data(), nullptr, nullptr, m.R.data(), el.data(), B, n);
  bm_sb8(s8.data(), nullptr, s.data(), nullptr, m.R.data(), el.data(), B, n);
  for (int k = 0; k < n; ++k) {
    EXPECT_GT(s[k], 0.05);
    if (m.Z[k] == 6) {
      EXPECT_GT(s8[k], 0.1) << k;
    }
    const double edge = so[k] - bm_nrow(B, el[k])[2];
    EXPECT_GT(std::fabs(edge / 2 - std::round(edge / 2)), 1e-3) << k;
    if (m.Z[k] != 1) {
      EXPECT_GT(sa[k], 1e-3) << k;
      EXPECT_GT(std::fabs(sc[k]), 1e-4) << k;
    }
  }
  double gmax, hmax;
  // The differences' error falls as h^2 (2e-7 at 1e-4): analytic and numeric agree.
  test::bm_differences(quadratic_of_sums(), m.R, el.data(), B, n, 1e-5, &gmax, &hmax);
  EXPECT_LT(gmax, 1e-7);
  EXPECT_LT(hmax, 1e-6);
}

TEST_F(Sums, OneAtomAndTranslation) {
  const test::BmTermForms t = quadratic_of_sums();
  const double R1[3] = {0.3, 0.2, 0.1};
  const int32_t C[1] = {1};
  double g[3], H[6];
  test::bm_run(t, R1, C, B, 1, g, H);
  for (double x : g) EXPECT_EQ(x, 0.0);
  for (double x : H) EXPECT_EQ(x, 0.0);
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  std::vector<double> moved = m.R;
  for (int k = 0; k < 3 * n; ++k) moved[k] += 0.37 * (k % 3 + 1);
  const double E0 = test::bm_run(t, m.R.data(), el.data(), B, n, nullptr, nullptr);
  EXPECT_NEAR(test::bm_run(t, moved.data(), el.data(), B, n, nullptr, nullptr), E0, 1e-12);
  // The gradient of a translation-invariant energy sums to zero per direction.
  std::vector<double> gr(3 * n);
  test::bm_run(t, m.R.data(), el.data(), B, n, gr.data(), nullptr);
  for (int c = 0; c < 3; ++c) {
    double total = 0;
    for (int k = 0; k < n; ++k) total += gr[3 * k + c];
    EXPECT_NEAR(total, 0.0, 1e-12);
  }
}

TEST_F(Sums, StaircaseStepsAndSlopes) {
  const double* ea = bm_ea(B, 1);
  const int32_t* nr = bm_nrow(B, 1);  // C: k2 = 4, k3 = 4, a = 4 ea[2]
  const double a = 4 * ea[2];
  double lo[3], hi[3];
  // Jumps of exp(-a) at each edge x = k2 - 2m, from below F = m - exp(-a).
  for (int edge : {4, 2, 0}) {
    bm_fasi(lo, ea, nr, -1, 0, edge - 1e-12);
    bm_fasi(hi, ea, nr, -1, 0, edge + 1e-12);
    EXPECT_NEAR(hi[0] - lo[0], std::exp(-a), 1e-9) << edge;
  }
  bm_fasi(lo, ea, nr, -1, 0, 4.0);
  EXPECT_NEAR(lo[0], -std::exp(-a), 1e-15);
  bm_fasi(hi, ea, nr, -1, 0, 4.0 + 1e-9);
  EXPECT_EQ(hi[0], 0.0);
  // Slopes between the edges, in all three modes.
  const double h = 1.0 / 4096;
  for (int mode : {-1, 0, 1})
    for (double x : {0.4, 1.3, 2.7, 3.5, 5.0}) {
      double f[3], p[3], q[3];
      bm_fasi(f, ea, nr, mode, 2, x);
      bm_fasi(p, ea, nr, mode, 2, x + h);
      bm_fasi(q, ea, nr, mode, 2, x - h);
      EXPECT_NEAR(f[1], (p[0] - q[0]) / (2 * h), 1e-5) << mode << " " << x;
      EXPECT_NEAR(f[2], (p[1] - q[1]) / (2 * h), 1e-5) << mode << " " << x;
    }
  // Above k2: u = x - (k2 + k3)/2 with slope 1; sn = (k2 - k3)/2.
  bm_fasi(lo, ea, nr, 1, 2, 5.0);
  EXPECT_EQ(lo[0], 1.0);
  EXPECT_EQ(lo[1], 1.0);
  EXPECT_EQ(lo[2], 0.0);
}

}  // namespace
}  // namespace qv
