// Jacobi diagonalisation and eigenpair ordering. References: the identities
// A v = e v and V^T V = 1 (residuals relative to the matrix norm) on random
// matrices, eigenvalues of 2 x 2 and diagonal matrices in closed form,
// matrices built as Q diag(e) Q^T with known (degenerate) spectra, dense
// products U H U^H for the Hermitian rotation, and hand-worked orderings.
#include "numlib/numerics/jacobi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;
using dvec = std::vector<double>;
using ivec = std::vector<int32_t>;

using qv_test::pk;

// Every TEST_F(Jacobi, ...) gets a new fixture object, so the arena call below runs before each of
// those bodies. The ordev, cordev, search and rotation cases use plain TEST and run without it; a
// case moved there loses the call.
class Jacobi : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

// The n (n + 1) / 2 numbers are the lower triangle row by row, so n = 3 gives 6. Symmetry needs no
// extra step, since each off-diagonal pair has one stored element.
dvec random_packed_symmetric(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A(n * (n + 1) / 2);
  for (auto& x : A) x = u(gen);
  return A;
}

// Norm of the full matrix, not of the stored triangle: pk takes its indices in either order, so
// off-diagonal elements count twice. Packed {1, 2, 3} gives sqrt(1 + 4 + 4 + 9).
double frob_packed(const dvec& A, int n) {
  double s = 0;
  for (int r = 0; r < n; r++)
    for (int t = 0; t < n; t++) s += A[pk(r, t)] * A[pk(r, t)];
  return std::sqrt(s);
}

// Random orthogonal Q (rows) by Gram-Schmidt of random rows.
dvec random_orthogonal(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec Q(n * n);
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < n; k++) Q[i * n + k] = u(gen);
    // A random row nearly dependent on the earlier ones loses most of its length in the first
    // pass, and rounding then leaves it visibly non-orthogonal. The second pass removes that
    // remainder, which the 1e-13 checks on the spectra rely on.
    for (int pass = 0; pass < 2; pass++)
      for (int j = 0; j < i; j++) {
        double d = 0;
        for (int k = 0; k < n; k++) d += Q[i * n + k] * Q[j * n + k];
        for (int k = 0; k < n; k++) Q[i * n + k] -= d * Q[j * n + k];
      }
    // Row i must have unit length before row i + 1 is started, because the projections above use d
    // without dividing by the squared length of row j.
    double nrm = 0;
    for (int k = 0; k < n; k++) nrm += Q[i * n + k] * Q[i * n + k];
    for (int k = 0; k < n; k++) Q[i * n + k] /= std::sqrt(nrm);
  }
  return Q;
}

// Packed sum over i of e[i] q_i q_i^T, q_i row i of Q.
dvec from_spectrum(const dvec& Q, const dvec& e, int n) {
  // Starts from zeros because the loops accumulate. Only t <= r is filled, which reaches each
  // packed element once per i; letting t run to n would add the off-diagonal terms twice.
  dvec A(n * (n + 1) / 2, 0.0);
  for (int r = 0; r < n; r++)
    for (int t = 0; t <= r; t++)
      for (int i = 0; i < n; i++) A[pk(r, t)] += e[i] * Q[i * n + r] * Q[i * n + t];
  return A;
}

// Checks everything jacdiag promises for the packed A: A v = e v, V^T V = 1,
// e ascending, the first component of largest magnitude of each vector positive.
void expect_eigensystem(const dvec& A, const dvec& V, const dvec& e, int n) {
  // The floor keeps the tolerance positive for the zero matrix, where the residual bound becomes
  // 1e-313 and so in effect demands exact zeros.
  const double norm = std::max(frob_packed(A, n), 1e-300);
  for (int i = 0; i < n; i++) {
    const double* v = V.data() + i * n;
    for (int r = 0; r < n; r++) {
      double av = 0;
      for (int t = 0; t < n; t++) av += A[pk(r, t)] * v[t];
      EXPECT_NEAR(av, e[i] * v[r], 1e-13 * norm) << "vector " << i << " row " << r;
    }
    for (int j = 0; j <= i; j++) {
      double d = 0;
      for (int k = 0; k < n; k++) d += v[k] * V[j * n + k];
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-13) << i << " " << j;
    }
    if (i > 0) {
      EXPECT_LE(e[i - 1], e[i]);
    }
    // The strict comparison keeps the first of equal magnitudes, so (0.7, -0.7) passes and (-0.7,
    // 0.7) fails.
    int big = 0;
    for (int k = 1; k < n; k++)
      if (std::fabs(v[k]) > std::fabs(v[big])) big = k;
    EXPECT_GT(v[big], 0.0) << "vector " << i;
  }
}

