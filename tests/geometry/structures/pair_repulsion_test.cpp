// The pair-repulsion model: closed-form pair energies, the fragment rule,
// gradient and packed Hessian of the structure and of a single pair against
// central differences, the filling of the element table by rows, and the
// level surface of one atom (a sphere of radius p/2 - ln(f0)/2 with both
// curvatures -1/r), the search modes and their limits.
#include "geometry/structures/pair_repulsion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {
namespace {

// Tests an exponential repulsion between atoms, exp(-2(r - (pA + pB)/2)), whose element parameters
// come from a table indexed by atomic number. Tables are built directly here, except in the test
// that reads one from an input group. Energies are compared with closed forms and derivatives with
// central differences of the next lower order. The surface test then uses a single atom, where the
// level set of the field is a sphere, so position, normal and curvatures are known exactly.
std::vector<double> table_with(std::initializer_list<std::pair<int, double>> values) {
  std::vector<double> t(kFrepTable, 0.0);
  for (auto [z, p] : values) t[z] = p;
  return t;
}

// Index into a packed lower triangle, with the arguments accepted in either order: lower(0, 2) and
// lower(2, 0) are both 3. Twelve coordinates therefore need 78 entries and six need 21.
int64_t lower(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

TEST(PairRepulsion, ClosedFormsAndFragments) {
  const std::vector<double> t = table_with({{6, 2.0}});
  const int32_t Z[2] = {6, 6};
  struct Case {
    double r;
    int32_t frag[2];
    double E;
  };
  // With p = 2 for both atoms the exponent is -2(r - 2), which gives 1 at r = 2 and exp(-2) at r =
  // 3. Atoms of the same fragment do not repel, so the third case is zero at the distance where
  // the first gives 1.
  const Case cases[] = {{2.0, {0, 1}, 1.0}, {3.0, {0, 1}, std::exp(-2.0)}, {2.0, {1, 1}, 0.0}};
  for (const Case& c : cases) {
    const double xyz[6] = {0.3, -0.2, 0.1, 0.3, -0.2, 0.1 + c.r};
    double E = -1.0, G[6], H[21];
    frep(&E, G, H, xyz, Z, c.frag, t.data(), 2, 2);
    EXPECT_NEAR(E, c.E, 1e-15) << "r " << c.r;
    if (c.frag[0] == c.frag[1]) {
      for (double g : G) EXPECT_EQ(g, 0.0);
      for (double h : H) EXPECT_EQ(h, 0.0);
    }
  }
}

TEST(PairRepulsion, DerivativesAgainstDifferences) {
  const std::vector<double> t = table_with({{1, 1.4}, {8, 2.6}});
  // Only the pair of atoms 0 and 1 shares a fragment. The five remaining pairs cover every mix of
  // the two elements, with mean parameters 1.4, 2.0 and 2.6.
  const int32_t Z[4] = {8, 1, 1, 8}, frag[4] = {0, 0, 1, 2};
  const double x0[12] = {0.0, 0.1, 0.0, 1.1, 1.4, 0.2, -1.6, 0.9, -0.3, 0.4, -2.1, 1.7};
  const int n = 12;
  double E, G[12], H[78];
  frep(&E, G, H, x0, Z, frag, t.data(), 4, 2);
  const double h = 1e-5;
  for (int q = 0; q < n; ++q) {
    double xp[12], xm[12], Ep, Em, Gp[12], Gm[12], Hd[78];
    std::copy(x0, x0 + n, xp);
    std::copy(x0, x0 + n, xm);
    xp[q] += h;
    xm[q] -= h;
    frep(&Ep, Gp, Hd, xp, Z, frag, t.data(), 4, 1);
    frep(&Em, Gm, Hd, xm, Z, frag, t.data(), 4, 1);
    EXPECT_NEAR(G[q], (Ep - Em) / (2 * h), 1e-8) << "coordinate " << q;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(H[lower(q, k)], (Gp[k] - Gm[k]) / (2 * h), 1e-7) << q << "," << k;
  }
  // One pair term, b = 2 and c = (p_A + p_B)/2, is the model's pair.
  const double A[3] = {0.2, 0.3, -0.4}, B[3] = {1.1, -0.5, 0.9};
  double e = 0.0, g[3] = {}, hh[6] = {};
  // The gradient and the packed 3 x 3 Hessian are those for moving A, which is why only A is
  // displaced below.
  frepp(&e, g, hh, A, B, 2, 2.0, 2.0);
  const double r = std::sqrt(0.81 + 0.64 + 1.69);
  EXPECT_NEAR(e, std::exp(-2.0 * (r - 2.0)), 1e-15);
  for (int k = 0; k < 3; ++k) {
    double Ap[3] = {A[0], A[1], A[2]}, Am[3] = {A[0], A[1], A[2]}, ep, em, gp[3] = {}, gm[3] = {};
    Ap[k] += h;
    Am[k] -= h;
    frepp(&ep, gp, nullptr, Ap, B, 1, 2.0, 2.0);
    frepp(&em, gm, nullptr, Am, B, 1, 2.0, 2.0);
    EXPECT_NEAR(g[k], (ep - em) / (2 * h), 1e-9);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(hh[lower(k, j)], (gp[j] - gm[j]) / (2 * h), 1e-8);
  }
  // The one-atom field's derivatives.
  const double x[3] = {0.7, -0.4, 1.2};
  // The field at a free point sums over all four atoms and takes no fragment list, so nothing is
  // excluded here.
  double f, fg[3], fh[6];
  frep1(&f, fg, fh, x, x0, Z, t.data(), 4, 2);
  for (int k = 0; k < 3; ++k) {
    double xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, fp, fm, gp[3], gm[3];
    xp[k] += h;
    xm[k] -= h;
    frep1(&fp, gp, nullptr, xp, x0, Z, t.data(), 4, 1);
    frep1(&fm, gm, nullptr, xm, x0, Z, t.data(), 4, 1);
    EXPECT_NEAR(fg[k], (fp - fm) / (2 * h), 1e-8);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(fh[lower(k, j)], (gp[j] - gm[j]) / (2 * h), 1e-7);
  }
}

TEST(PairRepulsion, TableFilledByRows) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs(" $frep p(6)=3.2 $end\n", f);
  // Starting from -1 shows that entries outside the filled row are set to zero, not merely left
  // alone.
  std::vector<double> t(kFrepTable, -1.0);
  testing::internal::CaptureStdout();
  const int rc = frep_in(t.data(), f, "frep", kFrepTable);
  const std::string out = testing::internal::GetCapturedStdout();
  std::fclose(f);
  ASSERT_EQ(rc, 0);
  // One value given for Z = 6 spreads over its whole row of the periodic table, Z = 3 to 10.
  for (int z = 0; z < kFrepTable; ++z) EXPECT_EQ(t[z], z >= 3 && z <= 10 ? 3.2 : 0.0) << "Z " << z;
  int lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 7);
  // The nested find locates the second newline, so the comparison covers the first two echoed
  // rows: Z = 1 to 2, then Z = 3 to 10.
  EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1), " 0.00 0.00\n 3.20 3.20 3.20 3.20 3.20 3.20 3.20 3.20\n");
  // An absent group: all zero, nothing echoed.
  FILE* g = std::tmpfile();
  std::fputs(" $other x=1 $end\n", g);
  testing::internal::CaptureStdout();
  EXPECT_EQ(frep_in(t.data(), g, "frep", kFrepTable), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::fclose(g);
  // The table still held 3.2 from the first read, so this shows that an absent group clears it.
  for (double v : t) EXPECT_EQ(v, 0.0);
}

