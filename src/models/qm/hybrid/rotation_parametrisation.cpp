// Per-atom hybrid blocks from rotation angles. The plane-rotation product
// R(t) of a block is the Givens-angle matrix of models/qm/rotations read by
// columns (its rows are this block's columns, in the same memory); the
// exponential forms use the generator K directly. At zero angles every form
// is C0 (I + K + ...), so the angle gradient is A(C' G); the exact form's
// curvature is the Givens kernel's zero-angle Hessian product, the second-
// order form's A((X'P + PX')/2), the third-order form's the derivative of
// M = P + (T'P + PT')/2 + (T'T'P + T'PT' + PT'T')/6 (the adjoint of the
// derivative of I + T + T^2/2 + T^3/6).
//
// Tests: tests/models/qm/hybrid/rotation_parametrisation_test.cpp (blocks
// orthonormal, block changes and angle gradients against five-point
// differences, the forms' curvature terms against second differences, the
// masks, the distributed forms on one process).
#include "models/qm/hybrid/rotation_parametrisation.hpp"

#include <algorithm>

#include "models/qm/hybrid/block_algebra.hpp"
#include "models/qm/rotations/givens_angles.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using hybrid::axpy;
using hybrid::exponential;
using hybrid::mm;

// K is cleared first because the pair loop never writes the diagonal. With n = 3 the angles x0,
// x1, x2 land at K[1], K[2], K[5] and their negatives at K[3], K[6], K[7], so K' = -K, a sign rule
// the gradient routines below rely on.
void generator(double* K, const double* x, int n) {
  std::fill_n(K, n * n, 0.0);
  for (int k = 1, p = 0; k < n; ++k)
    for (int j = 0; j < k; ++j, ++p) K[k + j * n] = x[p], K[j + k * n] = -x[p];
}

// g (=|+=) A(M): g_jk = M(k, j) - M(j, k).
void project(double* g, const double* M, int n, bool add) {
  // Pairs run in the same order as in generator, so g lines up with x, and the sum of g_p x_p
  // equals the elementwise product sum of M with K(x). For n = 2 and M = (1, 2, 3, 4) by columns,
  // g is 2 - 3 = -1.
  for (int k = 1, p = 0; k < n; ++k)
    for (int j = 0; j < k; ++j, ++p) {
      const double v = M[k + j * n] - M[j + k * n];
      g[p] = add ? g[p] + v : v;
    }
}

// The blocks of an offsets array with their angle segments.
template <class F>
void each_block(const int32_t* offsets, int n, F f) {
  // Offsets 0, 2, 5 give a block of 2 at seg 0 and a block of 3 at seg 1, four angles in all.
  // Blocks of zero or one orbital leave seg where it is, so their segment is empty.
  int64_t seg = 0;
  for (int i = 0; i < n; ++i) {
    const int m = offsets[i + 1] - offsets[i];
    f(i, m, seg);
    seg += int64_t{m} * (m - 1) / 2;
  }
}

// A scratch area of `count` n_max x n_max matrices for the whole call.
struct Scratch {
  double* w;
  int64_t size;
  Scratch(const int32_t* offsets, int n, int count) {
    // The floor of 1 keeps the area non-empty when every block is empty. All matrices are spaced
    // by the largest block; a smaller block uses the first m * m elements of each.
    const int64_t m = std::max(nimax(offsets, n), 1);
    size = m * m;
    w = arena_alloc<double>(count * size);
  }
  ~Scratch() { arena_free(w); }
  // The destructor frees the area, so a copied Scratch would free it a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  double* operator[](int k) const { return w + k * size; }
};

// Products are built in B and then copied, and C is written last because C0 is still read for the
// second product; this is what lets C share the store of C0.
void block_rotation(double* C, double* Cx, const double* C0, const double* t, const double* x, int m,
                    const Scratch& s) {
  const int mm2 = m * m;
  // Fewer than two orbitals means no angle: R is the identity and its derivative zero, and neither
  // t nor x is read.
  if (m < 2) {
    std::copy_n(C0, mm2, C);
    if (Cx) std::fill_n(Cx, mm2, 0.0);
    return;
  }
  double *R = s[0], *D = s[1], *B = s[2];
  if (Cx) {
    // One call yields both R and its change D along x, so a non-null Cx requires a non-null x.
    rot2Cax(R, D, t, x, m);
    mm(B, C0, false, D, false, m);
    std::copy_n(B, mm2, Cx);
  } else {
    rot2Ca(R, t, m);
  }
  mm(B, C0, false, R, false, m);
  std::copy_n(B, mm2, C);
}

