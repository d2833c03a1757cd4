// Complex Hermitian eigen-solver. References: matrices built as
// U diag(lambda) U^H with a random unitary U and chosen (also degenerate)
// spectra; the identities H v = lambda v and V^H V = 1 checked with
// std::complex; the Jacobi solver for real symmetric input; hand-worked 2 x 2
// and diagonal cases; the phase rule checked by undoing the reflections.
#include "numlib/numerics/hermitian_eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;
using dvec = std::vector<double>;
using cmat = std::vector<cplx>;  // n x n, (i, j) at i + n j

class Hermitian : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 22, 0); }
};

using qv_test::tri;

// Packed upper triangle of the Hermitian H: (i, j), i <= j, at j(j+1)/2 + i.
dvec pack(const cmat& H, int n) {
  dvec p(2 * tri(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      p[2 * (tri(j) + i)] = H[i + n * j].real();
      p[2 * (tri(j) + i) + 1] = H[i + n * j].imag();
    }
  return p;
}

cmat random_unitary(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  cmat U(static_cast<size_t>(n) * n);
  for (auto& z : U) z = {u(gen), u(gen)};
  for (int j = 0; j < n; ++j) {  // modified Gram-Schmidt on the columns
    cplx* v = &U[static_cast<size_t>(n) * j];
    for (int i = 0; i < j; ++i) {
      const cplx* w = &U[static_cast<size_t>(n) * i];
      cplx s = 0.0;
      for (int r = 0; r < n; ++r) s += std::conj(w[r]) * v[r];
      for (int r = 0; r < n; ++r) v[r] -= s * w[r];
    }
    double norm = 0.0;
    for (int r = 0; r < n; ++r) norm += std::norm(v[r]);
    for (int r = 0; r < n; ++r) v[r] /= std::sqrt(norm);
  }
  return U;
}

// U diag(lambda) U^H.
cmat spectral(const cmat& U, const dvec& lambda, int n) {
  cmat H(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      cplx s = 0.0;
      for (int k = 0; k < n; ++k) s += U[i + n * k] * lambda[k] * std::conj(U[j + n * k]);
      H[i + n * j] = s;
    }
  for (int i = 0; i < n; ++i) H[i + n * i] = H[i + n * i].real();
  return H;
}

cplx vec(const dvec& V, int n, int k, int i) { return {V[2 * (int64_t{n} * k + i)], V[2 * (int64_t{n} * k + i) + 1]}; }

// max |H v_k - w_k v_k| <= tol and max |V^H V - 1| <= otol over all pairs.
// The tridiagonal stage ends inverse iteration at a scaled residual of 2e-14
// (absolute 2e-14 n max|T|) and orthogonalises only within clusters, so
// vectors of eigenvalues a gap g apart are orthogonal to about that / g; the
// reduction itself is tested to rounding level separately.
void expect_eigenpairs(const cmat& H, const dvec& V, const dvec& w, int n, double tol, double otol,
                       const std::string& what) {
  double res = 0.0, orth = 0.0;
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) {
      cplx s = -w[k] * vec(V, n, k, i);
      for (int j = 0; j < n; ++j) s += H[i + n * j] * vec(V, n, k, j);
      res = std::max(res, std::abs(s));
    }
    for (int l = 0; l <= k; ++l) {
      cplx s = l == k ? -1.0 : 0.0;
      for (int i = 0; i < n; ++i) s += std::conj(vec(V, n, l, i)) * vec(V, n, k, i);
      orth = std::max(orth, std::abs(s));
    }
  }
  EXPECT_LE(res, tol) << what << ": residual";
  EXPECT_LE(orth, otol) << what << ": orthonormality";
  for (int k = 1; k < n; ++k) EXPECT_LE(w[k - 1], w[k]) << what << ": order";
}

