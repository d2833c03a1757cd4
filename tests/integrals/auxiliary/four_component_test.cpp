// Four-component coefficient sets: every component, expanded in Hermite
// Gaussians about the pair centre and evaluated at sample points, against
// the Gaussian product differentiated by hand here in vector form
// (gradients, Hessians and third-derivative tensors of each factor with
// respect to its centre); then the visited triples, the guards, the reduced
// mode and the sign under exchange of I and J.
#include "integrals/auxiliary/four_component.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/hermite_pair.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::kHermBlock;
using qv::kHermRow;
using qv::kHermTable;
using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

using qv_test::kNaN;

// n-th derivative with respect to the centre of y^i exp(-a y^2), y = x - A:
// (-1)^n times the n-th y-derivative, carried as a polynomial in y.
double centre_derivative(int i, double a, double y, int n) {
  // The minus sign of d/dA = -d/dy is applied in every step, so no sign is left for the end: y
  // becomes -1 + 2a y^2 after one step. The degree grows by at most one per step, so this length
  // is ample and the bound test loses nothing.
  std::vector<double> c(i + 2 * n + 1, 0.0);
  c[i] = 1.0;
  for (int s = 0; s < n; ++s) {
    std::vector<double> d(c.size(), 0.0);
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k] == 0.0) continue;
      if (k > 0) d[k - 1] += -static_cast<double>(k) * c[k];
      if (k + 1 < d.size()) d[k + 1] += 2 * a * c[k];
    }
    c = d;
  }
  double v = 0.0;
  for (size_t k = c.size(); k-- > 0;) v = v * y + c[k];
  return v * std::exp(-a * y * y);
}

// chi of one centre at r with its centre gradient, Hessian and third tensor.
struct Factor {
  double f;
  Vec g;
  Mat h;
  std::array<Mat, 3> t;
  Factor(double a, const Vec& A, const std::array<int, 3>& pw, const Vec& r) {
    // Orders 0 to 3 suffice, since the third tensor can put at most all three derivatives on one
    // axis.
    double d[3][4];
    for (int k = 0; k < 3; ++k)
      for (int n = 0; n < 4; ++n) d[k][n] = centre_derivative(pw[k], a, r[k] - A[k], n);
    auto D = [&](int n0, int n1, int n2) { return d[0][n0] * d[1][n1] * d[2][n2]; };
    auto cnt = [](std::initializer_list<int> dirs) {
      std::array<int, 3> c{0, 0, 0};
      for (int x : dirs) ++c[x];
      return c;
    };
    f = D(0, 0, 0);
    for (int p = 0; p < 3; ++p) {
      auto c = cnt({p});
      g[p] = D(c[0], c[1], c[2]);
      for (int q = 0; q < 3; ++q) {
        c = cnt({p, q});
        h[p][q] = D(c[0], c[1], c[2]);
        for (int s = 0; s < 3; ++s) {
          c = cnt({p, q, s});
          t[p][q][s] = D(c[0], c[1], c[2]);
        }
      }
    }
  }
};

Vec cross_four_component(const Vec& u, const Vec& w) {
  return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}
double dot(const Vec& u, const Vec& w) { return u[0] * w[0] + u[1] * w[1] + u[2] * w[2]; }
// Components z, x, y of a cross product.
Vec zxy(const Vec& c) { return {c[2], c[0], c[1]}; }

// Builds the one-dimensional tables for a pair of Cartesian Gaussians, hands their rows to the
// routine for k = 2, 3 or 4, and returns its coefficients for expansion at a point.
struct PairSetsFourComponent : qv_test::HermitePair {
  // Tables by derivative counts (nI, nJ).
  std::vector<double> T[3][4][4];

