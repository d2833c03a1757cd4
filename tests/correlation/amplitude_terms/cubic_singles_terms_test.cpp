// Cubic-singles terms. The spin-orbital form against the quartic form
// H(U) = 1/8 X2(a,b,i,j) Y2(c,d,k,l) det U[a,b,c,d; i,j,k,l] computed here by
// its 24 permutations: the two calls add 3 x dH/dU (H is linear in each
// element of U, so a central difference is exact), their dot product with U
// is 12 x H, and with W1 != U1 they add x times the second derivative along
// W1. The restricted form against the integer examples worked by hand and
// against the derivative of its own quartic form; both leave the arena as
// they found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Checks the kernels sci_H1111T2 and rci_H1111T2 against slow reference energies that are
// polynomials of degree four in the singles. Each derivative test draws random singles and
// doubles, runs the kernel through pair_of_calls, and compares every element, or a sample of them,
// with finite differences of the matching quartic function. The steps can be large because the
// difference rules are exact for these polynomials, leaving only rounding error. A separate test
// pins the restricted kernel to fixed integer results. The arena is set up before each test.
class CubicSingles : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// Sums over all eight indices and expands each 4x4 determinant over permutations of its columns,
// the occupied indices. The cost grows as no^4 nv^4 times 24, so it suits only very small spaces.
double quartic_spin_orbital(const Vec& u, const Vec& x2, const Vec& y2, I no, I nv) {
  std::array<int, 4> perm{0, 1, 2, 3};
  std::vector<std::pair<std::array<int, 4>, int>> perms;
  do {
    // The number of inversions gives the sign: {1,0,2,3} has one and counts as -1, {1,2,0,3} has
    // two and counts as +1. Starting from the sorted order lets next_permutation reach all 24.
    int inv = 0;
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q) inv += perm[p] > perm[q];
    perms.push_back({perm, inv % 2 ? -1 : 1});
  } while (std::next_permutation(perm.begin(), perm.end()));
  double h = 0;
  for (I l = 0; l < no; ++l)
    for (I k = 0; k < no; ++k)
      for (I j = 0; j < no; ++j)
        for (I i = 0; i < no; ++i)
          for (I d = 0; d < nv; ++d)
            for (I c = 0; c < nv; ++c)
              for (I b = 0; b < nv; ++b)
                for (I a = 0; a < nv; ++a) {
                  const double w = x2[at4(a, b, i, j, nv, nv, no)] * y2[at4(c, d, k, l, nv, nv, no)];
                  // Antisymmetric doubles vanish whenever a == b, i == j, c == d or k == l, so
                  // this skips many determinants without changing the sum.
                  if (w == 0) continue;
                  const I row[4] = {a, b, c, d}, col[4] = {i, j, k, l};
                  double det = 0;
                  for (const auto& [p, s] : perms)
                    det += s * u[row[0] + nv * col[p[0]]] * u[row[1] + nv * col[p[1]]] * u[row[2] + nv * col[p[2]]] *
                           u[row[3] + nv * col[p[3]]];
                  h += w * det;
                }
  return h / 8;
}

using Call = std::function<void(double*, const double*, const double*, const double*, const double*, int, double, int)>;

// Both calls, (X2, Y2) then (Y2, X2).
Vec pair_of_calls(const Call& f, const Vec& u, const Vec& w, const Vec& x2, const Vec& y2, I no, I nv, double x) {
  Vec r(u.size(), 0.0);
  // The factor x sits between the two sizes in this signature. int and double convert silently, so
  // a swapped order would still compile.
  f(r.data(), u.data(), w.data(), x2.data(), y2.data(), static_cast<int>(no), x, static_cast<int>(nv));
  f(r.data(), u.data(), w.data(), y2.data(), x2.data(), static_cast<int>(no), x, static_cast<int>(nv));
  return r;
}

// d/dt f(t) at 0 by the five-point rule, exact for polynomials of degree 4.
double derivative(const std::function<double(double)>& f, double h) {
  // The weights cancel the cubic term: for f = t^3 the numerator is 8 * 2h^3 - 16h^3 = 0, while
  // for f = t it is 16h - 4h = 12h, giving 1. Even powers drop out of both differences.
  return (8 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12 * h);
}

