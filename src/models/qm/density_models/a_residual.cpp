// Idempotency residual of the a model and its derivatives.
//
// D_ji = -L_ji^-1(F_ji) (L_ij(Y) = d_i Y + Y d_j), D_ii = I/2 + U_i + mu Z_i
// with Z_i = -L_ii^-1(I), U_i = -L_ii^-1(F_ii) and mu = (N - sum tr(U_i +
// I/2)) / sum tr Z_i; R_i = sum_{j != i} D_ij D_ji + D'_ii^2 - I/4. The
// dependence of mu on d or F enters the adjoints as the shift omega I of the
// diagonal weights, omega = -sum <Z_i, G_ii> / sum tr Z_i. Pair solves go
// through the Kronecker sum (a_block_density.cpp). Tests: the diagonal
// blocks of D^2 - D of the assembled density, central differences in d and
// along F (tests/models/qm/density_models/a_residual_test.cpp).
#include "models/qm/density_models/a_residual.hpp"

#include <vector>

#include "models/qm/density_models/a_block_density.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int kF = kStoreFull;
constexpr int kT = kStoreTransposed;

// Layout of the packed diagonal-block parameters, shared by d, r, g, p and lambda.
struct ABlocks {
  std::vector<int64_t> o;  // first element of block i in d (and r)
  int64_t m = 0;
};

// Prefix sums of the packed block sizes, formed in 64 bits. Blocks of 2 and 3 functions give o =
// {0, 3, 9} and m = 9. An empty block repeats the previous offset, so a loop from o[i] to o[i + 1]
// does nothing for it.
ABlocks a_blocks(const int32_t* offsets, int L) {
  ABlocks s;
  s.o.assign(L + 1, 0);
  for (int i = 0; i < L; ++i) {
    const int64_t n = offsets[i + 1] - offsets[i];
    s.o[i + 1] = s.o[i] + n * (n + 1) / 2;
  }
  s.m = s.o[L];
  return s;
}

// Copies the nr x nc block at (r0, c0) of the packed matrix of order N into the dense B; put goes
// the other way through the same submat call with the last flag 0. The const_cast is needed
// because one pointer argument serves both directions.
void take(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void put(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

void identity(double* A, int n) {
  for (int k = 0; k < n * n; ++k) A[k] = 0;
  for (int k = 0; k < n; ++k) A[k * (n + 1)] = 1;
}

double tr(const double* A, int n) {
  double x = 0;
  for (int k = 0; k < n; ++k) x += A[k * (n + 1)];
  return x;
}

// Packed lower triangle += the dense symmetric S.
void add_lower(double* P, const double* S, int n) {
  // Reads only the elements (k, l) with k >= l of S, so the caller must have completed both halves
  // of a symmetrised product first.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) P[k * (k + 1) / 2 + l] += S[l * n + k];
}

// k (k + 3) / 2 is k (k + 1) / 2 + k, the packed place of (k, k): 0, 2, 5 and so on. An
// off-diagonal element stands once in the packed sum but twice in the full one, so halving the
// diagonal makes lambda . r exactly half the full sum. It must run once, after the last addition
// to the array.
void halve_block_diagonals(double* r, const ABlocks& s, const int32_t* offsets, int L) {
  for (int i = 0; i < L; ++i) {
    const int n = offsets[i + 1] - offsets[i];
    for (int k = 0; k < n; ++k) r[s.o[i] + k * (k + 3) / 2] *= 0.5;
  }
}

// Full symmetric block from its packed lower triangle.
void unpack(double* A, const double* p, int n) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) A[l * n + k] = A[k * n + l] = p[k * (k + 1) / 2 + l];
}

// Y Y^T into block j, Y^T Y into block i (Y nj x ni); or, with E, the changes.
void add_pair_products(double* rj, double* ri, const double* Y, const double* E, int nj, int ni, double* S) {
  // Without E the products are Y Y^T and Y^T Y. With E the first mulmm of each pair forms the term
  // with E on the left and the second adds the term with E on the right, which is the product rule
  // and restores the symmetry add_lower relies on. S holds an nj x nj and then an ni x ni result,
  // so it needs max(nj, ni)^2 doubles.
  const double* A = E ? E : Y;
  mulmm(A, Y, S, nj, ni, nj, 1, 0, kF, kT, kF);
  if (E) mulmm(Y, E, S, nj, ni, nj, 1, 1, kF, kT, kF);
  add_lower(rj, S, nj);
  mulmm(A, Y, S, ni, nj, ni, 1, 0, kT, kF, kF);
  if (E) mulmm(Y, E, S, ni, nj, ni, 1, 1, kT, kF, kF);
  add_lower(ri, S, ni);
}

