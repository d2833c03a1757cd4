// First-order response of the a1 density by the multiplier method.
//
// The parameters x solve r(x; F, q) = 0, so dE/dF = dE/dF|x + lambda .
// dr/dF and dE/dq = dE/dq|x + lambda . dr/dq with X^T lambda = -g (X =
// dr/dx, g = dE/dx). X is inverted through X^T X with eigenvalues below
// 2^-40 |h_max| (2^-80 when |h_max| < 2^-40) raised to that floor:
// lambda = -X (X^T X)^+ g stays bounded when X is nearly singular. Target
// derivatives: dR_i/dq_i = Q_i D'_i + D'_i Q_i (D' = D_ii - I/2, Q_i the
// unit-target response); F-derivative of S through the weights W_ji =
// (Lambda_j D_ji + D_ji Lambda_i) / 2, mapped back by the pair map's adjoint.
// Tests: tests/models/qm/density_models/a1_response_test.cpp (identities
// against the directional kernels; the response against re-solved
// densities).
#include "models/qm/density_models/a1_response.hpp"

#include <cmath>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_energy_kernels.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Shorthand for the full-storage flag, used for mulmm operands and results throughout.
constexpr int F1 = kStoreFull;

struct Layout {
  int64_t r, p;  // first element of block i in c, first residual entry
};

// Sums over the blocks before b at each call. With b = L it gives the total lengths of c and of
// the residual. For block sizes 2 and 3, b = 1 gives r = 4, p = 3, and b = 2 gives r = 13, p = 9.
Layout at(const int32_t* offsets, int b) {
  Layout s{0, 0};
  for (int c = 0; c < b; ++c) {
    const int64_t n = offsets[c + 1] - offsets[c];
    s.r += n * n, s.p += n * (n + 1) / 2;
  }
  return s;
}

// Copies a block of packed A out to full storage. The last argument sets submat's direction: 1
// reads out here, 0 writes back in add_block. One signature serves both, hence the const_cast.
void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

// Dense symmetric Lambda (n x n) from its packed block.
void unpack_block(double* S, const double* P, int n) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) S[l * n + k] = S[k * n + l] = P[k * (k + 1) / 2 + l];
}

// Reads one triangle of S only, so S must be symmetric. The callers ensure this by passing sums of
// a product and its transpose. Diagonals are added whole; halving them for the residual layout is
// left to the caller.
void add_packed(double* P, const double* S, int n, double x) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) P[k * (k + 1) / 2 + l] += x * S[l * n + k];
}

// Adds the n_r x n_c block B to the packed gF at (r0, c0).
void add_block(double* gF, const double* B, int N, int r0, int c0, int nr, int nc, double* scratch) {
  // Read, add, write back, because submat only copies. scratch needs nr * nc elements and must not
  // overlap B.
  block_of(gF, scratch, N, r0, c0, nr, nc);
  for (int k = 0; k < nr * nc; ++k) scratch[k] += B[k];
  submat(gF, scratch, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

// D'_i = D_ii - I/2 in the flag basis.
void shifted_diagonal(double* Dp, const double* Fbb, const double* ci, const double* ai, int n, double t, int flag) {
  // The shift by I/2 absorbs the linear term of idempotency: D^2 - D = (D - I/2)^2 - I/4. A change
  // E of the diagonal block then changes the residual by D'E + ED', the form every diagonal term
  // below uses.
  qm_t_Da1ii(Dp, Fbb, ci, ai, n, 1, t, flag);
  for (int k = 0; k < n; ++k) Dp[k * (n + 1)] -= 0.5;
}

}  // namespace

// Writes dr rather than adding to it. A target enters its own diagonal block alone, so block i
// fills just its own residual segment and the pairs play no part.
void qm_t_DQa1(double* dr, const double* c, const double* a, const double* F, const double* q, const double* u,
               const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout s = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(4 * m);
    double *D = Fb + m, *Q = D + m, *S = Q + m;
    block_of(F, Fb, N, oi, oi, ni, ni);
    shifted_diagonal(D, Fb, c + s.r, a + oi, ni, q[i], flag);
    qm_t_Qa1ii(Q, c + s.r, a + oi, ni, flag);
    for (int64_t k = 0; k < m; ++k) Q[k] *= u[i];
    // S = QD' + D'Q, where the second product is the transpose of the first, so S is symmetric as
    // add_packed needs.
    mulmm(Q, D, S, ni, ni, ni, 1, 0, F1, F1, F1);
    mulmm(D, Q, S, ni, ni, ni, 1, 1, F1, F1, F1);
    double* r = dr + s.p;
    for (int k = 0; k < ni * (ni + 1) / 2; ++k) r[k] = 0;
    add_packed(r, S, ni, 1);
    // The residual layout keeps half of each diagonal entry, so that lambda . r = tr(Lambda R) / 2
    // with the diagonals of Lambda unhalved. For a 1 x 1 block with D' = 0.5, Q = 1 and u = 1, S =
    // 1 and the stored entry is 0.5.
    for (int k = 0; k < ni; ++k) r[k * (k + 1) / 2 + k] *= 0.5;
    arena_free(Fb);
  }
}

