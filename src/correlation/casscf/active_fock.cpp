// Inactive Fock matrix and active-index integrals from the stored integrals.
// A stored value x is the integral (mn|ls) times its coincidence factor, so
// applying x under all eight index permutations counts every integral once;
// the updates below are four of the eight (the other four are their
// transposes, added when the matrices are symmetrised), except the exchange
// family, which is not symmetric and takes all eight:
//   F_mn += 4x D_ls, F_ls += 4x D_mn, F_ml -= x D_ns, F_nl -= x D_ms, F_ms -= x D_nl, F_ns -= x D_ml,
//   J_mn += x P_ls, J_ls += x P_mn                 (P^tu = (C_t C_u^T + C_u C_t^T)/2),
//   K_ml += x Q_ns, K_lm += x Q_sn, K_nl += x Q_ms, K_ln += x Q_sm,
//   K_ms += x Q_nl, K_sm += x Q_ln, K_ns += x Q_ml, K_sn += x Q_lm   (Q^tu = C_u C_t^T).
// Then G = F + F^T, Jt = 2 (J + J^T) and Kt = K. The pair densities and
// results of one matrix element are adjacent (pair index fastest), so every
// value updates all pairs by contiguous vector steps. Checked against the
// integrals expanded in full (casscf tests).
#include "correlation/casscf/active_fock.hpp"

#include <algorithm>
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void nnomat(const double* Ca, double* B, int N, int na, int64_t stride, int64_t s0, int mode) {
  for (int m = 0; m < N; ++m)
    for (int n = 0; n < N; ++n) {
      double* b = B + (int64_t{m} * N + n) * stride + s0;
      for (int t = 0; t < na; ++t)
        for (int u = 0; u <= t; ++u) {
          const double ct_m = Ca[int64_t{t} * N + m], cu_m = Ca[int64_t{u} * N + m];
          const double ct_n = Ca[int64_t{t} * N + n], cu_n = Ca[int64_t{u} * N + n];
          b[packed_size(t) + u] = mode == 0 ? 0.5 * (ct_m * cu_n + cu_m * ct_n) : cu_m * ct_n;
        }
    }
}

void FJKmcI(const char* F, const char* Jt, const char* Kt, const char* D, const char* C, const char* V, int N, int Ni,
            int na) {
  const int64_t nn = int64_t{N} * N, np = packed_size(N), npair = packed_size(na);
  double* base = arena_alloc<double>(2 * nn + np + int64_t{N} * na + 4 * npair * nn + np);
  double *Dm = base, *G = Dm + nn, *Dp = G + nn, *Ca = Dp + np;
  double *P = Ca + int64_t{N} * na, *Q = P + npair * nn, *J = Q + npair * nn, *K = J + npair * nn;
  double* out = K + npair * nn;  // one packed matrix
  if (master) {
    disk_read(D, 0, Dp, 8 * np);
    if (na > 0) disk_read(C, 8 * int64_t{N} * Ni, Ca, 8 * int64_t{N} * na);
  }
  mpi_message(Dp, np, kMsgDouble, 0, 'b');
  mpi_message(Ca, int64_t{N} * na, kMsgDouble, 0, 'b');
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) Dm[int64_t{m} * N + n] = Dm[int64_t{n} * N + m] = Dp[packed_size(m) + n];
  // P and Q side by side per element would need a stride of 2 npair; they
  // are kept apart so each vector update reads one contiguous pair vector.
  nnomat(Ca, P, N, na, npair, 0, 0);
  nnomat(Ca, Q, N, na, npair, 0, 1);
  std::fill(G, G + nn, 0.0);
  std::fill(J, J + 2 * npair * nn, 0.0);
  auto axpy = [npair](double* y, const double* x, double a) {
    for (int64_t k = 0; k < npair; ++k) y[k] += a * x[k];
  };
  namespace br = block_record;
  br::BlockReader r = br::block_reader_open(V, nullptr, 1);
  br::BlockEntry e;
  const double* v = nullptr;
  while (br::block_reader_next(r, e, &v)) {
    const int i0 = r.first[e.i], j0 = r.first[e.j], k0 = r.first[e.k], l0 = r.first[e.l];
    const int ni = r.first[e.i + 1] - i0, nj = r.first[e.j + 1] - j0, nk = r.first[e.k + 1] - k0,
              nl = r.first[e.l + 1] - l0;
    int64_t at = 0;
    for (int a = 0; a < ni; ++a)
      for (int b = 0; b < nj; ++b)
        for (int c = 0; c < nk; ++c)
          for (int d = 0; d < nl; ++d, ++at) {
            const double x = v[at];
            const int64_t m = i0 + a, n = j0 + b, l = k0 + c, s = l0 + d;
            G[m * N + n] += 4 * x * Dm[l * N + s];
            G[l * N + s] += 4 * x * Dm[m * N + n];
            G[m * N + l] -= x * Dm[n * N + s];
            G[n * N + l] -= x * Dm[m * N + s];
            G[m * N + s] -= x * Dm[n * N + l];
            G[n * N + s] -= x * Dm[m * N + l];
            if (npair == 0) continue;
            axpy(J + (m * N + n) * npair, P + (l * N + s) * npair, x);
            axpy(J + (l * N + s) * npair, P + (m * N + n) * npair, x);
            axpy(K + (m * N + l) * npair, Q + (n * N + s) * npair, x);
            axpy(K + (l * N + m) * npair, Q + (s * N + n) * npair, x);
            axpy(K + (n * N + l) * npair, Q + (m * N + s) * npair, x);
            axpy(K + (l * N + n) * npair, Q + (s * N + m) * npair, x);
            axpy(K + (m * N + s) * npair, Q + (n * N + l) * npair, x);
            axpy(K + (s * N + m) * npair, Q + (l * N + n) * npair, x);
            axpy(K + (n * N + s) * npair, Q + (m * N + l) * npair, x);
            axpy(K + (s * N + n) * npair, Q + (l * N + m) * npair, x);
          }
  }
  br::block_reader_close(r);
  for (int m = 0; m < N; ++m)
    for (int n = 0; n <= m; ++n) out[packed_size(m) + n] = G[int64_t{m} * N + n] + G[int64_t{n} * N + m];
  mpi_message(out, np, kMsgDouble, 0, '+');
  if (master) disk_write(F, 0, out, 8 * np);
  for (int64_t tu = 0; tu < npair; ++tu) {
    for (int m = 0; m < N; ++m)
      for (int n = 0; n <= m; ++n)
        out[packed_size(m) + n] = 2 * (J[(int64_t{m} * N + n) * npair + tu] + J[(int64_t{n} * N + m) * npair + tu]);
    mpi_message(out, np, kMsgDouble, 0, '+');
    if (master) disk_write(Jt, 8 * tu * np, out, 8 * np);
  }
  for (int64_t tu = 0; tu < npair; ++tu) {
    // Reuse G as the full matrix: element (m, n) at n N + m.
    for (int m = 0; m < N; ++m)
      for (int n = 0; n < N; ++n) G[int64_t{n} * N + m] = K[(int64_t{m} * N + n) * npair + tu];
    mpi_message(G, nn, kMsgDouble, 0, '+');
    if (master) disk_write(Kt, 8 * tu * nn, G, 8 * nn);
  }
  arena_free(base);
}

}  // namespace qv
