// Basis analysis of three-centre data. Along each variable every grid line
// is fitted in the one-dimensional basis; the fitted coefficient vectors,
// weighted by the norms of their fitted parts, form a density whose
// principal functions (in the metric of the variable's weights) show how
// many functions the variable needs. The same for contracted t bases, and
// the higher-order singular values of a fitted coefficient tensor.
// Tests: tests/models/am/am_triple_analysis_test.cpp (product data, the
// full contracted basis, a single coefficient).
#include "models/am/integrals/am_triple_analysis.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The basis of variable v (0 t, 1 s, 2 r) at x: n values.
void basis(double* out, int v, int n, double x, double a) {
  if (v == 0)
    p0val(out, n - 1, x);
  else
    p1val(out, 2, n - 1, (v == 1 ? 4.0 : 2.0) * a * x);
}

// Weighted least squares of one line: c from the basis rows X (n x np),
// weights w and data y (stride); b and N returned too.
void line_fit(const std::vector<double>& X, const double* y, const double* w, int np, int stride, int n, double* b,
              double* N, double* c) {
  std::vector<double> Nk(packed_size(n));
  for (int k = 0; k < n; ++k) {
    double s = 0.0;
    for (int p = 0; p < np; ++p) s += X[k + n * p] * w[int64_t{stride} * p] * y[int64_t{stride} * p];
    b[k] = s;
    for (int l = 0; l <= k; ++l) {
      double q = 0.0;
      for (int p = 0; p < np; ++p) q += X[k + n * p] * w[int64_t{stride} * p] * X[l + n * p];
      N[packed_index(k, l)] = Nk[packed_index(k, l)] = q;
    }
  }
  am_solve_normal(Nk.data(), b, c, n, 1);
}

// Eigenpairs of the packed A (order n) in descending order, signs fixed.
void descending(double* A, double* V, double* e, int n) {
  jacdiag(A, V, e, n, 0);
  ordev(V, e, n, n, -1);
}

}  // namespace

void am_tsrofit(const double* y, const double* w, const double* t, const double* s, const double* r, const double* wt,
                double a, const double* ws, const double* wr, int nt_points, int ns_points, int nr_points, int nt_terms,
                int ns_terms, int nr_terms) {
  const int npts[3] = {nt_points, ns_points, nr_points}, terms[3] = {nt_terms, ns_terms, nr_terms};
  const double* x[3] = {t, s, r};
  const double* metric[3] = {wt, ws, wr};
  const int64_t stride[3] = {1, nt_points, int64_t{nt_points} * ns_points};
  for (int v = 0; v < 3; ++v) {
    const int n = terms[v], np = npts[v];
    std::vector<double> X(int64_t{n} * np), D(packed_size(n), 0.0), b(n), N(packed_size(n)), c(n);
    for (int p = 0; p < np; ++p) basis(&X[int64_t{n} * p], v, n, x[v][p], a);
    // The lines along v: every combination of the other two indices.
    const int o1 = (v + 1) % 3, o2 = (v + 2) % 3;
    for (int i2 = 0; i2 < npts[o2]; ++i2)
      for (int i1 = 0; i1 < npts[o1]; ++i1) {
        const int64_t base = i1 * stride[o1] + i2 * stride[o2];
        line_fit(X, y + base, w + base, np, static_cast<int>(stride[v]), n, b.data(), N.data(), c.data());
        double cb = 0.0;
        for (int k = 0; k < n; ++k) cb += c[k] * b[k];
        for (int k = 0; k < n; ++k)
          for (int l = 0; l <= k; ++l) D[packed_index(k, l)] += cb * c[k] * c[l];
      }
    if (v == 1) {
      std::printf("Dss:\n");
      prmat(D.data(), n, 0, 0);
    }
    // S D S x = lambda S x through Z = U Lambda^-1/2 of S.
    std::vector<double> S(int64_t{n} * n, 0.0), Sp(packed_size(n)), U(int64_t{n} * n), lam(n);
    for (int p = 0; p < np; ++p)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) S[k + n * l] += metric[v][p] * X[k + n * p] * X[l + n * p];
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) Sp[packed_index(k, l)] = S[k + n * l];
    jacdiag(Sp.data(), U.data(), lam.data(), n, 0);
    std::vector<double> Z(int64_t{n} * n), SDS(int64_t{n} * n, 0.0), A(packed_size(n)), V(int64_t{n} * n), mu(n),
        B(int64_t{n} * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) Z[k + n * i] = U[k + n * i] / std::sqrt(std::abs(lam[i]));
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        double q = 0.0;
        for (int m1 = 0; m1 < n; ++m1)
          for (int m2 = 0; m2 < n; ++m2) q += S[k + n * m1] * D[packed_index(m1, m2)] * S[m2 + n * l];
        SDS[k + n * l] = q;
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double q = 0.0;
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) q += Z[k + n * i] * SDS[k + n * l] * Z[l + n * j];
        A[packed_index(i, j)] = q;
      }
    jacdiag(A.data(), V.data(), mu.data(), n, 0);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) B[k + n * j] += Z[k + n * i] * V[i + n * j];
    ordev(B.data(), mu.data(), n, n, -1);
    std::printf("o:\n");
    prmat(mu.data(), 1, n, 0);
    std::printf("B:\n");
    prmat(B.data(), n, n, 0);
  }
}

