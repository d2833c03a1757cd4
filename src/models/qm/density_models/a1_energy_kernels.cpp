// Energy kernels of the a1 density: E = sum_i <W_ii, D_ii> + 2 sum_{j<i}
// <W_ji, D_ji>, so each pair enters with the weight 2 W_ji. The F-gradient
// of a pair is -L_ji^-1(W_ji) (the map is self-adjoint), of a diagonal block
// the adjoint of the traceless map; in the Q form the weight shift omega I,
// omega = -sum <Z_i, W_ii> / sum tr Z_i, removes the common multiplier's
// dependence. Tests: central differences of the energy and the gradients
// (tests/models/qm/density_models/a1_energy_kernels_test.cpp).
#include "models/qm/density_models/a1_energy_kernels.hpp"

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "models/qm/density_models/a1_gradients.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// The last argument of submat picks the direction: 1 takes the block out of the packed matrix, 0
// in block_to puts it back. The const_cast is there because one routine serves both.
void block_of(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}
void block_to(double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  submat(A, B, N, N, kStorePacked, r0, c0, nr, nc, 0);
}

// Start of block b in c, where the blocks lie one after another as full squares. For block sizes
// 1, 5, 4 block 2 starts at 1 + 25 = 26, and b = L gives the whole length.
int64_t squares(const int32_t* offsets, int b) {
  int64_t s = 0;
  for (int c = 0; c < b; ++c) s += int64_t{offsets[c + 1] - offsets[c]} * (offsets[c + 1] - offsets[c]);
  return s;
}

void unit(double* A, int n, double x) {
  for (int i = 0; i < n * n; ++i) A[i] = 0;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] = x;
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// Calls pair(i, j, ...) for every j < i with the F (or W) and W blocks taken
// out, then diag(i, ...) with the diagonal blocks, in the common order.
template <class Pair, class Diagonal>
void sweep(const double* F, const double* W, const int32_t* offsets, int L, Pair pair, Diagonal diag) {
  const int N = offsets[L];
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      if (nj == 0 || ni == 0) continue;
      // One allocation holds both blocks, Wb right behind Fb, and freeing Fb releases the two.
      double* Fb = arena_alloc<double>(2 * int64_t{nj} * ni);
      double* Wb = Fb + nj * ni;
      if (F) block_of(F, Fb, N, oj, oi, nj, ni);
      if (W) block_of(W, Wb, N, oj, oi, nj, ni);
      // The smaller index goes first: the blocks have the rows of j and the columns of i, and the
      // lambdas name their arguments in that order.
      pair(j, i, oj, oi, nj, ni, Fb, Wb);
      arena_free(Fb);
    }
    if (ni == 0) continue;
    double* Fb = arena_alloc<double>(2 * int64_t{ni} * ni);
    double* Wb = Fb + ni * ni;
    if (F) block_of(F, Fb, N, oi, oi, ni, ni);
    if (W) block_of(W, Wb, N, oi, oi, ni, ni);
    diag(i, oi, ni, Fb, Wb);
    arena_free(Fb);
  }
}

// At least 1, so that the callers never ask the arena for an empty array.
int32_t count_c(const int32_t* offsets, int L) {
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  return Nc > 0 ? Nc : 1;
}

}  // namespace

void qm_t_EDa1(double* E, const double* c, const double* a, const double* W, const double* F, const double* q,
               const int32_t* offsets, int L) {
  *E = 0;
  if (L < 1) return;
  sweep(
      F, W, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double* Fb, double* Wb) {
        // The density block replaces Fb in place; it depends on the parameters of blocks j and i
        // but on no target.
        qm_t_Da1ij(Fb, Fb, c + squares(offsets, j), c + squares(offsets, i), a + oj, a + oi, nj, ni, 1, 1);
        *E += 2 * dotseq(Fb, Wb, nj * ni);
      },
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        double* D = arena_alloc<double>(int64_t{ni} * ni);
        // Only the diagonal blocks see a target: q[i] fixes the trace of block i, and D needs its
        // own array here.
        qm_t_Da1ii(D, Fb, c + squares(offsets, i), a + oi, ni, 1, q[i], 1);
        *E += dotseq(D, Wb, ni * ni);
        arena_free(D);
      });
}

