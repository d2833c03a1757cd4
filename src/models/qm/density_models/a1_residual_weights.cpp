// Gradient of the weighted a1 residual S = lambda . r and its change.
//
// dS = (1/2) sum_i tr(Lambda_i dR_i) = sum_{j<i} <Lambda_j D_ji + D_ji
// Lambda_i, dD_ji> + sum_i <Lambda_i (D_ii - I/2), dD_ii>, so each density
// block is differentiated against its weight W by the a1 gradient kernels;
// the change adds the gradient of <dW, D> (dW the weight's change along the
// step) to the change of the gradient at fixed W. Tests: central and mixed
// second differences of S with the blocks moved as R exp(K)
// (tests/models/qm/density_models/a1_residual_weights_test.cpp).
#include "models/qm/density_models/a1_residual_weights.hpp"

#include <utility>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_block_hessians.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "models/qm/density_models/a1_gradients.hpp"
#include "models/qm/density_models/a1_jacobians.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// First element of block i in c and in lambda.
struct WeightLayout {
  // Both have L + 1 entries. Blocks of 2 and 3 functions give r = 0, 4, 13 and p = 0, 3, 9.
  std::vector<int64_t> r, p;
};

WeightLayout weight_layout(const int32_t* offsets, int L) {
  WeightLayout s;
  s.r.assign(L + 1, 0);
  s.p.assign(L + 1, 0);
  for (int i = 0; i < L; ++i) {
    const int64_t n = offsets[i + 1] - offsets[i];
    s.r[i + 1] = s.r[i] + n * n;
    s.p[i + 1] = s.p[i] + n * (n + 1) / 2;
  }
  return s;
}

// Full symmetric Lambda (n x n) from its packed lower triangle.
void unpack_weight(double* A, const double* lam, int n) {
  // Packed 1, 2, 3 becomes the 2 x 2 matrix with 1 and 3 on the diagonal and 2 twice. The diagonal
  // is taken as it is, because the factor 1/2 of the trace form already sits in r.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) A[l * n + k] = A[k * n + l] = lam[k * (k + 1) / 2 + l];
}

