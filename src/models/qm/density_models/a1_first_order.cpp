// First-order responses of the a1 block density.
//
// P = -R_a K R_b^T with K = (R_a^T Q R_b) h, h = 1 / (e_a(i) + e_b(j)); along
// (dR, de): dM = dR_a^T Q R_b + R_a^T Q dR_b, dK = h dM - (de_a + de_b) h^2 M,
// dP = -(dR_a K + R_a dK) R_b^T - R_a K dR_b^T. Diagonal blocks carry the
// multiplier mu = (t - tr(X(F) + I/2)) / tr X(I) and its change dmu =
// -(tr dX(I) mu + tr dX(F)) / tr X(I), so their trace stays fixed. Tests:
// central differences of the densities along the same direction
// (tests/models/qm/density_models/a1_first_order_test.cpp).
#include "models/qm/density_models/a1_first_order.hpp"

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Differentiates a density matrix stored in blocks, along one direction of its rotations and
// values. An elementwise kernel scales a transformed block together with its change, a pair kernel
// wraps that in the matrix products, and the diagonal kernels add a multiplier that holds a trace.
// The whole-matrix drivers share one template that copies a block of F out, has it differentiated
// and copies the result into dD. The forms that take angles first turn them into dR, then call the
// matching driver.
void unit(double* A, int n) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = 1;
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// The last argument of submat picks the direction: 1 copies out of A into B, and the 0 in block_to
// writes B into A. The cast is needed because submat takes one non-const pointer for both
// directions.
void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void block_to(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

// Pair blocks (j, i), j < i, of the change; the diagonal block of i by diag.
template <class Diagonal>
void pairs_then_diagonal(double* dD, const double* F, const double* R, const double* e, const double* dR,
                         const double* de, const int32_t* offsets, int nblocks, Diagonal diag) {
  const int N = offsets[nblocks];
  // R and dR hold their square blocks end to end, so their position advances by n * n, while e and
  // de follow offsets. With offsets 0, 2, 5 the blocks of R start at 0 and 4, and ri ends at 13.
  int64_t ri = 0;
  for (int i = 0; i < nblocks; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - offsets[i];
    int64_t rj = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - offsets[j];
      if (nj > 0 && ni > 0) {
        double* W = arena_alloc<double>(2 * nj * ni);
        double* P = W + nj * ni;
        block_of(F, W, N, oj, oi, nj, ni);
        qm_t_Xa1ij(P, W, R + rj, R + ri, e + oj, e + oi, dR + rj, dR + ri, de + oj, de + oi, nj, ni, 1);
        block_to(dD, P, N, oj, oi, nj, ni);
        arena_free(W);
      }
      rj += int64_t{nj} * nj;
    }
    if (ni > 0) {
      // Three squares: the copy of F's block, a scratch square B that diag may overwrite, and dB,
      // the one copied into dD.
      double* W = arena_alloc<double>(3 * ni * ni);
      double* B = W + ni * ni;
      double* dB = B + ni * ni;
      block_of(F, W, N, oi, oi, ni, ni);
      diag(i, W, B, dB, R + ri, dR + ri, e + oi, de + oi, ni);
      block_to(dD, dB, N, oi, oi, ni, ni);
      arena_free(W);
    }
    ri += int64_t{ni} * ni;
  }
}

}  // namespace

void qm_t_xaaij(double* K, double* dK, const double* M, const double* dM, const double* ea, const double* eb,
                const double* dea, const double* deb, int na, int nb) {
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int p = j * na + i;
      // m is saved first and dK is written from dM in one statement, which is what lets the
      // outputs share storage with the inputs. The sum of the two values must not be zero. With a
      // sum of 2, m = 4, dM = 2 and de_a + de_b = 0.5: h = 0.5, dK = -0.5 + 1 = 0.5 and K = 2.
      const double h = 1.0 / (ea[i] + eb[j]), m = M[p];
      dK[p] = -(dea[i] + deb[j]) * h * h * m + dM[p] * h;
      K[p] = h * m;
    }
}