void qm_t_GDa1(double* gc, double* ga, const double* c, const double* a, const double* W, const double* F,
               const double* q, const int32_t* offsets, int L) {
  if (L < 1) return;
  // The block kernels add to their outputs, and a block's gradient gathers terms from its pairs
  // with every other block as well as its own, so both arrays start at zero.
  for (int64_t k = 0; k < squares(offsets, L); ++k) gc[k] = 0;
  for (int k = 0; k < offsets[L]; ++k) ga[k] = 0;
  sweep(
      F, W, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double* Fb, double* Wb) {
        // The doubled weight stands for the mirror block (i, j), which the sweep does not visit.
        for (int k = 0; k < nj * ni; ++k) Wb[k] *= 2;
        const int64_t rj = squares(offsets, j), ri = squares(offsets, i);
        qm_t_Ga1ij(gc + rj, gc + ri, ga + oj, ga + oi, Wb, Fb, c + rj, c + ri, a + oj, a + oi, nj, ni, 1);
      },
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        const int64_t ri = squares(offsets, i);
        qm_t_Ga1ii(gc + ri, ga + oi, Wb, Fb, c + ri, a + oi, q[i], ni, 1);
      });
}

// The gradient by the elements of c is formed first and then carried to the angles by qm_t_gca;
// the values of a need no conversion, so ga is filled directly.
void qm_t_GDa1o(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* F,
                const double* q, const int32_t* offsets, int L) {
  double* gc = arena_alloc<double>(count_c(offsets, L));
  qm_t_GDa1(gc, ga, c, a, W, F, q, offsets, L);
  qm_t_gca(gtheta, gc, c, offsets, L);
  arena_free(gc);
}

// Two sweeps are needed: the multiplier mu and the shift omega depend on sums over all diagonal
// blocks, and they must be known before any diagonal block can add its gradient.
void qm_t_GDa1Q(double* gc, double* ga, const double* c, const double* a, const double* W, const double* F,
                const int32_t* offsets, int L, double N) {
  if (L < 1) return;
  double SZ = 0, SD = 0, SW = 0;
  sweep(
      F, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        double* Z = arena_alloc<double>(int64_t{ni} * ni);
        const double* ci = c + squares(offsets, i);
        unit(Z, ni, 1);
        // The diagonal block is treated as a pair of the block with itself, without a trace
        // condition. Z, the image of the unit matrix, is the change of the density block per unit
        // of mu.
        qm_t_Da1ij(Z, Z, ci, ci, a + oi, a + oi, ni, ni, 1, 1);
        qm_t_Da1ij(Fb, Fb, ci, ci, a + oi, a + oi, ni, ni, 1, 1);
        SZ += diagonal_sum(Z, ni);
        // SD is the trace at mu = 0; each function brings 1/2 besides the trace of the mapped F
        // block.
        SD += diagonal_sum(Fb, ni) + 0.5 * ni;
        SW += dotseq(Z, Wb, ni * ni);
        arena_free(Z);
      });
  // The map is linear, so the total trace is SD + mu SZ, and mu sets it to N: with SD = 3, SZ =
  // -0.5 and N = 4, mu = -2. Omega makes the sum of <Z_i, W_ii + omega I> zero, so a change of mu
  // with c and a has no first-order effect; as the total trace is fixed, the shift leaves the
  // gradient itself unchanged. SZ must not be zero.
  const double mu = (N - SD) / SZ, omega = -SW / SZ;
  for (int64_t k = 0; k < squares(offsets, L); ++k) gc[k] = 0;
  for (int k = 0; k < offsets[L]; ++k) ga[k] = 0;
  sweep(
      F, W, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double* Fb, double* Wb) {
        for (int k = 0; k < nj * ni; ++k) Wb[k] *= 2;
        const int64_t rj = squares(offsets, j), ri = squares(offsets, i);
        qm_t_Ga1ij(gc + rj, gc + ri, ga + oj, ga + oi, Wb, Fb, c + rj, c + ri, a + oj, a + oi, nj, ni, 1);
      },
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        const int64_t ri = squares(offsets, i);
        // Both shifts go on the diagonals of the copies: mu completes F, omega the weight.
        for (int k = 0; k < ni; ++k) Fb[k * (ni + 1)] += mu, Wb[k * (ni + 1)] += omega;
        // Passing the same block as both sides adds the left and the right contribution into one
        // place. The weight is not doubled, since a diagonal block occurs once in E.
        qm_t_Ga1ij(gc + ri, gc + ri, ga + oi, ga + oi, Wb, Fb, c + ri, c + ri, a + oi, a + oi, ni, ni, 1);
      });
}

void qm_t_GDa1Qo(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* F,
                 const int32_t* offsets, int L, double N) {
  double* gc = arena_alloc<double>(count_c(offsets, L));
  qm_t_GDa1Q(gc, ga, c, a, W, F, offsets, L, N);
  qm_t_gca(gtheta, gc, c, offsets, L);
  arena_free(gc);
}