// W = Lj D + D Li for the nj x ni block D.
void pair_weight(double* W, const double* Lj, const double* D, const double* Li, int nj, int ni) {
  // This is the derivative of (1/2) tr(Lj D D^T) + (1/2) tr(Li D^T D) with respect to D. As 1 x 1
  // blocks, Lj = 2, Li = 3 and D = 0.5 give W = 1 + 1.5 = 2.5. The first product overwrites W and
  // the second adds to it, so their order matters. Being linear in D, the same routine also turns
  // a change of D into the change of W.
  mulmm(Lj, D, W, nj, nj, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(D, Li, W, nj, ni, ni, 1, 1, kStoreFull, kStoreFull, kStoreFull);
}

// Copies a dense nr x nc block out of the packed A; the cast only meets submat's parameter type.
void take_packed_block(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

// Clears one block's n * n rotation gradient and its n value gradients.
void clear_block(double* g, double* ga, int n) {
  for (int k = 0; k < n * n; ++k) g[k] = 0;
  for (int k = 0; k < n; ++k) ga[k] = 0;
}

}  // namespace

// For each block it forms the density D, then the weight W = dS/dD, and hands W with the same F
// block to the gradient kernel, which carries it back to c and a. Results accumulate in gc and ga.
void qm_t_AGDa1(double* gc, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    // Block i is cleared before its pairs with j < i are visited. Those pairs also add to block j,
    // which was cleared in its own earlier turn and must not be cleared again.
    clear_block(gc + s.r[i], ga + oi, ni);
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int64_t m = int64_t{nj} * ni;
      double* Q = arena_alloc<double>(3 * m + nj * nj + ni * ni);
      double *D = Q + m, *W = D + m, *Lj = W + m, *Li = Lj + nj * nj;
      // The F block stays in Q, as both the density and its gradient kernel read it.
      take_packed_block(F, Q, N, oj, oi, nj, ni);
      qm_t_Da1ij(D, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      unpack_weight(Lj, lambda + s.p[j], nj);
      unpack_weight(Li, lambda + s.p[i], ni);
      pair_weight(W, Lj, D, Li, nj, ni);
      qm_t_Ga1ij(gc + s.r[j], gc + s.r[i], ga + oj, ga + oi, W, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni,
                 flag);
      arena_free(Q);
    }
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(4 * m);
    double *D = Fb + m, *W = D + m, *Li = W + m;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Da1ii(D, Fb, c + s.r[i], a + oi, ni, 1, q[i], flag);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    unpack_weight(Li, lambda + s.p[i], ni);
    // Differentiating (1/2) tr(Lambda Dh^2), with Dh = D - I/2, gives half of Lambda Dh + Dh
    // Lambda. Against a symmetric change of D both halves contribute the same, so the single
    // product Lambda Dh is enough and W need not be symmetric. As numbers, Lambda = 2 and D = 0.75
    // give W = 0.5.
    mulmm(Li, D, W, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    qm_t_Ga1ii(gc + s.r[i], ga + oi, W, Fb, c + s.r[i], a + oi, q[i], ni, flag);
    arena_free(Fb);
  }
}

// Computes the gradient with respect to the elements of c in a buffer of the same layout, then
// converts it to the block angles. ga is final as it comes from qm_t_AGDa1.
void qm_t_AGDa1o(double* gtheta, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                 const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  double* gc = arena_alloc<double>(Nc);
  qm_t_AGDa1(gc, ga, c, a, lambda, F, q, offsets, L, flag);
  qm_t_gca(gtheta, gc, c, offsets, L);
  arena_free(gc);
}

// Lambda, F and the targets stay fixed, so the gradient changes for two reasons: D moves the
// weight W, and the kernel itself depends on c and a. Both shares go into the same outputs. The
// clearing order is that of qm_t_AGDa1.
void qm_t_AGXa1(double* gcx, double* gax, const double* c, const double* a, const double* dc, const double* da,
                const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    clear_block(gcx + s.r[i], gax + oi, ni);
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int64_t m = int64_t{nj} * ni;
      double* Q = arena_alloc<double>(5 * m + nj * nj + ni * ni);
      double *D = Q + m, *E = D + m, *W = E + m, *dW = W + m, *Lj = dW + m, *Li = Lj + nj * nj;
      take_packed_block(F, Q, N, oj, oi, nj, ni);
      qm_t_Da1ij(D, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      qm_t_Xa1ij(E, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni,
                 flag);
      unpack_weight(Lj, lambda + s.p[j], nj);
      unpack_weight(Li, lambda + s.p[i], ni);
      pair_weight(W, Lj, D, Li, nj, ni);
      // Lambda is fixed along the step, so the weight's change is the same expression with E in
      // place of D.
      pair_weight(dW, Lj, E, Li, nj, ni);
      // First share: the plain gradient kernel applied to the changed weight dW.
      qm_t_Ga1ij(gcx + s.r[j], gcx + s.r[i], gax + oj, gax + oi, dW, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni,
                 flag);
      // Second share: the change of the gradient kernel along the step, with W held fixed.
      qm_t_Ya1ij(gcx + s.r[j], gcx + s.r[i], gax + oj, gax + oi, W, Q, c + s.r[j], c + s.r[i], a + oj, a + oi,
                 dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni, flag);
      arena_free(Q);
    }
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(6 * m);
    double *D = Fb + m, *E = D + m, *W = E + m, *dW = W + m, *Li = dW + m;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Xa1ii(D, E, Fb, c + s.r[i], a + oi, dc + s.r[i], q[i], da + oi, ni, flag);
    // Shifts D alone; E is a change and does not see the constant I/2.
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    unpack_weight(Li, lambda + s.p[i], ni);
    mulmm(Li, D, W, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Li, E, dW, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    // The diagonal kernel takes W and dW together, so one call covers both shares that need two
    // calls for a pair.
    qm_t_Ya1ii(gcx + s.r[i], gax + oi, W, dW, Fb, c + s.r[i], a + oi, dc + s.r[i], da + oi, ni, flag, q[i]);
    arena_free(Fb);
  }
}

// The map from gc to angles depends on c, so the change of the angle gradient needs the unchanged
// gradient g0 as well as its change gx. That is why both qm_t_AGDa1 and qm_t_AGXa1 run here before
// the conversion.
void qm_t_AGXa1o(double* gthetax, double* gax, const double* c, const double* a, const double* dtheta, const double* da,
                 const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  const int n = offsets[L];
  // One buffer holds dc, g0 and gx in the layout of c, then n values for ga0, which receives the
  // value gradient that qm_t_AGDa1 also writes.
  double* dc = arena_alloc<double>(int64_t{3} * Nc + n);
  double *g0 = dc + Nc, *gx = g0 + Nc, *ga0 = gx + Nc;
  qm_t_xca(dc, c, dtheta, offsets, L);
  qm_t_AGDa1(g0, ga0, c, a, lambda, F, q, offsets, L, flag);
  qm_t_AGXa1(gx, gax, c, a, dc, da, lambda, F, q, offsets, L, flag);
  qm_t_gxca(gthetax, g0, gx, c, dc, dtheta, offsets, L);
  arena_free(dc);
}

// Only the diagonal blocks depend on the targets.
void qm_t_DGQa1(double* gc, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                const double* q, const double* u, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int64_t m = int64_t{ni} * ni;
    // No pair adds to another block here, so each block is complete at the end of its own turn.
    clear_block(gc + s.r[i], ga + oi, ni);
    double* Fb = arena_alloc<double>(6 * m);
    double *D = Fb + m, *Q = D + m, *W1 = Q + m, *W2 = W1 + m, *Li = W2 + m;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Da1ii(D, Fb, c + s.r[i], a + oi, ni, 1, q[i], flag);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    qm_t_Qa1ii(Q, c + s.r[i], a + oi, ni, flag);
    // Scales the derivative of the diagonal density by the target's step, so that Q becomes the
    // change of D_ii for this block's u[i].
    for (int64_t k = 0; k < m; ++k) Q[k] *= u[i];
    unpack_weight(Li, lambda + s.p[i], ni);
    mulmm(Li, D, W1, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Li, Q, W2, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    // W2 is the weight's change caused by the targets and goes through the ordinary gradient
    // kernel. The next call adds the share at fixed weight W1, which takes u[i] itself because W1
    // is not scaled by it.
    qm_t_Ga1ii(gc + s.r[i], ga + oi, W2, Fb, c + s.r[i], a + oi, q[i], ni, flag);
    qm_t_GQa1ii(gc + s.r[i], ga + oi, W1, c + s.r[i], a + oi, ni, flag, u[i]);
    arena_free(Fb);
  }
}

// The conversion to angles involves c but not the targets, so applying qm_t_gca to the changed
// gradient is sufficient; no extra term appears as in qm_t_AGXa1o.
void qm_t_DGQa1o(double* gtheta, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                 const double* q, const double* u, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  double* gc = arena_alloc<double>(Nc);
  qm_t_DGQa1(gc, ga, c, a, lambda, F, q, u, offsets, L, flag);
  qm_t_gca(gtheta, gc, c, offsets, L);
  arena_free(gc);
}

// Yields one number per block. Each v[i] is assigned, not accumulated, so v needs no clearing.
// Block i depends on the step just through its own parts of dc and da.
void qm_t_DUXa1(double* v, const double* c, const double* a, const double* dc, const double* da, const double* lambda,
                const double* F, const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(6 * m);
    double *D = Fb + m, *E = D + m, *W = E + m, *dW = W + m, *Li = dW + m;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Xa1ii(D, E, Fb, c + s.r[i], a + oi, dc + s.r[i], q[i], da + oi, ni, flag);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    unpack_weight(Li, lambda + s.p[i], ni);
    mulmm(Li, D, W, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Li, E, dW, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    // Product rule once more: the kernel on the weight's change dW, plus the kernel's own change
    // along the step with W fixed.
    v[i] = qm_t_Ua1ii(dW, c + s.r[i], a + oi, ni, flag) +
           qm_t_UXa1ii(W, c + s.r[i], a + oi, dc + s.r[i], da + oi, ni, flag);
    arena_free(Fb);
  }
}

// Expands the angle step to dc first and passes da through; v is already per block and needs no
// conversion back.
void qm_t_DUXa1o(double* v, const double* c, const double* a, const double* dtheta, const double* da,
                 const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  double* dc = arena_alloc<double>(Nc);
  qm_t_xca(dc, c, dtheta, offsets, L);
  qm_t_DUXa1(v, c, a, dc, da, lambda, F, q, offsets, L, flag);
  arena_free(dc);
}

// Matrix form with one row per block and one column per parameter, angles first and then values.
// In row i just the columns of block i's own parameters are filled; the clearing below leaves
// zeros in the rest.
void qm_t_DUXa1n(double* T, const double* c, const double* a, const double* lambda, const double* F, const double* q,
                 const int32_t* offsets, int L) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  int64_t Nr = 0;
  for (int i = 0; i < L; ++i) Nr += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  // Blocks of 1 and 3 functions have Nr = 3 and N = 4, so mt = 7 and T holds 14 doubles. Row 1
  // starts at T[7], with its angles at 7 to 9 and its values at 11 to 13.
  const int64_t mt = Nr + N;
  for (int64_t k = 0; k < L * mt; ++k) T[k] = 0;
  int64_t t0 = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, ci = ni * (ni - 1) / 2;
    const int64_t m = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(m * (4 + 2 * (ci + ni)));
    double *D = Fb + m, *W = D + m, *Li = W + m, *JK = Li + m, *Je = JK + ci * m, *WK = Je + ni * m, *We = WK + ci * m;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Xa1iin(D, JK, Je, Fb, c + s.r[i], a + oi, ni, q[i]);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    unpack_weight(Li, lambda + s.p[i], ni);
    mulmm(Li, D, W, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    // Each parameter's change of D gives that parameter's change of W, since Lambda does not
    // depend on it.
    for (int x = 0; x < ci; ++x)
      mulmm(Li, JK + x * m, WK + x * m, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    for (int x = 0; x < ni; ++x)
      mulmm(Li, Je + x * m, We + x * m, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    double* row = T + i * mt;
    qm_t_UXa1iin(row + t0, row + Nr + oi, W, WK, We, c + s.r[i], a + oi, ni);
    // Moves past this block's angles; it has to follow the kernel call, which uses t0 as the start
    // of block i's angles.
    t0 += ci;
    arena_free(Fb);
  }
}

// Builds the second derivatives of S over angles and values as one packed lower triangle of order
// m. Each pair and each diagonal block is computed in small dense pieces and then added to its
// place in H. Entries within one block collect shares from several pairs, so nothing may be
// written by plain assignment.
void qm_t_AGXa1n(double* H, const double* c, const double* a, const double* lambda, const double* F, const double* q,
                 const int32_t* offsets, int L) {
  if (L < 1) return;
  const WeightLayout s = weight_layout(offsets, L);
  const int N = offsets[L];
  std::vector<int64_t> t(L + 1, 0);  // first angle of each block
  for (int i = 0; i < L; ++i) t[i + 1] = t[i] + int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  const int64_t Nr = t[L], m = Nr + N;
  for (int64_t k = 0; k < m * (m + 1) / 2; ++k) H[k] = 0;
  auto add = [H](int64_t P, int64_t Q, double v) {
    // Puts the larger index first, so callers may name the groups in either order. The entry (1,
    // 3) becomes (3, 1) and lands at H[3 * 4 / 2 + 1] = H[7].
    if (P < Q) std::swap(P, Q);
    H[P * (P + 1) / 2 + Q] += v;
  };
  // Column x of X (group at cb) holds the nr values of the group at rb; the
  // mirrored block is not formed.
  auto cross = [&](const double* X, int64_t cb, int nc, int64_t rb, int nr) {
    for (int x = 0; x < nc; ++x)
      for (int y = 0; y < nr; ++y) add(cb + x, rb + y, X[int64_t{x} * nr + y]);
  };
  // A group against itself: the full square, whose sum over the kernels is
  // symmetric (the single kernels' shares need not be).
  auto square = [&](const double* X, int64_t b, int k) {
    for (int x = 0; x < k; ++x)
      for (int y = 0; y <= x; ++y) add(b + x, b + y, 0.5 * (X[int64_t{x} * k + y] + X[int64_t{y} * k + x]));
  };
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, ci = ni * (ni - 1) / 2;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, cj = nj * (nj - 1) / 2;
      const int64_t pm = int64_t{nj} * ni, np = cj + ci + nj + ni;
      // Sum of the ten output pieces, in which a stands for block j and b for block i, K for
      // angles and e for values. With nj = 1 and ni = 3 (cj = 0, ci = 3) it is 9 + 3 + 9 + 1 + 3 +
      // 9 = 34, the pieces with cj being empty.
      const int64_t nout = int64_t{cj} * cj + int64_t{ci} * cj + int64_t{ci} * ci + int64_t{nj} * cj +
                           int64_t{nj} * ci + int64_t{ni} * cj + int64_t{ni} * ci + int64_t{nj} * nj +
                           int64_t{ni} * nj + int64_t{ni} * ni;
      double* Fji = arena_alloc<double>(pm * (3 + 2 * np) + int64_t{nj} * nj + int64_t{ni} * ni + nout);
      double *D = Fji + pm, *J = D + pm, *W = J + np * pm, *WJ = W + pm, *Lj = WJ + np * pm,
             *Li = Lj + int64_t{nj} * nj, *out = Li + int64_t{ni} * ni;
      double *KaKa = out, *KbKa = KaKa + cj * cj, *KbKb = KbKa + ci * cj, *eaKa = KbKb + ci * ci,
             *eaKb = eaKa + nj * cj, *ebKa = eaKb + nj * ci, *ebKb = ebKa + ni * cj, *eaea = ebKb + ni * ci,
             *ebea = eaea + nj * nj, *ebeb = ebea + ni * nj;
      // J keeps the order angles of j, angles of i, values of j, values of i. WJ uses the same
      // order, which the offsets in the qm_t_Ga1ijn call rely on.
      double *JKa = J, *JKb = JKa + cj * pm, *Jea = JKb + ci * pm, *Jeb = Jea + nj * pm;
      take_packed_block(F, Fji, N, oj, oi, nj, ni);
      qm_t_Xa1ijn(D, JKa, JKb, Jea, Jeb, Fji, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni);
      unpack_weight(Lj, lambda + s.p[j], nj);
      unpack_weight(Li, lambda + s.p[i], ni);
      pair_weight(W, Lj, D, Li, nj, ni);
      // One weight change per parameter, obtained from the matching density change in J.
      for (int64_t x = 0; x < np; ++x) pair_weight(WJ + x * pm, Lj, J + x * pm, Li, nj, ni);
      // The three kernels below add into shared pieces, so these start from zero.
      for (int64_t k = 0; k < nout; ++k) out[k] = 0;
      // This kernel takes the weight changes WJ. The two after it take the fixed weight W:
      // qm_t_Ya1ijn fills the mixed and value pieces, and qm_t_Fa1ijn the two angle squares KaKa
      // and KbKb that qm_t_Ya1ijn is not given.
      qm_t_Ga1ijn(KaKa, KbKa, KbKb, eaKa, eaKb, ebKa, ebKb, eaea, ebea, ebeb, WJ, WJ + cj * pm, WJ + (cj + ci) * pm,
                  WJ + (cj + ci + nj) * pm, Fji, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni);
      qm_t_Ya1ijn(KbKa, eaKa, eaKb, ebKa, ebKb, eaea, ebea, ebeb, W, Fji, c + s.r[j], c + s.r[i], a + oj, a + oi, nj,
                  ni);
      qm_t_Fa1ijn(KaKa, KbKb, W, Fji, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni);
      const int64_t Ej = Nr + oj, Ei = Nr + oi;
      // Four squares and six crosses place the ten pieces. Each unordered pair of groups appears
      // once, which the packed triangle needs.
      square(KaKa, t[j], cj);
      square(KbKb, t[i], ci);
      square(eaea, Ej, nj);
      square(ebeb, Ei, ni);
      cross(KbKa, t[i], ci, t[j], cj);
      cross(eaKa, Ej, nj, t[j], cj);
      cross(eaKb, Ej, nj, t[i], ci);
      cross(ebKa, Ei, ni, t[j], cj);
      cross(ebKb, Ei, ni, t[i], ci);
      cross(ebea, Ei, ni, Ej, nj);
      arena_free(Fji);
    }
    const int64_t mm = int64_t{ni} * ni;
    double* Fb = arena_alloc<double>(mm * (4 + 2 * (ci + ni)) + int64_t{ci} * ci + int64_t{ni} * ci + mm);
    double *D = Fb + mm, *W = D + mm, *Li = W + mm, *JK = Li + mm, *Je = JK + ci * mm, *WK = Je + ni * mm,
           *We = WK + ci * mm, *KK = We + ni * mm, *eK = KK + ci * ci, *ee = eK + ni * ci;
    take_packed_block(F, Fb, N, oi, oi, ni, ni);
    qm_t_Xa1iin(D, JK, Je, Fb, c + s.r[i], a + oi, ni, q[i]);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    unpack_weight(Li, lambda + s.p[i], ni);
    mulmm(Li, D, W, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    for (int x = 0; x < ci; ++x)
      mulmm(Li, JK + x * mm, WK + x * mm, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    for (int x = 0; x < ni; ++x)
      mulmm(Li, Je + x * mm, We + x * mm, ni, ni, ni, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    // KK, eK and ee lie one after another in the buffer, so one loop starting at KK clears all
    // three.
    for (int64_t k = 0; k < int64_t{ci} * ci + int64_t{ni} * ci + mm; ++k) KK[k] = 0;
    // As for a pair, the first kernel uses the weight changes WK and We, while the other two work
    // at fixed W; the last one adds to the angle square KK alone.
    qm_t_Ga1iin(KK, eK, ee, W, WK, We, Fb, c + s.r[i], a + oi, ni, q[i]);
    qm_t_Ya1iin(KK, eK, ee, W, Fb, c + s.r[i], a + oi, ni, q[i]);
    qm_t_Fa1iin(KK, W, Fb, c + s.r[i], a + oi, ni, q[i]);
    // These shares fall on the same entries of H as block i's shares from its pairs and add to
    // them.
    square(KK, t[i], ci);
    cross(eK, Nr + oi, ni, t[i], ci);
    square(ee, Nr + oi, ni);
    arena_free(Fb);
  }
}

}  // namespace qv
