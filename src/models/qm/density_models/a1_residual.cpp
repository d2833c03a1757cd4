// Idempotency residual of the a1 density and its parameter derivatives.
//
// R_i = sum_{j < i} D_ji^T D_ji + sum_{j > i} D_ij D_ij^T + (D_ii - I/2)^2 -
// I/4, packed by blocks with halved diagonals, so that lambda . r =
// (1/2) sum tr(Lambda_i R_i). Directional derivatives differentiate each
// product (E the change of the density block); the Jacobian takes every
// column of a pair at once from qm_t_Xa1ijn / qm_t_Xa1iin. The a1 solve
// drives r to zero. Tests: central differences with angle steps applied by
// qm_t_carot (tests/models/qm/density_models/a1_residual_test.cpp).
#include "models/qm/density_models/a1_residual.hpp"

#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "models/qm/density_models/a1_jacobians.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Passed to mulmm for both factors and for the product, which in this file are dense square blocks
// stored by columns.
constexpr int F1 = kStoreFull;
constexpr int T1 = kStoreTransposed;

// Start positions per block, each array with L + 1 entries so that the last one is the total.
// Blocks of 1 and 3 functions (offsets 0, 1, 4) give r = 0, 1, 10, p = 0, 1, 7 and t = 0, 0, 3.
struct Layout {
  std::vector<int64_t> r;  // first element of block i in c
  std::vector<int64_t> p;  // first residual entry of block i
  std::vector<int64_t> t;  // first angle of block i
  // Nr counts the angles and m the residual entries. Since n (n + 1) / 2 = n (n - 1) / 2 + n in
  // each block, m is Nr plus the number of functions, which makes the Jacobian square: blocks of 1
  // and 3 give m = 7 = 3 + 4.
  int64_t Nr = 0, m = 0;
};

// Needs L + 1 ascending offsets that start at 0, because the callers take offsets[L] as the order
// N of F and index a directly with the offsets.
Layout layout(const int32_t* offsets, int L) {
  Layout s;
  s.r.resize(L + 1), s.p.resize(L + 1), s.t.resize(L + 1);
  s.r[0] = s.p[0] = s.t[0] = 0;
  for (int i = 0; i < L; ++i) {
    // Held in 64 bits so that n * n and the running sums are not computed in int.
    const int64_t n = offsets[i + 1] - offsets[i];
    s.r[i + 1] = s.r[i] + n * n;
    s.p[i + 1] = s.p[i] + n * (n + 1) / 2;
    s.t[i + 1] = s.t[i] + n * (n - 1) / 2;
  }
  s.Nr = s.t[L];
  s.m = s.p[L];
  return s;
}

// Copies an nr x nc block of the packed matrix A into the dense B. The cast serves submat's
// parameter type; A is the source here. Pair blocks are requested with the earlier block j as rows
// and the later block i as columns.
void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

// P (packed lower triangle of order n) += x S (dense, symmetric part read).
void add_packed(double* P, const double* S, int n, double x) {
  // Reads just S(k, l) with l <= k, column l starting at S[l * n], so S has to be symmetric for
  // the result to stand for the whole matrix.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) P[k * (k + 1) / 2 + l] += x * S[l * n + k];
}

// Gives the packed sum its trace meaning: for n = 2, (1/2) tr(Lambda R) = L00 R00 / 2 + L10 R10 +
// L11 R11 / 2, so packed entries 0 and 2 take the factor 1/2. It must run once per vector and
// after the last addition, since a second pass would halve again and a later addition would miss
// the factor.
void halve_diagonals(double* r, const int32_t* offsets, int L, const Layout& s) {
  for (int i = 0; i < L; ++i) {
    const int n = offsets[i + 1] - offsets[i];
    for (int k = 0; k < n; ++k) r[s.p[i] + k * (k + 1) / 2 + k] *= 0.5;
  }
}

double diagonal_sum(const double* A, int n) {
  double x = 0;
  // The step n + 1 moves one column right and one row down, from one diagonal element to the next.
  for (int i = 0; i < n; ++i) x += A[i * (n + 1)];
  return x;
}

void unit(double* A, int n) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = 1;
}

// The products below run over atom blocks of a few functions, where a
// general product's set-up costs more than its arithmetic: they are written
// out and form only the packed lower triangles they add to.