// F is handed to the sweep twice because it serves as both matrix and weight; the second copy can
// then be doubled for the pairs while the first stays as it is.
void qm_t_YDa1(double* gcx, double* gax, const double* c, const double* a, const double* dc, const double* da,
               const double* F, const double* q, const int32_t* offsets, int L) {
  if (L < 1) return;
  for (int64_t k = 0; k < squares(offsets, L); ++k) gcx[k] = 0;
  for (int k = 0; k < offsets[L]; ++k) gax[k] = 0;
  sweep(
      F, F, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double* Fb, double* Wb) {
        for (int k = 0; k < nj * ni; ++k) Wb[k] *= 2;
        const int64_t rj = squares(offsets, j), ri = squares(offsets, i);
        qm_t_Ya1ij(gcx + rj, gcx + ri, gax + oj, gax + oi, Wb, Fb, c + rj, c + ri, a + oj, a + oi, dc + rj, dc + ri,
                   da + oj, da + oi, nj, ni, 1);
      },
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        const int64_t ri = squares(offsets, i);
        double* dW = arena_alloc<double>(int64_t{ni} * ni);
        // The weight does not change along the direction, so its derivative is given as zero.
        for (int k = 0; k < ni * ni; ++k) dW[k] = 0;
        qm_t_Ya1ii(gcx + ri, gax + oi, Wb, dW, Fb, c + ri, a + oi, dc + ri, da + oi, ni, 1, q[i]);
        arena_free(dW);
      });
}

void qm_t_YDa1o(double* gthetax, double* gax, const double* c, const double* a, const double* dtheta, const double* da,
                const double* F, const double* q, const int32_t* offsets, int L) {
  const int32_t Nc = count_c(offsets, L);
  const int n = offsets[L];
  // One allocation holds dc, g0 and gx with Nc doubles each and then ga0 with n.
  double* dc = arena_alloc<double>(3 * int64_t{Nc} + n + 1);
  double *g0 = dc + Nc, *gx = g0 + Nc, *ga0 = gx + Nc;
  qm_t_xca(dc, c, dtheta, offsets, L);
  // The first gradient is needed although only its change is asked for: c is not linear in the
  // angles, so the second derivative by angles has a term with g0. ga0 only receives an output
  // that is not used.
  qm_t_GDa1(g0, ga0, c, a, F, F, q, offsets, L);
  qm_t_YDa1(gx, gax, c, a, dc, da, F, q, offsets, L);
  qm_t_gxca(gthetax, g0, gx, c, dc, dtheta, offsets, L);
  arena_free(dc);
}

// The density is linear in F up to a constant, so its gradient needs neither F nor q. The pair map
// is applied to W just as the energy applies it to F.
void qm_t_PDa1(double* gF, const double* W, const double* c, const double* a, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  sweep(
      nullptr, W, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double*, double* Wb) {
        // No factor 2 here: gF is per element of the full matrix, and the mirror block carries the
        // other half.
        qm_t_Da1ij(Wb, Wb, c + squares(offsets, j), c + squares(offsets, i), a + oj, a + oi, nj, ni, 1, 1);
        block_to(gF, Wb, N, oj, oi, nj, ni);
      },
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        // With F null, Fb is unset on entry and only takes the result.
        qm_t_Pa1ii(Fb, Wb, c + squares(offsets, i), a + oi, ni, 1);
        block_to(gF, Fb, N, oi, oi, ni, ni);
      });
}

void qm_t_PDa1Q(double* gF, const double* W, const double* c, const double* a, const int32_t* offsets, int L) {
  if (L < 1) return;
  const int N = offsets[L];
  double SZ = 0, SW = 0;
  sweep(
      nullptr, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double* Fb, double* Wb) {
        const double* ci = c + squares(offsets, i);
        // Fb is scratch here and holds Z_i, the map of the unit matrix.
        unit(Fb, ni, 1);
        qm_t_Da1ij(Fb, Fb, ci, ci, a + oi, a + oi, ni, ni, 1, 1);
        SZ += diagonal_sum(Fb, ni);
        SW += dotseq(Fb, Wb, ni * ni);
      });
  // Summed over all blocks before the second sweep, since one multiplier is common to them; SZ
  // must not be zero.
  const double omega = -SW / SZ;
  sweep(
      nullptr, W, offsets, L,
      [&](int j, int i, int oj, int oi, int nj, int ni, double*, double* Wb) {
        qm_t_Da1ij(Wb, Wb, c + squares(offsets, j), c + squares(offsets, i), a + oj, a + oi, nj, ni, 1, 1);
        block_to(gF, Wb, N, oj, oi, nj, ni);
      },
      [&](int i, int oi, int ni, double*, double* Wb) {
        const double* ci = c + squares(offsets, i);
        for (int k = 0; k < ni; ++k) Wb[k * (ni + 1)] += omega;
        qm_t_Da1ij(Wb, Wb, ci, ci, a + oi, a + oi, ni, ni, 1, 1);
        block_to(gF, Wb, N, oi, oi, ni, ni);
      });
}

