// Complex Hermitian eigen-solver.
//
// creduce3 works from the last row up. Row k holds x = H(0 .. k-1, k); with
// c = x[k-1] = f l (|l| = 1) and sigma = |x[0 .. k-2]|^2 the reflection
// P = 1 - u u^H, u = (x + sqrt(f^2 + sigma) l e_{k-1}) sqrt(2 / (g^2 + sigma)),
// g = f + sqrt(f^2 + sigma), maps x to -sqrt(f^2 + sigma) l e_{k-1} and the
// leading block to P H_k P = H_k - u p^H - p u^H with p = H_k u - (u^H H_k u / 2) u.
// The reduced element (k-1, k) is e[k] phi[k-1] with e[k] >= 0 and
// |phi[k-1]| = 1; the diagonal D with D(j) = phi[j] phi[j+1] ... phi[n-2]
// makes D^H T D real, so an eigenvector y of the real tridiagonal matrix
// belongs to H as P_{n-1} ... P_2 D y, which creflect3 forms by applying the
// phase of step k to components 0 .. k-1 just before reflection k (the phase
// is scalar there and commutes with the earlier reflections).
//
// A row is left unreflected when sigma <= 2^-256 d[k]^2, the test of the real
// reduction: the dropped elements are then below 2^-128 |H(k, k)| and change
// nothing at working precision. (A test of sigma against 1e-15 d[k]^2 would
// drop elements up to 3e-8 |H(k, k)| and leave residuals of that size.)
// The imaginary parts of the diagonal are not part of the matrix; creduce3
// sets them to zero before it starts.
//
// Tests: tests/numlib/numerics/hermitian_eigen_test.cpp (H v = lambda v, V^H V = 1,
// the eigenvalues of the Jacobi solver, phases and ordering).
#include "numlib/numerics/hermitian_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numlib/numerics/complex_products.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kDrop = 0x1p-256;  // relative size of a negligible row, squared
constexpr int kReflectBlock = 8;    // vectors transformed together


}  // namespace

void cdiagm(double* H, double* V, double* w, int n) {
  if (n <= 0) return;
  double* phi = arena_alloc<double>(2 * int64_t{n});
  double* d = arena_alloc<double>(2 * int64_t{n});
  double* e = d + n;
  e[0] = 0.0;
  creduce3(H, d, e, phi, n);
  eigen3(d, e, w, V, n);
  ordev(V, w, n, n, 1);
  // Widen the n^2 real components to complex ones, last to first: slot i is
  // read before slots 2i and 2i + 1 (both >= i) are written.
  for (int64_t i = int64_t{n} * n - 1; i >= 0; --i) {
    const double v = V[i];
    V[2 * i + 1] = 0.0;
    V[2 * i] = v;
  }
  arena_free(d);
  creflect3(V, H, phi, n);
  arena_free(phi);
}

void creduce3(double* H, double* d, double* e, double* phi, int n) {
  if (n <= 0) return;
  for (int64_t k = 0; k < n; ++k) H[2 * (packed_size(k) + k) + 1] = 0.0;
  phi[2 * (n - 1)] = 1.0;
  phi[2 * (n - 1) + 1] = 0.0;
  for (int k = n - 1; k >= 1; --k) {
    double* r = H + 2 * packed_size(k);
    double sigma = 0.0;
    for (int64_t j = 0; j < 2 * int64_t{k - 1}; ++j) sigma += r[j] * r[j];
    d[k] = r[2 * k];
    const double cr = r[2 * (k - 1)], ci = r[2 * (k - 1) + 1];
    const double f = std::hypot(cr, ci);
    const double lr = f != 0.0 ? cr / f : 1.0;
    const double li = f != 0.0 ? ci / f : 0.0;
    double* ph = phi + 2 * (k - 1);
    if (kDrop * d[k] * d[k] >= sigma) {
      e[k] = f;
      ph[0] = lr;
      ph[1] = li;
      cclear(r, k, 0.0, 0.0);
      continue;
    }
    const double g = f + std::sqrt(f * f + sigma);
    const double er = cr - g * lr, ei = ci - g * li;  // the new element before its phase is split off
    r[2 * (k - 1)] = g * lr;
    r[2 * (k - 1) + 1] = g * li;
    e[k] = std::hypot(er, ei);
    scale(r, 2 * int64_t{k}, std::sqrt(2.0 / (g * g + sigma)));
    // p = H_k u in phi[0 .. k-1], then p -= (Re(u^H p) / 2) u, then H_k -= u p^H + p u^H.
    cmulmv(H, r, phi, k, k, 0, 1.0, 0.0, 0.0);
    cadd1(phi, r, k, -0.5 * rcdot(r, phi, k));
    cmulvm(H, r, phi, k, k, 0, -2.0, 0.0, 1.0);
    if (er != 0.0 || ei != 0.0) {
      ph[0] = er / e[k];
      ph[1] = ei / e[k];
    } else {
      ph[0] = 1.0;
      ph[1] = 0.0;
    }
  }
  d[0] = H[0];
}

void creflect3(double* V, const double* H, const double* phi, int n) {
  const int64_t len = 2 * int64_t{n};  // doubles per vector
  for (int b0 = 0; b0 < n; b0 += kReflectBlock) {
    const int b1 = std::min(n, b0 + kReflectBlock);
    for (int64_t j = b0; j < b1; ++j) cscale(V + len * j, 1, phi[0], phi[1]);
    for (int k = 2; k < n; ++k) {
      const double* u = H + 2 * packed_size(k);
      const double* ph = phi + 2 * (k - 1);
      for (int64_t j = b0; j < b1; ++j) {
        double* v = V + len * j;
        cscale(v, k, ph[0], ph[1]);
        const std::complex<double> t = ccdot(u, v, k);
        cadd(v, u, k, -t.real(), -t.imag());
      }
    }
  }
}

}  // namespace qv