// Products of a pair block D (nj x ni) into the residual blocks j and i.
void add_pair(double* rj, double* ri, const double* D, int nj, int ni, double*) {
  // D[p * nj + k] is row k of column p, so this loop pairs rows of D and adds D D^T to block j.
  for (int k = 0; k < nj; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < ni; ++p) x += D[p * nj + k] * D[p * nj + l];
      rj[k * (k + 1) / 2 + l] += x;
    }
  // Here columns of D are paired, which adds D^T D to block i. One stored block D_ji thus serves
  // both residual blocks, and the callers visit each pair once.
  for (int k = 0; k < ni; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < nj; ++p) x += D[k * nj + p] * D[l * nj + p];
      ri[k * (k + 1) / 2 + l] += x;
    }
}

// Their changes: E D^T + D E^T into j, E^T D + D^T E into i.
void add_pair_change(double* rj, double* ri, const double* D, const double* E, int nj, int ni, double*) {
  // Product rule on D D^T. The two terms are transposes of each other, so their sum is symmetric
  // and the lower triangle carries all of it, even though E D^T alone is not symmetric.
  for (int k = 0; k < nj; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < ni; ++p) x += E[p * nj + k] * D[p * nj + l] + D[p * nj + k] * E[p * nj + l];
      rj[k * (k + 1) / 2 + l] += x;
    }
  for (int k = 0; k < ni; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < nj; ++p) x += E[k * nj + p] * D[l * nj + p] + D[k * nj + p] * E[l * nj + p];
      ri[k * (k + 1) / 2 + l] += x;
    }
}

// (D - I/2)^2 - I/4 into the block, D - I/2 given (symmetric).
void add_diagonal_block(double* ri, const double* Dh, int n, double*) {
  // With the shift, D^2 - D becomes a square minus a constant. For a 1 x 1 block, D = 1 or D = 0
  // gives 0.25 - 0.25 = 0, while D = 0.5 gives -0.25.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      // The constant -I/4 enters through the start value, so off-diagonal sums begin at zero.
      double x = k == l ? -0.25 : 0.0;
      for (int p = 0; p < n; ++p) x += Dh[p * n + k] * Dh[l * n + p];
      ri[k * (k + 1) / 2 + l] += x;
    }
}

// E Dh + Dh E into the block.
void add_diagonal_change(double* ri, const double* Dh, const double* E, int n, double*) {
  // The constant -I/4 has no derivative, and the change of D - I/2 is E itself, so E comes in
  // unshifted while Dh must already carry the shift.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < n; ++p) x += E[p * n + k] * Dh[l * n + p] + Dh[p * n + k] * E[l * n + p];
      ri[k * (k + 1) / 2 + l] += x;
    }
}

}  // namespace

// Forms each D_ji with j < i once and lets it feed both residual blocks, then adds the diagonal
// block with its own target q[i]. With L < 1 it returns and leaves r as it was.
void qm_t_ADDa1(double* r, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                int L, int flag) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  // The add helpers accumulate, and block j keeps receiving terms from later blocks i, so the
  // whole vector is cleared before the loop and not block by block.
  for (int64_t k = 0; k < s.m; ++k) r[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int big = nj > ni ? nj : ni;
      double* W = arena_alloc<double>(int64_t{nj} * ni + int64_t{big} * big);
      double* S = W + nj * ni;
      block_of(F, W, N, oj, oi, nj, ni);
      // The density block overwrites the F block in the same buffer, as F is not needed again for
      // this pair.
      qm_t_Da1ij(W, W, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      add_pair(r + s.p[j], r + s.p[i], W, nj, ni, S);
      arena_free(W);
    }
    double* W = arena_alloc<double>(3 * ni * ni);
    double *D = W + ni * ni, *S = D + ni * ni;
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Da1ii(D, W, c + s.r[i], a + oi, ni, 1, q[i], flag);
    // Shifts D_ii to D_ii - I/2, the form add_diagonal_block expects.
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    add_diagonal_block(r + s.p[i], D, ni, S);
    arena_free(W);
  }
  halve_diagonals(r, offsets, L, s);
}