bool owned(const int32_t* owner, int i) { return owner[i] == Iproc; }

}  // namespace

void qm_Ctaa_1p(double* const* C, double* const* Cx, const double* const* C0, const double* t, const double* x,
                const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 3);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    // A null x stays null instead of being shifted by seg; it may be null only together with Cx.
    block_rotation(C[i], Cx ? Cx[i] : nullptr, C0[i], t + seg, x ? x + seg : nullptr, m, s);
  });
}

void qm_Ct2aa_1p(double* const* C, const double* const* C0, const double* t, const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 4);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    generator(s[0], t + seg, m);
    exponential(s[1], s[2], s[0], m, false);
    mm(s[3], C0[i], false, s[1], false, m);
    // T' = -T gives (I + T + T^2/2)'(I + T + T^2/2) = I + T^4/4, so the truncated form is not
    // orthogonal. With orthonormal C0 and a single pair at angle 0.1 the squared column norms are
    // 1.000025 before this step. The defect is of fourth order and leaves first and second
    // derivatives at zero angles alone.
    orthv(nullptr, s[3], m, m, 0.0);
    std::copy_n(s[3], m * m, C[i]);
  });
}

void qm_Ct3aa_1p(double* const* C, const double* const* C0, const double* t, const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 5);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    generator(s[0], t + seg, m);
    exponential(s[1], s[2], s[0], m, true);
    // Here the product of the polynomial with its transpose is I - T^4/12 - T^6/36, about 1 -
    // 8.3e-6 on the diagonal for a single pair at angle 0.1. The columns are left so, because
    // qm_Cx3aa_1p and qm_Gt3aa_1p differentiate exactly this polynomial term by term.
    mm(s[4], C0[i], false, s[1], false, m);
    std::copy_n(s[4], m * m, C[i]);
  });
}

void qm_Cxaa_1p(double* const* Cx, const double* const* C0, const double* x, const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 2);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    generator(s[0], x + seg, m);
    // This is the first-order change at zero angles, the same for the exact and the truncated
    // forms. A block of one orbital needs no special case, since its generator is zero.
    mm(s[1], C0[i], false, s[0], false, m);
    std::copy_n(s[1], m * m, Cx[i]);
  });
}

void qm_Cxxaa_1p(double* const* Cxx, const double* const* C0, const double* x, const double* y, const int32_t* offsets,
                 int n) {
  // A null t drops the terms containing T and leaves the symmetrised product.
  qm_Cxx3aa_1p(Cxx, C0, x, y, nullptr, offsets, n);
}

void qm_Cx3aa_1p(double* const* Cx, const double* const* C0, const double* y, const double* t, const int32_t* offsets,
                 int n) {
  const Scratch s(offsets, n, 6);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    const int q = m * m;
    double *Y = s[0], *T = s[1], *S = s[2], *A = s[3], *B = s[4];
    generator(Y, y + seg, m);
    generator(T, t + seg, m);
    // S gathers the derivatives of T, T^2/2 and T^3/6 along Y, keeping the factor order because Y
    // and T need not commute. For one pair with T = tJ, Y = yJ and J^2 = -I, S is y((1 - t^2/2) J
    // - t I), the derivative of the truncated sine and cosine.
    std::copy_n(Y, q, S);
    mm(A, Y, false, T, false, m);  // YT
    mm(B, T, false, Y, false, m);  // TY
    axpy(S, A, q, 0.5);
    axpy(S, B, q, 0.5);
    mm(s[5], A, false, T, false, m);  // YT T
    axpy(S, s[5], q, 1.0 / 6.0);
    mm(s[5], T, false, B, false, m);  // T TY
    axpy(S, s[5], q, 1.0 / 6.0);
    mm(s[5], B, false, T, false, m);  // TY T
    axpy(S, s[5], q, 1.0 / 6.0);
    mm(A, C0[i], false, S, false, m);
    std::copy_n(A, q, Cx[i]);
  });
}