// Linearises the products of density blocks: each pair j < i is visited once and feeds the
// segments of both blocks, then block i adds its diagonal term. The targets enter only through D',
// since the change of D_ii along G does not depend on them.
void qm_t_DZa1(double* dr, const double* c, const double* a, const double* F, const double* G, const double* q,
               const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  const Layout end = at(offsets, L);
  // Cleared in full beforehand, because a pair adds to the segment of block j as well as to that
  // of block i.
  for (int64_t k = 0; k < end.p; ++k) dr[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout si = at(offsets, i);
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const Layout sj = at(offsets, j);
      // S holds first an nj x nj and then an ni x ni product, so it is sized by the larger block.
      const int big = nj > ni ? nj : ni;
      const int64_t pm = int64_t{nj} * ni;
      double* D = arena_alloc<double>(2 * pm + int64_t{big} * big);
      double *E = D + pm, *S = E + pm;
      block_of(F, D, N, oj, oi, nj, ni);
      block_of(G, E, N, oj, oi, nj, ni);
      // The pair map is linear in its input, so the call that turns F_ji into D_ji also turns G_ji
      // into the change E_ji. Both work in place.
      qm_t_Da1ij(D, D, c + sj.r, c + si.r, a + oj, a + oi, nj, ni, 1, flag);
      qm_t_Da1ij(E, E, c + sj.r, c + si.r, a + oj, a + oi, nj, ni, 1, flag);
      // Block j receives the change of D_ji D_ji^T, that is D E^T + E D^T. Block i below receives
      // the change of D_ji^T D_ji, that is D^T E + E^T D.
      mulmm(D, E, S, nj, ni, nj, 1, 0, F1, kStoreTransposed, F1);
      mulmm(E, D, S, nj, ni, nj, 1, 1, F1, kStoreTransposed, F1);
      add_packed(dr + sj.p, S, nj, 1);
      mulmm(D, E, S, ni, nj, ni, 1, 0, kStoreTransposed, F1, F1);
      mulmm(E, D, S, ni, nj, ni, 1, 1, kStoreTransposed, F1, F1);
      add_packed(dr + si.p, S, ni, 1);
      arena_free(D);
    }
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(4 * m);
    double *D = Fb + m, *E = D + m, *S = E + m;
    block_of(F, Fb, N, oi, oi, ni, ni);
    shifted_diagonal(D, Fb, c + si.r, a + oi, ni, q[i], flag);
    // Fb can be overwritten with G_ii here because shifted_diagonal has already used F_ii.
    block_of(G, Fb, N, oi, oi, ni, ni);
    qm_t_Za1ii(E, Fb, c + si.r, a + oi, ni, flag);
    mulmm(D, E, S, ni, ni, ni, 1, 0, F1, F1, F1);
    mulmm(E, D, S, ni, ni, ni, 1, 1, F1, F1, F1);
    add_packed(dr + si.p, S, ni, 1);
    arena_free(Fb);
  }
  // The halving waits until all blocks are done: the segment of block j still grows while later
  // blocks i > j are handled, and halving it inside the loop would miss those additions.
  for (int i = 0; i < L; ++i) {
    const int ni = offsets[i + 1] - offsets[i];
    double* r = dr + at(offsets, i).p;
    for (int k = 0; k < ni; ++k) r[k * (k + 1) / 2 + k] *= 0.5;
  }
}