TEST_F(Hermitian, KnownSpectraOfRandomUnitaryTransforms) {
  std::mt19937 gen(7);
  const struct {
    int n;
    dvec lambda;
  } cases[] = {
      {2, {3.0, -1.0}},
      {5, {0.5, -2.0, 4.0, 1.0, 3.0}},
      {6, {1.0, 1.0, 1.0, -1.0, 2.0, 2.0}},  // degenerate clusters
      {40, {}},
  };
  for (auto t : cases) {
    if (t.lambda.empty()) {  // -5, -4.75, ..., 4.75 in random order
      for (int i = 0; i < t.n; ++i) t.lambda.push_back(-5.0 + 0.25 * i);
      std::shuffle(t.lambda.begin(), t.lambda.end(), gen);
    }
    const int n = t.n;
    const cmat H = spectral(random_unitary(gen, n), t.lambda, n);
    dvec h = pack(H, n), V(2 * n * n), w(n);
    qv::cdiagm(h.data(), V.data(), w.data(), n);
    double top = 0.0;
    for (double x : t.lambda) top = std::max(top, std::fabs(x));
    expect_eigenpairs(H, V, w, n, 4e-14 * n * top, 1e-11, "n = " + std::to_string(n));
    dvec sorted = t.lambda;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(w[k], sorted[k], 1e-13 * n) << "n = " << n << " k = " << k;
  }
}

// n = 1: w = Re H(0, 0) (the imaginary part is not read), V = (1, 0).
TEST_F(Hermitian, OrderOne) {
  double h[2] = {-2.5, 7.0}, V[2] = {9.0, 9.0}, w = 0.0;
  qv::cdiagm(h, V, &w, 1);
  EXPECT_EQ(w, -2.5);
  EXPECT_EQ(V[0], 1.0);
  EXPECT_EQ(V[1], 0.0);
  qv::cdiagm(h, V, &w, 0);  // nothing
  EXPECT_EQ(w, -2.5);
}

// The imaginary parts of the diagonal are not read.
TEST_F(Hermitian, DiagonalImaginaryPartsIgnored) {
  std::mt19937 gen(13);
  const int n = 9;
  const cmat H = spectral(random_unitary(gen, n), {1, 2, 3, 4, 5, 6, 7, 8, 9}, n);
  dvec a = pack(H, n), b = a;
  for (int j = 0; j < n; ++j) b[2 * (tri(j) + j) + 1] = 100.0 * (j + 1);
  dvec Va(2 * n * n), Vb(2 * n * n), wa(n), wb(n);
  qv::cdiagm(a.data(), Va.data(), wa.data(), n);
  qv::cdiagm(b.data(), Vb.data(), wb.data(), n);
  EXPECT_EQ(wa, wb);
  EXPECT_EQ(Va, Vb);
}

// A real symmetric H: the eigenvalues of the Jacobi solver, eigenvectors equal
// to its real ones up to a factor of modulus 1.
TEST_F(Hermitian, RealSymmetricAgreesWithJacobi) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 12;
  dvec A(tri(n));
  for (auto& x : A) x = u(gen);
  cmat H(n * n);
  dvec h(2 * tri(n), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const double x = A[tri(j) + i];  // Jacobi's packed (j, i), j >= i
      H[i + n * j] = H[j + n * i] = x;
      h[2 * (tri(j) + i)] = x;
    }
  dvec Aj = A, Vj(n * n), wj(n), V(2 * n * n), w(n);
  qv::jacdiag(Aj.data(), Vj.data(), wj.data(), n, 0);
  qv::cdiagm(h.data(), V.data(), w.data(), n);
  expect_eigenpairs(H, V, w, n, 1e-13 * n, 1e-11, "real symmetric");
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(w[k], wj[k], 1e-13) << k;
    cplx overlap = 0.0;
    for (int i = 0; i < n; ++i) overlap += Vj[n * k + i] * vec(V, n, k, i);
    EXPECT_NEAR(std::abs(overlap), 1.0, 1e-12) << k;
  }
}