// The common shift: S_Z, S_D and mu.
struct Shift {
  // SZ = sum tr Z_i, SD = sum tr(U_i + I/2). For positive definite d every Z_i = -d_i^-1 / 2 has a
  // negative trace, so SZ is below zero as soon as one block is not empty.
  double SZ = 0, SD = 0, mu = 0;
};

Shift shift(const double* d, const double* F, const int32_t* offsets, int L, double N, const ABlocks& s) {
  Shift x;
  const int n = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(2 * ni * ni);
    double* Y = B + ni * ni;
    identity(B, ni);
    qm_t_Daij(Y, B, d + s.o[i], d + s.o[i], ni, ni);
    x.SZ += tr(Y, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Daij(Y, B, d + s.o[i], d + s.o[i], ni, ni);
    x.SD += tr(Y, ni) + 0.5 * ni;
    arena_free(B);
  }
  x.mu = (N - x.SD) / x.SZ;
  return x;
}

}  // namespace

void qm_t_ADDaQ(double* r, const double* d, const double* F, const int32_t* offsets, int L, double N) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  // mu couples all the blocks, so it has to be complete before any diagonal block of D can be
  // formed; the off-diagonal blocks do not depend on it.
  const Shift x = shift(d, F, offsets, L, N, s);
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    // Clearing inside the loop is enough because j < i: a pair adds only to block i, cleared here,
    // and to block j, cleared in an earlier pass. Visiting pairs with j > i would wipe
    // contributions already added.
    for (int64_t k = s.o[i]; k < s.o[i + 1]; ++k) r[k] = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, big = nj > ni ? nj : ni;
      // The tail S is sized by the larger block, as it serves both products of the pair: for nj =
      // 2 and ni = 5 that is 2 * 10 + 25 = 45 doubles.
      double* B = arena_alloc<double>(2 * nj * ni + big * big);
      double *Y = B + nj * ni, *S = Y + nj * ni;
      take(F, B, n, oj, oi, nj, ni);
      qm_t_Daij(Y, B, d + s.o[j], d + s.o[i], nj, ni);
      add_pair_products(r + s.o[j], r + s.o[i], Y, nullptr, nj, ni, S);
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(4 * q);
    double *Z = B + q, *D = Z + q, *S = D + q;
    identity(B, ni);
    qm_t_Daij(Z, B, d + s.o[i], d + s.o[i], ni, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Daij(D, B, d + s.o[i], d + s.o[i], ni, ni);
    // D is here U_i + mu Z_i, the diagonal block without its I/2. With D_ii = I/2 + D', D_ii^2 -
    // D_ii = D'^2 - I/4, which is why 0.25 leaves the diagonal below.
    for (int k = 0; k < q; ++k) D[k] += x.mu * Z[k];
    mulmm(D, D, S, ni, ni, ni, 1, 0, kF, kF, kF);
    for (int k = 0; k < ni; ++k) S[k * (ni + 1)] -= 0.25;
    add_lower(r + s.o[i], S, ni);
    arena_free(B);
  }
  // Has to wait for the whole loop, since block j still receives products from every later i.
  halve_block_diagonals(r, s, offsets, L);
}