// Adjoint of qm_t_DZa1: the weights are built in the density blocks and carried back to F, then
// added to gF, whose earlier content is kept.
void qm_t_PDDa1(double* gF, const double* F, const double* lambda, const double* c, const double* a, const double* q,
                const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout si = at(offsets, i);
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const Layout sj = at(offsets, j);
      const int64_t pm = int64_t{nj} * ni;
      double* D = arena_alloc<double>(3 * pm + int64_t{nj} * nj + int64_t{ni} * ni);
      double *Wb = D + pm, *T = Wb + pm, *Lj = T + pm, *Li = Lj + int64_t{nj} * nj;
      block_of(F, D, N, oj, oi, nj, ni);
      qm_t_Da1ij(D, D, c + sj.r, c + si.r, a + oj, a + oi, nj, ni, 1, flag);
      unpack_block(Lj, lambda + sj.p, nj);
      unpack_block(Li, lambda + si.p, ni);
      // dS = <Lambda_j D_ji + D_ji Lambda_i, dD_ji>. The factor 0.5 shares this between block (j,
      // i) and its transpose, since tr(gF dF) counts both. With 1 x 1 blocks, Lambda_j = 2,
      // Lambda_i = 4 and D_ji = 0.3, the weight is 0.5 (0.6 + 1.2) = 0.9.
      mulmm(Lj, D, Wb, nj, nj, ni, 0.5, 0, F1, F1, F1);
      mulmm(D, Li, Wb, nj, ni, ni, 0.5, 1, F1, F1, F1);
      // The same map with its last two arguments exchanged acts as the adjoint, taking the weight
      // back to the basis of F.
      qm_t_Da1ij(Wb, Wb, c + sj.r, c + si.r, a + oj, a + oi, nj, ni, flag, 1);
      add_block(gF, Wb, N, oj, oi, nj, ni, T);
      arena_free(D);
    }
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(5 * m);
    double *D = Fb + m, *Li = D + m, *Wb = Li + m, *T = Wb + m;
    block_of(F, Fb, N, oi, oi, ni, ni);
    shifted_diagonal(D, Fb, c + si.r, a + oi, ni, q[i], flag);
    unpack_block(Li, lambda + si.p, ni);
    // Here the 0.5 is the one in S = tr(Lambda R) / 2. A diagonal block has no transposed partner
    // to share with.
    mulmm(Li, D, Wb, ni, ni, ni, 0.5, 0, F1, F1, F1);
    mulmm(D, Li, Wb, ni, ni, ni, 0.5, 1, F1, F1, F1);
    // Adjoint of the qm_t_Za1ii step in qm_t_DZa1, so the response of the block's multiplier at
    // fixed target is included. Fb is free again and takes the result.
    qm_t_Pa1ii(Fb, Wb, c + si.r, a + oi, ni, flag);
    add_block(gF, Fb, N, oi, oi, ni, ni, T);
    arena_free(Fb);
  }
}

