// Block density of the a model, solved through the Kronecker sum.
//
// K vec(X) = vec(A_a X + X A_b), so P = -K^-1 Q solves the pair's Sylvester
// equation; K is factorised without pivoting (tridec), which the positive
// definite A of the callers make sound. Along dA, dP = K^-1 dK K^-1 Q; the
// gradient of <H, P> is -(z y^T) contracted with dK, y = K^-1 Q, z = K^-1 H.
// Blocks are the small blocks of a minimal basis: K has order n_a n_b.
// Tests: closed forms at diagonal A, the Sylvester residual, central
// differences (tests/models/qm/density_models/a_block_density_test.cpp).
#include "models/qm/density_models/a_block_density.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Solves A_a X + X A_b = -Q for one pair of blocks by writing it as a linear system with a packed
// symmetric matrix K of order na nb, and differentiates the solution by A_a and A_b. The solver,
// the directional derivative, the full Jacobian and the gradient each build and factorise K
// afresh, then differ in what they solve for. The last routine applies the solver to all block
// pairs of F and fixes one multiplier from the trace. Vectors of a pair run over the first block's
// index fastest, element (i, j) at j na + i, and all routines depend on that order.
constexpr int64_t packed(int64_t r, int64_t c) { return r * (r + 1) / 2 + c; }

// Cleared packed K of the pair, factorised.
double* factorised_sum(const double* Aa, const double* Ab, int na, int nb) {
  const int n = na * nb;
  double* K = arena_alloc<double>(packed(n, 0));
  // qm_t_Aaij adds to K, so it must start from zero. The caller owns the returned block and
  // releases it.
  for (int64_t p = 0; p < packed(n, 0); ++p) K[p] = 0;
  qm_t_Aaij(K, Aa, Ab, na, nb);
  tridec(K, n);
  return K;
}

}  // namespace

// K(j na + i, l na + k) is A_a(i, k) for j = l plus A_b(j, l) for i = k. With na = nb = 2, A_a(1,
// 0) lands at K(3, 2), position 8, and A_b(1, 0) at K(2, 0), position 3. The limits k <= i and l
// <= j keep row >= column, as packed storage needs.
void qm_t_Aaij(double* K, const double* Aa, const double* Ab, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i)
      for (int k = 0; k <= i; ++k) K[packed(j * na + i, j * na + k)] += Aa[packed(i, k)];
  for (int j = 0; j < nb; ++j)
    for (int l = 0; l <= j; ++l)
      for (int i = 0; i < na; ++i) K[packed(j * na + i, l * na + i)] += Ab[packed(j, l)];
}

// The transpose of qm_t_Aaij: the same index pairs, read from S and added to Ga and Gb. An
// off-diagonal element collects S once, so it is the gradient for one of the two equal elements of
// a symmetric A.
void qm_t_aAij(const double* S, double* Ga, double* Gb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i)
      for (int k = 0; k <= i; ++k) Ga[packed(i, k)] += S[packed(j * na + i, j * na + k)];
  for (int j = 0; j < nb; ++j)
    for (int l = 0; l <= j; ++l)
      for (int i = 0; i < na; ++i) Gb[packed(j, l)] += S[packed(j * na + i, l * na + i)];
}

// Column (i, k) is dK y for a unit change of A_a(i, k) and A_a(k, i) together. For i = 1, k = 0 it
// puts y(1, j) in row 0 and y(0, j) in row 1; a diagonal element has one place and is added once.
// The columns are added to, so they must start cleared.
void qm_t_Aaijn(double* Ja, double* Jb, const double* y, int na, int nb) {
  const int n = na * nb;
  for (int i = 0; i < na; ++i)
    for (int k = 0; k <= i; ++k) {
      double* col = Ja + packed(i, k) * n;
      for (int j = 0; j < nb; ++j) {
        col[j * na + k] += y[j * na + i];
        if (i != k) col[j * na + i] += y[j * na + k];
      }
    }
  for (int j = 0; j < nb; ++j)
    for (int l = 0; l <= j; ++l) {
      double* col = Jb + packed(j, l) * n;
      for (int i = 0; i < na; ++i) {
        col[l * na + i] += y[j * na + i];
        if (j != l) col[j * na + i] += y[l * na + i];
      }
    }
}

