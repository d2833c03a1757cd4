// Jacobians of the a1 density blocks by all parameters of a block (pair).
//
// Along an angle p of block a, dM = K_p^T M (row i of dM is row k of M, row
// k is minus row i); along an angle q of block b, dM = M K_q; along e_a(i),
// d(-K) = M d^2 on row i. The diagonal block adds the two sides of each
// parameter and keeps its trace: column j += -(tr(w) mu + tr j) / s1 W_I +
// mu w, w the column of the identity response W_I. Tests: central
// differences of the density blocks (a1_residual_test.cpp).
#include "models/qm/density_models/a1_jacobians.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_t_uaaij(double* d, const double* ea, const double* eb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) d[j * na + i] = 1.0 / (ea[i] + eb[j]);
}

void qm_t_u1aaijn(double* d, double* Dea, double* Deb, const double* ea, const double* eb, int na, int nb) {
  const int m = na * nb;
  qm_t_uaaij(d, ea, eb, na, nb);
  for (int i = 0; i < na * m; ++i) Dea[i] = 0;
  for (int i = 0; i < nb * m; ++i) Deb[i] = 0;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      Dea[i * m + p] = -d[p] * d[p];
      Deb[j * m + p] = -d[p] * d[p];
    }
}

void qm_t_fijxi(double* J, const double* M, int na, int nb) {
  const int m = na * nb;
  const int c = na * (na - 1) / 2;
  for (int x = 0; x < c * m; ++x) J[x] = 0;
  for (int i = 1; i < na; ++i)
    for (int k = 0; k < i; ++k) {
      double* col = J + (i * (i - 1) / 2 + k) * m;
      for (int j = 0; j < nb; ++j) {
        col[j * na + i] = M[j * na + k];
        col[j * na + k] = -M[j * na + i];
      }
    }
}

void qm_t_fijxj(double* J, const double* M, int na, int nb) {
  const int m = na * nb;
  const int c = nb * (nb - 1) / 2;
  for (int x = 0; x < c * m; ++x) J[x] = 0;
  for (int i = 1; i < nb; ++i)
    for (int k = 0; k < i; ++k) {
      double* col = J + (i * (i - 1) / 2 + k) * m;
      for (int r = 0; r < na; ++r) {
        col[i * na + r] = M[k * na + r];
        col[k * na + r] = -M[i * na + r];
      }
    }
}

void qm_t_Xa1ijn(double* P, double* JKa, double* JKb, double* Jea, double* Jeb, const double* Q, const double* Ra,
                 const double* Rb, const double* ea, const double* eb, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb, ca = na * (na - 1) / 2, cb = nb * (nb - 1) / 2;
  double* W = arena_alloc<double>(int64_t{na + nb + 3} * m);
  double *M = W + m, *d = M + m, *Dea = d + m, *Deb = Dea + int64_t{na} * m;
  // M = Ra^T Q Rb written out: the blocks are a few functions wide.
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      double x = 0;
      for (int k = 0; k < nb; ++k) x += Q[k * na + i] * Rb[j * nb + k];
      W[j * na + i] = x;
    }
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      double x = 0;
      for (int k = 0; k < na; ++k) x += Ra[i * na + k] * W[j * na + k];
      M[j * na + i] = x;
    }
  qm_t_fijxi(JKa, M, na, nb);
  qm_t_fijxj(JKb, M, na, nb);
  qm_t_u1aaijn(d, Dea, Deb, ea, eb, na, nb);
  for (int p = 0; p < m; ++p) P[p] = -M[p] * d[p];
  for (int x = 0; x < ca; ++x)
    for (int p = 0; p < m; ++p) JKa[x * m + p] *= -d[p];
  for (int x = 0; x < cb; ++x)
    for (int p = 0; p < m; ++p) JKb[x * m + p] *= -d[p];
  for (int x = 0; x < na; ++x)
    for (int p = 0; p < m; ++p) Jea[x * m + p] = -M[p] * Dea[x * m + p];
  for (int x = 0; x < nb; ++x)
    for (int p = 0; p < m; ++p) Jeb[x * m + p] = -M[p] * Deb[x * m + p];
  arena_free(W);
}

void qm_t_Xa1iin(double* D, double* JK, double* Je, const double* F, const double* R, const double* e, int n,
                 double t) {
  if (n <= 0) return;
  const int m = n * n, c = n * (n - 1) / 2;
  double* WI = arena_alloc<double>(int64_t{2 * c + 2 * n + 2} * m);
  double *I = WI + m, *JKb = I + m, *wK = JKb + int64_t{c} * m, *we = wK + int64_t{c} * m, *Jeb = we + int64_t{n} * m;
  auto diagonal_sum = [n](const double* A) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
    return s;
  };
  for (int p = 0; p < m; ++p) I[p] = 0;
  for (int i = 0; i < n; ++i) I[i * (n + 1)] = 1;
  // Identity response and its columns, both sides added.
  qm_t_Xa1ijn(WI, wK, JKb, we, Jeb, I, R, R, e, e, n, n);
  for (int x = 0; x < c * m; ++x) wK[x] += JKb[x];
  for (int x = 0; x < n * m; ++x) we[x] += Jeb[x];
  qm_t_Xa1ijn(D, JK, JKb, Je, Jeb, F, R, R, e, e, n, n);
  for (int x = 0; x < c * m; ++x) JK[x] += JKb[x];
  for (int x = 0; x < n * m; ++x) Je[x] += Jeb[x];
  for (int i = 0; i < n; ++i) D[i * (n + 1)] += 0.5;
  const double s1 = diagonal_sum(WI);
  const double mu = (t - diagonal_sum(D)) / s1;
  for (int p = 0; p < m; ++p) D[p] += mu * WI[p];
  auto constrain = [&](double* j, const double* w) {
    const double x = -(diagonal_sum(w) * mu + diagonal_sum(j)) / s1;
    for (int p = 0; p < m; ++p) j[p] += x * WI[p] + mu * w[p];
  };
  for (int x = 0; x < c; ++x) constrain(JK + int64_t{x} * m, wK + int64_t{x} * m);
  for (int x = 0; x < n; ++x) constrain(Je + int64_t{x} * m, we + int64_t{x} * m);
  arena_free(WI);
}

}  // namespace qv