TEST_F(Jacobi, RandomSymmetricMatrices) {
  std::mt19937 gen(11);
  for (int n : {1, 2, 3, 7, 40}) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    const dvec A0 = random_packed_symmetric(gen, n);
    // The solver works on a copy, so the checks can use A0 whatever is left in A. The -9 fill
    // makes results that were never written fail the checks.
    dvec A = A0, V(n * n, -9.0), e(n, -9.0);
    qv::jacdiag(A.data(), V.data(), e.data(), n, 0);
    expect_eigensystem(A0, V, e, n);
    // The sum of the eigenvalues equals the trace. This tests e without using the vectors.
    double tr = 0, s = 0;
    for (int i = 0; i < n; i++) tr += A0[pk(i, i)], s += e[i];
    EXPECT_NEAR(s, tr, 1e-13 * n);
  }
}

TEST_F(Jacobi, KnownSpectraIncludingDegenerateOnes) {
  std::mt19937 gen(12);
  struct Case {
    dvec e;
    const char* ref;
  } cases[] = {
      {{1, 1, 4}, "doubly degenerate"},       {{-2, -2, -2, 5, 5}, "triple and double"},
      {{1e-8, 1, 1e3, 1e6}, "widely spread"}, {{0, 0, 0, 0}, "zero matrix"},
      {{-1, 3, 3, 3, 3, 3, 7}, "five-fold"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.ref);
    const int n = static_cast<int>(cs.e.size());
    // The generator is shared by the cases, so each gets its own Q, and adding or reordering cases
    // changes the matrices of the later ones.
    const dvec A0 = from_spectrum(random_orthogonal(gen, n), cs.e, n);
    dvec A = A0, V(n * n), e(n);
    qv::jacdiag(A.data(), V.data(), e.data(), n, 0);
    dvec sorted = cs.e;
    std::sort(sorted.begin(), sorted.end());
    // The bound is absolute and set by the largest eigenvalue: in the widely spread case 1e-13 *
    // 1e6 = 1e-7 applies to every root, the smallest included. The zero matrix falls back to a
    // scale of 1.
    const double scale = std::max(1.0, std::fabs(sorted.back()));
    for (int i = 0; i < n; i++) EXPECT_NEAR(e[i], sorted[i], 1e-13 * scale) << i;
    for (double x : V) EXPECT_FALSE(std::isnan(x));
    expect_eigensystem(A0, V, e, n);
  }
}

TEST_F(Jacobi, TwoByTwoInClosedForm) {
  struct Case {
    double a, b, d;
  } cases[] = {{1, 0.5, 0}, {0, 1, 0}, {2, -3, 2}, {5, 1e-9, -5}, {-1, 2, 3}};
  for (const auto& cs : cases) {
    dvec A = {cs.a, cs.b, cs.d}, V(4), e(2);
    qv::jacdiag(A.data(), V.data(), e.data(), 2, 0);
    // The roots are mid - rad and mid + rad. For {2, -3, 2}, mid = 2 and rad = 3 give -1 and 5,
    // each allowed an error of 5e-15.
    const double mid = (cs.a + cs.d) / 2, rad = std::hypot((cs.a - cs.d) / 2, cs.b);
    EXPECT_NEAR(e[0], mid - rad, 1e-15 * (std::fabs(mid) + rad));
    EXPECT_NEAR(e[1], mid + rad, 1e-15 * (std::fabs(mid) + rad));
    expect_eigensystem({cs.a, cs.b, cs.d}, V, e, 2);
  }
}