// Contracts lambda with dr/dq_i without forming it, and adds to gq.
void qm_t_UDDa1(double* gq, const double* lambda, const double* c, const double* a, const double* F, const double* q,
                const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout s = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(5 * m);
    double *D = Fb + m, *Q = D + m, *Li = Q + m, *W = Li + m;
    block_of(F, Fb, N, oi, oi, ni, ni);
    shifted_diagonal(D, Fb, c + s.r, a + oi, ni, q[i], flag);
    qm_t_Qa1ii(Q, c + s.r, a + oi, ni, flag);
    unpack_block(Li, lambda + s.p, ni);
    // One product is enough: with all three matrices symmetric, tr(Lambda (QD' + D'Q)) / 2 =
    // <Lambda D', Q>. For a 1 x 1 block with Lambda = 2, D' = 0.5 and Q = 1 this gives 1, equal to
    // lambda times the entry 0.5 that qm_t_DQa1 stores.
    mulmm(Li, D, W, ni, ni, ni, 1, 0, F1, F1, F1);
    double x = 0;
    for (int64_t k = 0; k < m; ++k) x += W[k] * Q[k];
    gq[i] += x;
    arena_free(Fb);
  }
}

// Runs qm_t_DQa1 once per target with a unit u. Column i starts at T + i m and is zero outside the
// segment of block i, so only that segment is copied.
void qm_t_DQa1n(double* T, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                int L) {
  if (L < 1) return;
  const int64_t m = at(offsets, L).p;
  for (int64_t k = 0; k < m * L; ++k) T[k] = 0;
  double* u = arena_alloc<double>(L + m);
  double* dr = u + L;
  for (int i = 0; i < L; ++i) {
    for (int b = 0; b < L; ++b) u[b] = b == i ? 1.0 : 0.0;
    qm_t_DQa1(dr, c, a, F, q, u, offsets, L, 0);
    const int64_t p0 = at(offsets, i).p, p1 = at(offsets, i + 1).p;
    for (int64_t k = p0; k < p1; ++k) T[i * m + k] = dr[k];
  }
  arena_free(u);
}

// D'_i is linear in q_i with slope Q_i, so R_i is quadratic with second derivative 2 Q_i Q_i, and
// the half in S leaves <Lambda_i Q_i, Q_i>. Neither F nor q is needed. Adds to v.
void qm_t_VQa1(double* v, const double* lambda, const double* c, const double* a, const double* u,
               const int32_t* offsets, int L, int flag) {
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout s = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Q = arena_alloc<double>(3 * m);
    double *Li = Q + m, *W = Li + m;
    qm_t_Qa1ii(Q, c + s.r, a + oi, ni, flag);
    unpack_block(Li, lambda + s.p, ni);
    mulmm(Li, Q, W, ni, ni, ni, 1, 0, F1, F1, F1);
    double x = 0;
    for (int64_t k = 0; k < m; ++k) x += W[k] * Q[k];
    v[i] += u[i] * x;
    arena_free(Q);
  }
}

void qm_t_VQQa1(double* H, const double* lambda, const double* c, const double* a, const int32_t* offsets, int L,
                int flag) {
  // The extra element keeps the request non-empty when L = 0.
  double* one = arena_alloc<double>(2 * int64_t{L} + 1);
  double* v = one + L;
  for (int i = 0; i < L; ++i) one[i] = 1, v[i] = 0;
  qm_t_VQa1(v, lambda, c, a, one, offsets, L, flag);
  // i (i + 3) / 2 = i (i + 1) / 2 + i is the packed position of diagonal element i: 0, 2, 5 for i
  // = 0, 1, 2.
  for (int i = 0; i < L; ++i) H[int64_t{i} * (i + 3) / 2] += v[i];
  arena_free(one);
}