void qm_t_ADXaQ(double* dr, const double* d, const double* p, const double* F, const int32_t* offsets, int L,
                double N) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  // Repeats the solves at the unperturbed d; the first loop then needs only the traces of dZ_i and
  // dU_i along p to find the change of mu.
  const Shift x = shift(d, F, offsets, L, N, s);
  double SdZ = 0, SdU = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(2 * ni * ni);
    double* E = B + ni * ni;
    identity(B, ni);
    // The diagonal block has A_a = A_b = d_i, so the direction p_i is passed for both sides as
    // well.
    qm_t_Xaij(E, B, d + s.o[i], d + s.o[i], p + s.o[i], p + s.o[i], ni, ni);
    SdZ += tr(E, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Xaij(E, B, d + s.o[i], d + s.o[i], p + s.o[i], p + s.o[i], ni, ni);
    SdU += tr(E, ni);
    arena_free(B);
  }
  // The trace sum (tr U_i + mu tr Z_i) is held at N minus a constant. Its differential SdU + mu
  // SdZ + dmu SZ = 0 gives dmu. The second loop needs the finished value, hence two passes over
  // the blocks.
  const double dmu = -(x.mu * SdZ + SdU) / x.SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int64_t k = s.o[i]; k < s.o[i + 1]; ++k) dr[k] = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, big = nj > ni ? nj : ni;
      double* B = arena_alloc<double>(3 * nj * ni + big * big);
      double *Y = B + nj * ni, *E = Y + nj * ni, *S = E + nj * ni;
      take(F, B, n, oj, oi, nj, ni);
      qm_t_Daij(Y, B, d + s.o[j], d + s.o[i], nj, ni);
      qm_t_Xaij(E, B, d + s.o[j], d + s.o[i], p + s.o[j], p + s.o[i], nj, ni);
      add_pair_products(dr + s.o[j], dr + s.o[i], Y, E, nj, ni, S);
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(7 * q);
    double *Z = B + q, *dZ = Z + q, *D = dZ + q, *E = D + q, *S = E + q, *I = S + q;
    identity(I, ni);
    qm_t_Daij(Z, I, d + s.o[i], d + s.o[i], ni, ni);
    qm_t_Xaij(dZ, I, d + s.o[i], d + s.o[i], p + s.o[i], p + s.o[i], ni, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Daij(D, B, d + s.o[i], d + s.o[i], ni, ni);
    qm_t_Xaij(E, B, d + s.o[i], d + s.o[i], p + s.o[i], p + s.o[i], ni, ni);
    for (int k = 0; k < q; ++k) {
      D[k] += x.mu * Z[k];
      // Change of U_i + mu Z_i: E already holds dU_i, and both factors of mu Z_i vary. Z must
      // still be the unperturbed solution here.
      E[k] += dmu * Z[k] + x.mu * dZ[k];
    }
    // E D + D E is the change of D'^2. The constant -I/4 drops out, so nothing is taken from the
    // diagonal as in qm_t_ADDaQ.
    mulmm(E, D, S, ni, ni, ni, 1, 0, kF, kF, kF);
    mulmm(D, E, S, ni, ni, ni, 1, 1, kF, kF, kF);
    add_lower(dr + s.o[i], S, ni);
    arena_free(B);
  }
  halve_block_diagonals(dr, s, offsets, L);
}