void qm_Cxx3aa_1p(double* const* Cxx, const double* const* C0, const double* x, const double* y, const double* t,
                  const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 7);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    const int q = m * m;
    double *X = s[0], *Y = s[1], *T = s[2], *S = s[3], *A = s[4], *B = s[5];
    generator(X, x + seg, m);
    generator(Y, y + seg, m);
    mm(A, X, false, Y, false, m);
    mm(B, Y, false, X, false, m);
    // Averaging both orders makes the result the same when x and y are exchanged; with x = y it is
    // X^2.
    for (int e = 0; e < q; ++e) S[e] = 0.5 * (A[e] + B[e]);
    if (t) {
      generator(T, t + seg, m);
      // ((XT + TX) Y + (YT + TY) X) / 6.
      mm(A, X, false, T, false, m);
      mm(B, T, false, X, false, m);
      axpy(A, B, q, 1.0);
      mm(B, A, false, Y, false, m);
      axpy(S, B, q, 1.0 / 6.0);
      mm(A, Y, false, T, false, m);
      mm(B, T, false, Y, false, m);
      axpy(A, B, q, 1.0);
      mm(B, A, false, X, false, m);
      axpy(S, B, q, 1.0 / 6.0);
    }
    mm(s[6], C0[i], false, S, false, m);
    std::copy_n(s[6], q, Cxx[i]);
  });
}

void qm_Gaa_1p(double* g, const double* const* G, const double* const* C, const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    // From dE = sum of G_i times C_i X, moving C_i to the other side leaves C_i' G_i against X.
    // The projection adds, so the caller sets g beforehand and may gather several contributions in
    // it.
    mm(s[0], C[i], true, G[i], false, m);
    project(g + seg, s[0], m, true);
  });
}

void qm_Gx2aa_1p(double* g, const double* const* G, const double* const* C, const double* x, const int32_t* offsets,
                 int n) {
  const Scratch s(offsets, n, 4);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    double *P = s[0], *X = s[1], *M = s[2], *B = s[3];
    mm(P, C[i], true, G[i], false, m);
    generator(X, x + seg, m);
    // The elementwise product of P with (XY + YX)/2 equals that of (X'P + PX')/2 with Y, which
    // gives this M. Only the part with G held fixed is added here; the part from a change of G is
    // a separate A(C' Gx).
    mm(M, X, true, P, false, m);
    mm(B, P, false, X, true, m);
    axpy(M, B, m * m, 1.0);
    for (int e = 0; e < m * m; ++e) M[e] *= 0.5;
    project(g + seg, M, m, true);
  });
}

// Gx comes before G in this argument list, while qm_Gxaa takes G before Gx. Both have the same
// type, so a swapped call still compiles.
void qm_Gxaa_1p(double* g, const double* const* Gx, const double* const* G, const double* const* C, const double* x,
                const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 2);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    mm(s[0], C[i], true, Gx[i], false, m);
    project(g + seg, s[0], m, false);
    if (x) {
      const int K = m * (m - 1) / 2;
      // The curvature term needs C' G rather than C' Gx, so s[0] is refilled only after the first
      // projection has used it.
      mm(s[0], C[i], true, G[i], false, m);
      rot2Cagx0(s[1], s[0], x + seg, m);
      axpy(g + seg, s[1], K, 1.0);
    }
  });
}

void qm_Gt3aa_1p(double* g, const double* const* G, const double* const* C0, const double* t, const int32_t* offsets,
                 int n) {
  const Scratch s(offsets, n, 6);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    const int q = m * m;
    double *P = s[0], *T = s[1], *M = s[2], *A = s[3], *B = s[4];
    // P is formed with C0, not with the moved block, since the polynomial stands to the right of
    // C0. G itself has to be the gradient at the moved block.
    mm(P, C0[i], true, G[i], false, m);
    generator(T, t + seg, m);
    std::copy_n(P, q, M);
    // Moving a factor across the elementwise product transposes it: P against TY equals T'P
    // against Y, and P against YT equals PT' against Y. The cubic terms below apply the same rule
    // twice, starting from A and B.
    mm(A, T, true, P, false, m);  // T'P
    mm(B, P, false, T, true, m);  // PT'
    axpy(M, A, q, 0.5);
    axpy(M, B, q, 0.5);
    // T'T'P, T'PT', PT'T' (W: the last scratch matrix).
    double* W = s[5];
    mm(W, T, true, A, false, m);
    axpy(M, W, q, 1.0 / 6.0);
    mm(W, A, false, T, true, m);
    axpy(M, W, q, 1.0 / 6.0);
    mm(W, B, false, T, true, m);
    axpy(M, W, q, 1.0 / 6.0);
    // This call overwrites the segment, whereas qm_Gx3aa_1p and qm_Gxx3aa_1p add to theirs.
    project(g + seg, M, m, false);
  });
}