void qm_t_Xa1ij(double* dP, const double* Q, const double* Ra, const double* Rb, const double* ea, const double* eb,
                const double* dRa, const double* dRb, const double* dea, const double* deb, int na, int nb,
                int out_flag) {
  if (na <= 0 || nb <= 0) return;
  const int m = na * nb;
  double* W0 = arena_alloc<double>(4 * m);
  double* W1 = W0 + m;
  double* W2 = W1 + m;
  double* W3 = W2 + m;
  // W1 = Q R_b and W3 = Q dR_b are shared factors. From them W0 becomes M, and W2 collects both
  // terms of dM, the second added by the 1 in the beta position.
  mulmm(Q, Rb, W1, na, nb, nb, 1, 0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(Q, dRb, W3, na, nb, nb, 1, 0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(Ra, W1, W0, na, na, nb, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(dRa, W1, W2, na, na, nb, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
  mulmm(Ra, W3, W2, na, na, nb, 1, 1, kStoreTransposed, kStoreFull, kStoreFull);
  // Works in place: from here on W0 holds K and W2 holds dK.
  qm_t_xaaij(W0, W2, W0, W2, ea, eb, dea, deb, na, nb);
  // Without the flag the block stays in the eigenbasis, where P is just -K, so the outer rotations
  // and their changes drop out.
  if (!out_flag) {
    for (int i = 0; i < m; ++i) dP[i] = -W2[i];
  } else {
    // The products with Q are no longer needed, so W1 is reused for R_a K and W3 for dR_a K + R_a
    // dK. W0 and W2 must stay intact until these three products are done.
    mulmm(Ra, W0, W1, na, na, nb, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(dRa, W0, W3, na, na, nb, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Ra, W2, W3, na, na, nb, 1, 1, kStoreFull, kStoreFull, kStoreFull);
    // This product overwrites dP and the next one adds to it, so their order cannot be swapped.
    mulmm(W3, Rb, dP, na, nb, nb, -1, 0, kStoreFull, kStoreTransposed, kStoreFull);
    mulmm(W1, dRb, dP, na, nb, nb, -1, 1, kStoreFull, kStoreTransposed, kStoreFull);
  }
  arena_free(W0);
}

void qm_t_Xa1ii(double* D, double* dD, const double* F, const double* R, const double* e, const double* dR, double t,
                const double* de, int n, int out_flag) {
  if (n <= 0) return;
  const int m = n * n;
  double* W = arena_alloc<double>(2 * m);
  double* dW = W + m;
  // D serves as the identity input until X(F) replaces it below, so F must not share storage with
  // D.
  unit(D, n);
  qm_t_Da1ij(W, D, R, R, e, e, n, n, 1, out_flag);
  qm_t_Xa1ij(dW, D, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  qm_t_Da1ij(D, F, R, R, e, e, n, n, 1, out_flag);
  qm_t_Xa1ij(dD, F, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  // The half must be in D before its trace is taken. Being constant, it has no counterpart in dD.
  for (int i = 0; i < n; ++i) D[i * (n + 1)] += 0.5;
  const double s1 = diagonal_sum(W, n), ds1 = diagonal_sum(dW, n);
  const double s2 = diagonal_sum(D, n), ds2 = diagonal_sum(dD, n);
  // With t = 2, s2 = 1, s1 = -2, ds1 = 0.5 and ds2 = 0.75: mu = -0.5 and dmu = 0.25. The trace of
  // D is then 1 + 1 = 2, and that of dD is 0.75 - 0.5 - 0.25 = 0.
  const double mu = (t - s2) / s1, dmu = -(ds1 * mu + ds2) / s1;
  for (int i = 0; i < m; ++i) {
    D[i] += mu * W[i];
    dD[i] += dmu * W[i] + mu * dW[i];
  }
  arena_free(W);
}

void qm_t_Xa1N(double* dD, const double* F, const double* targets, const double* R, const double* e, const double* dR,
               const double* de, const int32_t* offsets, int nblocks) {
  if (nblocks < 1) return;
  // The diagonal kernel also yields the density block itself in B. It stays in scratch, as only
  // the change is wanted.
  pairs_then_diagonal(
      dD, F, R, e, dR, de, offsets, nblocks,
      [&](int b, const double* Fb, double* B, double* dB, const double* Rb, const double* dRb, const double* eb,
          const double* deb, int n) { qm_t_Xa1ii(B, dB, Fb, Rb, eb, dRb, targets[b], deb, n, 1); });
}

void qm_t_Xa1No(double* dD, const double* F, const double* targets, const double* R, const double* e,
                const double* angles, const double* de, const int32_t* offsets, int nblocks) {
  int32_t squares = 0;
  qm_nca(&squares, nullptr, offsets, nblocks);
  // Requests at least one double, so the size stays positive when the blocks hold no elements.
  double* dR = arena_alloc<double>(squares > 0 ? squares : 1);
  qm_t_xca(dR, R, angles, offsets, nblocks);
  qm_t_Xa1N(dD, F, targets, R, e, dR, de, offsets, nblocks);
  arena_free(dR);
}

void qm_t_Xa1QN(double* dD, const double* F, const double* R, const double* e, const double* dR, const double* de,
                const int32_t* offsets, int nblocks, double x) {
  if (nblocks < 1) return;
  const int N = offsets[nblocks];
  // One multiplier serves all blocks here, so it is the total trace that stays fixed, not that of
  // each block. The traces must be summed over every block before any diagonal block can be
  // finished, hence two passes.
  double SI = 0, SdI = 0, SF = 0, SdF = 0;
  int64_t rb = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int ob = offsets[b], n = offsets[b + 1] - offsets[b];
    if (n > 0) {
      const int m = n * n;
      double* I = arena_alloc<double>(3 * m);
      double* X = I + m;
      double* dX = X + m;
      unit(I, n);
      qm_t_Da1ij(X, I, R + rb, R + rb, e + ob, e + ob, n, n, 1, 1);
      qm_t_Xa1ij(dX, I, R + rb, R + rb, e + ob, e + ob, dR + rb, dR + rb, de + ob, de + ob, n, n, 1);
      SI += diagonal_sum(X, n);
      SdI += diagonal_sum(dX, n);
      block_of(F, I, N, ob, ob, n, n);
      qm_t_Da1ij(X, I, R + rb, R + rb, e + ob, e + ob, n, n, 1, 1);
      qm_t_Xa1ij(dX, I, R + rb, R + rb, e + ob, e + ob, dR + rb, dR + rb, de + ob, de + ob, n, n, 1);
      SF += diagonal_sum(X, n) + 0.5 * n;
      SdF += diagonal_sum(dX, n);
      arena_free(I);
    }
    rb += int64_t{n} * n;
  }
  // With x = 3, SF = 2, SI = -4, SdI = 1 and SdF = 0.5: mu = -0.25 and dmu = 0.0625, and the total
  // change of trace is 0.5 - 0.25 - 0.25 = 0.
  const double mu = (x - SF) / SI, dmu = -(SdI * mu + SdF) / SI;
  pairs_then_diagonal(dD, F, R, e, dR, de, offsets, nblocks,
                      [&](int, const double* Fb, double* B, double* dB, const double* Rb, const double* dRb,
                          const double* eb, const double* deb, int n) {
                        // The first pass kept only traces, so the identity response and its change
                        // are formed again, in B and dX. The block index is ignored because the
                        // multiplier is common.
                        const int m = n * n;
                        double* I = arena_alloc<double>(2 * m);
                        double* dX = I + m;
                        unit(I, n);
                        qm_t_Da1ij(B, I, Rb, Rb, eb, eb, n, n, 1, 1);
                        qm_t_Xa1ij(dX, I, Rb, Rb, eb, eb, dRb, dRb, deb, deb, n, n, 1);
                        qm_t_Xa1ij(dB, Fb, Rb, Rb, eb, eb, dRb, dRb, deb, deb, n, n, 1);
                        for (int k = 0; k < m; ++k) dB[k] += dmu * B[k] + mu * dX[k];
                        arena_free(I);
                      });
}

void qm_t_Xa1QNo(double* dD, const double* F, const double* R, const double* e, const double* angles, const double* de,
                 double x, const int32_t* offsets, int nblocks) {
  int32_t squares = 0;
  qm_nca(&squares, nullptr, offsets, nblocks);
  double* dR = arena_alloc<double>(squares > 0 ? squares : 1);
  qm_t_xca(dR, R, angles, offsets, nblocks);
  qm_t_Xa1QN(dD, F, R, e, dR, de, offsets, nblocks, x);
  arena_free(dR);
}

double qm_t_UXa1ii(const double* H, const double* R, const double* e, const double* dR, const double* de, int n,
                   int out_flag) {
  if (n <= 0) return 0;
  const int m = n * n;
  double* I = arena_alloc<double>(3 * m);
  double* W = I + m;
  double* dW = W + m;
  unit(I, n);
  qm_t_Da1ij(W, I, R, R, e, e, n, n, 1, out_flag);
  qm_t_Xa1ij(dW, I, R, R, e, e, dR, dR, de, de, n, n, out_flag);
  const double s1 = diagonal_sum(W, n), ds1 = diagonal_sum(dW, n);
  double a = 0, b = 0;
  for (int i = 0; i < m; ++i) a += W[i] * H[i], b += dW[i] * H[i];
  arena_free(I);
  // Quotient rule for a / s1, the H-weighted identity response over its trace. With a = 6, s1 =
  // -2, b = 1 and ds1 = 0.5 this gives (1 + 1.5) / -2 = -1.25.
  return (b - ds1 * a / s1) / s1;
}

}  // namespace qv