// Builds the matrix whose product with p is the dr of qm_t_ADXaQ. Three parts are added: pair
// blocks with mu absent, diagonal blocks at fixed mu, and the response of mu, which fills rows of
// every block in every column. The diagonal halving comes last, column by column.
void qm_t_ADXanQ(double* X, const double* d, const double* F, const int32_t* offsets, int L, double N) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  const int64_t m = s.m;
  // The whole matrix is cleared at the start, because each column collects terms from several
  // passes of the loop over i.
  for (int64_t k = 0; k < m * m; ++k) X[k] = 0;
  // tZ and tU collect tr dZ_i and tr dU_i by each packed element; an element of block i changes
  // only the traces of that block, so each entry is written once.
  double* tZ = arena_alloc<double>(2 * m);
  double* tU = tZ + m;
  double SZ = 0, SD = 0;
  // Z_i or U_i (V = I or F_ii) and the derivatives by block i's elements, both sides added.
  auto diagonal_columns = [&](double* Y, double* J, const double* V, int i, int ni) {
    const int q = ni * ni, c = ni * (ni + 1) / 2;
    // Jb receives the columns for the right-hand side A_b. The same d_i stands on both sides, so
    // the total derivative is the sum of the two. The c columns of q doubles grow as n^4 / 2 (55 *
    // 100 for ni = 10), hence the 64-bit product.
    double* Jb = arena_alloc<double>(int64_t{c} * q);
    qm_t_Xaijn(Y, J, Jb, V, d + s.o[i], d + s.o[i], ni, ni);
    for (int64_t k = 0; k < int64_t{c} * q; ++k) J[k] += Jb[k];
    arena_free(Jb);
  };
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni, c = ni * (ni + 1) / 2;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(2 * q + int64_t{c} * q);
    double *Y = B + q, *J = Y + q;
    identity(B, ni);
    diagonal_columns(Y, J, B, i, ni);
    SZ += tr(Y, ni);
    for (int k = 0; k < c; ++k) tZ[s.o[i] + k] = tr(J + k * q, ni);
    take(F, B, n, oi, oi, ni, ni);
    diagonal_columns(Y, J, B, i, ni);
    SD += tr(Y, ni) + 0.5 * ni;
    for (int k = 0; k < c; ++k) tU[s.o[i] + k] = tr(J + k * q, ni);
    arena_free(B);
  }
  const double mu = (N - SD) / SZ;
  // Overwrites the traces with the response of mu, by the same relation as dmu in qm_t_ADXaQ; from
  // here on tZ no longer holds traces.
  for (int64_t k = 0; k < m; ++k) tZ[k] = -(mu * tZ[k] + tU[k]) / SZ;  // dmu by element k
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int ci = ni * (ni + 1) / 2;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, big = nj > ni ? nj : ni;
      const int cj = nj * (nj + 1) / 2, q = nj * ni;
      // Jj has one column per element of d_j and Ji one per element of d_i, each a change of the
      // nj x ni block Y; S again takes the larger square.
      double* B = arena_alloc<double>(2 * q + int64_t{cj + ci} * q + big * big);
      double *Y = B + q, *Jj = Y + q, *Ji = Jj + int64_t{cj} * q, *S = Ji + int64_t{ci} * q;
      take(F, B, n, oj, oi, nj, ni);
      qm_t_Xaijn(Y, Jj, Ji, B, d + s.o[j], d + s.o[i], nj, ni);
      for (int k = 0; k < cj; ++k) {
        // An element of d_j changes D_ji and with it both R_j and R_i, so its column gets rows in
        // both blocks. The loop over ci does the same for the elements of d_i.
        double* col = X + (s.o[j] + k) * m;
        add_pair_products(col + s.o[j], col + s.o[i], Y, Jj + k * q, nj, ni, S);
      }
      for (int k = 0; k < ci; ++k) {
        double* col = X + (s.o[i] + k) * m;
        add_pair_products(col + s.o[j], col + s.o[i], Y, Ji + k * q, nj, ni, S);
      }
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(4 * q + int64_t{2 * ci} * q);
    double *Z = B + q, *D = Z + q, *S = D + q, *JZ = S + q, *JU = JZ + int64_t{ci} * q;
    identity(B, ni);
    diagonal_columns(Z, JZ, B, i, ni);
    take(F, B, n, oi, oi, ni, ni);
    diagonal_columns(D, JU, B, i, ni);
    for (int k = 0; k < q; ++k) D[k] += mu * Z[k];
    for (int k = 0; k < ci; ++k) {
      // The columns of JU are turned in place from dU_i into the change of U_i + mu Z_i at fixed
      // mu. The part through dmu is left for the rank-one style update after this loop.
      double* E = JU + k * q;
      for (int t = 0; t < q; ++t) E[t] += mu * JZ[k * q + t];
      mulmm(E, D, S, ni, ni, ni, 1, 0, kF, kF, kF);
      mulmm(D, E, S, ni, ni, ni, 1, 1, kF, kF, kF);
      add_lower(X + (s.o[i] + k) * m + s.o[i], S, ni);
    }
    // mu depends on every element of d.
    mulmm(Z, D, S, ni, ni, ni, 1, 0, kF, kF, kF);
    // S = Z D + D Z is the change of D'^2 per unit of mu. Multiplied by tZ[col] it goes into the
    // rows of block i for all m columns, those of other blocks included.
    mulmm(D, Z, S, ni, ni, ni, 1, 1, kF, kF, kF);
    for (int64_t col = 0; col < m; ++col)
      for (int k = 0; k < ni; ++k)
        for (int l = 0; l <= k; ++l) X[col * m + s.o[i] + k * (k + 1) / 2 + l] += tZ[col] * S[l * ni + k];
    arena_free(B);
  }
  for (int64_t col = 0; col < m; ++col) halve_block_diagonals(X + col * m, s, offsets, L);
  arena_free(tZ);
}

