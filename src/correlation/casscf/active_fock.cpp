// Inactive Fock matrix and active-index integrals from the stored integrals.
// A stored value x is the integral (mn|ls) times its coincidence factor, so
// applying x under all eight index permutations counts every integral once;
// mFJKmc applies four of the eight (the other four are their transposes,
// added when the matrices are symmetrised), except for the exchange family,
// which is not symmetric and takes all eight (formulas in active_fock.hpp).
// Then G = F + F^T, Jt = 2 (J + J^T) and Kt = K. The matrices are held in
// shell-pair blocks with the density, the P^tu and the Q^tu of one element
// adjacent (and the results likewise), so every value updates all pairs by
// contiguous vector steps within the ten blocks its quartet touches. Checked
// against the integrals expanded in full, the kernel alone on one block
// against a dense contraction (casscf tests).
#include "correlation/casscf/active_fock.hpp"

#include <algorithm>
#include <cstdint>

#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector_lanes.hpp"  // v4, QV_LANE_CLONES
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

PairBlocks pair_blocks(const int32_t* first, int nsh) {
  const int N = first[nsh];
  int32_t* sz = arena_alloc<int32_t>(std::max(nsh, 1));
  int32_t* table = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1);
  int32_t* shell = arena_alloc<int32_t>(std::max(N, 1));
  nnind(table, sz, first, nsh);
  for (int x = 0; x < nsh; ++x) std::fill(shell + first[x], shell + first[x + 1], x);
  return PairBlocks{nsh, first, sz, table, shell};
}

void nnomat(const double* Ca, double* B, const PairBlocks& blocks, int na, int64_t stride, int64_t s0, int mode) {
  const int N = blocks.off[blocks.nsh];
  for (int m = 0; m < N; ++m)
    for (int n = 0; n < N; ++n) {
      double* b = B + block_element(blocks, m, n) * stride + s0;
      for (int t = 0; t < na; ++t)
        for (int u = 0; u <= t; ++u) {
          const double ct_m = Ca[int64_t{t} * N + m], cu_m = Ca[int64_t{u} * N + m];
          const double ct_n = Ca[int64_t{t} * N + n], cu_n = Ca[int64_t{u} * N + n];
          b[packed_size(t) + u] = mode == 0 ? 0.5 * (ct_m * cu_n + cu_m * ct_n) : cu_m * ct_n;
        }
    }
}

namespace {

// y += a x over the pairs; the results lie apart from the inputs, so the
// pairs go four at a time in one vector (one register with AVX2, two
// without), each pair's sum as before on every instruction set.
[[gnu::always_inline]] inline void add_pairs(double* __restrict y, const double* __restrict x, double a,
                                             int64_t npair) {
  v4 av;
  splat(av, a);
  int64_t k = 0;
  for (; k + 4 <= npair; k += 4) {
    v4 yv, xv;
    load(yv, y + k);
    load(xv, x + k);
    yv += av * xv;
    store(y + k, yv);
  }
  for (; k < npair; ++k) y[k] += a * x[k];
}

}  // namespace

QV_LANE_CLONES void mFJKmc(const double* v, const double* X, double* Y, const int64_t* at, int ni, int nj, int nk,
                           int nl, int64_t npair) {
  const int64_t S = 2 * npair + 1;
  const int64_t AB = at[0], CD = at[1], AC = at[2], CA = at[3], BC = at[4], CB = at[5], AD = at[6], DA = at[7],
                BD = at[8], DB = at[9];
  auto axpy = [npair](double* y, const double* x, double a) { add_pairs(y, x, a, npair); };
  int64_t e = 0;
  for (int a = 0; a < ni; ++a)
    for (int b = 0; b < nj; ++b)
      for (int c = 0; c < nk; ++c)
        for (int d = 0; d < nl; ++d, ++e) {
          const double x = v[e];
          // Element offsets (times the slot stride) of (m,n), (l,s), (m,l), (l,m), ...
          const int64_t mn = (AB + a + int64_t{ni} * b) * S, ls = (CD + c + int64_t{nk} * d) * S,
                        ml = (AC + a + int64_t{ni} * c) * S, lm = (CA + c + int64_t{nk} * a) * S,
                        nl_ = (BC + b + int64_t{nj} * c) * S, ln = (CB + c + int64_t{nk} * b) * S,
                        ms = (AD + a + int64_t{ni} * d) * S, sm = (DA + d + int64_t{nl} * a) * S,
                        ns = (BD + b + int64_t{nj} * d) * S, sn = (DB + d + int64_t{nl} * b) * S;
          Y[mn] += 4 * x * X[ls];
          Y[ls] += 4 * x * X[mn];
          Y[ml] -= x * X[ns];
          Y[nl_] -= x * X[ms];
          Y[ms] -= x * X[nl_];
          Y[ns] -= x * X[ml];
          if (npair == 0) continue;
          const int64_t J = 1, K = 1 + npair;
          axpy(Y + mn + J, X + ls + J, x);
          axpy(Y + ls + J, X + mn + J, x);
          axpy(Y + ml + K, X + ns + K, x);
          axpy(Y + lm + K, X + sn + K, x);
          axpy(Y + nl_ + K, X + ms + K, x);
          axpy(Y + ln + K, X + sm + K, x);
          axpy(Y + ms + K, X + nl_ + K, x);
          axpy(Y + sm + K, X + ln + K, x);
          axpy(Y + ns + K, X + ml + K, x);
          axpy(Y + sn + K, X + lm + K, x);
        }
}

