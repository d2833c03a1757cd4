// Idempotency residual of the a0 model and its first derivatives.
//
// A pair block of the weighted density is -z^2 F / (z^2 (a_k + a_l) + zc)
// (-F / (a_k + a_l) without weights), a diagonal block I/2 - (F + mu I) /
// (a_k + a_l); each entry enters the residual of its row and of its column
// function, so pairs add row sums to one atom and column sums to the other.
// The transposed product weights each entry by the multipliers of its row
// and column; the shift omega I on the diagonal weights carries the trace
// constraint. Tests: the diagonal of D^2 - D of the assembled density,
// central differences, the adjoint identity
// (tests/models/qm/density_models/a0_residual_test.cpp).
#include "models/qm/density_models/a0_residual.hpp"

#include "models/qm/density_models/a0_block_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Pulls the nr x nc block at (r0, c0) out of a packed symmetric N x N matrix into B as a dense
// block stored column by column. Pair callers put the rows on the lower atom j and the columns on
// the higher atom i, which fixes the index l * nj + k used in the loops below. The cast is needed
// because submat takes a non-const pointer, while the matrices passed here are inputs.
void take_a0(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

// rj(k) += sum_l A_kl B_kl, ri(l) += sum_k A_kl B_kl (ri may be null).
void row_and_column_sums(double* rj, double* ri, const double* A, const double* B, int nj, int ni) {
  // The sums are added to what rj and ri hold, so callers must preset them. With A = B the result
  // is a sum of squares: a 2 x 1 block (0.1, 0.2) adds 0.01 and 0.04 to the two rows and 0.05 to
  // the column. Diagonal blocks are full squares, so callers pass a null rj for them; adding row
  // sums as well would count each entry twice.
  for (int l = 0; l < ni; ++l)
    for (int k = 0; k < nj; ++k) {
      const double v = A[l * nj + k] * B[l * nj + k];
      if (rj) rj[k] += v;
      if (ri) ri[l] += v;
    }
}

// The pair tables are packed lower triangles that include the diagonal, so the index needs j <= i:
// i = 2, j = 1 reads entry 4. Without z the pair gets weight 1 and shift 0, and zc is not read;
// with z, zc must be given too.
void pair_weights(const double* z, const double* zc, int i, int j, double* zz, double* c0) {
  *zz = z ? z[i * (i + 1) / 2 + j] : 1.0;
  *c0 = z ? zc[i * (i + 1) / 2 + j] : 0.0;
}

// T0 = I / (a_k + a_l), T1 = F_ii / (a_k + a_l) and their changes along x (dT null: none).
void diagonal_parts(double* T0, double* T1, double* dT0, double* dT1, const double* F, const double* a, const double* x,
                    int N, int oi, int ni) {
  // One allocation holds both scratch blocks, so it is released once through its first pointer.
  // The unit matrix as numerator makes T0 diagonal with entries 1 / (2 a_k), the response of the
  // block to a uniform shift mu.
  double* I = arena_alloc<double>(2 * ni * ni);
  double* B = I + ni * ni;
  for (int k = 0; k < ni * ni; ++k) I[k] = 0;
  for (int k = 0; k < ni; ++k) I[k * (ni + 1)] = 1;
  take_a0(F, B, N, oi, oi, ni, ni);
  // dT0 alone selects the branch; when it is set, dT1 and x must be valid as well. T0 depends on a
  // but not on F, so a second call with another matrix may reuse the same T0 and dT0 buffers and
  // leaves the same values in them.
  if (dT0) {
    qm_t_x0aaij(T0, dT0, I, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
    qm_t_x0aaij(T1, dT1, B, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
  } else {
    qm_t_d0aaij(T0, I, a + oi, a + oi, ni, ni, 1, 0);
    qm_t_d0aaij(T1, B, a + oi, a + oi, ni, ni, 1, 0);
  }
  arena_free(I);
}

// V / (a_k + a_l) for the diagonal block of V (null: the unit matrix) and
// its first and second changes along x1, x2.
void diagonal_second(double* T, double* T1, double* T2, double* T12, const double* V, const double* a, const double* x1,
                     const double* x2, int N, int oi, int ni) {
  double* B = arena_alloc<double>(ni * ni);
  if (V) {
    take_a0(V, B, N, oi, oi, ni, ni);
  } else {
    for (int k = 0; k < ni * ni; ++k) B[k] = 0;
    for (int k = 0; k < ni; ++k) B[k * (ni + 1)] = 1;
  }
  // Both sides of the block use the same slice of a, x1 and x2, because rows and columns belong to
  // the same functions. Diagonal blocks carry weight 1 and shift 0 whatever the pair weights are.
  qm_t_z0aaij(T, T1, T2, T12, B, a + oi, a + oi, x1 + oi, x1 + oi, x2 + oi, x2 + oi, ni, ni, 1, 0);
  arena_free(B);
}

// The stride n + 1 walks down the diagonal of a dense n x n block.
double trace_of(const double* A, int n) {
  double t = 0;
  for (int k = 0; k < n; ++k) t += A[k * (n + 1)];
  return t;
}

}  // namespace

// Sums the squares of D - I/2 over each row of the full matrix, using (D - 1/2)^2 - 1/4 = D^2 - D,
// so r ends as half the diagonal of D^2 - D. Here each diagonal block has its own target q[i]; the
// Q variant replaces these by one total.
void qm_t_ADDa0(double* r, const double* a, const double* F, const double* q, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  // The whole of r is preset before the loop, because the pairs of a later atom i also add to the
  // rows of earlier atoms j.
  for (int k = 0; k < N; ++k) r[k] = -0.25;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj <= 0 || ni <= 0) continue;
      double* Y = arena_alloc<double>(nj * ni);
      take_a0(F, Y, N, oj, oi, nj, ni);
      // Works in place on Y. The minus sign of the pair block is dropped, since the entries are
      // squared next.
      qm_t_d0aaij(Y, Y, a + oj, a + oi, nj, ni, 1, 0);
      row_and_column_sums(r + oj, r + oi, Y, Y, nj, ni);
      arena_free(Y);
    }
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(2 * ni * ni);
    double* P = B + ni * ni;
    take_a0(F, B, N, oi, oi, ni, ni);
    qm_t_Da0ii(P, B, a + oi, ni, q[i]);
    // The sums need D - I/2 rather than D, so half the unit matrix is taken off the diagonal
    // again.
    for (int k = 0; k < ni; ++k) P[k * (ni + 1)] -= 0.5;
    row_and_column_sums(nullptr, r + oi, P, P, ni, ni);
    arena_free(B);
  }
  for (int k = 0; k < N; ++k) r[k] *= 0.5;
}