// A diagonal H with complex zero off-diagonals: every row cleared, every phase
// 1, unit eigenvectors in the order of the eigenvalues.
TEST_F(Hermitian, DiagonalMatrix) {
  const int n = 3;
  const double diag[n] = {3.0, 1.0, 2.0};
  dvec h(2 * tri(n), 0.0);
  for (int j = 0; j < n; ++j) h[2 * (tri(j) + j)] = diag[j];
  dvec g = h, d(n), e(n, -1.0), phi(2 * n, -5.0);
  qv::creduce3(g.data(), d.data(), e.data(), phi.data(), n);
  for (int j = 0; j < n; ++j) {
    EXPECT_EQ(d[j], diag[j]);
    EXPECT_EQ(phi[2 * j], 1.0);
    EXPECT_EQ(phi[2 * j + 1], 0.0);
    for (int i = 0; i < j; ++i) EXPECT_EQ(g[2 * (tri(j) + i)], 0.0);
  }
  EXPECT_EQ(e[1], 0.0);
  EXPECT_EQ(e[2], 0.0);
  dvec V(2 * n * n), w(n);
  qv::cdiagm(h.data(), V.data(), w.data(), n);
  EXPECT_EQ(w, dvec({1.0, 2.0, 3.0}));
  const int unit[n] = {1, 2, 0};  // eigenvalue k sits at position unit[k]
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) EXPECT_EQ(vec(V, n, k, i), cplx(i == unit[k] ? 1.0 : 0.0, 0.0)) << k << " " << i;
}

// One pure imaginary off-diagonal element: H = (1, 2i; -2i, 1), phase i,
// eigenvalues -1 and 3, complex eigenvectors (1, -+i)/sqrt2 up to a phase.
TEST_F(Hermitian, PureImaginaryCoupling) {
  const dvec h0 = {1.0, 0.0, 0.0, 2.0, 1.0, 0.0};
  dvec g = h0, d(2), e(2), phi(4);
  qv::creduce3(g.data(), d.data(), e.data(), phi.data(), 2);
  EXPECT_EQ(e[1], 2.0);
  EXPECT_EQ(phi[0], 0.0);
  EXPECT_EQ(phi[1], 1.0);
  EXPECT_EQ(phi[2], 1.0);
  EXPECT_EQ(phi[3], 0.0);
  dvec h = h0, V(8), w(2);
  qv::cdiagm(h.data(), V.data(), w.data(), 2);
  EXPECT_NEAR(w[0], -1.0, 4e-15);
  EXPECT_NEAR(w[1], 3.0, 4e-15);
  const cmat H = {1.0, cplx(0, -2), cplx(0, 2), 1.0};
  expect_eigenpairs(H, V, w, 2, 4e-15, 4e-15, "2 x 2");
  // Lower eigenvalue: v1 = i v0 (H(0,1) v1 = -v0 with H(0,1) = 2i, |v0| = |v1|).
  EXPECT_NEAR(std::abs(vec(V, 2, 0, 1) - cplx(0, 1) * vec(V, 2, 0, 0)), 0.0, 4e-15);
  EXPECT_NEAR(std::abs(vec(V, 2, 1, 1) + cplx(0, 1) * vec(V, 2, 1, 0)), 0.0, 4e-15);
}