void qm_Gx3aa_1p(double* g, const double* const* G, const double* const* C0, const double* y, const double* t,
                 const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 7);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    const int q = m * m;
    double *P = s[0], *Y = s[1], *T = s[2], *M = s[3], *A = s[4], *B = s[5], *W = s[6];
    mm(P, C0[i], true, G[i], false, m);
    generator(Y, y + seg, m);
    mm(A, Y, true, P, false, m);
    mm(B, P, false, Y, true, m);
    for (int e = 0; e < q; ++e) M[e] = 0.5 * (A[e] + B[e]);
    if (t) {
      generator(T, t + seg, m);
      // Y'PT' + T'PY' + (YT + TY) P + P (YT + TY)'.
      mm(W, A, false, T, true, m);  // Y'P T'
      axpy(M, W, q, 1.0 / 6.0);
      // A still held Y'P for the product just added; from here that is no longer needed and the
      // matrix is reused.
      mm(A, T, true, P, false, m);  // T'P
      mm(W, A, false, Y, true, m);  // T'P Y'
      axpy(M, W, q, 1.0 / 6.0);
      // Both generators change sign under transposition, so Y'T' = YT. The one sum YT + TY
      // therefore serves the changes of T'T'P and of PT'T'.
      mm(A, Y, false, T, false, m);
      mm(B, T, false, Y, false, m);
      axpy(A, B, q, 1.0);  // YT + TY
      mm(W, A, false, P, false, m);
      axpy(M, W, q, 1.0 / 6.0);
      mm(W, P, false, A, true, m);
      axpy(M, W, q, 1.0 / 6.0);
    }
    project(g + seg, M, m, true);
  });
}

void qm_Gxx3aa_1p(double* g, const double* const* G, const double* const* C0, const double* x, const double* y,
                  const int32_t* offsets, int n) {
  const Scratch s(offsets, n, 7);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (m < 2) return;
    const int q = m * m;
    double *P = s[0], *X = s[1], *Y = s[2], *M = s[3], *A = s[4], *B = s[5], *W = s[6];
    mm(P, C0[i], true, G[i], false, m);
    generator(X, x + seg, m);
    generator(Y, y + seg, m);
    // These four products are the T terms of qm_Gx3aa_1p taken at T = X. The sum is linear in each
    // of x and y and unchanged when they are exchanged.
    mm(A, X, true, P, false, m);
    mm(M, A, false, Y, true, m);  // X'P Y'
    mm(A, Y, true, P, false, m);
    mm(W, A, false, X, true, m);  // Y'P X'
    axpy(M, W, q, 1.0);
    mm(A, X, false, Y, false, m);
    mm(B, Y, false, X, false, m);
    axpy(A, B, q, 1.0);  // XY + YX
    mm(W, A, false, P, false, m);
    axpy(M, W, q, 1.0);
    mm(W, P, false, A, true, m);
    axpy(M, W, q, 1.0);
    for (int e = 0; e < q; ++e) M[e] /= 6.0;
    project(g + seg, M, m, true);
  });
}

namespace {

template <class F>
int select_pairs(const int32_t* offsets, const int32_t* mapA, const int32_t* mapB, int n, int mode, F f) {
  // Without a second map the first is compared with itself again, which leaves the outcome to mapA
  // alone.
  if (!mapB) mapB = mapA;
  int count = 0;
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    const int s0 = offsets[i];
    for (int k = 1, p = 0; k < m; ++k)
      for (int j = 0; j < k; ++j, ++p) {
        const int a = s0 + j, b = s0 + k;
        const bool same = mapA[2 * a + 1] == mapA[2 * b + 1] && mapB[2 * a + 1] == mapB[2 * b + 1];
        // For three orbitals in groups 0, 0, 1 the pairs p = 0, 1, 2 are (0,1), (0,2), (1,2): mode
        // 0 selects p = 0, another mode p = 1 and 2. The two selections together cover each angle
        // once.
        if (same == (mode == 0)) f(seg + p), ++count;
      }
  });
  return count;
}

}  // namespace

int qm_t0Caa(double* t, const int32_t* offsets, const int32_t* mapA, const int32_t* mapB, int n, int mode) {
  return select_pairs(offsets, mapA, mapB, n, mode, [t](int64_t k) { t[k] = 0.0; });
}