// Needs two passes over the diagonal blocks: mu depends on the traces of the whole set, so it must
// be known before the first block is squared. Pair blocks have no part in the trace and appear in
// the second pass alone.
void qm_t_ADDa0Q(double* r, const double* a, const double* F, const double* z, const double* zc, double Ntot,
                 const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SD = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(2 * ni * ni);
    diagonal_parts(T0, T0 + ni * ni, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    // SZ is the change of the total trace per unit of mu, and SD is the trace at mu = 0. The trace
    // is therefore SD + mu SZ, and setting it to Ntot gives mu below.
    SZ -= trace_of(T0, ni);
    SD += 0.5 * ni - trace_of(T0 + ni * ni, ni);
    arena_free(T0);
  }
  // For one function with a = 1, F = 0.2 and Ntot = 0.3: T0 = 0.5 and T1 = 0.1, so SZ = -0.5, SD =
  // 0.4 and mu = 0.2. The block is then 0.5 - (0.1 + 0.2 * 0.5) = 0.3, as asked, and r becomes 0.5
  // * (0.2^2 - 0.25) = -0.105.
  const double mu = (Ntot - SD) / SZ;
  for (int k = 0; k < N; ++k) r[k] = -0.25;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* Y = arena_alloc<double>(nj * ni);
      take_a0(F, Y, N, oj, oi, nj, ni);
      qm_t_d0aaij(Y, Y, a + oj, a + oi, nj, ni, zz * zz, c0);
      // The kernel call supplies the weighted denominator; the z^2 of the numerator is applied
      // here, before squaring, so the pair enters r with z^4.
      for (int k = 0; k < nj * ni; ++k) Y[k] *= zz * zz;
      row_and_column_sums(r + oj, r + oi, Y, Y, nj, ni);
      arena_free(Y);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T0 = arena_alloc<double>(2 * q);
    double* T1 = T0 + q;
    diagonal_parts(T0, T1, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    // T1 becomes (F + mu I) / (a_k + a_l), which is I/2 - D. The sign does not matter for the
    // squares.
    for (int k = 0; k < q; ++k) T1[k] += mu * T0[k];
    row_and_column_sums(nullptr, r + oi, T1, T1, ni, ni);
    arena_free(T0);
  }
  for (int k = 0; k < N; ++k) r[k] *= 0.5;
}

