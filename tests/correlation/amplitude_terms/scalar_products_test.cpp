// Restricted scalar products against the spin-orbital products of the
// spin-orbital images and against closed forms; the antisymmetry violation
// and the diagonal quotient sum on arrays built to known values.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// rci_S1 is the full singles product, rci_S2 a quarter of the full doubles
// product of the spin-orbital images.
TEST(ScalarProducts, RestrictedEqualsSpinOrbital) {
  for (const auto& [No, Nv] : {std::pair<I, I>{2, 3}, {3, 2}, {1, 1}}) {
    const Vec x1 = random_vec(No * Nv, 1), y1 = random_vec(No * Nv, 2);
    const Vec x2 = exchange_symmetric_doubles(No, Nv, 3), y2 = exchange_symmetric_doubles(No, Nv, 4);
    double s1 = -1, s2 = -1;
    rci_S1(x1.data(), y1.data(), &s1, No, Nv);
    rci_S2(x2.data(), y2.data(), &s2, No, Nv);
    const double r1 = plain_dot(so_singles(x1, No, Nv), so_singles(y1, No, Nv));
    const double r2 = plain_dot(so_doubles(x2, No, Nv), so_doubles(y2, No, Nv)) / 4;
    EXPECT_NEAR(s1, r1, 1e-13 * (1 + std::fabs(r1)));
    EXPECT_NEAR(s2, r2, 1e-13 * (1 + std::fabs(r2)));
  }
}

TEST(ScalarProducts, ClosedForms) {
  const I No = 2, Nv = 3;
  const Vec one1(No * Nv, 1.0), one2(No * No * Nv * Nv, 1.0), one3(No * No * No * Nv * Nv * Nv, 1.0);
  double s = 0;
  rci_S1(one1.data(), one1.data(), &s, No, Nv);
  EXPECT_EQ(s, 2.0 * Nv * No);
  rci_S2(one2.data(), one2.data(), &s, No, Nv);
  EXPECT_EQ(s, double(Nv * Nv * No * No));
  rci_S3(one3.data(), one3.data(), &s, No, Nv);
  EXPECT_NEAR(s, Nv * Nv * Nv * No * No * No * (0.5 + 9.0 / 18), 1e-12);

  // X = u(a) v(b) w(c) o(i,j,k): sum X X / 2 + Cx Cx / 18 with
  // sum Cx^2 = |o|^2 (3 |u|^2 |v|^2 |w|^2 + 6 (u.v)(v.w)(w.u)).
  const Vec u = random_vec(Nv, 5), v = random_vec(Nv, 6), w = random_vec(Nv, 7), o = random_vec(No * No * No, 8);
  Vec x(one3.size());
  for (I ijk = 0; ijk < No * No * No; ++ijk)
    for (I c = 0; c < Nv; ++c)
      for (I b = 0; b < Nv; ++b)
        for (I a = 0; a < Nv; ++a) x[a + Nv * (b + Nv * (c + Nv * ijk))] = u[a] * v[b] * w[c] * o[ijk];
  const double uu = plain_dot(u, u), vv = plain_dot(v, v), ww = plain_dot(w, w), oo = plain_dot(o, o);
  const double uv = plain_dot(u, v), vw = plain_dot(v, w), wu = plain_dot(w, u);
  const double ref = oo * (uu * vv * ww / 2 + (3 * uu * vv * ww + 6 * uv * vw * wu) / 18);
  rci_S3(x.data(), x.data(), &s, No, Nv);
  EXPECT_NEAR(s, ref, 1e-13 * std::fabs(ref));
}

TEST(ScalarProducts, EmptyRangesGiveZero) {
  const double x = 3;
  double s = 7;
  for (const auto& [No, Nv] : {std::pair<int, int>{0, 3}, {2, 0}, {-1, -1}}) {
    s = 7;
    rci_S1(&x, &x, &s, No, Nv);
    EXPECT_EQ(s, 0.0);
    s = 7;
    rci_S2(&x, &x, &s, No, Nv);
    EXPECT_EQ(s, 0.0);
    s = 7;
    rci_S3(&x, &x, &s, No, Nv);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(sci_asym2(&x, No, Nv), 0.0);
  }
}

// An antisymmetric array gives 0; one element moved by delta gives |delta|.
TEST(ScalarProducts, AntisymmetryViolation) {
  const I No = 3, Nv = 4;
  Vec t = antisymmetric_doubles(No, Nv, 9);
  EXPECT_EQ(sci_asym2(t.data(), No, Nv), 0.0);
  t[at4(2, 1, 0, 2, Nv, Nv, No)] += 0.375;
  EXPECT_NEAR(sci_asym2(t.data(), No, Nv), 0.375, 1e-15);
}

TEST(ScalarProducts, DiagonalQuotients) {
  const I No = 2, Nv = 3;
  Vec x = random_vec(No * No * Nv * Nv, 10), foo = symmetric_matrix(No, 11), fvv = symmetric_matrix(Nv, 12);
  double ref = 0;
  for (I i = 0; i < No; ++i)
    for (I a = 0; a < Nv; ++a) {
      foo[i * (No + 1)] = -1.0 - i;
      fvv[a * (Nv + 1)] = 1.0 + 2 * a;
      x[at4(a, a, i, i, Nv, Nv, No)] = 1.0 + a + 10 * i;
      ref += (1.0 + a + 10 * i) / (-2.0 - i - 2 * a);
    }
  double e = 0;
  rci_Avvoo(x.data(), foo.data(), fvv.data(), &e, No, Nv);
  EXPECT_NEAR(e, ref, 1e-14);
}

}  // namespace
}  // namespace qv