// For 1 x 1 blocks with A_a = 2, A_b = 3 and Q = 10, K is 5 and P is -2. An empty block leaves P
// untouched.
void qm_t_Daij(double* P, const double* Q, const double* Aa, const double* Ab, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int n = na * nb;
  double* K = factorised_sum(Aa, Ab, na, nb);
  trislv(K, P, Q, n, 1);
  for (int p = 0; p < n; ++p) P[p] = -P[p];
  arena_free(K);
}

void qm_t_Xaij(double* dP, const double* Q, const double* Aa, const double* Ab, const double* dAa, const double* dAb,
               int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int n = na * nb;
  double* K = factorised_sum(Aa, Ab, na, nb);
  double* dK = arena_alloc<double>(packed(n, 0) + n);
  double* w = dK + packed(n, 0);
  for (int64_t p = 0; p < packed(n, 0); ++p) dK[p] = 0;
  qm_t_Aaij(dK, dAa, dAb, na, nb);
  // dP first serves as scratch for y = K^-1 Q. Then w = dK y, and the second solve gives dP; the
  // two minus signs, of P and of d(K^-1), cancel. In the 1 x 1 case above with dA_a = 1, y = 2 and
  // dP = 2 / 5.
  trislv(K, dP, Q, n, 1);
  mulmv(dK, dP, w, n, n, 0, 1, 0);
  trislv(K, dP, w, n, 1);
  // The release names K, the first block taken, and relies on the later dK going with it, so K has
  // to stay the first allocation.
  arena_free(K);
}

void qm_t_Xaijn(double* P, double* Ja, double* Jb, const double* Q, const double* Aa, const double* Ab, int na,
                int nb) {
  if (na <= 0 || nb <= 0) return;
  const int n = na * nb, ca = na * (na + 1) / 2, cb = nb * (nb + 1) / 2;
  double* K = factorised_sum(Aa, Ab, na, nb);
  double* Sa = arena_alloc<double>(int64_t{n} * (ca + cb));
  double* Sb = Sa + int64_t{n} * ca;
  for (int64_t p = 0; p < int64_t{n} * (ca + cb); ++p) Sa[p] = 0;
  trislv(K, P, Q, n, 1);
  // P still holds +K^-1 Q here, the vector the Jacobian needs; its sign is turned only after this
  // use. One factor serves all 1 + ca + cb right-hand sides.
  qm_t_Aaijn(Sa, Sb, P, na, nb);
  trislv(K, Ja, Sa, n, ca);
  trislv(K, Jb, Sb, n, cb);
  for (int p = 0; p < n; ++p) P[p] = -P[p];
  arena_free(K);
}

void qm_t_Gaij(double* Ga, double* Gb, const double* H, const double* Q, const double* Aa, const double* Ab, int na,
               int nb) {
  if (na <= 0 || nb <= 0) return;
  const int n = na * nb;
  double* K = factorised_sum(Aa, Ab, na, nb);
  double* y = arena_alloc<double>(2 * n);
  double* z = y + n;
  // Both solves must precede the product below, which overwrites the factor. The change of <H, P>
  // is z^T dK y, so only the symmetric part of z y^T matters, and it fits K's packed storage.
  trislv(K, y, Q, n, 1);
  trislv(K, z, H, n, 1);
  // The factor is spent: K now holds S = (z y^T + y z^T) / 2.
  mulvm(K, z, y, n, n, 0, 1, 0);
  qm_t_aAij(K, Ga, Gb, na, nb);
  arena_free(K);
}

void qm_t_Xaijn_test(const double* Q, const double* Aa, const double* Ab, int na, int nb) {
  if (na <= 0 || nb <= 0) return;
  const int n = na * nb, ca = na * (na + 1) / 2, cb = nb * (nb + 1) / 2;
  double* P = arena_alloc<double>(int64_t{n} * (ca + cb + 2) + ca + cb);
  double *J = P + n, *dP = J + int64_t{n} * (ca + cb), *u = dP + n;
  qm_t_Xaijn(P, J, J + int64_t{n} * ca, Q, Aa, Ab, na, nb);
  // u holds dA_a followed by dA_b, in the order of J's columns, so a single index c covers both.
  // Each column is then replaced by its difference from the directional result.
  for (int c = 0; c < ca + cb; ++c) {
    for (int p = 0; p < ca + cb; ++p) u[p] = 0;
    u[c] = 1.0;
    qm_t_Xaij(dP, Q, Aa, Ab, u, u + ca, na, nb);
    double* col = J + int64_t{c} * n;
    std::printf("%3d:\n", c + 1);
    prmat(col, 1, n, 0);
    double worst = 0;
    for (int p = 0; p < n; ++p) {
      col[p] -= dP[p];
      worst = std::fmax(worst, std::fabs(col[p]));
    }
    std::printf("max=%5.0e\n", worst);
    prmat(col, 1, n, 0);
  }
  arena_free(P);
}