// Differentiates the sum of squares along x. The 2 from the square cancels the factor 0.5 of the
// residual, so the products dP * P are summed with no final scaling, unlike in qm_t_ADDa0.
void qm_t_ADXa0(double* dr, const double* a, const double* x, const double* F, const double* q, const int32_t* offsets,
                int L) {
  if (L < 1) return;
  const int N = offsets[L];
  for (int k = 0; k < N; ++k) dr[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj <= 0 || ni <= 0) continue;
      double* B = arena_alloc<double>(3 * nj * ni);
      double *Y = B + nj * ni, *dY = Y + nj * ni;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(Y, dY, B, a + oj, a + oi, x + oj, x + oi, nj, ni, 1, 0);
      row_and_column_sums(dr + oj, dr + oi, dY, Y, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(3 * ni * ni);
    double *P = B + ni * ni, *dP = P + ni * ni;
    take_a0(F, B, N, oi, oi, ni, ni);
    qm_t_Xa0ii(P, dP, B, a + oi, x + oi, ni, q[i]);
    // Half the unit matrix is constant along x, so it is taken off P but not off dP.
    for (int k = 0; k < ni; ++k) P[k * (ni + 1)] -= 0.5;
    row_and_column_sums(nullptr, dr + oi, dP, P, ni, ni);
    arena_free(B);
  }
}

// Directional derivative of qm_t_ADDa0Q along x. The change of mu couples the diagonal blocks:
// moving a on one atom shifts the diagonal of the others too, so the traces and their changes are
// gathered first.
void qm_t_ADXa0Q(double* dr, const double* a, const double* x, const double* F, const double* z, const double* zc,
                 double Ntot, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SdZ = 0, SD = 0, SdU = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(4 * q);
    diagonal_parts(T, T + q, T + 2 * q, T + 3 * q, F, a, x, N, oi, ni);
    SZ -= trace_of(T, ni);
    SD += 0.5 * ni - trace_of(T + q, ni);
    SdZ -= trace_of(T + 2 * q, ni);
    SdU -= trace_of(T + 3 * q, ni);
    arena_free(T);
  }
  const double mu = (Ntot - SD) / SZ;
  // From SD + mu SZ = Ntot with Ntot fixed: SdU + mu SdZ + dmu SZ = 0. SdZ and SdU are the changes
  // of SZ and SD, hence the minus signs where they are summed.
  const double dmu = -(mu * SdZ + SdU) / SZ;
  for (int k = 0; k < N; ++k) dr[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(3 * q);
      double *Y = B + q, *dY = Y + q;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(Y, dY, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      for (int k = 0; k < q; ++k) {
        Y[k] *= zz * zz;
        dY[k] *= zz * zz;
      }
      row_and_column_sums(dr + oj, dr + oi, dY, Y, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(4 * q);
    double *T0 = T, *T1 = T + q, *dT0 = T1 + q, *dT1 = dT0 + q;
    diagonal_parts(T0, T1, dT0, dT1, F, a, x, N, oi, ni);
    for (int k = 0; k < q; ++k) {
      // Product rule for T1 + mu T0. It needs the plain T0 and dT0, and the T1 updated below is
      // the matching undifferentiated factor.
      dT1[k] += dmu * T0[k] + mu * dT0[k];
      T1[k] += mu * T0[k];
    }
    row_and_column_sums(nullptr, dr + oi, dT1, T1, ni, ni);
    arena_free(T);
  }
}

// Gradient by a of lambda . r, the transpose of qm_t_ADXa0. Each block is turned into the
// derivative of that scalar by the density entries, and the kernels then contract it with the
// change of the density by a, adding into g. Pair blocks add to the slices of both atoms, so g is
// cleared as a whole beforehand.
void qm_t_AGDa0(double* g, const double* a, const double* lambda, const double* F, const double* q,
                const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  for (int k = 0; k < N; ++k) g[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj <= 0 || ni <= 0) continue;
      double* B = arena_alloc<double>(2 * nj * ni);
      double* W = B + nj * ni;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_d0aaij(W, B, a + oj, a + oi, nj, ni, 1, 0);
      // An off-diagonal entry enters the residual of its row and of its column, hence the sum of
      // two multipliers. The minus sign is there because W holds F / (a_k + a_l), the negative of
      // the pair density.
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) W[l * nj + k] *= -(lambda[oj + k] + lambda[oi + l]);
      qm_t_g0aaij(W, B, g + oj, g + oi, a + oj, a + oi, nj, ni, 1, 0);
      arena_free(B);
    }
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(2 * ni * ni);
    double* P = B + ni * ni;
    take_a0(F, B, N, oi, oi, ni, ni);
    qm_t_Da0ii(P, B, a + oi, ni, q[i]);
    for (int k = 0; k < ni; ++k) P[k * (ni + 1)] -= 0.5;
    // In a diagonal block both (k, l) and (l, k) are present, so one multiplier per entry is
    // enough; by the symmetry of the block, weighting rows or columns gives the same total.
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) P[l * ni + k] *= lambda[oi + k];
    qm_t_Ga0ii(g + oi, P, B, a + oi, ni, q[i]);
    arena_free(B);
  }
}