TEST_F(CubicSingles, SpinOrbitalAddsTheDerivativesOfTheQuarticForm) {
  // Four of each is the smallest space with a nonzero determinant, since it needs four distinct
  // rows and four distinct columns.
  const I no = 4, nv = 4;
  const Vec u = random_vec(nv * no, 1), w = random_vec(nv * no, 2);
  const Vec x2 = antisymmetric_doubles(no, nv, 3), y2 = antisymmetric_doubles(no, nv, 4);
  auto H = [&](const Vec& v) { return quartic_spin_orbital(v, x2, y2, no, nv); };
  const double h0 = H(u);
  EXPECT_GT(std::fabs(h0), 1e-3);
  // Takes a small block and gives it back at once, just to learn where the next allocation lands.
  // Getting the same address after the kernel calls shows that they released what they took.
  const char* before = static_cast<char*>(memm(nullptr, 64, 1));
  memm(const_cast<char*>(before), 0, -1);
  const Vec r = pair_of_calls(sci_H1111T2, u, u, x2, y2, no, nv, 0.5);
  const char* after = static_cast<char*>(memm(nullptr, 64, 1));
  memm(const_cast<char*>(after), 0, -1);
  EXPECT_EQ(before, after);
  // H has degree four, so U . dH/dU = 4 H; the calls add 3 x times the gradient, which gives 12 x
  // H with x = 0.5.
  EXPECT_NEAR(plain_dot(u, r), 12 * 0.5 * h0, 1e-12 * std::fabs(h0));
  for (I p = 0; p < nv * no; ++p) {
    auto along = [&](double t) {
      Vec v = u;
      v[p] += t;
      return H(v);
    };
    // A determinant with a repeated row or column is zero, so each element enters a surviving one
    // at most once. The two points lie 1 apart, so their difference is the derivative itself with
    // no division.
    EXPECT_NEAR(r[p], 3 * 0.5 * (along(0.5) - along(-0.5)), 1e-12 * (1 + std::fabs(r[p]))) << p;
  }
  // With W1 != U1: x times the second derivative along W1.
  const Vec r2 = pair_of_calls(sci_H1111T2, u, w, x2, y2, no, nv, 1.0);
  // A stride of 5 = nv + 1 samples the elements with a == i: (0,0), (1,1), (2,2) and (3,3).
  for (I p = 0; p < nv * no; p += 5) {
    // The unit-wide difference in element p is the gradient at U + t W1, a cubic in t, so the
    // five-point rule differentiates it exactly.
    auto grad_along = [&](double t) {
      Vec v = u;
      for (I q = 0; q < nv * no; ++q) v[q] += t * w[q];
      Vec vp = v, vm = v;
      vp[p] += 0.5;
      vm[p] -= 0.5;
      return H(vp) - H(vm);
    };
    EXPECT_NEAR(r2[p], derivative(grad_along, 0.25), 1e-10 * (1 + std::fabs(r2[p]))) << p;
  }
  // Fewer than four occupied: nothing, up to rounding.
  const Vec x3 = antisymmetric_doubles(3, nv, 5), y3 = antisymmetric_doubles(3, nv, 6), u3 = random_vec(nv * 3, 7);
  const Vec r3 = pair_of_calls(sci_H1111T2, u3, u3, x3, y3, 3, nv, 1.0);
  Vec single(u3.size(), 0.0);
  // With three occupied orbitals two of the four column indices must coincide, so a single call
  // already gives zero, without help from the swapped one.
  sci_H1111T2(single.data(), u3.data(), u3.data(), x3.data(), y3.data(), 3, 1.0, static_cast<int>(nv));
  for (std::size_t p = 0; p < u3.size(); ++p) EXPECT_NEAR(single[p], 0.0, 1e-13);
}

TEST_F(CubicSingles, RestrictedWorkedExamples) {
  {
    const Vec x2 = {1, 2, 3, 4}, y2 = {1, 2, 5, 3}, u = {1, 2}, w = {3, -1};
    Vec r = {0, 0};
    rci_H1111T2(r.data(), u.data(), w.data(), x2.data(), y2.data(), 1, 1.0, 2);
    // Small integers are exact in double precision, so these results can be compared for equality.
    EXPECT_EQ(r, (Vec{-180, 90}));
  }
  Vec x2(16), y2(16), u(4), w(4);
  // Neither array is symmetric under exchange of the index pairs: x2 has 2 at a = 1, b = 0 but 3
  // at a = 0, b = 1. Mixing up indices inside the kernel would therefore change the expected
  // numbers.
  for (int n = 0; n < 16; ++n) x2[n] = n + 1, y2[n] = n % 5 - 2;
  for (int n = 0; n < 4; ++n) u[n] = n + 1, w[n] = 2 - n;
  Vec r(4, 0.0), s(4, 0.0);
  rci_H1111T2(r.data(), u.data(), w.data(), x2.data(), y2.data(), 2, 1.0, 2);
  rci_H1111T2(s.data(), u.data(), w.data(), y2.data(), x2.data(), 2, 1.0, 2);
  EXPECT_EQ(r, (Vec{-2532, -10632, 9708, -5592}));
  EXPECT_EQ(s, (Vec{1928, 1748, 2328, 2868}));
}