void am_to1srfit(double* S, const double* y, const double* w, const double* t, const double* s, int nt_points, double a,
                 int lines_per_s, int ns_values, int n_terms, int n_max) {
  const int n = n_terms, lines = lines_per_s * ns_values;
  std::vector<double> X(int64_t{n} * nt_points), D(packed_size(n), 0.0), b(n), N(packed_size(n)), c(n);
  const auto rows = [&](int l) {
    const double sv = s[l / lines_per_s];
    for (int p = 0; p < nt_points; ++p) {
      basis(&X[int64_t{n} * p], 0, n, t[p], a);
      for (int k = 0; k < n; ++k) X[k + int64_t{n} * p] *= std::exp(-a * t[p] * sv);
    }
  };
  const auto residual = [&](int l, const double* coef) {
    double sum = 0.0;
    for (int p = 0; p < nt_points; ++p) {
      double f = 0.0;
      for (int k = 0; k < n; ++k) f += X[k + int64_t{n} * p] * coef[k];
      const double d = y[int64_t{nt_points} * l + p] - f;
      sum += w[int64_t{nt_points} * l + p] * d * d;
    }
    return sum;
  };
  double total = 0.0;
  for (int l = 0; l < lines; ++l) {
    rows(l);
    line_fit(X, y + int64_t{nt_points} * l, w + int64_t{nt_points} * l, nt_points, 1, n, b.data(), N.data(), c.data());
    total += residual(l, c.data());
    double wsum = 0.0;
    for (int p = 0; p < nt_points; ++p) wsum += w[int64_t{nt_points} * l + p];
    for (int k = 0; k < n; ++k)
      for (int q = 0; q <= k; ++q) D[packed_index(k, q)] += wsum * c[k] * c[q];
  }
  *S = total;
  if (n_max <= 0) return;
  std::vector<double> E(int64_t{n} * n), d(n);
  descending(D.data(), E.data(), d.data(), n);
  std::printf("d:\n");
  prmat(d.data(), 1, n, 0);
  std::printf("C:\n");
  prmat(E.data(), n, n, 0);
  for (int L = 1; L <= n_max; ++L) {
    total = 0.0;
    for (int l = 0; l < lines; ++l) {
      rows(l);
      line_fit(X, y + int64_t{nt_points} * l, w + int64_t{nt_points} * l, nt_points, 1, n, b.data(), N.data(),
               c.data());
      // The contracted problem: E^T N E c' = E^T b, c = E c'.
      std::vector<double> bl(L), Nl(packed_size(L)), cl(L);
      for (int i = 0; i < L; ++i) {
        double q = 0.0;
        for (int k = 0; k < n; ++k) q += E[k + int64_t{n} * i] * b[k];
        bl[i] = q;
        for (int j = 0; j <= i; ++j) {
          double m = 0.0;
          for (int k = 0; k < n; ++k)
            for (int q2 = 0; q2 < n; ++q2) m += E[k + int64_t{n} * i] * N[packed_index(k, q2)] * E[q2 + int64_t{n} * j];
          Nl[packed_index(i, j)] = m;
        }
      }
      am_solve_normal(Nl.data(), bl.data(), cl.data(), L, 1);
      for (int k = 0; k < n; ++k) {
        double q = 0.0;
        for (int i = 0; i < L; ++i) q += E[k + int64_t{n} * i] * cl[i];
        c[k] = q;
      }
      total += residual(l, c.data());
    }
    std::printf(" L=%2d e=%14.12lf\n", L, total);
    *S = total;
  }
}

void cijk_test(const double* c, int n_t, int n_s, int n_r) {
  const int dims[3] = {n_t, n_s, n_r};
  for (int idx = 0; idx < 3; ++idx) {
    const int n = dims[idx];
    std::vector<double> A(packed_size(n), 0.0), V(int64_t{n} * n), e(n);
    for (int k = 0; k < n_r; ++k)
      for (int j = 0; j < n_s; ++j)
        for (int i = 0; i < n_t; ++i) {
          const int at[3] = {i, j, k};
          const double x = c[i + n_t * (j + n_s * k)];
          // Pairs of entries that share the other two indices.
          for (int q = 0; q <= at[idx]; ++q) {
            int other[3] = {i, j, k};
            other[idx] = q;
            A[packed_index(at[idx], q)] += x * c[other[0] + n_t * (other[1] + n_s * other[2])];
          }
        }
    std::printf("A(%d):\n", idx);
    prmat(A.data(), n, 0, 0);
    jacdiag(A.data(), V.data(), e.data(), n, 0);
    std::printf("a:\n");
    prmat(e.data(), 1, n, 0);
    std::printf("B:\n");
    prmat(V.data(), n, n, 0);
  }
}

}  // namespace qv