// The reduction is a unitary similarity: with M = Q D (creflect3 applied to
// unit vectors), M^H M = 1 and M^H H M is the real tridiagonal (d, e).
TEST_F(Hermitian, ReductionIsUnitarySimilarityToRealTridiagonal) {
  std::mt19937 gen(29);
  for (int n : {2, 3, 8, 33}) {
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    dvec lambda(n);
    for (auto& x : lambda) x = u(gen);
    const cmat H = spectral(random_unitary(gen, n), lambda, n);
    dvec g = pack(H, n), d(n), e(n), phi(2 * n), M(2 * n * n, 0.0);
    qv::creduce3(g.data(), d.data(), e.data(), phi.data(), n);
    EXPECT_EQ(phi[2 * (n - 1)], 1.0);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(std::hypot(phi[2 * j], phi[2 * j + 1]), 1.0, 1e-15);
    for (int j = 0; j < n; ++j) M[2 * (n * j + j)] = 1.0;
    qv::creflect3(M.data(), g.data(), phi.data(), n);
    double unit = 0.0, sim = 0.0;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        cplx mm = a == b ? -1.0 : 0.0, t = 0.0;
        for (int i = 0; i < n; ++i) {
          mm += std::conj(vec(M, n, a, i)) * vec(M, n, b, i);
          cplx hm = 0.0;
          for (int j = 0; j < n; ++j) hm += H[i + n * j] * vec(M, n, b, j);
          t += std::conj(vec(M, n, a, i)) * hm;
        }
        if (a == b) t -= d[a];
        if (a == b - 1 || a == b + 1) t -= e[std::max(a, b)];
        unit = std::max(unit, std::abs(mm));
        sim = std::max(sim, std::abs(t));
      }
    EXPECT_LE(unit, 1e-14 * n) << n;
    EXPECT_LE(sim, 2e-14 * n) << n;
    for (int k = 1; k < n; ++k) EXPECT_GE(e[k], 0.0);
  }
}

// The sign rule holds for the tridiagonal-basis vectors: y = (Q D)^H v is real
// with its largest component positive, Q D formed by creflect3 on unit vectors.
TEST_F(Hermitian, PhaseRuleOnTridiagonalBasisVectors) {
  std::mt19937 gen(23);
  const int n = 11;
  const cmat H = spectral(random_unitary(gen, n), {-3, -2, -1, 0.5, 1, 2, 3, 4, 5, 6, 7}, n);
  dvec h = pack(H, n), g = h, V(2 * n * n), w(n);
  qv::cdiagm(h.data(), V.data(), w.data(), n);
  dvec d(n), e(n), phi(2 * n), M(2 * n * n, 0.0);
  qv::creduce3(g.data(), d.data(), e.data(), phi.data(), n);
  for (int j = 0; j < n; ++j) M[2 * (n * j + j)] = 1.0;
  qv::creflect3(M.data(), g.data(), phi.data(), n);
  for (int k = 0; k < n; ++k) {
    std::vector<cplx> y(n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) y[j] += std::conj(vec(M, n, j, i)) * vec(V, n, k, i);
    int big = 0;
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(y[j].imag(), 0.0, 1e-13) << k;
      if (std::abs(y[j]) > std::abs(y[big])) big = j;
    }
    EXPECT_GT(y[big].real(), 0.0) << k;
  }
  expect_eigenpairs(H, V, w, n, 1e-13 * n, 1e-11, "phase rule");
}

// Elements small next to the diagonal are reflected, not dropped: with
// H(0, 2) = 1e-8 i beside H(2, 2) = 1 the residual stays at the level of the
// tridiagonal stage (dropping the element would leave 1e-8), and the lowest
// eigenvector keeps its component -delta / (1 - 0) on index 2.
TEST_F(Hermitian, SmallElementsAreKept) {
  const int n = 3;
  cmat H(n * n, 0.0);
  H[0] = 0.0;
  H[1 + n] = 0.5;
  H[2 + 2 * n] = 1.0;
  H[0 + 2 * n] = cplx(0.0, 1e-8);
  H[2 + 0 * n] = cplx(0.0, -1e-8);
  dvec h = pack(H, n), V(2 * n * n), w(n);
  qv::cdiagm(h.data(), V.data(), w.data(), n);
  expect_eigenpairs(H, V, w, n, 1e-13, 1e-13, "small element");
  EXPECT_NEAR(w[0], -1e-16, 1e-15);  // 0 - delta^2 / (1 - 0)
  EXPECT_NEAR(std::abs(vec(V, n, 0, 2)), 1e-8, 1e-13);
}

}  // namespace