// Works in two passes. The first sums traces over the diagonal blocks to find the multiplier mu
// shared by all blocks; the second builds the residual with it. The diagonal blocks are formed
// again in the second pass instead of being kept.
void qm_t_ADDa1Q(double* r, const double* c, const double* a, const double* F, const int32_t* offsets, int L,
                 double Ntot, int flag) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  double SZ = 0, SD = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    double* W = arena_alloc<double>(2 * ni * ni);
    double* Z = W + ni * ni;
    unit(Z, ni);
    // The diagonal block is treated as a pair of block i with itself. Applied to the unit matrix
    // this yields Z_i, the factor of mu in D_ii; applied to the F block below it yields D_ii - I/2
    // without the mu term.
    qm_t_Da1ij(Z, Z, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, flag);
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Da1ij(W, W, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, flag);
    SZ += diagonal_sum(Z, ni);
    // The kernel's block lacks the I/2 of the density, so its trace ni / 2 is added back to count
    // functions correctly.
    SD += diagonal_sum(W, ni) + 0.5 * ni;
    arena_free(W);
  }
  // Solves SD + mu SZ = Ntot, which requires a nonzero SZ. For example Ntot = 4, SD = 3 and SZ =
  // -2 give mu = -0.5, and 3 + (-0.5)(-2) = 4.
  const double mu = (Ntot - SD) / SZ;
  for (int64_t k = 0; k < s.m; ++k) r[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int big = nj > ni ? nj : ni;
      double* W = arena_alloc<double>(int64_t{nj} * ni + int64_t{big} * big);
      double* S = W + nj * ni;
      block_of(F, W, N, oj, oi, nj, ni);
      qm_t_Da1ij(W, W, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      add_pair(r + s.p[j], r + s.p[i], W, nj, ni, S);
      arena_free(W);
    }
    double* W = arena_alloc<double>(3 * ni * ni);
    double *Z = W + ni * ni, *S = Z + ni * ni;
    unit(Z, ni);
    qm_t_Da1ij(Z, Z, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, flag);
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Da1ij(W, W, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, flag);
    // Completes D_ii - I/2 = U_i + mu Z_i. No 0.5 is subtracted here, unlike in qm_t_ADDa1,
    // because the pair kernel never added it.
    for (int k = 0; k < ni * ni; ++k) W[k] += mu * Z[k];
    add_diagonal_block(r + s.p[i], W, ni, S);
    arena_free(W);
  }
  halve_diagonals(r, offsets, L, s);
}

// Follows the loops of qm_t_ADDa1 with each product replaced by its derivative. The F block stays
// in W, since both the density D and its change E are computed from it.
void qm_t_ADXa1(double* dr, const double* c, const double* a, const double* dc, const double* da, const double* F,
                const double* q, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  for (int64_t k = 0; k < s.m; ++k) dr[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int big = nj > ni ? nj : ni;
      double* W = arena_alloc<double>(3 * int64_t{nj} * ni + int64_t{big} * big);
      double *D = W + nj * ni, *E = D + nj * ni, *S = E + nj * ni;
      block_of(F, W, N, oj, oi, nj, ni);
      qm_t_Da1ij(D, W, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      qm_t_Xa1ij(E, W, c + s.r[j], c + s.r[i], a + oj, a + oi, dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni,
                 flag);
      add_pair_change(dr + s.p[j], dr + s.p[i], D, E, nj, ni, S);
      arena_free(W);
    }
    double* W = arena_alloc<double>(4 * ni * ni);
    double *D = W + ni * ni, *E = D + ni * ni, *S = E + ni * ni;
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Xa1ii(D, E, W, c + s.r[i], a + oi, dc + s.r[i], q[i], da + oi, ni, flag);
    // Only D is shifted; the shift is constant, so the change E is already right.
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    add_diagonal_change(dr + s.p[i], D, E, ni, S);
    arena_free(W);
  }
  halve_diagonals(dr, offsets, L, s);
}

// Turns the angle step into a step dc of the block rotations, then uses the raw direction form.
// The value step da needs no conversion.
void qm_t_ADXa1o(double* dr, const double* c, const double* a, const double* dtheta, const double* da, const double* F,
                 const double* q, const int32_t* offsets, int L, int flag) {
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  // Asks for at least one element, so an empty layout does not lead to a request of size zero.
  double* dc = arena_alloc<double>(Nc > 0 ? Nc : 1);
  qm_t_xca(dc, c, dtheta, offsets, L);
  qm_t_ADXa1(dr, c, a, dc, da, F, q, offsets, L, flag);
  arena_free(dc);
}