void FJKmcI(const char* F, const char* Jt, const char* Kt, const char* D, const char* C, const char* V, int N, int Ni,
            int na) {
  const int64_t nn = int64_t{N} * N, np = packed_size(N), npair = packed_size(na);
  const int64_t S = 2 * npair + 1;  // slots: D (G), the P^tu (J^tu), the Q^tu (K^tu)
  namespace br = block_record;
  int32_t shells = 0;
  disk_read(V, br::kShellsAt, &shells, 4);
  if (shells <= 0 || shells > br::kMaxShells)
    stopf("\n%d: integral record '%s': bad header (%d shells)\n", Iproc, V, shells);
  double* base = arena_alloc<double>(2 * S * nn + np + int64_t{N} * na + np);
  double *X = base, *Y = X + S * nn, *Dp = Y + S * nn, *Ca = Dp + np;
  double* out = Ca + int64_t{N} * na;  // one packed matrix
  int32_t* first = arena_alloc<int32_t>(int64_t{shells} + 1);
  disk_read(V, br::kTableAt, first, 4 * (int64_t{shells} + 1));
  bool sound = first[0] == 0 && first[shells] == N;
  for (int s = 0; s < shells && sound; ++s) sound = first[s + 1] > first[s];
  if (!sound) stopf("\n%d: integral record '%s' does not describe %d functions in %d shells\n", Iproc, V, N, shells);
  const PairBlocks pb = pair_blocks(first, shells);
  if (master) {
    disk_read(D, 0, Dp, 8 * np);
    if (na > 0) disk_read(C, 8 * int64_t{N} * Ni, Ca, 8 * int64_t{N} * na);
  }
  mpi_message(Dp, np, kMsgDouble, 0, 'b');
  mpi_message(Ca, int64_t{N} * na, kMsgDouble, 0, 'b');
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n)
      X[block_element(pb, m, n) * S] = X[block_element(pb, n, m) * S] = Dp[packed_size(m) + n];
  nnomat(Ca, X, pb, na, S, 1, 0);
  nnomat(Ca, X, pb, na, S, 1 + npair, 1);
  std::fill(Y, Y + S * nn, 0.0);
  br::BlockReader r = br::block_reader_open(V, nullptr, 1);
  br::BlockEntry e;
  const double* v = nullptr;
  while (br::block_reader_next(r, e, &v)) {
    const int i0 = first[e.i], j0 = first[e.j], k0 = first[e.k], l0 = first[e.l];
    const int64_t at[10] = {block_element(pb, i0, j0), block_element(pb, k0, l0), block_element(pb, i0, k0),
                            block_element(pb, k0, i0), block_element(pb, j0, k0), block_element(pb, k0, j0),
                            block_element(pb, i0, l0), block_element(pb, l0, i0), block_element(pb, j0, l0),
                            block_element(pb, l0, j0)};
    mFJKmc(v, X, Y, at, pb.sz[e.i], pb.sz[e.j], pb.sz[e.k], pb.sz[e.l], npair);
  }
  br::block_reader_close(r);
  auto y = [&](int m, int n, int64_t slot) { return Y[block_element(pb, m, n) * S + slot]; };
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) out[packed_size(m) + n] = y(m, n, 0) + y(n, m, 0);
  mpi_message(out, np, kMsgDouble, 0, '+');
  if (master) disk_write(F, 0, out, 8 * np);
  for (int64_t tu = 0; tu < npair; ++tu) {
    for (int m = 0; m < N; ++m)
      for (int n = 0; n <= m; ++n) out[packed_size(m) + n] = 2 * (y(m, n, 1 + tu) + y(n, m, 1 + tu));
    mpi_message(out, np, kMsgDouble, 0, '+');
    if (master) disk_write(Jt, 8 * tu * np, out, 8 * np);
  }
  for (int64_t tu = 0; tu < npair; ++tu) {
    // Reuse X as the full matrix: element (m, n) at n N + m.
    for (int m = 0; m < N; ++m)
      for (int n = 0; n < N; ++n) X[int64_t{n} * N + m] = y(m, n, 1 + npair + tu);
    mpi_message(X, nn, kMsgDouble, 0, '+');
    if (master) disk_write(Kt, 8 * tu * nn, X, 8 * nn);
  }
  arena_free(base);
}

}  // namespace qv
