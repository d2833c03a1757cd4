// Shell rotation matrices. References: z rotations in closed form
// (cos m t, sin m t pairs); S_p(R x) = sum_m H(p, m) S_m(x) with the
// harmonics evaluated as C_l times the monomials; orthogonality of the value
// blocks; the permuted copy of R at degree 1; central finite differences for
// a map quadratic in three parameters; the arena left as found.
#include "integrals/auxiliary/shell_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "runtime/arena.hpp"
#include "support/random_frames.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::CLLrot;
using qv::ncart;
using qv::nharm;

// The highest degree CLLrot accepts; the death test at the end asks for one more.
constexpr int kLShellRotation = 6;
using qv_test::kNaN;
using qv_test::random_matrix;
using qv_test::random_rotation;

// CLLrot takes its scratch from the arena, so each test calls this first and can run alone or in
// any order.
void ensure_arena() { qv::memm(nullptr, uint64_t{1} << 22, 0); }

// Asks the arena for its remaining room; comparing the figure before and after calls shows whether
// scratch was given back.
uint64_t arena_room() {
  uint64_t room = 0;
  qv::memm(&room, 0, 'm');
  return room;
}

// Output storage for CLLrot: one buffer per degree l, holding nb consecutive blocks of nharm(l) by
// nharm(l) entries, and the array of pointers the routine expects. The pointers refer to this
// object's own buffers, so a copy would still point into the original.
struct StackShellRotation {
  std::vector<std::vector<double>> data;
  std::vector<double*> ptr;
  StackShellRotation(int L, int nb, double fill) {
    for (int l = 0; l <= L; ++l) data.emplace_back(nb * nharm(l) * nharm(l), fill);
    for (auto& d : data) ptr.push_back(d.data());
  }
};

// Harmonics of degree l at x: C_l times the monomials.
std::vector<double> harmonics(int l, const double* x) {
  std::vector<double> cart(ncart(l)), sph(nharm(l));
  // Three exponents per monomial, in the order of cartlist. The monomials must keep that order,
  // because spharm combines them by position.
  const int8_t* e = qv::cartlist(l);
  for (int k = 0; k < ncart(l); ++k)
    cart[k] = std::pow(x[0], e[3 * k]) * std::pow(x[1], e[3 * k + 1]) * std::pow(x[2], e[3 * k + 2]);
  qv::spharm(cart.data(), sph.data(), l, 0);
  return sph;
}