void qm_t_ADXa1Q(double* dr, const double* c, const double* a, const double* dc, const double* da, const double* F,
                 double Ntot, const int32_t* offsets, int L, int flag) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  // Z_i, U_i and their changes, formed in both passes.
  auto diagonal = [&](int i, double* Z, double* dZ, double* U, double* dU) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const double *ci = c + s.r[i], *dci = dc + s.r[i], *ai = a + oi, *dai = da + oi;
    unit(U, ni);
    qm_t_Da1ij(Z, U, ci, ci, ai, ai, ni, ni, 1, flag);
    qm_t_Xa1ij(dZ, U, ci, ci, ai, ai, dci, dci, dai, dai, ni, ni, flag);
    block_of(F, U, N, oi, oi, ni, ni);
    qm_t_Xa1ij(dU, U, ci, ci, ai, ai, dci, dci, dai, dai, ni, ni, flag);
    // Must come after dU, because it overwrites the F block that dU is computed from.
    qm_t_Da1ij(U, U, ci, ci, ai, ai, ni, ni, 1, flag);
  };
  double SZ = 0, SdZ = 0, SD = 0, SdD = 0;
  for (int i = 0; i < L; ++i) {
    const int ni = offsets[i + 1] - offsets[i];
    double* Z = arena_alloc<double>(4 * ni * ni);
    double *dZ = Z + ni * ni, *U = dZ + ni * ni, *dU = U + ni * ni;
    diagonal(i, Z, dZ, U, dU);
    SZ += diagonal_sum(Z, ni), SdZ += diagonal_sum(dZ, ni);
    // The trace of I/2 is constant, so it enters SD but not SdD.
    SD += diagonal_sum(U, ni) + 0.5 * ni, SdD += diagonal_sum(dU, ni);
    arena_free(Z);
  }
  // dmu follows from differentiating SD + mu SZ = Ntot at fixed Ntot: SdD + mu SdZ + SZ dmu = 0.
  // With SZ = 2, mu = 3, SdZ = 0.5 and SdD = 0.1 this gives dmu = -(1.5 + 0.1) / 2 = -0.8.
  const double mu = (Ntot - SD) / SZ, dmu = -(mu * SdZ + SdD) / SZ;
  for (int64_t k = 0; k < s.m; ++k) dr[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int big = nj > ni ? nj : ni;
      double* W = arena_alloc<double>(3 * int64_t{nj} * ni + int64_t{big} * big);
      double *D = W + nj * ni, *E = D + nj * ni, *S = E + nj * ni;
      block_of(F, W, N, oj, oi, nj, ni);
      qm_t_Da1ij(D, W, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, 1, flag);
      qm_t_Xa1ij(E, W, c + s.r[j], c + s.r[i], a + oj, a + oi, dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni,
                 flag);
      add_pair_change(dr + s.p[j], dr + s.p[i], D, E, nj, ni, S);
      arena_free(W);
    }
    const int mm = ni * ni;
    double* Z = arena_alloc<double>(5 * mm);
    double *dZ = Z + mm, *U = dZ + mm, *dU = U + mm, *S = dU + mm;
    diagonal(i, Z, dZ, U, dU);
    for (int k = 0; k < mm; ++k) {
      U[k] += mu * Z[k];
      // Product rule on mu Z. The dmu term couples a step in one block to the diagonal residuals
      // of the others.
      dU[k] += dmu * Z[k] + mu * dZ[k];
    }
    add_diagonal_change(dr + s.p[i], U, dU, ni, S);
    arena_free(Z);
  }
  halve_diagonals(dr, offsets, L, s);
}

void qm_t_ADXa1Qo(double* dr, const double* c, const double* a, const double* dtheta, const double* da, const double* F,
                  double Ntot, const int32_t* offsets, int L, int flag) {
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  double* dc = arena_alloc<double>(Nc > 0 ? Nc : 1);
  qm_t_xca(dc, c, dtheta, offsets, L);
  qm_t_ADXa1Q(dr, c, a, dc, da, F, Ntot, offsets, L, flag);
  arena_free(dc);
}