// Reverse-mode counterpart of a change of D along d: a single qm_t_Gaij per block replaces one
// solve per element. The first loop gathers <Z_i, W_ii>, from which omega follows.
void qm_t_GDaQ(double* g, const double* d, const double* W, const double* F, const int32_t* offsets, int L, double N) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  const Shift x = shift(d, F, offsets, L, N, s);
  double cW = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(3 * ni * ni);
    double *Z = B + ni * ni, *Wb = Z + ni * ni;
    identity(B, ni);
    qm_t_Daij(Z, B, d + s.o[i], d + s.o[i], ni, ni);
    take(W, Wb, n, oi, oi, ni, ni);
    cW += dotseq(Z, Wb, ni * ni);
    arena_free(B);
  }
  // A change of mu adds dmu sum <Z_i, W_ii>, and dmu is itself -sum tr(dU_i + mu dZ_i) / SZ. The
  // product equals <omega I, dU_i + mu dZ_i> summed over i, so the response of mu reduces to a
  // shift of the weights.
  const double omega = -cW / x.SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int64_t k = s.o[i]; k < s.o[i + 1]; ++k) g[k] = 0;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      double* B = arena_alloc<double>(2 * q);
      double* Wb = B + q;
      take(F, B, n, oj, oi, nj, ni);
      take(W, Wb, n, oj, oi, nj, ni);
      for (int k = 0; k < q; ++k) Wb[k] *= 2;  // the block (i, j) of the both-triangles sum
      qm_t_Gaij(g + s.o[j], g + s.o[i], Wb, B, d + s.o[j], d + s.o[i], nj, ni);
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(2 * q);
    double* Wb = B + q;
    take(F, B, n, oi, oi, ni, ni);
    take(W, Wb, n, oi, oi, ni, ni);
    for (int k = 0; k < ni; ++k) {
      // U_i + mu Z_i = -L_ii^-1(F_ii + mu I), so shifting the source covers both solutions in one
      // call. The source takes mu and the weight takes omega; they are not interchangeable.
      B[k * (ni + 1)] += x.mu;
      Wb[k * (ni + 1)] += omega;
    }
    // Both outputs point at g_i on purpose: d_i is the left and the right matrix of the pair, and
    // qm_t_Gaij adds to each.
    qm_t_Gaij(g + s.o[i], g + s.o[i], Wb, B, d + s.o[i], d + s.o[i], ni, ni);
    arena_free(B);
  }
  // Symmetric-matrix gradient to the derivative by the packed elements.
  halve_block_diagonals(g, s, offsets, L);
  // Off-diagonal elements come out of qm_t_Gaij as half the packed derivative and are doubled
  // here; a diagonal element has just been halved, and 0.5 * 2 leaves it as it was.
  for (int64_t k = 0; k < s.m; ++k) g[k] *= 2;
}

// At fixed d the density is affine in F and L^-1 is self-adjoint, so the derivative is the same
// solve applied to W in place of F. Neither F nor N is needed, and mu enters only through the
// shift omega.
void qm_t_PDaQ(double* P, const double* W, const double* d, const int32_t* offsets, int L) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  double SZ = 0, cW = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(3 * ni * ni);
    double *Z = B + ni * ni, *Wb = Z + ni * ni;
    identity(B, ni);
    qm_t_Daij(Z, B, d + s.o[i], d + s.o[i], ni, ni);
    take(W, Wb, n, oi, oi, ni, ni);
    SZ += tr(Z, ni);
    cW += dotseq(Z, Wb, ni * ni);
    arena_free(B);
  }
  const double omega = -cW / SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      double* B = arena_alloc<double>(2 * q);
      double* Y = B + q;
      // No factor 2 here, unlike qm_t_GDaQ: P is summed over both triangles, so the mirrored block
      // carries the other half.
      take(W, B, n, oj, oi, nj, ni);
      qm_t_Daij(Y, B, d + s.o[j], d + s.o[i], nj, ni);
      put(P, Y, n, oj, oi, nj, ni);
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(2 * q);
    double* Y = B + q;
    take(W, B, n, oi, oi, ni, ni);
    for (int k = 0; k < ni; ++k) B[k * (ni + 1)] += omega;
    qm_t_Daij(Y, B, d + s.o[i], d + s.o[i], ni, ni);
    put(P, Y, n, oi, oi, ni, ni);
    arena_free(B);
  }
}