TEST(CLLrot, RotationAboutZInClosedForm) {
  ensure_arena();
  const double t = 0.7;
  const double R[9] = {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
  StackShellRotation H(kLShellRotation, 1, kNaN);
  CLLrot(H.ptr.data(), R, kLShellRotation, 0);
  for (int l = 0; l <= kLShellRotation; ++l) {
    const int n = nharm(l);
    // Entry (p, m) is stored at p + n * m, with the output harmonic p running fastest.
    std::vector<double> want(n * n, 0.0);
    // The harmonic at position 0 does not depend on the angle about z, so the rotation leaves it
    // unchanged.
    want[0] = 1;
    for (int m = 1; m <= l; ++m) {
      // Positions 2m - 1 and 2m hold the cosine and sine partners of order m, which turn into each
      // other by the angle m t. At l = 1 this is the x, y block of R itself: cos t on the
      // diagonal, -sin t at (1, 2) and sin t at (2, 1).
      const int pp = 2 * m - 1, pm = 2 * m;
      want[pp + n * pp] = want[pm + n * pm] = std::cos(m * t);
      want[pp + n * pm] = -std::sin(m * t);
      want[pm + n * pp] = std::sin(m * t);
    }
    for (int e = 0; e < n * n; ++e) EXPECT_NEAR(H.ptr[l][e], want[e], 1e-13) << "l=" << l << " e=" << e;
  }
}

TEST(CLLrot, RotatedHarmonicsAndOrthogonality) {
  ensure_arena();
  std::mt19937 g(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 3; ++trial) {
    const std::vector<double> R = random_rotation(g);
    StackShellRotation H(kLShellRotation, 1, kNaN);
    CLLrot(H.ptr.data(), R.data(), kLShellRotation, 0);
    const double x[3] = {u(g), u(g), u(g)};
    double y[3];
    // R is stored by rows, in contrast to the matrices H, whose first index runs fastest.
    for (int i = 0; i < 3; ++i) y[i] = R[3 * i] * x[0] + R[3 * i + 1] * x[1] + R[3 * i + 2] * x[2];
    for (int l = 0; l <= kLShellRotation; ++l) {
      const int n = nharm(l);
      const std::vector<double> sx = harmonics(l, x), sy = harmonics(l, y);
      for (int p = 0; p < n; ++p) {
        double s = 0;
        for (int m = 0; m < n; ++m) s += H.ptr[l][p + n * m] * sx[m];
        // The point x is not normalised. That is allowed because a rotation keeps its length, so
        // the identity holds for the whole polynomial; the tolerance grows by a factor 3 per
        // degree to cover the larger values.
        EXPECT_NEAR(s, sy[p], 1e-12 * std::pow(3.0, l)) << "l=" << l << " p=" << p;
        for (int q = 0; q < n; ++q) {
          double d = 0;
          // Product of rows p and q of H, which must give the unit matrix since a rotation
          // preserves the norm of the harmonics.
          for (int m = 0; m < n; ++m) d += H.ptr[l][p + n * m] * H.ptr[l][q + n * m];
          EXPECT_NEAR(d, p == q ? 1.0 : 0.0, 1e-13);
        }
      }
    }
  }
}

TEST(CLLrot, IdentityMinusIdentityAndDegreeOne) {
  ensure_arena();
  // Minus the identity is an inversion, not a proper rotation; a polynomial of degree l picks up
  // (-1)^l, so l = 3 gives minus the unit matrix and l = 2 the unit matrix.
  for (double sign : {1.0, -1.0}) {
    const double R[9] = {sign, 0, 0, 0, sign, 0, 0, 0, sign};
    StackShellRotation H(kLShellRotation, 1, kNaN);
    CLLrot(H.ptr.data(), R, kLShellRotation, 0);
    for (int l = 0; l <= kLShellRotation; ++l) {
      const int n = nharm(l);
      for (int p = 0; p < n; ++p)
        for (int m = 0; m < n; ++m)
          EXPECT_NEAR(H.ptr[l][p + n * m], p == m ? std::pow(sign, l) : 0.0, 1e-14);
    }
  }
  // Degree 1 is R with positions (z, x, y), every block.
  std::mt19937 g(6);
  // The ten blocks are unrelated random matrices, not a rotation and its derivatives. Degree 1 is
  // linear in R, so each output block depends on the input block of the same number alone.
  std::vector<double> R(90);
  for (int b = 0; b < 10; ++b) {
    const std::vector<double> r = random_matrix(g);
    std::copy(r.begin(), r.end(), R.begin() + 9 * b);
  }
  StackShellRotation H(1, 10, kNaN);
  CLLrot(H.ptr.data(), R.data(), 1, 2);
  // Maps a position to its Cartesian axis: 0 to z, 1 to x, 2 to y. For p = 0, m = 1 the entry at 3
  // in a block of H equals R[9 * b + 6], the zx element.
  const int h[3] = {2, 0, 1};
  for (int b = 0; b < 10; ++b) {
    // Degree 0 is the constant 1, so its derivative blocks are zero whatever R holds.
    EXPECT_EQ(H.ptr[0][b], b == 0 ? 1.0 : 0.0);
    for (int p = 0; p < 3; ++p)
      for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(H.ptr[1][9 * b + p + 3 * m], R[9 * b + 3 * h[p] + h[m]], 1e-15) << b;
  }
}

// R(t) = R0 + sum_k t_k A_k + sum_{j>=k} t_j t_k B_jk, derivative blocks exact.
struct QuadraticMap {
  // A[k] holds the linear coefficients and B the quadratic ones in lower-triangle order, so B[3
  // (pair j = 2, k = 0)] multiplies t_2 t_0. Away from t = 0 the map is in general not a rotation,
  // so the derivatives are tested for general matrices.
  std::vector<double> R0, A[3], B[6];
  explicit QuadraticMap(std::mt19937& g) {
    R0 = random_rotation(g);
    for (auto& a : A) a = random_matrix(g);
    for (auto& b : B) b = random_matrix(g);
  }
  // Blocks 0..nb-1 of the map at t.
  std::vector<double> blocks(const double* t) const {
    std::vector<double> r(90, 0.0);
    for (int i = 0; i < 9; ++i) {
      r[i] = R0[i];
      // The first-derivative entries are assigned here and added to in the loop below; with the
      // two loops exchanged, the assignment would erase the quadratic contributions.
      for (int k = 0; k < 3; ++k) r[i] += t[k] * A[k][i], r[9 * (1 + k) + i] = A[k][i];
      for (int j = 0, o = 0; j < 3; ++j)
        for (int k = 0; k <= j; ++k, ++o) {
          r[i] += t[j] * t[k] * B[o][i];
          // These two lines are the product rule for t_j t_k. When j = k both add to the same
          // block, giving the required 2 t_j B.
          r[9 * (1 + j) + i] += t[k] * B[o][i];
          r[9 * (1 + k) + i] += t[j] * B[o][i];
          // The second derivative of t_j^2 is 2, while a mixed product t_j t_k gives 1.
          r[9 * (4 + o) + i] = (j == k ? 2 : 1) * B[o][i];
        }
    }
    return r;
  }
};

TEST(CLLrot, DerivativeBlocksMatchFiniteDifferences) {
  ensure_arena();
  std::mt19937 g(13);
  const QuadraticMap map(g);
  const double t0[3] = {0, 0, 0};
  // At t = 0 the blocks reduce to R0, the matrices A, and B with its diagonal terms doubled.
  const std::vector<double> R = map.blocks(t0);
  StackShellRotation H(kLShellRotation, 10, kNaN);
  CLLrot(H.ptr.data(), R.data(), kLShellRotation, 2);
  const double h = 1e-4;
  for (int c = 0; c < 3; ++c) {
    double tp[3] = {0, 0, 0}, tm[3] = {0, 0, 0};
    tp[c] = h, tm[c] = -h;
    const std::vector<double> Rp = map.blocks(tp), Rm = map.blocks(tm);
    // Four blocks suffice for the shifted points: differences of values give the first
    // derivatives, and differences of first derivatives give the second.
    StackShellRotation P(kLShellRotation, 4, 0), N(kLShellRotation, 4, 0);
    CLLrot(P.ptr.data(), Rp.data(), kLShellRotation, 1);
    CLLrot(N.ptr.data(), Rm.data(), kLShellRotation, 1);
    for (int l = 0; l <= kLShellRotation; ++l) {
      const int s = nharm(l) * nharm(l);
      // Entries of degree l are polynomials of degree l in R, so their higher derivatives, and
      // with them the truncation error, grow with l. At l = 6 the bound is 4096e-7, about 4.1e-4.
      const double tol = 1e-7 * std::pow(4.0, l);
      for (int e = 0; e < s; ++e) {
        EXPECT_NEAR(H.ptr[l][(1 + c) * s + e], (P.ptr[l][e] - N.ptr[l][e]) / (2 * h), tol);
        for (int k = 0; k < 3; ++k) {
          // Ordering the pair finds its stored block: c = 0, k = 2 gives 4 + 3 + 0 = 7, the same
          // as c = 2, k = 0. Each mixed derivative is thereby checked from both directions.
          const int hi = std::max(c, k), lo = std::min(c, k);
          const int o = 4 + hi * (hi + 1) / 2 + lo;
          EXPECT_NEAR(H.ptr[l][o * s + e], (P.ptr[l][(1 + k) * s + e] - N.ptr[l][(1 + k) * s + e]) / (2 * h), tol)
              << "l=" << l << " c=" << c << " k=" << k;
        }
      }
    }
  }
}

TEST(CLLrot, EdgesAndTheArena) {
  ensure_arena();
  const uint64_t room = arena_room();
  // l = -1 touches nothing.
  StackShellRotation Z(2, 1, kNaN);
  // The null R also shows that nothing is read when there is no degree to fill.
  CLLrot(Z.ptr.data(), nullptr, -1, 0);
  for (auto& d : Z.data)
    for (double v : d) EXPECT_TRUE(std::isnan(v));
  // l = 0 does not read R and zeroes the derivative blocks.
  StackShellRotation H0(0, 4, kNaN);
  CLLrot(H0.ptr.data(), nullptr, 0, 1);
  EXPECT_EQ(H0.data[0], (std::vector<double>{1, 0, 0, 0}));
  // Prior contents do not matter; the scratch is given back.
  std::mt19937 g(9);
  const std::vector<double> R = random_rotation(g);
  // One stack starts at 1e300 and the other at zero. Any entry added to instead of assigned would
  // differ between them, so the results are compared exactly.
  StackShellRotation A(kLShellRotation, 1, 1e300), B(kLShellRotation, 1, 0.0);
  CLLrot(A.ptr.data(), R.data(), kLShellRotation, 0);
  CLLrot(B.ptr.data(), R.data(), kLShellRotation, 0);
  EXPECT_EQ(A.data, B.data);
  EXPECT_EQ(arena_room(), room);
}

TEST(CLLrotDeathTest, DegreeAboveSixStops) {
  ensure_arena();
  // The buffers do have room for degree 7, so the stop has to come from the degree check itself
  // and not from an overrun.
  StackShellRotation H(7, 1, 0);
  const double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  QV_EXPECT_STOP(CLLrot(H.ptr.data(), R, 7, 0), "CLLrot: degree 7 above 6");
}

}  // namespace
