// Block density of the a1 model.
//
// The pair map X_ab(Q) = -R_a [(R_a^T Q R_b) / (e_a(i) + e_b(j))] R_b^T is
// the solution of A_a X + X A_b = -Q with A_b = R_b diag(e_b) R_b^T, a
// Sylvester equation solved in the blocks' eigenbases, so no N x N matrix is
// formed besides F and D. Diagonal blocks: D_bb = X_bb(F_bb) + 1/2 I +
// mu_b X_bb(I), mu_b fixing tr D_bb to its target (or one mu for the whole
// trace). Zero denominators (e_a(i) + e_b(j) = 0 or tr X_bb(I) = 0) give
// infinite elements: the callers keep e away from that.
//
// Layout and flags in a1_block_density.hpp. Tests: Sylvester residual,
// block covariance, trace targets, adjoint of the traceless map
// (tests/models/qm/density_models/a1_block_density_test.cpp).
#include "models/qm/density_models/a1_block_density.hpp"

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

void unit(double* A, int n) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = 1;
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// Block (r0.., c0..) of the packed N x N matrix out (dir 1) or back (dir 0).
void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void block_to(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

// C (n x m) = alpha op(A) op(B), inner size k, op the transpose when t is
// set: written out, the atom blocks being a few functions wide.
void small_product(const double* A, bool ta, const double* B, bool tb, double* C, int n, int k, int m,
                   double alpha) {
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      double x = 0;
      for (int p = 0; p < k; ++p) x += (ta ? A[i * k + p] : A[p * n + i]) * (tb ? B[p * m + j] : B[j * k + p]);
      C[j * n + i] = alpha * x;
    }
}

}  // namespace

void qm_t_daaij(double* K, const double* M, const double* ea, const double* eb, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const double h = 1.0 / (ea[i] + eb[j]);
      K[j * na + i] = h * M[j * na + i];
    }
}

void qm_t_Da1ij(double* P, const double* Q, const double* Ra, const double* Rb, const double* ea, const double* eb,
                int na, int nb, int in_flag, int out_flag) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb;
  double* W1 = arena_alloc<double>(2 * m);
  double* W2 = W1 + m;
  if (in_flag) {
    small_product(Q, false, Rb, false, W2, na, nb, nb, 1);
    small_product(Ra, true, W2, false, W1, na, na, nb, 1);
  } else {
    for (int i = 0; i < m; ++i) W1[i] = Q[i];
  }
  qm_t_daaij(W1, W1, ea, eb, na, nb);
  if (out_flag) {
    small_product(Ra, false, W1, false, W2, na, na, nb, 1);
    small_product(W2, false, Rb, true, P, na, nb, nb, -1);
  } else {
    for (int i = 0; i < m; ++i) P[i] = -W1[i];
  }
  arena_free(W1);
}

void qm_t_Da1ii(double* D, const double* F, const double* R, const double* e, int n, int in_flag, double t,
                int out_flag) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(m);
  unit(D, n);
  qm_t_Da1ij(W, D, R, R, e, e, n, n, in_flag, out_flag);
  const double s1 = diagonal_sum(W, n);
  qm_t_Da1ij(D, F, R, R, e, e, n, n, in_flag, out_flag);
  for (int i = 0; i < n; ++i) D[i * (n + 1)] += 0.5;
  const double mu = (t - diagonal_sum(D, n)) / s1;
  for (int i = 0; i < m; ++i) D[i] += mu * W[i];
  arena_free(W);
}

void qm_t_Za1ii(double* Z, const double* F, const double* R, const double* e, int n, int out_flag) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(m);
  unit(W, n);
  qm_t_Da1ij(W, W, R, R, e, e, n, n, 1, out_flag);
  qm_t_Da1ij(Z, F, R, R, e, e, n, n, 1, out_flag);
  const double x = diagonal_sum(Z, n) / diagonal_sum(W, n);
  for (int i = 0; i < m; ++i) Z[i] -= x * W[i];
  arena_free(W);
}

void qm_t_Qa1ii(double* Q, const double* R, const double* e, int n, int out_flag) {
  if (n <= 0) return;
  unit(Q, n);
  qm_t_Da1ij(Q, Q, R, R, e, e, n, n, 1, out_flag);
  const double s = 1.0 / diagonal_sum(Q, n);
  for (int i = 0; i < n * n; ++i) Q[i] *= s;
}