int qm_it0Caa(int32_t* list, const int32_t* offsets, const int32_t* mapA, const int32_t* mapB, int n, int mode) {
  int32_t* at = list;
  // The write position is captured by reference so that it advances across blocks. Indices come
  // out ascending, list needs room for the returned count, and the total number of angles must fit
  // in 32 bits.
  return select_pairs(offsets, mapA, mapB, n, mode, [&at](int64_t k) { *at++ = static_cast<int32_t>(k); });
}

void qm_Ctaa(double* const* C, double* const* Cx, const double* const* C0, const double* t, const double* x,
             const int32_t* offsets, const int32_t* owner, int n) {
  const Scratch s(offsets, n, 3);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (owned(owner, i)) {
      block_rotation(C[i], Cx ? Cx[i] : nullptr, C0[i], t + seg, x ? x + seg : nullptr, m, s);
    } else {
      // If C and C0 are the same store, this clears the starting block too, so the blocks have to
      // be summed over the processes before they are used as C0 again.
      std::fill_n(C[i], m * m, 0.0);
      if (Cx) std::fill_n(Cx[i], m * m, 0.0);
    }
  });
}

void qm_Cxaa(double* const* Cx, const double* const* C0, const double* x, const int32_t* offsets, const int32_t* owner,
             int n) {
  const Scratch s(offsets, n, 2);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    if (!owned(owner, i)) {
      std::fill_n(Cx[i], m * m, 0.0);
      return;
    }
    generator(s[0], x + seg, m);
    mm(s[1], C0[i], false, s[0], false, m);
    std::copy_n(s[1], m * m, Cx[i]);
  });
}

void qm_Gaa(double* g, const double* const* G, const double* const* C, const int32_t* offsets, const int32_t* owner,
            int n) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    // The segment is cleared before the ownership test, so that it holds zeros on the other
    // processes. Unlike qm_Gaa_1p, earlier contents of g are lost.
    std::fill_n(g + seg, m * (m - 1) / 2, 0.0);
    if (m < 2 || !owned(owner, i)) return;
    mm(s[0], C[i], true, G[i], false, m);
    project(g + seg, s[0], m, false);
  });
}

void qm_Gxaa(double* g, const double* const* G, const double* const* Gx, const double* const* C, const double* x,
             const int32_t* offsets, const int32_t* owner, int n) {
  const Scratch s(offsets, n, 2);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    const int K = m * (m - 1) / 2;
    std::fill_n(g + seg, K, 0.0);
    if (m < 2 || !owned(owner, i)) return;
    // The response of G enters first and the curvature at fixed G is added to it; without x only
    // the first part is formed.
    mm(s[0], C[i], true, Gx[i], false, m);
    project(g + seg, s[0], m, false);
    if (x) {
      mm(s[0], C[i], true, G[i], false, m);
      rot2Cagx0(s[1], s[0], x + seg, m);
      axpy(g + seg, s[1], K, 1.0);
    }
  });
}

void qm_Gtaa(double* g, double* gx, const double* const* G, const double* const* Gx, const double* const* C0,
             const double* t, const double* x, const int32_t* offsets, const int32_t* owner, int n) {
  const Scratch s(offsets, n, 3);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    const int K = m * (m - 1) / 2;
    std::fill_n(g + seg, K, 0.0);
    if (gx) std::fill_n(gx + seg, K, 0.0);
    if (m < 2 || !owned(owner, i)) return;
    // P = C0' G must serve both the gradient and the curvature along x before s[0] is overwritten
    // by C0' Gx below. When gx is given, Gx and x must be given as well.
    mm(s[0], C0[i], true, G[i], false, m);
    rot2Cag(g + seg, s[0], t + seg, m);
    if (gx) {
      rot2Cagx(gx + seg, s[0], t + seg, x + seg, m);
      mm(s[0], C0[i], true, Gx[i], false, m);
      rot2Cag(s[1], s[0], t + seg, m);
      axpy(gx + seg, s[1], K, 1.0);
    }
  });
}

void qm_tCaa(double* t, const double* const* C, const int32_t* offsets, const int32_t* owner, int n) {
  const Scratch s(offsets, n, 1);
  each_block(offsets, n, [&](int i, int m, int64_t seg) {
    std::fill_n(t + seg, m * (m - 1) / 2, 0.0);
    if (m < 2 || !owned(owner, i)) return;
    // The angles are extracted from a scratch copy, so C keeps its values whatever happens to the
    // argument. A product of plane rotations has determinant +1, hence a block with determinant -1
    // cannot be recovered from angles.
    std::copy_n(C[i], m * m, s[0]);
    rot2aC(t + seg, s[0], m);
  });
}

}  // namespace qv