// Transpose of qm_t_ADXa0Q. The first pass finds mu and also how lambda . r reacts to mu, so that
// the indirect effect of a through the trace constraint can be folded into the diagonal weights
// and no derivative of mu by each a_k is needed.
void qm_t_AGDa0Q(double* g, const double* a, const double* lambda, const double* F, const double* z, const double* zc,
                 double Ntot, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SD = 0, c1 = 0, c2 = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T0 = arena_alloc<double>(2 * q);
    double* T1 = T0 + q;
    diagonal_parts(T0, T1, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    SZ -= trace_of(T0, ni);
    SD += 0.5 * ni - trace_of(T1, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        // c1 + mu c2 is minus the derivative of lambda . r by mu. The two parts are kept apart
        // because mu is not known until the traces of the last block are in.
        c1 -= T0[l * ni + k] * lambda[oi + k] * T1[l * ni + k];
        c2 -= T0[l * ni + k] * lambda[oi + k] * T0[l * ni + k];
      }
    arena_free(T0);
  }
  const double mu = (Ntot - SD) / SZ;
  // A change of a moves mu by tr(dT1 + mu dT0) / SZ, so mm is the derivative of lambda . r by mu
  // divided by SZ, acting as a uniform weight on the diagonal.
  const double mm = -(c1 + mu * c2) / SZ;
  for (int k = 0; k < N; ++k) g[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(2 * nj * ni);
      double* W = B + nj * ni;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_d0aaij(W, B, a + oj, a + oi, nj, ni, zz * zz, c0);
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) W[l * nj + k] *= -zz * zz * zz * zz * (lambda[oj + k] + lambda[oi + l]);
      qm_t_g0aaij(W, B, g + oj, g + oi, a + oj, a + oi, nj, ni, zz * zz, c0);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T0 = arena_alloc<double>(3 * q);
    double *T1 = T0 + q, *Fp = T1 + q;
    diagonal_parts(T0, T1, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    take_a0(F, Fp, N, oi, oi, ni, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) T1[l * ni + k] = -(lambda[oi + k] * (T1[l * ni + k] + mu * T0[l * ni + k]));
    for (int k = 0; k < ni; ++k) {
      // With one function, a = 1, F = 0.2, Ntot = 0.3 and lambda = 1: mu = 0.2, c1 = -0.05, c2 =
      // -0.25 and mm = -0.2. The weight is -0.2 + 0.2 = 0, so the gradient vanishes, as it must
      // when the trace alone fixes the density.
      T1[k * (ni + 1)] -= mm;
      Fp[k * (ni + 1)] += mu;
    }
    // Row and column sides share the slice g + oi, so both contributions land on the same
    // functions. Fp includes mu, held fixed here; its variation is already in the weights through
    // mm.
    qm_t_g0aaij(T1, Fp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    arena_free(T0);
  }
}

// Change of the residual when F changes by H at fixed a. The blocks are linear in F, so the same
// kernels run on H, and the constraint needs its own shift muH.
void qm_t_ADZa0Q(double* dr, const double* a, const double* F, const double* H, const double* z, const double* zc,
                 double Ntot, const int32_t* offsets, int L) {
  // With L < 1, offsets is not read and nothing is written.
  const int N = L > 0 ? offsets[L] : 0;
  for (int k = 0; k < N; ++k) dr[k] = 0;
  if (L < 1) return;
  double SZ = 0, SD = 0, SH = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(3 * q);
    diagonal_parts(T, T + q, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    // T is overwritten with the same values, since it does not depend on F or H; Y and YH need
    // separate buffers.
    diagonal_parts(T, T + 2 * q, nullptr, nullptr, H, a, nullptr, N, oi, ni);
    SZ -= trace_of(T, ni);
    SD += 0.5 * ni - trace_of(T + q, ni);
    SH += trace_of(T + 2 * q, ni);
    arena_free(T);
  }
  // H leaves the trace unchanged if -SH + muH SZ = 0, which gives muH = SH / SZ. The 0.5 n part of
  // the trace does not depend on F and drops out.
  const double mu = (Ntot - SD) / SZ, muH = SH / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* E = arena_alloc<double>(2 * q);
      double* EH = E + q;
      take_a0(F, E, N, oj, oi, nj, ni);
      take_a0(H, EH, N, oj, oi, nj, ni);
      qm_t_d0aaij(E, E, a + oj, a + oi, nj, ni, zz * zz, c0);
      qm_t_d0aaij(EH, EH, a + oj, a + oi, nj, ni, zz * zz, c0);
      // Both factors carry z^2; the product twice.
      for (int k = 0; k < q; ++k) E[k] *= 2 * zz * zz * zz * zz;
      row_and_column_sums(dr + oj, dr + oi, E, EH, nj, ni);
      arena_free(E);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(3 * q);
    double *Y = T + q, *YH = Y + q;
    diagonal_parts(T, Y, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    diagonal_parts(T, YH, nullptr, nullptr, H, a, nullptr, N, oi, ni);
    for (int k = 0; k < q; ++k) {
      // The 2 from differentiating the square is put on one factor, and the 0.5 at the end takes
      // it back, so the result is the plain sum of products.
      Y[k] = 2 * (Y[k] + mu * T[k]);
      YH[k] += muH * T[k];
    }
    row_and_column_sums(nullptr, dr + oi, Y, YH, ni, ni);
    arena_free(T);
  }
  for (int k = 0; k < N; ++k) dr[k] *= 0.5;
}

// Mixed change of the residual along H in F and x in a: the derivative of qm_t_ADZa0Q along x.
// Both shifts mu and muH move with a, so their changes mux and muHx are needed before the second
// pass.
void qm_t_AZXa0Q(double* dr, const double* a, const double* x, const double* F, const double* H, const double* z,
                 const double* zc, double Ntot, const int32_t* offsets, int L) {
  const int N = L > 0 ? offsets[L] : 0;
  for (int k = 0; k < N; ++k) dr[k] = 0;
  if (L < 1) return;
  double SZ = 0, SD = 0, SH = 0, S0x = 0, S1x = 0, SHx = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(6 * q);
    diagonal_parts(T, T + q, T + 2 * q, T + 3 * q, F, a, x, N, oi, ni);
    diagonal_parts(T, T + 4 * q, T + 2 * q, T + 5 * q, H, a, x, N, oi, ni);
    SZ -= trace_of(T, ni);
    SD += 0.5 * ni - trace_of(T + q, ni);
    SH += trace_of(T + 4 * q, ni);
    S0x += trace_of(T + 2 * q, ni);
    S1x += trace_of(T + 3 * q, ni);
    SHx += trace_of(T + 5 * q, ni);
    arena_free(T);
  }
  const double mu = (Ntot - SD) / SZ, muH = SH / SZ;
  // S0x, S1x and SHx are plain traces, and the change of SZ is -S0x. Differentiating muH = SH / SZ
  // therefore gives (SHx + muH S0x) / SZ; mux follows in the same way.
  const double mux = (mu * S0x + S1x) / SZ, muHx = (muH * S0x + SHx) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(6 * q);
      double *E = B + q, *Ex = E + q, *EH = Ex + q, *EHx = EH + q, *S = EHx + q;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(E, Ex, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      take_a0(H, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(EH, EHx, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      const double z4 = zz * zz * zz * zz;
      // Product rule on E * EH. There is no factor 2 or 0.5, as the two cancel.
      for (int k = 0; k < q; ++k) S[k] = z4 * (EHx[k] * E[k] + EH[k] * Ex[k]);
      // S already holds the finished products, so B, no longer needed as input, is filled with
      // ones to make the summing routine add S as it stands.
      for (int k = 0; k < q; ++k) B[k] = 1;
      row_and_column_sums(dr + oj, dr + oi, S, B, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(7 * q);
    double *T0 = T, *A = T + q, *T0x = A + q, *Ax = T0x + q, *Bh = Ax + q, *Bhx = Bh + q, *S = Bhx + q;
    diagonal_parts(T0, A, T0x, Ax, F, a, x, N, oi, ni);
    diagonal_parts(T0, Bh, T0x, Bhx, H, a, x, N, oi, ni);
    for (int k = 0; k < q; ++k) {
      Ax[k] += mu * T0x[k] + mux * T0[k];
      A[k] += mu * T0[k];
      Bhx[k] += muH * T0x[k] + muHx * T0[k];
      Bh[k] += muH * T0[k];
      S[k] = Bhx[k] * A[k] + Bh[k] * Ax[k];
      // T0x becomes the block of ones for the sum below. This must stay after the updates of Ax
      // and Bhx, which still read it.
      T0x[k] = 1;
    }
    row_and_column_sums(nullptr, dr + oi, S, T0x, ni, ni);
    arena_free(T);
  }
}

// Gradient by a of lambda . dr, with dr the result of qm_t_ADZa0Q. The scalar is a product of an F
// factor and an H factor, each with its own shift, so the first pass collects one constraint
// multiplier for each shift.
void qm_t_AGZa0Q(double* g, const double* a, const double* lambda, const double* F, const double* H, const double* z,
                 const double* zc, double Ntot, const int32_t* offsets, int L) {
  const int N = L > 0 ? offsets[L] : 0;
  for (int k = 0; k < N; ++k) g[k] = 0;
  if (L < 1) return;
  double SZ = 0, SD = 0, sH = 0, c1 = 0, c2 = 0, c3 = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(3 * q);
    double *T0 = T, *T1 = T + q, *TH = T1 + q;
    diagonal_parts(T0, T1, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    diagonal_parts(T0, TH, nullptr, nullptr, H, a, nullptr, N, oi, ni);
    SZ -= trace_of(T0, ni);
    SD += 0.5 * ni - trace_of(T1, ni);
    sH -= trace_of(TH, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        const double w = T0[l * ni + k] * lambda[oi + k];
        c1 -= w * T1[l * ni + k];
        c2 -= w * T0[l * ni + k];
        c3 -= w * TH[l * ni + k];
      }
    arena_free(T);
  }
  // sH is summed with a minus sign, so this muH equals SH / SZ of qm_t_ADZa0Q.
  const double mu = (Ntot - SD) / SZ, muH = -sH / SZ;
  // m comes from the derivative by muH, which involves the F factor (c1, c2); mH comes from the
  // derivative by mu, which involves the H factor (c3, c2). Hence m goes with the H contraction
  // below and mH with the F contraction.
  const double m = -(c1 + mu * c2) / SZ, mH = -(c3 + muH * c2) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* W = arena_alloc<double>(2 * q);
      double* Hb = W + q;
      take_a0(F, W, N, oj, oi, nj, ni);
      take_a0(H, Hb, N, oj, oi, nj, ni);
      qm_t_d0aaij(W, W, a + oj, a + oi, nj, ni, zz * zz, c0);
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) W[l * nj + k] *= -2 * zz * zz * zz * zz * (lambda[oj + k] + lambda[oi + l]);
      qm_t_g0aaij(W, Hb, g + oj, g + oi, a + oj, a + oi, nj, ni, zz * zz, c0);
      arena_free(W);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(7 * q);
    double *T0 = T, *A = T + q, *B = A + q, *Fp = B + q, *Hp = Fp + q, *W = Hp + q, *WH = W + q;
    diagonal_parts(T0, A, nullptr, nullptr, F, a, nullptr, N, oi, ni);
    diagonal_parts(T0, B, nullptr, nullptr, H, a, nullptr, N, oi, ni);
    take_a0(F, Fp, N, oi, oi, ni, ni);
    take_a0(H, Hp, N, oi, oi, ni, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        const int p = l * ni + k;
        W[p] = -lambda[oi + k] * (A[p] + mu * T0[p]);
        WH[p] = -lambda[oi + k] * (B[p] + muH * T0[p]);
      }
    for (int k = 0; k < ni; ++k) {
      W[k * (ni + 1)] -= m;
      WH[k * (ni + 1)] -= mH;
      Fp[k * (ni + 1)] += mu;
      Hp[k * (ni + 1)] += muH;
    }
    // On the diagonal the two halves are contracted separately, because each has its own
    // constraint multiplier: the F factor weights the change of the H block, then the H factor
    // weights that of the F block.
    qm_t_g0aaij(W, Hp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    qm_t_g0aaij(WH, Fp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    arena_free(T);
  }
}

// Second derivative of the residual along x1 and x2. For half a sum of squares this is the sum of
// Y12 * Y + Y1 * Y2, so each block is needed with both first changes and the mixed one, and mu
// likewise.
void qm_t_AXXa0Q(double* dr, const double* a, const double* x1, const double* x2, const double* F, const double* z,
                 const double* zc, double Ntot, const int32_t* offsets, int L) {
  const int N = L > 0 ? offsets[L] : 0;
  for (int k = 0; k < N; ++k) dr[k] = 0;
  if (L < 1) return;
  double SZ = 0, SD = 0, s0[3] = {0, 0, 0}, s1[3] = {0, 0, 0};  // traces along x1, x2, both
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(8 * q);
    diagonal_second(T, T + q, T + 2 * q, T + 3 * q, nullptr, a, x1, x2, N, oi, ni);
    diagonal_second(T + 4 * q, T + 5 * q, T + 6 * q, T + 7 * q, F, a, x1, x2, N, oi, ni);
    SZ -= trace_of(T, ni);
    SD += 0.5 * ni - trace_of(T + 4 * q, ni);
    // d = 0, 1, 2 stands for x1, x2 and both. The blocks lie in that order after each
    // undifferentiated one, so d = 2 reads T + 3q for the unit matrix and T + 7q for F.
    for (int d = 0; d < 3; ++d) {
      s0[d] += trace_of(T + (d + 1) * q, ni);
      s1[d] += trace_of(T + (d + 5) * q, ni);
    }
    arena_free(T);
  }
  const double mu = (Ntot - SD) / SZ;
  const double mu1 = (mu * s0[0] + s1[0]) / SZ, mu2 = (mu * s0[1] + s1[1]) / SZ;
  // Second derivative of the trace condition. The cross terms pair mu1 with the trace along x2 and
  // mu2 with the one along x1; mu1 and mu2 must therefore be formed first.
  const double mu12 = (s1[2] + mu * s0[2] + mu1 * s0[1] + mu2 * s0[0]) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(6 * q);
      double *Y = B + q, *Y1 = Y + q, *Y2 = Y1 + q, *Y12 = Y2 + q, *S = Y12 + q;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_z0aaij(Y, Y1, Y2, Y12, B, a + oj, a + oi, x1 + oj, x1 + oi, x2 + oj, x2 + oi, nj, ni, zz * zz, c0);
      const double z4 = zz * zz * zz * zz;
      for (int k = 0; k < q; ++k) {
        S[k] = z4 * (Y12[k] * Y[k] + Y2[k] * Y1[k]);
        B[k] = 1;
      }
      row_and_column_sums(dr + oj, dr + oi, S, B, nj, ni);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(9 * q);
    double *Z = T, *Z1 = T + q, *Z2 = Z1 + q, *Z12 = Z2 + q, *A = Z12 + q, *A1 = A + q, *A2 = A1 + q, *A12 = A2 + q,
           *S = A12 + q;
    diagonal_second(Z, Z1, Z2, Z12, nullptr, a, x1, x2, N, oi, ni);
    diagonal_second(A, A1, A2, A12, F, a, x1, x2, N, oi, ni);
    for (int k = 0; k < q; ++k) {
      // Product rule for A + mu Z in both directions. The lines below fold mu into A1, A2 and A
      // before S combines them, and Z turns into the block of ones last, after its final use as
      // the response to mu.
      A12[k] += mu * Z12[k] + mu2 * Z1[k] + mu1 * Z2[k] + mu12 * Z[k];
      A1[k] += mu * Z1[k] + mu1 * Z[k];
      A2[k] += mu * Z2[k] + mu2 * Z[k];
      A[k] += mu * Z[k];
      S[k] = A12[k] * A[k] + A2[k] * A1[k];
      Z[k] = 1;
    }
    row_and_column_sums(nullptr, dr + oi, S, Z, ni, ni);
    arena_free(T);
  }
}

// Change of the gradient of qm_t_AGDa0Q along x with lambda and F fixed, that is, the second
// derivative of lambda . r by a applied to x. Every quantity of that gradient that depends on a
// gets a partner ending in x.
void qm_t_AGXa0Q(double* g, const double* a, const double* x, const double* lambda, const double* F, const double* z,
                 const double* zc, double Ntot, const int32_t* offsets, int L) {
  const int N = L > 0 ? offsets[L] : 0;
  for (int k = 0; k < N; ++k) g[k] = 0;
  if (L < 1) return;
  double SZ = 0, SD = 0, S0x = 0, S1x = 0, c1 = 0, c1x = 0, c2 = 0, c2x = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* T = arena_alloc<double>(4 * q);
    double *T0 = T, *T1 = T + q, *T0x = T1 + q, *T1x = T0x + q;
    diagonal_parts(T0, T1, T0x, T1x, F, a, x, N, oi, ni);
    SZ -= trace_of(T0, ni);
    SD += 0.5 * ni - trace_of(T1, ni);
    S0x += trace_of(T0x, ni);
    S1x += trace_of(T1x, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        const int p = l * ni + k;
        const double w = lambda[oi + k];
        c1 -= T0[p] * w * T1[p];
        c1x -= T0x[p] * w * T1[p] + T0[p] * w * T1x[p];
        c2 -= T0[p] * w * T0[p];
        // The factor 2 comes from T0 entering c2 squared; c1 has two different factors and needs
        // both terms.
        c2x -= 2 * T0x[p] * w * T0[p];
      }
    arena_free(T);
  }
  const double mu = (Ntot - SD) / SZ, mux = (mu * S0x + S1x) / SZ;
  const double m = -(mu * c2 + c1) / SZ;
  // Derivative of m SZ = -(c1 + mu c2). The change of SZ is -S0x, which moves the term m S0x to
  // the right-hand side.
  const double mx = -(c1x - S0x * m + c2x * mu + c2 * mux) / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      if (nj <= 0 || ni <= 0) continue;
      double zz, c0;
      pair_weights(z, zc, i, j, &zz, &c0);
      double* B = arena_alloc<double>(3 * q);
      double *W = B + q, *Wx = W + q;
      take_a0(F, B, N, oj, oi, nj, ni);
      qm_t_x0aaij(W, Wx, B, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      for (int l = 0; l < ni; ++l)
        for (int k = 0; k < nj; ++k) {
          const double s = -zz * zz * zz * zz * (lambda[oj + k] + lambda[oi + l]);
          W[l * nj + k] *= s;
          Wx[l * nj + k] *= s;
        }
      // The gradient is linear in the weights, so its change splits in two: the changed weights Wx
      // at the present a, then the unchanged weights W with the contraction itself differentiated
      // along x.
      qm_t_g0aaij(Wx, B, g + oj, g + oi, a + oj, a + oi, nj, ni, zz * zz, c0);
      qm_t_y0aaij(W, B, g + oj, g + oi, a + oj, a + oi, x + oj, x + oi, nj, ni, zz * zz, c0);
      arena_free(B);
    }
    if (ni <= 0) continue;
    const int q = ni * ni;
    double* T = arena_alloc<double>(8 * q);
    double *T0 = T, *A = T + q, *T0x = A + q, *Ax = T0x + q, *W = Ax + q, *Wx = W + q, *Fp = Wx + q, *I = Fp + q;
    diagonal_parts(T0, A, T0x, Ax, F, a, x, N, oi, ni);
    take_a0(F, Fp, N, oi, oi, ni, ni);
    for (int l = 0; l < ni; ++l)
      for (int k = 0; k < ni; ++k) {
        const int p = l * ni + k;
        W[p] = -lambda[oi + k] * (A[p] + mu * T0[p]);
        Wx[p] = -lambda[oi + k] * (Ax[p] + mu * T0x[p] + mux * T0[p]);
        I[p] = 0;
      }
    for (int k = 0; k < ni; ++k) {
      W[k * (ni + 1)] -= m;
      Wx[k * (ni + 1)] -= mx;
      Fp[k * (ni + 1)] += mu;
      I[k * (ni + 1)] = mux;
    }
    qm_t_g0aaij(Wx, Fp, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    qm_t_y0aaij(W, Fp, g + oi, g + oi, a + oi, a + oi, x + oi, x + oi, ni, ni, 1, 0);
    qm_t_g0aaij(W, I, g + oi, g + oi, a + oi, a + oi, ni, ni, 1, 0);
    arena_free(T);
  }
}

}  // namespace qv