// With one total, all diagonal blocks share one multiplier, so a change of F in one block alters
// the others through it. The pair terms are taken from qm_t_DZa1, and its diagonal terms are
// exchanged for the shared-multiplier ones.
void qm_t_DZa1Q(double* dr, const double* c, const double* a, const double* F, const double* G, const int32_t* offsets,
                int L, double Ntot, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  // Z_i, -L^-1(F_ii) and -L^-1(G_ii) in the flag basis; one multiplier and its change.
  auto diagonal = [&](int i, double* Z, double* U, double* V) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const double* ci = c + at(offsets, i).r;
    for (int k = 0; k < ni * ni; ++k) Z[k] = 0;
    for (int k = 0; k < ni; ++k) Z[k * (ni + 1)] = 1;
    qm_t_Da1ij(Z, Z, ci, ci, a + oi, a + oi, ni, ni, 1, flag);
    block_of(F, U, N, oi, oi, ni, ni);
    qm_t_Da1ij(U, U, ci, ci, a + oi, a + oi, ni, ni, 1, flag);
    block_of(G, V, N, oi, oi, ni, ni);
    qm_t_Da1ij(V, V, ci, ci, a + oi, a + oi, ni, ni, 1, flag);
  };
  auto trace = [](const double* A, int n) {
    double x = 0;
    for (int k = 0; k < n; ++k) x += A[k * (n + 1)];
    return x;
  };
  double SZ = 0, SD = 0, SG = 0;
  for (int i = 0; i < L; ++i) {
    const int ni = offsets[i + 1] - offsets[i];
    const int64_t m = int64_t{ni} * ni;
    double* Z = arena_alloc<double>(3 * m);
    diagonal(i, Z, Z + m, Z + 2 * m);
    SZ += trace(Z, ni), SD += trace(Z + m, ni) + 0.5 * ni, SG += trace(Z + 2 * m, ni);
    arena_free(Z);
  }
  // D'_i = U_i + mu Z_i with mu making the traces of all D_ii sum to Ntot, and the change is V_i +
  // nu Z_i with nu making its total trace zero. For SD = 3, SZ = 2, Ntot = 4 and SG = 0.2, mu =
  // 0.5 and nu = -0.1, and 0.2 - 0.1 * 2 = 0.
  const double mu = (Ntot - SD) / SZ, nu = -SG / SZ;
  // The pairs as with per-block targets (they do not see the multiplier).
  double* q = arena_alloc<double>(L);
  // The value of these targets is arbitrary, but it must match the target 0.0 used below when the
  // diagonal terms are subtracted, or they would not cancel.
  for (int i = 0; i < L; ++i) q[i] = 0;
  qm_t_DZa1(dr, c, a, F, G, q, offsets, L, flag);
  arena_free(q);
  // Replace the diagonal blocks' terms: subtract the per-block ones, add these.
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout si = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Z = arena_alloc<double>(7 * m);
    double *U = Z + m, *V = U + m, *D = V + m, *E = D + m, *S = E + m, *Fb = S + m;
    // The per-block term qm_t_DZa1 added (target 0), undone.
    block_of(F, Fb, N, oi, oi, ni, ni);
    qm_t_Da1ii(D, Fb, c + si.r, a + oi, ni, 1, 0.0, flag);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    block_of(G, Fb, N, oi, oi, ni, ni);
    qm_t_Za1ii(E, Fb, c + si.r, a + oi, ni, flag);
    // S first collects the old term with a minus sign; the later products add the new one with
    // factor 1, so a single add_packed makes the exchange.
    mulmm(D, E, S, ni, ni, ni, -1, 0, F1, F1, F1);
    mulmm(E, D, S, ni, ni, ni, -1, 1, F1, F1, F1);
    diagonal(i, Z, U, V);
    // U already stands for D' without the multiplier part, so no I/2 is subtracted here.
    for (int64_t k = 0; k < m; ++k) D[k] = U[k] + mu * Z[k], E[k] = V[k] + nu * Z[k];
    mulmm(D, E, S, ni, ni, ni, 1, 1, F1, F1, F1);
    mulmm(E, D, S, ni, ni, ni, 1, 1, F1, F1, F1);
    for (int k = 0; k < ni; ++k) S[k * (ni + 1)] *= 0.5;  // the block's diagonals are halved already
    add_packed(dr + si.p, S, ni, 1);
    arena_free(Z);
  }
}