void qm_t_PDDaQ(double* P, const double* F, const double* lambda, const double* d, const int32_t* offsets, int L,
                double N) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  const int n = offsets[L];
  const Shift x = shift(d, F, offsets, L, N, s);
  double c1 = 0, c2 = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi, q = ni * ni;
    if (ni <= 0) continue;
    double* B = arena_alloc<double>(5 * q);
    double *Z = B + q, *U = Z + q, *Li = U + q, *S = Li + q;
    identity(B, ni);
    qm_t_Daij(Z, B, d + s.o[i], d + s.o[i], ni, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Daij(U, B, d + s.o[i], d + s.o[i], ni, ni);
    unpack(Li, lambda + s.o[i], ni);
    mulmm(Li, U, S, ni, ni, ni, 1, 0, kF, kF, kF);
    // c1 = sum <Z_i, Lambda_i U_i> and c2 = sum <Z_i, Lambda_i Z_i>, so c1 + mu c2 is sum <Z_i,
    // Lambda_i D'_i>. Z_i is symmetric, so the product need not be symmetrised before this
    // contraction.
    c1 += dotseq(Z, S, q);
    mulmm(Li, Z, S, ni, ni, ni, 1, 0, kF, kF, kF);
    c2 += dotseq(Z, S, q);
    arena_free(B);
  }
  const double omega = -(c1 + x.mu * c2) / x.SZ;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj, q = nj * ni;
      double* B = arena_alloc<double>(4 * q + nj * nj + ni * ni);
      double *Y = B + q, *G = Y + q, *Pb = G + q, *Lj = Pb + q, *Li = Lj + nj * nj;
      take(F, B, n, oj, oi, nj, ni);
      qm_t_Daij(Y, B, d + s.o[j], d + s.o[i], nj, ni);
      unpack(Lj, lambda + s.o[j], nj);
      unpack(Li, lambda + s.o[i], ni);
      // For Y = D_ji, dS = <dY, Lambda_j Y + Y Lambda_i>. The factor 0.5 splits this between the
      // two triangles over which P is summed.
      mulmm(Lj, Y, G, nj, nj, ni, 0.5, 0, kF, kF, kF);
      mulmm(Y, Li, G, nj, ni, ni, 0.5, 1, kF, kF, kF);
      // Y is consumed by the two products above and may now take the result.
      qm_t_Daij(Y, G, d + s.o[j], d + s.o[i], nj, ni);
      // P is accumulated, so the block is read, increased and written back; qm_t_PDaQ overwrites
      // instead.
      take(P, Pb, n, oj, oi, nj, ni);
      for (int k = 0; k < q; ++k) Pb[k] += Y[k];
      put(P, Pb, n, oj, oi, nj, ni);
      arena_free(B);
    }
    const int q = ni * ni;
    double* B = arena_alloc<double>(6 * q);
    double *Z = B + q, *D = Z + q, *Li = D + q, *G = Li + q, *Pb = G + q;
    identity(B, ni);
    qm_t_Daij(Z, B, d + s.o[i], d + s.o[i], ni, ni);
    take(F, B, n, oi, oi, ni, ni);
    qm_t_Daij(D, B, d + s.o[i], d + s.o[i], ni, ni);
    for (int k = 0; k < q; ++k) D[k] += x.mu * Z[k];
    unpack(Li, lambda + s.o[i], ni);
    mulmm(Li, D, G, ni, ni, ni, 1, 0, kF, kF, kF);
    // Averages Lambda_i D' with its transpose, the weight that (1/2) tr(Lambda_i d(D'^2)) puts on
    // dD'. The shift omega then follows as in qm_t_PDaQ.
    tposm(G, G, ni, 0.5, 0.5);
    for (int k = 0; k < ni; ++k) G[k * (ni + 1)] += omega;
    qm_t_Daij(D, G, d + s.o[i], d + s.o[i], ni, ni);
    take(P, Pb, n, oi, oi, ni, ni);
    for (int k = 0; k < q; ++k) Pb[k] += D[k];
    put(P, Pb, n, oi, oi, ni, ni);
    arena_free(B);
  }
}

void qm_t_Eaa(double* E, double* g, const double* d, const int32_t* offsets, int L, double w) {
  if (L < 1) return;
  const ABlocks s = a_blocks(offsets, L);
  for (int i = 0; i < L; ++i) {
    const int ni = offsets[i + 1] - offsets[i];
    // g_i first serves as storage for d_i - I/2, so g must not alias d. E is added to and has to
    // be initialised by the caller, while g is overwritten.
    double* gi = g + s.o[i];
    for (int64_t k = s.o[i]; k < s.o[i + 1]; ++k) g[k] = d[k];
    for (int k = 0; k < ni; ++k) gi[k * (k + 3) / 2] -= 0.5;
    double x = 0;
    for (int k = 0; k < ni; ++k)
      for (int l = 0; l <= k; ++l) x += (k == l ? 1.0 : 2.0) * gi[k * (k + 1) / 2 + l] * gi[k * (k + 1) / 2 + l];
    *E += w * x;
    // An off-diagonal x counts twice in the sum, so its derivative is 4 w x; a diagonal one counts
    // once and the next line brings it to 2 w x. With w = 1 and d = 0.7 on the diagonal, x = 0.2,
    // E grows by 0.04 and g = 0.4.
    for (int64_t k = s.o[i]; k < s.o[i + 1]; ++k) g[k] *= 4 * w;
    for (int k = 0; k < ni; ++k) gi[k * (k + 3) / 2] *= 0.5;
  }
}

}  // namespace qv