TEST_F(Jacobi, DiagonalInputGivesSortedDiagonalAndPermutedIdentity) {
  // The diagonal sits at packed positions 0, 2 and 5, so it reads 3, -1, 2. Ascending order takes
  // positions 1, 2, 0, and the rows of V are those unit vectors. The comparisons are exact, so a
  // diagonal input may not pick up any rounding.
  dvec A = {3, 0, -1, 0, 0, 2}, V(9), e(3);
  qv::jacdiag(A.data(), V.data(), e.data(), 3, 0);
  EXPECT_EQ(e, (dvec{-1, 2, 3}));
  EXPECT_EQ(V, (dvec{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST_F(Jacobi, OrderOneAndEmpty) {
  // V and e start with wrong values to show that order 1 writes both. The calls with n = 0 and n =
  // -1 reuse the buffers, and e[0] must still be -2.5 afterwards.
  dvec A = {-2.5}, V = {7}, e = {0};
  qv::jacdiag(A.data(), V.data(), e.data(), 1, 0);
  EXPECT_EQ(e[0], -2.5);
  EXPECT_EQ(V[0], 1.0);
  qv::jacdiag(A.data(), V.data(), e.data(), 0, 0);
  qv::jacdiag(A.data(), V.data(), e.data(), -1, 0);
  EXPECT_EQ(e[0], -2.5);
}

TEST_F(Jacobi, RotatesCallerVectors) {
  // With ld > 0 vector i on return is sum_k X(i, k) B_k, X the eigenvectors
  // found with ld = 0 (up to the sign, which is fixed on the longer vectors).
  std::mt19937 gen(13);
  // ld differs from n so that a mix-up of vector length and vector count shows. The rows of B are
  // not orthonormal, hence the comparison with explicit sums instead of expect_eigensystem.
  const int n = 4, ld = 6;
  const dvec A0 = random_packed_symmetric(gen, n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec B(n * ld);
  for (auto& x : B) x = u(gen);
  dvec A = A0, X(n * n), e0(n);
  qv::jacdiag(A.data(), X.data(), e0.data(), n, 0);
  // The second call must start from the same matrix as the first, or X would not be the reference
  // for it. W carries B in and the rotated vectors out.
  A = A0;
  dvec W = B, e(n);
  qv::jacdiag(A.data(), W.data(), e.data(), n, ld);
  for (int i = 0; i < n; i++) {
    EXPECT_NEAR(e[i], e0[i], 1e-14);
    dvec ref(ld, 0.0);
    for (int k = 0; k < n; k++)
      for (int m = 0; m < ld; m++) ref[m] += X[i * n + k] * B[k * ld + m];
    // The sign rule sees 4 components in X but 6 in W, so the same eigenvector can come out with
    // opposite signs. The first component decides which sign to compare with.
    const double sign = ref[0] * W[i * ld] >= 0 ? 1.0 : -1.0;
    int big = 0;
    for (int m = 0; m < ld; m++) {
      EXPECT_NEAR(W[i * ld + m], sign * ref[m], 1e-13);
      if (std::fabs(W[i * ld + m]) > std::fabs(W[i * ld + big])) big = m;
    }
    EXPECT_GT(W[i * ld + big], 0.0);
  }
}

TEST(Ordev, SignAndOrderModes) {
  // By the expected values, 1 sorts ascending, -1 descending, -2 by descending magnitude, and 0
  // and -3 by overlap; 4 and 5 order like 0 and 1 but leave the signs alone. In the overlap case,
  // component 0 is largest in the second vector (0.8 against 0.1), so that vector moves to
  // position 0.
  struct Case {
    int mode;
    dvec V, e, Vref, eref;
    const char* ref;
  } cases[] = {
      {1, {-0.7, 0.7, 0.2, 0.9}, {2, 1}, {0.2, 0.9, 0.7, -0.7}, {1, 2}, "first largest is negative: negated"},
      {-1, {1, 0, 0, 1}, {1, 2}, {0, 1, 1, 0}, {2, 1}, "descending"},
      {-2, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-3, 1, 2}, {1, 0, 0, 0, 0, 1, 0, 1, 0}, {-3, 2, 1}, "descending |e|"},
      {0, {0.1, -0.9, 0.8, 0.2}, {5, 6}, {0.8, 0.2, -0.1, 0.9}, {6, 5}, "overlap order with signs"},
      {4, {0.1, -0.9, 0.8, 0.2}, {5, 6}, {0.8, 0.2, 0.1, -0.9}, {6, 5}, "overlap order, no sign step"},
      {5, {-1, 0, 0, 1}, {2, 1}, {0, 1, -1, 0}, {1, 2}, "ascending, no sign step"},
      {-3, {-1, 0, 0, 1}, {2, 1}, {1, 0, 0, 1}, {2, 1}, "r = 3: overlap order"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.ref);
    dvec V = cs.V, e = cs.e;
    const int n = static_cast<int>(e.size());
    qv::ordev(V.data(), e.data(), static_cast<int>(V.size()) / n, n, cs.mode);
    // Exact comparison works because exchanges and negations do not round, and a zero negated to
    // -0.0 still compares equal to 0.
    EXPECT_EQ(V, cs.Vref);
    EXPECT_EQ(e, cs.eref);
  }
}

TEST(Ordev, SelectionExchangesAreNotStable) {
  // Equal eigenvalues (1, 0, 0): the first minimum (position 1) is exchanged
  // with position 0, which puts the old vector 0 last.
  dvec V = {1, 0, 0, 0, 1, 0, 0, 0, 1}, e = {1, 0, 0};
  // The first exchange gives the vector order 1, 0, 2 with e = (0, 1, 0); the second swaps
  // positions 1 and 2 and gives 1, 2, 0.
  qv::ordev(V.data(), e.data(), 3, 3, 1);
  EXPECT_EQ(e, (dvec{0, 0, 1}));
  EXPECT_EQ(V, (dvec{0, 1, 0, 0, 0, 1, 1, 0, 0}));
}

TEST(Cordev, PhaseAndOrder) {
  const cplx ph = std::polar(1.0, 0.7);
  // Two vectors of two complex components; the largest component of each is
  // turned real and positive.
  const cplx v0[2] = {0.6 * ph, 0.8 * ph * cplx(0, 1)}, v1[2] = {cplx(-1, 0), cplx(0.5, 0.5)};
  auto pack = [&]() {
    dvec V;
    for (const auto* v : {v0, v1})
      for (int k = 0; k < 2; k++) V.push_back(v[k].real()), V.push_back(v[k].imag());
    return V;
  };
  for (int mode : {0, 1, -1, 7}) {
    SCOPED_TRACE(mode);
    dvec V = pack(), e = {3, -2};
    qv::cordev(V.data(), e.data(), 2, 2, mode);
    // Mode 1 alone changes the order here: e = (3, -2) is already descending for -1, and 0 and 7
    // are expected to keep it. The phases are expected in all four modes, 7 included, unlike
    // ordev's modes 4 and 5, which skip the sign step.
    const bool swapped = mode == 1;
    EXPECT_EQ(e, swapped ? (dvec{-2, 3}) : (dvec{3, -2}));
    const double* w0 = V.data() + (swapped ? 4 : 0);
    const double* w1 = V.data() + (swapped ? 0 : 4);
    // v0 times conj(0.8 i ph)/0.8 = (-0.6 i, 0.8); v1 times -1.
    const double r0[4] = {0, -0.6, 0.8, 0}, r1[4] = {1, 0, -0.5, -0.5};
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(w0[k], r0[k], 1e-15);
      EXPECT_NEAR(w1[k], r1[k], 1e-15);
    }
  }
  dvec Z = {0, 0, 0, 0}, ez = {1};  // a zero vector keeps its zeros (no 0/0)
  qv::cordev(Z.data(), ez.data(), 2, 1, 1);
  EXPECT_EQ(Z, (dvec{0, 0, 0, 0}));
}

TEST_F(Jacobi, OrdvAppliesThePermutation) {
  const int n = 5, ld = 2;
  // Vector i on return is the old vector perm[i], so the first becomes (3, 30). The permutation is
  // a single cycle 0, 3, 2, 4, 1: no vector stays in place, and one overwritten before it was
  // moved would show.
  const ivec perm = {3, 0, 4, 2, 1};
  dvec V(n * ld);
  for (int i = 0; i < n; i++) V[i * ld] = i, V[i * ld + 1] = 10 * i;
  qv::ordv(V.data(), perm.data(), ld, n);
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(V[i * ld], perm[i]);
    EXPECT_EQ(V[i * ld + 1], 10 * perm[i]);
  }
  qv::ordv(V.data(), perm.data(), ld, 0);  // nothing
}

TEST_F(Jacobi, OrdvStopsOnANonPermutation) {
  dvec V(6, 0.0);
  // In the first list perm[0] has already taken vector 1, so the repeat at perm[1] is reported; in
  // the second, 3 lies beyond the last vector, 2.
  const ivec twice = {1, 1, 0}, outside = {0, 3, 1};
  QV_EXPECT_STOP(qv::ordv(V.data(), twice.data(), 2, 3), "ordv: perm\\[1\\] = 1 is not a remaining vector of 0 .. 2");
  QV_EXPECT_STOP(qv::ordv(V.data(), outside.data(), 2, 3), "ordv: perm\\[1\\] = 3 is not a remaining vector");
}

TEST(EigenpairSearches, IamaxnAndIcamax) {
  const double p[] = {1, -9, 3, 9, -4, 0};
  EXPECT_EQ(qv::iamaxn(p, 6, 1), 1);  // first of the equal magnitudes
  // The result counts strides, not array positions: 2 stands for p[4]. For n <= 0 the result is 0,
  // the same as for a maximum in first place, so a caller has to check for an empty range itself.
  EXPECT_EQ(qv::iamaxn(p, 3, 2), 2);  // 1, 3, -4
  EXPECT_EQ(qv::iamaxn(p, 0, 1), 0);
  EXPECT_EQ(qv::iamaxn(p, -2, 1), 0);
  const double z[] = {1, 1, 0, -2, 2, 0, 0, 0};
  EXPECT_EQ(qv::icamax(z, 4), 1);  // |z|^2 = 2, 4, 4, 0
  const double zero[] = {0, 0, 0, 0};
  EXPECT_EQ(qv::icamax(zero, 2), 0);
  EXPECT_EQ(qv::icamax(z, 0), 0);
}

TEST(Rot2x2h, MatchesUnitaryFormulaAndKeepsNorms) {
  std::mt19937 gen(14);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // The four squares must sum to 1 for the rotation to be unitary; here d = 0.5.
  const double a = 0.1, b = 0.5, c = 0.7, d = std::sqrt(1 - 0.01 - 0.25 - 0.49);
  const int n = 3;
  dvec x(2 * n), y(2 * n);
  for (auto& t : x) t = u(gen);
  for (auto& t : y) t = u(gen);
  const dvec x0 = x, y0 = y;
  qv::rot2x2h(x.data(), y.data(), n, a, b, c, d);
  for (int k = 0; k < n; k++) {
    const cplx X(x0[2 * k], x0[2 * k + 1]), Y(y0[2 * k], y0[2 * k + 1]);
    const cplx xn = cplx(b, -d) * X + cplx(a, c) * Y, yn = -cplx(a, -c) * X + cplx(b, d) * Y;
    EXPECT_NEAR(x[2 * k], xn.real(), 1e-15);
    EXPECT_NEAR(x[2 * k + 1], xn.imag(), 1e-15);
    EXPECT_NEAR(y[2 * k], yn.real(), 1e-15);
    EXPECT_NEAR(y[2 * k + 1], yn.imag(), 1e-15);
    // This checks the reference formula itself; the four comparisons above carry the result over
    // to x and y.
    EXPECT_NEAR(std::norm(xn) + std::norm(yn), std::norm(X) + std::norm(Y), 1e-14);
  }
}

TEST(Rot2x2hm, MatchesDenseUnitaryProduct) {
  // H read as in the rotation: stored (j, k), k <= j, is H(j, k).
  std::mt19937 gen(15);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 5;
  const double th = 0.4, ph = 1.1;  // real rotation (sin, cos) times the phase (cos ph, sin ph)
  const double a = std::sin(th) * std::cos(ph), b = std::cos(th) * std::cos(ph);
  const double c = std::sin(th) * std::sin(ph), d = std::cos(th) * std::sin(ph);
  // Together the pairs place other indices below p, between p and q, and above q, which take
  // different stored elements of the triangle. All have p < q.
  for (auto [p, q] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{2, 3}, std::pair{0, 4}}) {
    SCOPED_TRACE(testing::Message() << p << ", " << q);
    dvec H(n * (n + 1));
    for (auto& t : H) t = u(gen);
    std::vector<cplx> F(n * n), U(n * n, 0.0), G(n * n, 0.0);
    for (int j = 0; j < n; j++)
      for (int k = 0; k <= j; k++) {
        // The stored imaginary parts of the diagonal are random and read as 0 here, so they must
        // not influence the result. They are also left out of the comparison below.
        const cplx h(H[2 * pk(j, k)], j == k ? 0.0 : H[2 * pk(j, k) + 1]);
        F[j * n + k] = h;
        F[k * n + j] = std::conj(h);
      }
    for (int k = 0; k < n; k++) U[k * n + k] = 1;
    U[p * n + p] = cplx(b, -d);
    U[p * n + q] = cplx(a, c);
    U[q * n + p] = -cplx(a, -c);
    U[q * n + q] = cplx(b, d);
    // Dense G = U F U^H, where U is the unit matrix except for the four elements of rows and
    // columns p and q, the same coefficients as in the rot2x2h formula.
    for (int r = 0; r < n; r++)
      for (int t = 0; t < n; t++)
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) G[r * n + t] += U[r * n + i] * F[i * n + j] * std::conj(U[t * n + j]);
    qv::rot2x2hm(H.data(), p, q, n, a, b, c, d);
    for (int j = 0; j < n; j++)
      for (int k = 0; k <= j; k++) {
        EXPECT_NEAR(H[2 * pk(j, k)], G[j * n + k].real(), 1e-14) << j << " " << k;
        if (j != k) {
          EXPECT_NEAR(H[2 * pk(j, k) + 1], G[j * n + k].imag(), 1e-14) << j << " " << k;
        }
      }
  }
}

