// Basis-function route of the particle-particle ladder. Pair matrices are
// back-transformed on their owners and kept on the record store between the
// phases; each batch travels to the master ('s'/'r'), is contracted in one
// pass over the stored integrals by FK22I and travels back. The batch size
// is the one FK22I reports for the free memory, at least 1 and at most the
// number of pairs, so the passes are ceil(pairs / batch). Test:
// tests/correlation/conventional/ao_ladder_test.cpp (dense (ac|bd) of the
// water integrals, 1-3 processes).
#include "correlation/conventional/ao_ladder.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/shell_quadruples.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

void TRnnnnc(const char* G, const char* T, const char* V, const char* C, const char* A, const char* D, const char* F,
             int nc, int no, int nv, int n) {
  const int64_t N = n, nn = N * N, m = int64_t{nv} * nv, L = local_slices(no);
  disk_alloc(A, 8 * L * no * nn);
  double* Cv = arena_alloc<double>(std::max<int64_t>(N * nv + nn + m + N * nv, 1));
  double* X = Cv + N * nv;
  double* t = X + nn;
  double* W = t + m;
  if (Iproc == 0 && N * nv > 0) disk_read(C, 8 * N * (nc + no), Cv, 8 * N * nv);
  mpi_message(Cv, N * nv, kMsgDouble, 0, 'b');
  // A_ji = C_v t C_v^T.
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos)
    for (int64_t j = 0; j <= i; ++j) {
      disk_read(T, 8 * (no * pos + j) * m, t, 8 * m);
      if (nv > 0) {
        mulmm(Cv, t, W, n, nv, nv, 1.0, 0.0, 1, 1, 1);
        mulmm(W, Cv, X, n, nv, n, 1.0, 0.0, 1, -1, 1);
      } else {
        std::fill(X, X + nn, 0.0);
      }
      disk_write(A, 8 * (no * pos + j) * nn, X, 8 * nn);
    }
  const int64_t pairs = int64_t{no} * (no + 1) / 2;
  int noo = 0;
  FK22I(F, D, V, &noo, 0);
  noo = static_cast<int>(std::min<int64_t>(std::max(noo, 1), std::max<int64_t>(pairs, 1)));
  if (Iproc == 0) {
    std::printf(" noo=%2d\n", noo);
    disk_alloc(D, 8 * noo * nn);
    disk_alloc(F, 8 * noo * nn);
  }
  // Pairs in order: i increasing, j = 0 .. i.
  int64_t bi = 0, bj = 0;
  while (bi < no) {
    const int64_t i0 = bi, j0 = bj;
    int q = 0;
    for (; q < noo && bi < no; ++q) {
      const int owner = slice_owner(bi, Nproc);
      if (Iproc == owner) disk_read(A, 8 * (no * slice_position(bi, Nproc) + bj) * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 's');
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 'r');
      }
      if (Iproc == 0) disk_write(D, 8 * q * nn, X, 8 * nn);
      if (++bj > bi) {
        ++bi;
        bj = 0;
      }
    }
    FK22I(F, D, V, nullptr, q);
    int64_t si = i0, sj = j0;
    for (int r = 0; r < q; ++r) {
      const int owner = slice_owner(si, Nproc);
      if (Iproc == 0) disk_read(F, 8 * r * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 's');
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 'r');
      }
      if (Iproc == owner) disk_write(A, 8 * (no * slice_position(si, Nproc) + sj) * nn, X, 8 * nn);
      if (++sj > si) {
        ++si;
        sj = 0;
      }
    }
  }
  if (Iproc == 0) {
    disk_free(F);
    disk_free(D);
  }
  // G += C_v^T F_ji C_v.
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos)
    for (int64_t j = 0; j <= i; ++j) {
      if (nv == 0) continue;
      disk_read(A, 8 * (no * pos + j) * nn, X, 8 * nn);
      disk_read(G, 8 * (no * pos + j) * m, t, 8 * m);
      mulmm(X, Cv, W, n, n, nv, 1.0, 0.0, 1, 1, 1);
      mulmm(Cv, W, t, nv, n, nv, 1.0, 1.0, -1, 1, 1);
      disk_write(G, 8 * (no * pos + j) * m, t, 8 * m);
    }
  arena_free(Cv);
  disk_free(A);
}

}  // namespace qv