  PairSetsFourComponent(double a_, double b_, Vec A_, Vec B_, std::array<int, 3> pi_, std::array<int, 3> pj_)
      : HermitePair{a_, b_, A_, B_, pi_, pj_} {
    const double p = a + b;
    for (int d = 0; d < 3; ++d) {
      // Combinations that are not built below, such as (3, 0), stay NaN, so using one by mistake
      // would spoil the result visibly.
      for (auto& row : T[d])
        for (auto& v : row) v.assign(kHermTable, kNaN);
      const double P = (a * A[d] + b * B[d]) / p;
      double* E = T[d][0][0].data();
      const int i = pi[d], j = pj[d];
      // The table reaches three rows beyond each power because CxxIIIJ raises i three times and
      // CxxIJJJ raises j three times. The derivative tables are then formed from this one, so it
      // has to come first.
      qv::xxcoef(E, i + 3, j + 3, A[d] - P, B[d] - P, p);
      qv::CxxI(T[d][1][0].data(), E, i, j, a);
      qv::CxxJ(T[d][0][1].data(), E, i, j, b);
      qv::CxxII(T[d][2][0].data(), E, i, j, a);
      qv::CxxIJ(T[d][1][1].data(), E, i, j, a, b);
      qv::CxxJJ(T[d][0][2].data(), E, i, j, b);
      qv::CxxIIJ(T[d][2][1].data(), E, i, j, a, b);
      qv::CxxIJJ(T[d][1][2].data(), E, i, j, a, b);
      qv::CxxIIIJ(T[d][3][1].data(), E, i, j, a, b);
      qv::CxxIIJJ(T[d][2][2].data(), E, i, j, a, b);
      qv::CxxIJJJ(T[d][1][3].data(), E, i, j, a, b);
    }
  }
  // Points at t = 0 of the row that belongs to the powers of this pair in direction d; the
  // routines receive these row pointers, not whole tables.
  const double* row(int d, int nI, int nJ) const { return T[d][nI][nJ].data() + kHermRow * pi[d] + kHermBlock * pj[d]; }

  // k is the total number of derivatives the set allows for, and n is the stride between
  // components. The reduced call passes null for (2, 0) and (0, 2): in the derivative of the
  // gradient dot product both factors differentiate the same axis, so only (1, 0), (0, 1), (1, 1),
  // (2, 1) and (1, 2) occur. The cross products do need (2, 0) and (0, 2).
  std::vector<double> c4(int k, bool reduced = false) const {
    const int n = qv::cartoff(L() + k + 1);
    const int ncomp = k == 2 ? 5 : k == 3 ? 30 : 42;
    // The NaN fill exposes components or entries that a routine fails to write.
    std::vector<double> out(ncomp * n, kNaN);
    auto R = [&](int nI, int nJ, int d) { return row(d, nI, nJ); };
// Expands to the x, y and z rows for one pair of derivative counts, matching the order in which
// the routines take their pointers.
#define QV_ROWS(nI, nJ) R(nI, nJ, 0), R(nI, nJ, 1), R(nI, nJ, 2)
    const int32_t* idx = qv::cartpos_table();
    if (k == 2)
      qv::C4xyz(out.data(), QV_ROWS(0, 0), QV_ROWS(1, 0), QV_ROWS(0, 1), QV_ROWS(1, 1), l(0), l(1), l(2), idx, n);
    else if (k == 3 && !reduced)
      qv::C4xyzr(out.data(), QV_ROWS(0, 0), QV_ROWS(1, 0), QV_ROWS(0, 1), QV_ROWS(2, 0), QV_ROWS(1, 1), QV_ROWS(0, 2),
                 QV_ROWS(2, 1), QV_ROWS(1, 2), l(0), l(1), l(2), idx, n);
    else if (k == 3)
      qv::C4xyzr(out.data(), QV_ROWS(0, 0), QV_ROWS(1, 0), QV_ROWS(0, 1), nullptr, nullptr, nullptr, QV_ROWS(1, 1),
                 nullptr, nullptr, nullptr, QV_ROWS(2, 1), QV_ROWS(1, 2), l(0), l(1), l(2), idx, n);
    else
      qv::C4xyzrr(out.data(), QV_ROWS(0, 0), QV_ROWS(1, 0), QV_ROWS(0, 1), QV_ROWS(2, 0), QV_ROWS(1, 1), QV_ROWS(0, 2),
                  QV_ROWS(2, 1), QV_ROWS(1, 2), QV_ROWS(3, 1), QV_ROWS(2, 2), QV_ROWS(1, 3), l(0), l(1), l(2), idx, n);
#undef QV_ROWS
    return out;
  }
};