// The restricted quartic form of pair-symmetric X2, Y2.
double quartic_restricted(const Vec& t, const Vec& x2, const Vec& y2, I no, I nv) {
  // Turns both virtual indices into occupied ones: p(k,l,i,j) is the sum over a, b of A(a,b,i,j)
  // t(a,k) t(b,l), quadratic in t. Products of two such arrays make the form quartic.
  auto P = [&](const Vec& A) {
    Vec p(no * no * no * no, 0.0);
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I l = 0; l < no; ++l)
          for (I k = 0; k < no; ++k)
            for (I b = 0; b < nv; ++b)
              for (I a = 0; a < nv; ++a)
                p[k + no * (l + no * (i + no * j))] += A[at4(a, b, i, j, nv, nv, no)] * t[a + nv * k] * t[b + nv * l];
    return p;
  };
  const Vec px = P(x2), py = P(y2);
  auto at = [&](I k, I l, I i, I j) { return k + no * (l + no * (i + no * j)); };
  // Traces out the second index pair, direct part twice minus exchange. Pair symmetry, p(k,l,i,j)
  // = p(l,k,j,i), makes tracing the first pair equivalent, which is why one version is enough.
  auto Q = [&](const Vec& p, I k, I i) {
    double q = 0;
    for (I m = 0; m < no; ++m) q += 2 * p[at(k, m, i, m)] - p[at(k, m, m, i)];
    return q;
  };
  double h = 0, trx = 0, try_ = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I l = 0; l < no; ++l)
        for (I k = 0; k < no; ++k) h += px[at(i, j, k, l)] * (2 * py[at(k, l, i, j)] - py[at(l, k, i, j)]);
  for (I k = 0; k < no; ++k)
    for (I i = 0; i < no; ++i) h -= 2 * Q(px, i, k) * Q(py, k, i);
  // The product of full traces completes the form. With one occupied orbital each trace is 2p - p
  // = p, so the three parts give px py - 2 px py + px py = 0.
  for (I i = 0; i < no; ++i) trx += Q(px, i, i), try_ += Q(py, i, i);
  return h + trx * try_;
}

TEST_F(CubicSingles, RestrictedAddsTheDerivativesOfItsQuarticForm) {
  const I no = 3, nv = 4;
  const Vec u = random_vec(nv * no, 8), w = random_vec(nv * no, 9);
  const Vec x2 = exchange_symmetric_doubles(no, nv, 10), y2 = exchange_symmetric_doubles(no, nv, 11);
  auto H = [&](const Vec& v) { return quartic_restricted(v, x2, y2, no, nv); };
  const Vec r = pair_of_calls(rci_H1111T2, u, u, x2, y2, no, nv, 1.0);
  const double h0 = H(u);
  EXPECT_NEAR(plain_dot(u, r), 12 * h0, 1e-11 * std::fabs(h0));
  for (I p = 0; p < nv * no; ++p) {
    auto along = [&](double t) {
      Vec v = u;
      v[p] += t;
      return H(v);
    };
    // Unlike the spin-orbital form, this one can hold higher powers of a single element, so a
    // plain central difference would not do; the five-point rule covers degree four.
    EXPECT_NEAR(r[p], 3 * derivative(along, 0.25), 1e-10 * (1 + std::fabs(r[p]))) << p;
  }
  const Vec r2 = pair_of_calls(rci_H1111T2, u, w, x2, y2, no, nv, 1.0);
  for (I p = 0; p < nv * no; p += 2) {
    auto grad_along = [&](double t) {
      auto f = [&](double e) {
        Vec v = u;
        for (I q = 0; q < nv * no; ++q) v[q] += t * w[q];
        v[p] += e;
        return H(v);
      };
      return derivative(f, 0.25);
    };
    // Two nested five-point rules need 16 evaluations of H per element, and their rounding errors
    // add up, hence a wider bound than for the first derivatives.
    EXPECT_NEAR(r2[p], derivative(grad_along, 0.25), 1e-9 * (1 + std::fabs(r2[p]))) << p;
  }
}

}  // namespace
}  // namespace qv