double qm_t_Ua1ii(const double* H, const double* R, const double* e, int n, int out_flag) {
  if (n <= 0) return 0;
  const int m = n * n;
  double* W = arena_alloc<double>(m);
  unit(W, n);
  qm_t_Da1ij(W, W, R, R, e, e, n, n, 1, out_flag);
  double s = 0;
  for (int i = 0; i < m; ++i) s += W[i] * H[i];
  const double u = s / diagonal_sum(W, n);
  arena_free(W);
  return u;
}

void qm_t_Pa1ii(double* P, const double* H, const double* R, const double* e, int n, int out_flag) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(m);
  unit(W, n);
  qm_t_Da1ij(W, W, R, R, e, e, n, n, 1, out_flag);
  const double s1 = diagonal_sum(W, n);
  double s = 0;
  for (int i = 0; i < m; ++i) s += W[i] * H[i];
  for (int i = 0; i < m; ++i) W[i] = H[i];
  for (int i = 0; i < n; ++i) W[i * (n + 1)] -= s / s1;
  qm_t_Da1ij(P, W, R, R, e, e, n, n, out_flag, 1);
  arena_free(W);
}

void qm_t_Da1N(double* D, const double* F, const double* targets, const double* R, const double* e,
               const int32_t* offsets, int nblocks) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  int64_t ri = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    int64_t rj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* W = arena_alloc<double>(2 * nj * ni);
        block_of(F, W, N, oj, oi, nj, ni);
        qm_t_Da1ij(W, W, R + rj, R + ri, e + oj, e + oi, nj, ni, 1, 1);
        block_to(D, W, N, oj, oi, nj, ni);
        arena_free(W);
      }
      rj += int64_t{nj} * nj;
    }
    if (ni > 0) {
      double* W = arena_alloc<double>(2 * ni * ni);
      double* B = W + ni * ni;
      block_of(F, W, N, oi, oi, ni, ni);
      if (targets)
        qm_t_Da1ii(B, W, R + ri, e + oi, ni, 1, targets[i], 1);
      else
        qm_t_Za1ii(B, W, R + ri, e + oi, ni, 1);
      block_to(D, B, N, oi, oi, ni, ni);
      arena_free(W);
    }
    ri += int64_t{ni} * ni;
  }
}

void qm_t_Da1QN(double* D, const double* F, const double* R, const double* e, const int32_t* offsets, int nblocks,
                double x, int half_flag) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  double SI = 0, SF = 0;
  int64_t rb = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int ob = offsets[b], nb = offsets[b + 1] - offsets[b];
    if (nb > 0) {
      double* W = arena_alloc<double>(2 * nb * nb);
      double* B = W + nb * nb;
      unit(W, nb);
      qm_t_Da1ij(W, W, R + rb, R + rb, e + ob, e + ob, nb, nb, 1, 1);
      SI += diagonal_sum(W, nb);
      block_of(F, B, N, ob, ob, nb, nb);
      qm_t_Da1ij(B, B, R + rb, R + rb, e + ob, e + ob, nb, nb, 1, 1);
      SF += diagonal_sum(B, nb) + (half_flag ? 0.5 * nb : 0.0);
      arena_free(W);
    }
    rb += int64_t{nb} * nb;
  }
  const double mu = half_flag ? (x - SF) / SI : -SF / SI;
  int64_t ri = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    int64_t rj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* W = arena_alloc<double>(2 * nj * ni);
        block_of(F, W, N, oj, oi, nj, ni);
        qm_t_Da1ij(W, W, R + rj, R + ri, e + oj, e + oi, nj, ni, 1, 1);
        block_to(D, W, N, oj, oi, nj, ni);
        arena_free(W);
      }
      rj += int64_t{nj} * nj;
    }
    if (ni > 0) {
      const int m = ni * ni;
      double* I = arena_alloc<double>(3 * m);
      double* Fb = I + m;
      double* XI = Fb + m;
      unit(I, ni);
      qm_t_Da1ij(XI, I, R + ri, R + ri, e + oi, e + oi, ni, ni, 1, 1);
      block_of(F, Fb, N, oi, oi, ni, ni);
      qm_t_Da1ij(Fb, Fb, R + ri, R + ri, e + oi, e + oi, ni, ni, 1, 1);
      for (int k = 0; k < m; ++k) Fb[k] += mu * XI[k];
      if (half_flag)
        for (int k = 0; k < ni; ++k) Fb[k * (ni + 1)] += 0.5;
      block_to(D, Fb, N, oi, oi, ni, ni);
      arena_free(I);
    }
    ri += int64_t{ni} * ni;
  }
}

}  // namespace qv