// Reference values of all components of one routine at r.
std::vector<double> reference(const PairSetsFourComponent& s, const Vec& r, int k) {
  const Factor I(s.a, s.A, s.pi, r), J(s.b, s.B, s.pj, r);
  std::vector<double> ref;
  if (k == 2) {
    const Vec c = zxy(cross_four_component(I.g, J.g));
    ref = {I.f * J.f, dot(I.g, J.g), c[0], c[1], c[2]};
  } else if (k == 3) {
    ref.assign(30, 0.0);
    for (int q = 0; q < 3; ++q) {
      // Column q of the Hessian of J, that is, the gradient of J differentiated once more along q.
      Vec hJ{J.h[0][q], J.h[1][q], J.h[2][q]};
      ref[q] = I.g[q] * J.f;
      ref[3 + q] = I.f * J.g[q];
      ref[6 + q] = dot(I.h[q], J.g);
      ref[9 + q] = dot(I.g, hJ);
      const Vec ci = zxy(cross_four_component(I.h[q], J.g)), cj = zxy(cross_four_component(I.g, hJ));
      for (int c = 0; c < 3; ++c) {
        ref[6 * (2 + c) + q] = ci[c];
        ref[6 * (2 + c) + 3 + q] = cj[c];
      }
    }
  } else {
    ref.assign(42, 0.0);
    // Second derivatives at one centre are packed as xx, xy, yy, xz, yz, zz, so the pair (hi, lo)
    // sits at hi (hi + 1) / 2 + lo; (1, 2) is entry 4.
    const int same[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int q = 0; q < 6; ++q) {
      const int p0 = same[q][0], p1 = same[q][1];
      ref[q] = I.h[p0][p1] * J.f;
      ref[6 + q] = I.f * J.h[p0][p1];
      ref[21 + q] = dot(I.t[p0][p1], J.g);
      ref[27 + q] = dot(I.g, J.t[p0][p1]);
    }
    for (int p0 = 0; p0 < 3; ++p0)
      for (int p1 = 0; p1 < 3; ++p1) {
        ref[12 + p0 + 3 * p1] = I.g[p0] * J.g[p1];
        ref[33 + p0 + 3 * p1] = dot(I.h[p0], J.h[p1]);
      }
  }
  return ref;
}

struct CaseFourComponent {
  double a, b;
  Vec A, B;
  std::array<int, 3> pi, pj;
};
// The total degrees are 0, 5 and 7; the last case has a nonzero power on every axis.
const CaseFourComponent kCasesFourComponent[] = {
    {1.3, 0.7, {0.1, -0.2, 0.3}, {0.6, 0.4, -0.5}, {0, 0, 0}, {0, 0, 0}},
    {0.9, 1.6, {-0.3, 0.2, 0.0}, {0.4, -0.1, 0.5}, {1, 0, 2}, {0, 1, 1}},
    {2.1, 0.5, {0.0, 0.3, -0.4}, {-0.2, 0.1, 0.2}, {2, 1, 0}, {1, 2, 1}},
};
const Vec kPointsFourComponent[] = {{0.2, -0.1, 0.05}, {-0.4, 0.35, 0.3}, {0.7, 0.1, -0.6}};

TEST(C4xyz, ExpansionsMatchDifferentiatedProducts) {
  for (int k = 2; k <= 4; ++k)
    for (const CaseFourComponent& c : kCasesFourComponent) {
      const PairSetsFourComponent s(c.a, c.b, c.A, c.B, c.pi, c.pj);
      const std::vector<double> out = s.c4(k);
      // Must repeat the stride used inside c4, or expand would read the components at wrong
      // offsets.
      const int n = qv::cartoff(s.L() + k + 1);
      for (const Vec& r : kPointsFourComponent) {
        const std::vector<double> ref = reference(s, r, k);
        for (size_t comp = 0; comp < ref.size(); ++comp) {
          double size = 0.0;
          const double v = s.expand(out, static_cast<int>(comp), k, n, r, &size);
          // The tolerance grows with the size reported by expand, and the added 1 keeps an
          // absolute floor where a component is near zero.
          EXPECT_NEAR(v, ref[comp], 1e-12 * (1.0 + size)) << "k " << k << " component " << comp;
        }
      }
    }
}

TEST(C4xyz, ReducedModeFormsSpinFreeDerivativesOnly) {
  const CaseFourComponent& c = kCasesFourComponent[2];
  const PairSetsFourComponent s(c.a, c.b, c.A, c.B, c.pi, c.pj);
  const std::vector<double> full = s.c4(3), reduced = s.c4(3, true);
  const int n = qv::cartoff(s.L() + 4);
  // The first 12 components are the derivatives of the plain product and of the gradient dot
  // product, and must match the full call exactly. The other 18, three cross components times six
  // derivatives, must be written as zeros over the NaN fill.
  for (int i = 0; i < 12 * n; ++i) ASSERT_EQ(reduced[i], full[i]) << i;
  for (int i = 12 * n; i < 30 * n; ++i) ASSERT_EQ(reduced[i], 0.0) << i;
}