namespace {

// The pair parts of every Jacobian column (frame form), and the column
// pointers by parameter.
struct Columns {
  double* X;
  // Held by reference, so the Layout has to outlive the Columns built on it.
  const Layout& s;
  int64_t m;
  double* angle(int b, int x) const { return X + (s.t[b] + x) * m; }
  // Values follow the Nr angle columns. For blocks of 1 and 3 functions, value(2) starts at column
  // 5, while angle(1, 2) starts at column 2.
  double* value(int f) const { return X + (s.Nr + f) * m; }
};

// A pair's density depends on the angles and values of its two blocks alone, so each pair touches
// just those columns, and in them the rows of residual blocks j and i. Columns accumulate over the
// pairs, so X must be zero on entry.
void add_pair_columns(const Columns& X, const double* c, const double* a, const double* F, const int32_t* offsets,
                      int L) {
  const Layout& s = X.s;
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int ci = ni * (ni - 1) / 2;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int cj = nj * (nj - 1) / 2;
      const int64_t pm = int64_t{nj} * ni;
      const int big = nj > ni ? nj : ni;
      // Room for the F block, D and one pm-sized matrix per parameter, then scratch. With nj = 1
      // and ni = 3: pm = 3, cj = 0, ci = 3, so 3 * (2 + 0 + 3 + 1 + 3) = 27 plus 9 doubles.
      double* W = arena_alloc<double>(pm * (2 + cj + ci + nj + ni) + int64_t{big} * big);
      double *D = W + pm, *JKj = D + pm, *JKi = JKj + cj * pm, *Jej = JKi + ci * pm, *Jei = Jej + nj * pm,
             *S = Jei + ni * pm;
      block_of(F, W, N, oj, oi, nj, ni);
      qm_t_Xa1ijn(D, JKj, JKi, Jej, Jei, W, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni);
      auto add = [&](double* col, const double* E) { add_pair_change(col + s.p[j], col + s.p[i], D, E, nj, ni, S); };
      for (int x = 0; x < cj; ++x) add(X.angle(j, x), JKj + x * pm);
      for (int x = 0; x < ci; ++x) add(X.angle(i, x), JKi + x * pm);
      for (int x = 0; x < nj; ++x) add(X.value(oj + x), Jej + x * pm);
      for (int x = 0; x < ni; ++x) add(X.value(oi + x), Jei + x * pm);
      arena_free(W);
    }
  }
}

}  // namespace

void qm_t_ADXa1n(double* X, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                 int L) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  const int64_t m = s.m;
  for (int64_t k = 0; k < m * m; ++k) X[k] = 0;
  const Columns cols{X, s, m};
  add_pair_columns(cols, c, a, F, offsets, L);
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int ci = ni * (ni - 1) / 2;
    const int64_t mm = int64_t{ni} * ni;
    double* W = arena_alloc<double>(mm * (3 + ci + ni));
    double *D = W + mm, *S = D + mm, *JK = S + mm, *Je = JK + ci * mm;
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Xa1iin(D, JK, Je, W, c + s.r[i], a + oi, ni, q[i]);
    for (int k = 0; k < ni; ++k) D[k * (ni + 1)] -= 0.5;
    // The diagonal term of block i depends on that block's own parameters, hence the offset s.p[i]
    // in its own columns.
    for (int x = 0; x < ci; ++x) add_diagonal_change(cols.angle(i, x) + s.p[i], D, JK + x * mm, ni, S);
    for (int x = 0; x < ni; ++x) add_diagonal_change(cols.value(oi + x) + s.p[i], D, Je + x * mm, ni, S);
    arena_free(W);
  }
  // Gives each column the same halved diagonals as r, after pair and diagonal parts are both in.
  for (int64_t k = 0; k < m; ++k) halve_diagonals(X + k * m, offsets, L, s);
}