// Adjoint of qm_t_DZa1Q. A first pass gathers sums over all blocks, because the shared multiplier
// and its adjoint weight must be known before any diagonal block can be finished.
void qm_t_PDDa1Q(double* gF, const double* F, const double* lambda, const double* c, const double* a,
                 const int32_t* offsets, int L, double Ntot, int flag) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SD = 0, SLV = 0, SLZ = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout s = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Z = arena_alloc<double>(4 * m);
    double *V = Z + m, *Li = V + m, *W = Li + m;
    for (int64_t k = 0; k < m; ++k) Z[k] = 0;
    for (int k = 0; k < ni; ++k) Z[k * (ni + 1)] = 1;
    qm_t_Da1ij(Z, Z, c + s.r, c + s.r, a + oi, a + oi, ni, ni, 1, flag);
    block_of(F, V, N, oi, oi, ni, ni);
    qm_t_Da1ij(V, V, c + s.r, c + s.r, a + oi, a + oi, ni, ni, 1, flag);
    unpack_block(Li, lambda + s.p, ni);
    for (int k = 0; k < ni; ++k) SZ += Z[k * (ni + 1)], SD += V[k * (ni + 1)] + 0.5;
    mulmm(Li, V, W, ni, ni, ni, 1, 0, F1, F1, F1);
    for (int64_t k = 0; k < m; ++k) SLV += Z[k] * W[k];
    mulmm(Li, Z, W, ni, ni, ni, 1, 0, F1, F1, F1);
    for (int64_t k = 0; k < m; ++k) SLZ += Z[k] * W[k];
    arena_free(Z);
  }
  // omega carries the response of mu back to F. The weights W_i meet the change V_i - (SG / SZ)
  // Z_i, and SG = sum <I, V_i>, so dS = sum <W_i + omega I, V_i> with omega = -sum <W_i, Z_i> /
  // SZ. By symmetry that sum is mu SLZ + SLV. For mu = 0.5, SLZ = 1, SLV = 0.3 and SZ = 2, omega =
  // -0.4.
  const double mu = (Ntot - SD) / SZ, omega = -(mu * SLZ + SLV) / SZ;
  // Pairs as with per-block targets; their diagonal terms replaced below.
  double* q = arena_alloc<double>(L);
  for (int i = 0; i < L; ++i) q[i] = 0;
  const int64_t np = int64_t{N} * (N + 1) / 2;
  // The per-block result goes to a separate buffer so that its diagonal blocks can be cleared
  // without erasing what gF held on entry. This also makes the zero targets irrelevant.
  double* pairs = arena_alloc<double>(np);
  for (int64_t k = 0; k < np; ++k) pairs[k] = 0;
  qm_t_PDDa1(pairs, F, lambda, c, a, q, offsets, L, flag);
  for (int i = 0; i < L; ++i) {  // clear the diagonal blocks of the per-block result
    for (int k = offsets[i]; k < offsets[i + 1]; ++k)
      for (int l = offsets[i]; l <= k; ++l) pairs[int64_t{k} * (k + 1) / 2 + l] = 0;
  }
  for (int64_t k = 0; k < np; ++k) gF[k] += pairs[k];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const Layout s = at(offsets, i);
    const int64_t m = int64_t{ni} * ni;
    double* Z = arena_alloc<double>(5 * m);
    double *D = Z + m, *Li = D + m, *W = Li + m, *T = W + m;
    for (int64_t k = 0; k < m; ++k) Z[k] = 0;
    for (int k = 0; k < ni; ++k) Z[k * (ni + 1)] = 1;
    qm_t_Da1ij(Z, Z, c + s.r, c + s.r, a + oi, a + oi, ni, ni, 1, flag);
    block_of(F, D, N, oi, oi, ni, ni);
    qm_t_Da1ij(D, D, c + s.r, c + s.r, a + oi, a + oi, ni, ni, 1, flag);
    for (int64_t k = 0; k < m; ++k) D[k] += mu * Z[k];
    unpack_block(Li, lambda + s.p, ni);
    mulmm(Li, D, W, ni, ni, ni, 0.5, 0, F1, F1, F1);
    mulmm(D, Li, W, ni, ni, ni, 0.5, 1, F1, F1, F1);
    // Adding omega to the diagonal before the adjoint map is what couples the blocks; without it
    // the gradient would hold at fixed mu instead of fixed total.
    for (int k = 0; k < ni; ++k) W[k * (ni + 1)] += omega;
    qm_t_Da1ij(W, W, c + s.r, c + s.r, a + oi, a + oi, ni, ni, flag, 1);
    add_block(gF, W, N, oi, oi, ni, ni, T);
    arena_free(Z);
  }
  arena_free(q);
}

