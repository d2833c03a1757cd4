// Fit-function orientation: the multipoles after the rotation equal the dense
// products C^T sdf (first function carries the norm of the first k, the others
// none), the block stays orthonormal and functions from k on are untouched;
// the fixed functions carry exactly qo and zero charge; the charge vector
// places the s values by atom, l, radial function and component.
#include "molbf/fit_orientation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"

namespace qv {
namespace {

// Random orthonormal n x n block (Gram-Schmidt of random rows).
std::vector<double> orthonormal(int n, unsigned seed) {
  // Function j occupies the n consecutive values from b[j * n], the layout used by the blocks in
  // these tests. The seed fixes the result, so a failure can be repeated.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(static_cast<size_t>(n) * n);
  for (double& x : b) x = u(gen);
  for (int j = 0; j < n; ++j) {
    double* fj = &b[static_cast<size_t>(j) * n];
    for (int p = 0; p < j; ++p) {
      const double* fp = &b[static_cast<size_t>(p) * n];
      double d = 0.0;
      // The projection is taken from the already reduced fj, not from the original row, which
      // keeps the loss of orthogonality through rounding small.
      for (int i = 0; i < n; ++i) d += fp[i] * fj[i];
      for (int i = 0; i < n; ++i) fj[i] -= d * fp[i];
    }
    double d = 0.0;
    for (int i = 0; i < n; ++i) d += fj[i] * fj[i];
    for (int i = 0; i < n; ++i) fj[i] /= std::sqrt(d);
  }
  return b;
}

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// k runs from a single function, where the norm is just |m[0]|, to the full block. For k = 5 the
// functions span the whole space, so the first multipole must be the length of sdf: sqrt(0.49 +
// 1.69 + 0.04 + 4.41 + 0.16) = sqrt(6.79), about 2.606.
TEST(FitOrientation, RotationMovesTheMultipoleIntoTheFirstFunction) {
  const int n = 5;
  const std::vector<double> sdf{0.7, -1.3, 0.2, 2.1, -0.4};
  for (int k : {1, 2, 3, 5}) {
    std::vector<double> b = orthonormal(n, 11u + k), before = b;
    std::vector<double> m(n);
    // rotCnq takes the multipoles as input beside the block, so they have to be the products of
    // the unrotated functions at this point.
    for (int j = 0; j < n; ++j) m[j] = dot(&b[static_cast<size_t>(j) * n], sdf.data(), n);
    double norm = 0.0;
    for (int j = 0; j < k; ++j) norm += m[j] * m[j];
    norm = std::sqrt(norm);
    rotCnq(b.data(), m.data(), n, k);
    EXPECT_NEAR(m[0], norm, 1e-13) << k;
    for (int j = 0; j < n; ++j) {
      // Recomputing the product from the rotated block ties b to m: a rotation applied to the
      // multipoles alone would pass the norm check but fail here.
      const double dense = dot(&b[static_cast<size_t>(j) * n], sdf.data(), n);
      EXPECT_NEAR(dense, j < k ? m[j] : dot(&before[static_cast<size_t>(j) * n], sdf.data(), n), 1e-13) << k << j;
      if (j >= 1 && j < k) {
        // The comparison is exact because these entries are to be set to zero, not left as small
        // remainders of the rotation.
        EXPECT_EQ(m[j], 0.0);
      }
      if (j >= k) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(b[static_cast<size_t>(j) * n + i], before[static_cast<size_t>(j) * n + i]);
      }
      for (int p = 0; p <= j; ++p)
        EXPECT_NEAR(dot(&b[static_cast<size_t>(j) * n], &b[static_cast<size_t>(p) * n], n), p == j ? 1.0 : 0.0, 1e-13);
    }
  }
}

TEST(FitOrientation, FirstFunctionWithNegativeMultipoleOnlyChangesSign) {
  const int n = 3;
  std::vector<double> b = orthonormal(n, 5u), before = b;
  // These values are not the products of b with any sdf; the test relies on rotCnq working from
  // the m it is given. With k = 1 there is nothing to mix, and -0.8 becomes 0.8 by negating the
  // first n values of b, which is exact in floating point.
  std::vector<double> m{-0.8, 0.3, 0.1};
  rotCnq(b.data(), m.data(), n, 1);
  EXPECT_EQ(m[0], 0.8);
  for (int i = 0; i < n * n; ++i) EXPECT_EQ(b[i], i < n ? -before[i] : before[i]);
}

TEST(FitOrientation, VanishingMultipolesLeaveTheBlockAsItIs) {
  const int n = 3;
  std::vector<double> b = orthonormal(n, 7u), before = b;
  // The norm of the multipoles is zero here, so a rotation that divided by it would fill the block
  // with NaN. The exact comparisons below would catch that.
  std::vector<double> m{0.0, 0.0, 0.0};
  rotCnq(b.data(), m.data(), n, 3);
  for (int i = 0; i < n * n; ++i) EXPECT_EQ(b[i], before[i]);
  for (double x : m) EXPECT_EQ(x, 0.0);
}

// Rows 1 (s: 2 primitives, 1 kept) and 8 (s: 3 with 2 kept, p: 2 with 1 kept).
struct Elements {
  // Tables are indexed by element number, then l, then primitive. Rows with L = -1 have null
  // pointers, so L must be consulted before any other table.
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {2}, n8[2] = {3, 2}, c1[1] = {0}, c8[2] = {0, 0}, o1[1] = {1}, o8[2] = {2, 1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t* c[9] = {nullptr, c1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c8};
  const int32_t* o[9] = {nullptr, o1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o8};
  std::vector<double> s1{0.9, 1.7}, s8{0.4, 1.1, 2.5}, p8{0.3, -0.6};
  double* sd1[1] = {s1.data()};
  double* sd8[2] = {s8.data(), p8.data()};
  double** sdf[9] = {nullptr, sd1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sd8};
};

TEST(FitOrientation, BlockOrientationMatchesTheDenseMultipoles) {
  Elements e;
  std::vector<double> C1 = orthonormal(2, 1u), C8s = orthonormal(3, 2u), C8p = orthonormal(2, 3u);
  // mbf_so rotates the blocks in place, so the expected norms need copies made beforehand.
  const std::vector<double> r1 = C1, r8s = C8s, r8p = C8p;
  double* b1[1] = {C1.data()};
  double* b8[2] = {C8s.data(), C8p.data()};
  double** C[9] = {nullptr, b1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b8};
  // The multipole arrays start at zero and are filled by mbf_so, unlike the direct rotCnq tests,
  // where the caller supplies them.
  std::vector<double> q1(2), q8s(3), q8p(2);
  double* m1[1] = {q1.data()};
  double* m8[2] = {q8s.data(), q8p.data()};
  double** mp[9] = {nullptr, m1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m8};
  mbf_so(C, mp, e.sdf, e.n, e.c, e.o, e.L, 9);
  struct Case {
    const double* block;
    const double* ref;
    const double* q;
    const double* s;
    int n, k;
  };
  const Case cases[] = {{C1.data(), r1.data(), q1.data(), e.s1.data(), 2, 1},
                        {C8s.data(), r8s.data(), q8s.data(), e.s8.data(), 3, 2},
                        {C8p.data(), r8p.data(), q8p.data(), e.p8.data(), 2, 1}};
  for (const Case& cs : cases) {
    double norm = 0.0;
    // A rotation among the first k functions keeps the sum of their squared multipoles, so the
    // norm from the old block predicts the new first multipole.
    for (int j = 0; j < cs.k; ++j) norm += std::pow(dot(cs.ref + j * cs.n, cs.s, cs.n), 2);
    EXPECT_NEAR(cs.q[0], std::sqrt(norm), 1e-13);
    // The loop runs to n, not k: the multipoles of functions that are not kept must be filled in
    // as well.
    for (int j = 0; j < cs.n; ++j) EXPECT_NEAR(cs.q[j], dot(cs.block + j * cs.n, cs.s, cs.n), 1e-13);
    for (int j = 1; j < cs.k; ++j) EXPECT_NEAR(cs.q[j], 0.0, 1e-13);
  }
}

TEST(FitOrientation, FixedFunctionsCarryTheElectronCount) {
  Elements e;
  std::vector<double> C1 = orthonormal(2, 4u), C8s = orthonormal(3, 6u), C8p = orthonormal(2, 8u);
  double* b1[1] = {C1.data()};
  double* b8[2] = {C8s.data(), C8p.data()};
  double** C[9] = {nullptr, b1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b8};
  // The value 7.0 shows whether a block was written. Hydrogen has qo = 0 and must come back as
  // zeros, not untouched.
  std::vector<double> z1(4, 7.0), z8(9, 7.0);
  double* C0[9] = {nullptr, z1.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, z8.data()};
  const int32_t qo[9] = {0, 0, 0, 0, 0, 0, 0, 0, 2};
  mbf_c0q(C0, C, e.sdf, qo, e.n, e.L, 9);
  for (double x : z1) EXPECT_EQ(x, 0.0);
  EXPECT_NEAR(dot(z8.data(), e.s8.data(), 3), 2.0, 1e-13);
  // The block was not passed through mbf_so, so its later functions generally carry charge of
  // their own, which has to be removed here.
  for (int j = 1; j < 3; ++j) EXPECT_NEAR(dot(z8.data() + 3 * j, e.s8.data(), 3), 0.0, 1e-13);
  // Function 0 stays along the block's first function.
  const double ratio = z8[0] / C8s[0];
  // Together with the charge of 2 checked above, this fixes the factor as 2 divided by the product
  // of the block's first function with s8.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(z8[i], ratio * C8s[i], 1e-13);
}

TEST(FitOrientation, ChargeVectorPlacesTheSValuesByAtom) {
  Elements e;
  const int32_t atoms[3] = {8, 1, 1};
  // The buffer is three values longer than needed, so that a write past the 13th shows up as a
  // lost -1.
  std::vector<double> S(16, -1.0);
  // O: 3 s + 2 p x 3 components; each H: 2 s.
  EXPECT_EQ(mbf_Sn0(S.data(), e.sdf, atoms, e.L, e.n, 3), 13);
  // Oxygen s takes places 0 to 2, its p functions 3 to 8, and the hydrogens 9 to 10 and 11 to 12.
  // The p places must be zero although p8 holds nonzero values.
  const double ref[13] = {0.4, 1.1, 2.5, 0, 0, 0, 0, 0, 0, 0.9, 1.7, 0.9, 1.7};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(S[i], ref[i]) << i;
  EXPECT_EQ(S[13], -1.0);
}

// Alignment: with g the turned block (orthonormal in M = S / W, g_0 = t/|t|),
// the written functions are f_0 = (qo/p_0) g_0 and f_j = g_j - (p_j/p_0) g_0,
// so f_j minus its M-component along g_0 must give back an M-orthonormal set
// orthogonal to t.
TEST(FitOrientation, AlignedFixedFunctionFollowsTheCurrentOne) {
  using namespace qv_test;
  const int m = 3;
  std::mt19937 g(99);
  const Matrix M = random_spd(m, g);
  const double W = 2.0;
  Matrix S2 = M;
  // The routine receives S = 2 M together with the weight 2, so it meets the metric M only if it
  // divides by the weight. The reference values below use M directly.
  for (double& x : S2) x *= W;
  std::vector<double> Sp = pack(S2, m);
  Matrix B = matrix_power(M, m, -0.5);  // columns orthonormal in M
  const std::vector<double> sdf{0.8, 1.9, -0.3};
  const std::vector<double> t{0.4, -0.7, 1.2};
  std::vector<double> c0(9, 0.0);
  // The first function of c0 is an input as well as an output: it holds the current fixed function
  // t that the result has to follow.
  for (int i = 0; i < m; ++i) c0[static_cast<size_t>(i)] = t[static_cast<size_t>(i)];
  double* Cz[1] = {B.data()};
  double* Sz[1] = {Sp.data()};
  double* sz[1] = {const_cast<double*>(sdf.data())};
  int32_t Lr[2] = {-1, 0};
  int32_t n0[1] = {m};
  const int32_t* n[2] = {nullptr, n0};
  double** C[2] = {nullptr, Cz};
  double** S[2] = {nullptr, Sz};
  double** sd[2] = {nullptr, sz};
  double* C0[2] = {nullptr, c0.data()};
  const int32_t qo[2] = {0, 3};
  const double Wr[2] = {1.0, W};
  mdf_c0orth(C0, C, S, sd, qo, n, Lr, Wr, 2, 1);
  auto mdot = [&](const double* x, const double* y) {
    double r = 0.0;
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k) r += x[i] * M[static_cast<size_t>(i + m * k)] * y[k];
    return r;
  };
  const double tn = std::sqrt(mdot(t.data(), t.data()));
  std::vector<double> that(t);
  for (double& x : that) x /= tn;
  EXPECT_NEAR(dot(c0.data(), sdf.data(), m), 3.0, 1e-12);
  // For a unit vector, equality of the squared projection and the squared length means that c0 has
  // no part outside the direction of t.
  EXPECT_NEAR(mdot(c0.data(), that.data()) * mdot(c0.data(), that.data()), mdot(c0.data(), c0.data()), 1e-12);
  // The charge fixes the sign, not t: t times sdf is 0.32 - 1.33 - 0.36 = -1.37, so reaching
  // charge 3 takes a factor 3 / -1.37, about -2.19, and c0 points against t. The product tested
  // here is the charge itself and thus positive.
  EXPECT_GT(mdot(c0.data(), that.data()) * dot(that.data(), sdf.data(), m), 0.0);
  std::vector<double> h(c0.begin() + m, c0.end());
  for (int j = 0; j < m - 1; ++j) {
    double* hj = h.data() + j * m;
    // The charge has to be tested before the part along t is subtracted, because that part carries
    // charge and its removal changes the sum.
    EXPECT_NEAR(dot(hj, sdf.data(), m), 0.0, 1e-12);
    const double along = mdot(hj, that.data());
    for (int i = 0; i < m; ++i) hj[i] -= along * that[static_cast<size_t>(i)];
  }
  // This needs a second loop, since the overlaps are meaningful only between functions that have
  // both lost their part along t.
  for (int j = 0; j < m - 1; ++j) {
    EXPECT_NEAR(mdot(h.data() + j * m, that.data()), 0.0, 1e-12);
    for (int p = 0; p <= j; ++p) EXPECT_NEAR(mdot(h.data() + j * m, h.data() + p * m), p == j ? 1.0 : 0.0, 1e-12);
  }
  // Without alignment the fixed function follows the block's function 0.
  std::vector<double> c1(9, 0.0);
  double* C1[2] = {nullptr, c1.data()};
  // The last argument is now 0 and c1 starts at zero, so the direction can come only from the
  // block.
  mdf_c0orth(C1, C, S, sd, qo, n, Lr, Wr, 2, 0);
  const double r = c1[0] / B[0];
  for (int i = 0; i < m; ++i) EXPECT_NEAR(c1[static_cast<size_t>(i)], r * B[static_cast<size_t>(i)], 1e-13);
  EXPECT_NEAR(dot(c1.data(), sdf.data(), m), 3.0, 1e-12);
}

}  // namespace
}  // namespace qv