void qm_t_ADXa1Qn(double* X, const double* c, const double* a, const double* F, const int32_t* offsets, int L,
                  double Ntot) {
  if (L < 1) return;
  const Layout s = layout(offsets, L);
  const int N = offsets[L];
  const int64_t m = s.m;
  for (int64_t k = 0; k < m * m; ++k) X[k] = 0;
  const Columns cols{X, s, m};
  // Pair blocks do not contain mu, so their columns are the same as in the form with a target per
  // block.
  add_pair_columns(cols, c, a, F, offsets, L);
  // The common multiplier from the frame blocks Z_i = -(I d), -(M d) + I/2.
  double SZ = 0, SD = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    double* W = arena_alloc<double>(2 * int64_t{ni} * ni);
    double* Z = W + ni * ni;
    unit(Z, ni);
    qm_t_Da1ij(Z, Z, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, 0);
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Da1ij(W, W, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni, 1, 0);
    SZ += diagonal_sum(Z, ni);
    SD += diagonal_sum(W, ni) + 0.5 * ni;
    arena_free(W);
  }
  const double mu = (Ntot - SD) / SZ;
  // v = dr/dmu (Z_i D'_i + D'_i Z_i in every block) and, per parameter of a
  // block, its column at fixed mu and dmu = -tr(E) / SZ of the block's change.
  double* v = arena_alloc<double>(2 * m);
  double* dmu = v + m;
  for (int64_t k = 0; k < 2 * m; ++k) v[k] = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int ci = ni * (ni - 1) / 2;
    const int64_t mm = int64_t{ni} * ni;
    double* W = arena_alloc<double>(mm * (5 + 4 * (ci + ni)));
    double *Z = W + mm, *D = Z + mm, *S = D + mm, *I = S + mm, *JK = I + mm, *Je = JK + ci * mm, *ZK = Je + ni * mm,
           *Ze = ZK + ci * mm, *TK = Ze + ni * mm, *Te = TK + ci * mm;
    unit(I, ni);
    // With block i on both sides, the kernel returns separate derivatives for the left and the
    // right role. A parameter moves both at once, so the two sets are summed. TK and Te hold the
    // second set and are reused for the F block below.
    qm_t_Xa1ijn(Z, ZK, TK, Ze, Te, I, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni);
    for (int64_t x = 0; x < ci * mm; ++x) ZK[x] += TK[x];
    for (int64_t x = 0; x < ni * mm; ++x) Ze[x] += Te[x];
    block_of(F, W, N, oi, oi, ni, ni);
    qm_t_Xa1ijn(D, JK, TK, Je, Te, W, c + s.r[i], c + s.r[i], a + oi, a + oi, ni, ni);
    for (int64_t x = 0; x < ci * mm; ++x) JK[x] += TK[x];
    for (int64_t x = 0; x < ni * mm; ++x) Je[x] += Te[x];
    for (int64_t x = 0; x < mm; ++x) D[x] += mu * Z[x];  // D'_i = -(M d) + mu Z_i
    // The first call starts S afresh and the second adds to it. Z D' + D' Z is symmetric, as
    // add_packed requires.
    mulmm(Z, D, S, ni, ni, ni, 1, 0, F1, F1, F1);
    mulmm(D, Z, S, ni, ni, ni, 1, 1, F1, F1, F1);
    add_packed(v + s.p[i], S, ni, 1);
    // Turns E into the block's change at fixed mu, dU + mu dZ, before both uses. Other blocks do
    // not move with this parameter, so the trace of this single E gives the whole change of the
    // total.
    auto column = [&](double* col, double* E, const double* EZ, int64_t k) {
      for (int64_t x = 0; x < mm; ++x) E[x] += mu * EZ[x];
      add_diagonal_change(col + s.p[i], D, E, ni, S);
      dmu[k] = -diagonal_sum(E, ni) / SZ;
    };
    for (int x = 0; x < ci; ++x) column(cols.angle(i, x), JK + x * mm, ZK + x * mm, s.t[i] + x);
    for (int x = 0; x < ni; ++x) column(cols.value(oi + x), Je + x * mm, Ze + x * mm, s.Nr + oi + x);
    arena_free(W);
  }
  for (int64_t k = 0; k < m; ++k) {
    double* col = X + k * m;
    // Waits until v is complete over all blocks, since mu reaches each of them. v is not halved
    // yet, so it has to be added before the column's diagonals are halved.
    for (int64_t p = 0; p < m; ++p) col[p] += dmu[k] * v[p];
    halve_diagonals(col, offsets, L, s);
  }
  arena_free(v);
}

}  // namespace qv