// Random packed Hermitian matrix and its dense form under the system-wide
// convention: the stored (j, k), k <= j, is H(k, j), H(j, k) its conjugate.
struct Herm {
  dvec packed;
  std::vector<cplx> full;
};

Herm random_hermitian(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Herm h{dvec(n * (n + 1)), std::vector<cplx>(n * n)};
  for (int j = 0; j < n; j++)
    for (int k = 0; k <= j; k++) {
      // The order in which the two draws are evaluated is unspecified, so compilers may swap real
      // and imaginary part. The matrix stays consistent, because both forms are filled from the
      // same z.
      const cplx z(u(gen), j == k ? 0.0 : u(gen));
      h.packed[2 * pk(j, k)] = z.real();
      h.packed[2 * pk(j, k) + 1] = z.imag();
      // This is the conjugate of the reading in the rot2x2hm test. With the indices swapped the
      // eigenvalues would still agree, but the vectors would be conjugated and the residuals for
      // complex matrices would fail.
      h.full[k * n + j] = z;
      h.full[j * n + k] = std::conj(z);
    }
  return h;
}

TEST_F(Jacobi, HermitianRandomMatrices) {
  std::mt19937 gen(16);
  for (int n : {1, 2, 3, 7, 20}) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    Herm h = random_hermitian(gen, n);
    dvec H = h.packed, V(2 * n * n), e(n);
    // The solver prints its progress, so the output is captured around the call alone; rfind with
    // position 0 then tests that it begins with the iteration 0 line.
    testing::internal::CaptureStdout();
    qv::jacdiagh(H.data(), V.data(), e.data(), n, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("iter =  0, aaij = ", 0), 0u);
    double norm = 0;
    for (const auto& z : h.full) norm += std::norm(z);
    norm = std::sqrt(norm);
    for (int i = 0; i < n; i++) {
      std::vector<cplx> v(n);
      for (int k = 0; k < n; k++) v[k] = cplx(V[2 * (i * n + k)], V[2 * (i * n + k) + 1]);
      for (int r = 0; r < n; r++) {
        cplx hv = 0;
        for (int t = 0; t < n; t++) hv += h.full[r * n + t] * v[t];
        EXPECT_NEAR(std::abs(hv - e[i] * v[r]), 0.0, 1e-13 * norm) << i << " " << r;
      }
      for (int j = 0; j <= i; j++) {
        cplx d = 0;
        for (int k = 0; k < n; k++) d += std::conj(cplx(V[2 * (j * n + k)], V[2 * (j * n + k) + 1])) * v[k];
        EXPECT_NEAR(std::abs(d - (i == j ? 1.0 : 0.0)), 0.0, 1e-13);
      }
      if (i > 0) {
        EXPECT_LE(e[i - 1], e[i]);
      }
      // Sign rule on the 2n doubles of the vector.
      const int big =
          static_cast<int>(std::max_element(V.begin() + 2 * i * n, V.begin() + 2 * (i + 1) * n,
                                            [](double x, double y) { return std::fabs(x) < std::fabs(y); }) -
                           V.begin());
      // An eigenvector is fixed only up to a complex phase, which the residual and overlap checks
      // do not notice. The rule tested here settles only the sign: the largest of the 2n real and
      // imaginary parts is positive.
      EXPECT_GT(V[big], 0.0);
    }
  }
}

TEST_F(Jacobi, HermitianDiagonalPrintsOneLine) {
  // The pairs are (2, 0), (0, 0) and (-1, 0), that is diag(2, -1). With nothing off the diagonal
  // the iteration 0 line must be the whole output, and sorting puts the second unit vector first.
  dvec H = {2, 0, 0, 0, -1, 0}, V(8), e(2);
  testing::internal::CaptureStdout();
  qv::jacdiagh(H.data(), V.data(), e.data(), 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "iter =  0, aaij =   0.00000000000000\n");
  EXPECT_EQ(e, (dvec{-1, 2}));
  EXPECT_EQ(V, (dvec{0, 0, 1, 0, 1, 0, 0, 0}));
}

}  // namespace