// Solves for the multipliers once, then adds their contractions with dr/dq and dr/dF to the
// explicit derivatives, so the response of c and a is never formed.
void qm_t_PuDDa1_1p(double* gF, double* gq, const double* c, const double* a, const double* W, const double* F,
                    const double* q, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int n = offsets[L];
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  // Angles plus values, which is also the residual length, so X is square and lambda fits the
  // residual layout. Block sizes 2 and 3 give 4 + 5 = 9 unknowns and 3 + 6 = 9 residual entries.
  const int m = Nr + n;
  const int64_t mm = int64_t{m} * m, np = int64_t{m} * (m + 1) / 2;
  double* X = arena_alloc<double>(2 * mm + np + 5 * int64_t{m});
  double *V = X + mm, *G = V + mm, *h = G + np, *hf = h + m, *g = hf + m, *lambda = g + m, *l = lambda + m;
  qm_t_GDa1o(g, g + Nr, c, a, W, F, q, offsets, L);
  qm_t_ADXa1n(X, c, a, F, q, offsets, L);
  mulmm(X, X, G, m, m, m, 1, 0, kStoreTransposed, F1, kStorePacked);
  jacdiag(G, V, h, m, 0);
  // Takes the last eigenvalue as the largest, so it relies on the order in which jacdiag returns
  // them.
  const double top = std::fabs(h[m - 1]);
  // The eigenvalues are squares of the singular values of X, so a relative floor of 2^-40 acts on
  // singular values below 2^-20 of the largest.
  const double floor = top < 0x1p-40 ? 0x1p-80 : top * 0x1p-40;
  // l = -G+ g over the eigenvectors: sum_k v_k (v_k . g) / |h'_k|.
  for (int k = 0; k < m; ++k) l[k] = 0;
  for (int k = 0; k < m; ++k) {
    // The absolute value also covers eigenvalues that rounding has made slightly negative.
    hf[k] = std::fabs(h[k]) < floor ? floor : std::fabs(h[k]);
    const double* v = V + int64_t{k} * m;
    double s = 0;
    for (int i = 0; i < m; ++i) s += v[i] * g[i];
    for (int i = 0; i < m; ++i) l[i] -= v[i] * s / hf[k];
  }
  // lambda = X l gives X^T lambda = X^T X l = -g wherever no eigenvalue was raised. Along raised
  // directions the equation holds only in damped form.
  mulmv(X, l, lambda, m, m, 1, 1, 0);
  qm_t_UDa1(gq, c, a, W, offsets, L);
  qm_t_PDa1(gF, W, c, a, offsets, L);
  // flag is 0 because lambda comes from the frame-form Jacobian; its blocks must be contracted in
  // that same basis.
  qm_t_UDDa1(gq, lambda, c, a, F, q, offsets, L, 0);
  qm_t_PDDa1(gF, F, lambda, c, a, q, offsets, L, 0);
  arena_free(X);
}

}  // namespace qv