TEST(C4xyz, ExchangeOfCentresFlipsTheCrossProduct) {
  const CaseFourComponent& c = kCasesFourComponent[1];
  const PairSetsFourComponent s(c.a, c.b, c.A, c.B, c.pi, c.pj);
  const int n = qv::cartoff(s.L() + 3);
  std::vector<double> fwd(5 * n), rev(5 * n);
  auto R = [&](int nI, int nJ, int d) { return s.row(d, nI, nJ); };
  const int32_t* idx = qv::cartpos_table();
  qv::C4xyz(fwd.data(), R(0, 0, 0), R(0, 0, 1), R(0, 0, 2), R(1, 0, 0), R(1, 0, 1), R(1, 0, 2), R(0, 1, 0), R(0, 1, 1),
            R(0, 1, 2), R(1, 1, 0), R(1, 1, 1), R(1, 1, 2), s.l(0), s.l(1), s.l(2), idx, n);
  // The second call swaps the (1, 0) and (0, 1) rows, which exchanges the two gradients. The
  // product and the dot product stay the same, while the three cross components change sign.
  qv::C4xyz(rev.data(), R(0, 0, 0), R(0, 0, 1), R(0, 0, 2), R(0, 1, 0), R(0, 1, 1), R(0, 1, 2), R(1, 0, 0), R(1, 0, 1),
            R(1, 0, 2), R(1, 1, 0), R(1, 1, 1), R(1, 1, 2), s.l(0), s.l(1), s.l(2), idx, n);
  for (int i = 0; i < 2 * n; ++i) EXPECT_EQ(rev[i], fwd[i]);
  for (int i = 2 * n; i < 5 * n; ++i) EXPECT_EQ(rev[i], -fwd[i]);
}

TEST(C4xyz, VisitedTriplesAndGuards) {
  // One array of ones stands in for each input row. The first component is then 1 at a visited
  // triple and 0 elsewhere, so counting ones counts triples.
  std::vector<double> ones(64, 1.0);
  const double* o = ones.data();
  const int32_t* idx = qv::cartpos_table();
  struct Visit {
    int lx, ly, lz, visited;
  };
  // A triple is visited when each t is at most its degree plus 2 and the sum is at most the total
  // degree plus 2. For (1, 0, 2) there are 56 triples with sum <= 5, less 4 with tx > 3, 10 with
  // ty > 2 and 1 with tz > 4, which leaves 41. A degree of -2 still admits t = 0; -3 admits
  // nothing.
  const Visit cases[] = {{0, 0, 0, 10}, {1, 0, 2, 41}, {-2, 0, 0, 1}, {-3, 0, 0, 0}, {0, 0, -3, 0}};
  for (const Visit& v : cases) {
    const int n = qv::cartoff(10);
    std::vector<double> out(5 * n, kNaN);
    qv::C4xyz(out.data(), o, o, o, o, o, o, o, o, o, o, o, o, v.lx, v.ly, v.lz, idx, n);
    int count = 0;
    for (int i = 0; i < n; ++i) {
      ASSERT_FALSE(std::isnan(out[i]));
      count += out[i] == 1.0;
    }
    EXPECT_EQ(count, v.visited) << v.lx << v.ly << v.lz;
    for (int i = n; i < 5 * n; ++i) ASSERT_FALSE(std::isnan(out[i]));
  }
  // Guards of the derivative routines: all zero when a degree is below -k.
  const int n = qv::cartoff(10);
  std::vector<double> out(42 * n, kNaN);
  qv::C4xyzr(out.data(), o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, 0, -4, 0, idx, n);
  for (int i = 0; i < 30 * n; ++i) ASSERT_EQ(out[i], 0.0);
  // Filled with NaN again so that zeros left by the first call cannot satisfy the check of the
  // second.
  std::fill(out.begin(), out.end(), kNaN);
  qv::C4xyzrr(out.data(), o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
              o, o, -5, 0, 0, idx, n);
  for (int i = 0; i < 42 * n; ++i) ASSERT_EQ(out[i], 0.0);
}

}  // namespace