// Diagonal blocks are the solution for F plus mu times the solution for the unit matrix, plus 1/2
// on the diagonal with half_flag. Only traces are kept from the first pass, since mu needs all
// blocks before any can be completed.
void qm_t_DaQN(double* D, const double* F, const double* A, double* mu, const int32_t* offsets, int nblocks, double x,
               int half_flag) {
  double SI = 0, SF = 0;
  const int N = nblocks > 0 ? offsets[nblocks] : 0;
  int64_t ab = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int ob = offsets[b], nb = offsets[b + 1] - offsets[b];
    if (nb > 0) {
      double* W = arena_alloc<double>(2 * nb * nb);
      double* B = W + nb * nb;
      for (int p = 0; p < nb * nb; ++p) B[p] = 0;
      for (int i = 0; i < nb; ++i) B[i * (nb + 1)] = 1;
      qm_t_Daij(W, B, A + ab, A + ab, nb, nb);
      for (int i = 0; i < nb; ++i) SI += W[i * (nb + 1)];
      submat(const_cast<double*>(F), B, N, N, kStorePacked, ob, ob, nb, nb, 1);
      qm_t_Daij(W, B, A + ab, A + ab, nb, nb);
      for (int i = 0; i < nb; ++i) SF += W[i * (nb + 1)] + (half_flag ? 0.5 : 0.0);
      arena_free(W);
    }
    // A holds the packed diagonal blocks one after another; blocks of size 1 and 4 start at 0 and
    // 1, the next at 11.
    ab += packed(nb, 0);
  }
  // With no blocks the multiplier is that of the empty sums: x / 0 (or -0 / 0).
  const double m = half_flag ? (x - SF) / SI : -SF / SI;
  // Solves SF + m SI = x with half_flag, otherwise a trace of 0 with x unused. One 1 x 1 block
  // with A = 1, F = 0.6, x = 0.7 and half_flag gives SI = -0.5, SF = 0.2, m = -1 and D = -0.3 +
  // 0.5 + 0.5 = 0.7.
  if (mu) *mu = m;
  int64_t ai = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    int64_t aj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* W = arena_alloc<double>(2 * nj * ni);
        double* B = W + nj * ni;
        submat(const_cast<double*>(F), B, N, N, kStorePacked, oj, oi, nj, ni, 1);
        // Rows belong to block j and columns to block i, so A of j comes first. These blocks do
        // not touch the trace and get no multiplier.
        qm_t_Daij(W, B, A + aj, A + ai, nj, ni);
        submat(D, W, N, N, kStorePacked, oj, oi, nj, ni, 0);
        arena_free(W);
      }
      aj += packed(nj, 0);
    }
    if (ni > 0) {
      const int q = ni * ni;
      double* W = arena_alloc<double>(3 * q);
      double *B = W + q, *XI = B + q;
      for (int p = 0; p < q; ++p) B[p] = 0;
      for (int k = 0; k < ni; ++k) B[k * (ni + 1)] = 1;
      qm_t_Daij(XI, B, A + ai, A + ai, ni, ni);
      submat(const_cast<double*>(F), B, N, N, kStorePacked, oi, oi, ni, ni, 1);
      qm_t_Daij(W, B, A + ai, A + ai, ni, ni);
      for (int p = 0; p < q; ++p) W[p] += m * XI[p];
      if (half_flag)
        for (int k = 0; k < ni; ++k) W[k * (ni + 1)] += 0.5;
      submat(D, W, N, N, kStorePacked, oi, oi, ni, ni, 0);
      arena_free(W);
    }
    ai += packed(ni, 0);
  }
}

}  // namespace qv