// The off-diagonal blocks do not depend on the targets, so the pair step is empty. The entry gq[i]
// of a block without functions is not written.
void qm_t_UDa1(double* gq, const double* c, const double* a, const double* W, const int32_t* offsets, int L) {
  if (L < 1) return;
  sweep(
      nullptr, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double*, double* Wb) {
        gq[i] = qm_t_Ua1ii(Wb, c + squares(offsets, i), a + oi, ni, 1);
      });
}

// Directional derivative of each U_i along (dc, da) with W fixed. U_i depends on the parameters of
// block i alone, so each entry needs one diagonal block.
void qm_t_UXa1(double* v, const double* c, const double* a, const double* dc, const double* da, const double* W,
               const int32_t* offsets, int L) {
  if (L < 1) return;
  sweep(
      nullptr, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double*, double* Wb) {
        const int64_t ri = squares(offsets, i);
        v[i] = qm_t_UXa1ii(Wb, c + ri, a + oi, dc + ri, da + oi, ni, 1);
      });
}

void qm_t_UXa1o(double* v, const double* c, const double* a, const double* dtheta, const double* da, const double* W,
                const int32_t* offsets, int L) {
  double* dc = arena_alloc<double>(count_c(offsets, L));
  // Only the first-order change of c enters, so unlike qm_t_YDa1o no term with the gradient itself
  // is needed.
  qm_t_xca(dc, c, dtheta, offsets, L);
  qm_t_UXa1(v, c, a, dc, da, W, offsets, L);
  arena_free(dc);
}

// The reverse of qm_t_UXa1: weights u on the targets go in and a gradient over the parameters
// comes out, each block scaled by its own u[i].
void qm_t_GQa1(double* gc, double* ga, const double* c, const double* a, const double* W, const double* u,
               const int32_t* offsets, int L) {
  if (L < 1) return;
  for (int64_t k = 0; k < squares(offsets, L); ++k) gc[k] = 0;
  for (int k = 0; k < offsets[L]; ++k) ga[k] = 0;
  sweep(
      nullptr, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double*, double* Wb) {
        const int64_t ri = squares(offsets, i);
        qm_t_GQa1ii(gc + ri, ga + oi, Wb, c + ri, a + oi, ni, 1, u[i]);
      });
}

void qm_t_GQa1o(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* u,
                const int32_t* offsets, int L) {
  double* gc = arena_alloc<double>(count_c(offsets, L));
  qm_t_GQa1(gc, ga, c, a, W, u, offsets, L);
  // Turns the element gradient into the angle gradient at the same c.
  qm_t_gca(gtheta, gc, c, offsets, L);
  arena_free(gc);
}

void qm_t_GQa1n(double* T, const double* c, const double* a, const double* W, const int32_t* offsets, int L) {
  if (L < 1) return;
  int64_t Nr = 0;
  // A block of n functions has n (n - 1) / 2 angles: sizes 1, 5, 4 give 0 + 10 + 6 = 16, and with
  // the 10 values each row of T has m = 26 entries.
  for (int i = 0; i < L; ++i) Nr += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  const int64_t m = Nr + offsets[L];
  // Row i is filled only at the places of block i; the zeros elsewhere are true derivatives, since
  // U_i does not depend on other blocks.
  for (int64_t k = 0; k < L * m; ++k) T[k] = 0;
  // Start of the current block's angles. It relies on the sweep visiting the diagonal blocks in
  // rising order; for sizes 1, 5, 4 it is 0, 0, 10.
  int64_t t0 = 0;
  sweep(
      nullptr, W, offsets, L, [](int, int, int, int, int, int, double*, double*) {},
      [&](int i, int oi, int ni, double*, double* Wb) {
        const int64_t ri = squares(offsets, i);
        double* row = T + i * m;
        double* gc = arena_alloc<double>(int64_t{ni} * ni);
        for (int k = 0; k < ni * ni; ++k) gc[k] = 0;
        // The weight 1.0 in place of u[i] gives the gradient of U_i itself. The values go straight
        // into the row, the elements of c into a scratch block.
        qm_t_GQa1ii(gc, row + Nr + oi, Wb, c + ri, a + oi, ni, 1, 1.0);
        // Offsets of a system with this block alone, so that qm_t_gca converts just its elements
        // and writes its angles from row + t0 on.
        const int32_t one_block[2] = {0, ni};
        qm_t_gca(row + t0, gc, c + ri, one_block, 1);
        t0 += ni * (ni - 1) / 2;
        arena_free(gc);
      });
}

}  // namespace qv