TEST(PairRepulsion, OneAtomSurfaceIsASphere) {
  const std::vector<double> t = table_with({{7, 2.4}});
  const int32_t Z[1] = {7};
  const double R[3] = {0.5, -0.3, 0.2};
  // Solving exp(-2(r - 1.2)) = f0 for r gives 1.2 + 2.303 = 3.503. The search below starts inside
  // that sphere, at 1.5.
  const double f0 = 0.01, radius = 1.2 - 0.5 * std::log(f0);
  const double u[3] = {0.48, 0.6, 0.64};  // a unit ray
  for (int mode : {0, 1}) {
    double x[3] = {R[0] + 1.5 * u[0], R[1] + 1.5 * u[1], R[2] + 1.5 * u[2]};
    ASSERT_EQ(frepv(x, u, R, Z, t.data(), 1, mode, 1024, 0, f0, 1e-12), 1) << "mode " << mode;
    const double d[3] = {x[0] - R[0], x[1] - R[1], x[2] - R[2]};
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), radius, 1e-10);
    // The start lies on a ray through the atom, where the field's gradient is radial, so both
    // modes must end on the same ray.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k] / radius, u[k], 1e-9) << "along the ray, mode " << mode;
    double T[9], kappa[2];
    frepc(T, kappa, x, R, Z, t.data(), 1);
    EXPECT_NEAR(kappa[0], -1.0 / radius, 1e-9);
    EXPECT_NEAR(kappa[1], -1.0 / radius, 1e-9);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(T[6 + k], u[k], 1e-9) << "outward normal";
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const double s = T[3 * a] * T[3 * b] + T[3 * a + 1] * T[3 * b + 1] + T[3 * a + 2] * T[3 * b + 2];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12) << "orthonormal frame";
      }
  }
  // Mode -1 moves within the plane perpendicular to the direction.
  const double axis[3] = {0.0, 0.0, 1.0};
  // The height of 0.7 above the atom must survive the search, so the point ends on a circle of
  // radius sqrt(3.503^2 - 0.7^2) = 3.43 around the axis.
  double x[3] = {R[0] + 2.0, R[1] + 0.3, R[2] + 0.7};
  ASSERT_EQ(frepv(x, axis, R, Z, t.data(), 1, -1, 1024, 0, f0, 1e-12), 1);
  EXPECT_NEAR(x[2], R[2] + 0.7, 1e-14);
  EXPECT_NEAR(std::hypot(x[0] - R[0], x[1] - R[1], x[2] - R[2]), radius, 1e-10);
  // A loose tolerance converges without a step; no iterations leave x alone.
  for (auto [tol, maxit, rc] : {std::tuple{0.1, 10, 1}, std::tuple{1e-12, 0, 0}}) {
    double y[3] = {R[0] + 3.0, R[1], R[2]};
    EXPECT_EQ(frepv(y, nullptr, R, Z, t.data(), 1, 0, maxit, 0, f0, tol), rc);
    EXPECT_EQ(y[0], R[0] + 3.0);
  }
  // The cap: far outside, steps of 0.1 bohr inward, then "?" on the line.
  double y[3] = {R[0] + 9.0, R[1], R[2]};
  testing::internal::CaptureStdout();
  EXPECT_EQ(frepv(y, nullptr, R, Z, t.data(), 1, 0, 5, 1, f0, 1e-12), 0);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(y[0], R[0] + 8.5, 1e-12);
  EXPECT_EQ(line.substr(0, 9), " it=  5 ?");
}

}  // namespace
}  // namespace qv
