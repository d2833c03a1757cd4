// Basis-function route of the particle-particle ladder. Pair matrices are
// back-transformed on their owners and kept on the record store between the
// phases; each batch travels to the master ('s'/'r'), is contracted in one
// pass over the stored integrals by FK22I and travels back. The batch size
// is the one FK22I reports for the free memory, at least 1 and at most the
// number of pairs, so the passes are ceil(pairs / batch). One routine serves
// the closed shell (pairs j <= i) and the unrestricted spin cases (j < i of
// one spin, or every j of the inner spin), the latter with the mirror write
// of the pairs not contracted. Test:
// tests/correlation/conventional/ao_ladder_test.cpp (dense (ac|bd) of the
// water integrals, two orbital sets, 1-3 processes).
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

namespace {

// Which inner j a ladder visits for outer i.
enum class LadderPairs { kUpToDiagonal, kBelowDiagonal, kAll };

struct LadderCase {
  const char *G, *G2, *T, *V, *C_in, *C_out, *A, *D, *F;
  int nc, no_in, no_out, nv_in, nv_out, n;
  LadderPairs pairs;
  const char* noo_format;
};

int64_t pair_end(const LadderCase& c, int64_t i) {
  switch (c.pairs) {
    case LadderPairs::kUpToDiagonal:
      return i + 1;
    case LadderPairs::kBelowDiagonal:
      return i;
    case LadderPairs::kAll:
      break;
  }
  return c.no_in;
}

// The visited pairs in order: i increasing, then j.
struct PairWalk {
  const LadderCase& c;
  int64_t i = 0, j = 0;
  explicit PairWalk(const LadderCase& lc) : c(lc) { settle(); }
  bool done() const { return i >= c.no_out; }
  void next() {
    ++j;
    settle();
  }
  void settle() {
    while (i < c.no_out && j >= pair_end(c, i)) {
      ++i;
      j = 0;
    }
  }
};

// Virtual columns of C from orbital first, read on the master and broadcast.
void virtual_columns(const char* C, int64_t n, int64_t first, int64_t nv, double* out) {
  if (Iproc == 0 && n * nv > 0) disk_read(C, 8 * n * first, out, 8 * n * nv);
  mpi_message(out, n * nv, kMsgDouble, 0, 'b');
}

void ladder(const LadderCase& c) {
  const int64_t N = c.n, nn = N * N, m = int64_t{c.nv_in} * c.nv_out, L = local_slices(c.no_out);
  const int64_t vmax = std::max(c.nv_in, c.nv_out);
  disk_alloc(c.A, 8 * L * c.no_in * nn);
  double* Ci = arena_alloc<double>(std::max<int64_t>(N * (c.nv_in + c.nv_out) + nn + 2 * m + N * vmax, 1));
  double* Co = Ci + N * c.nv_in;
  double* X = Co + N * c.nv_out;
  double* t = X + nn;
  double* u = t + m;
  double* W = u + m;
  virtual_columns(c.C_in, N, c.nc + c.no_in, c.nv_in, Ci);
  virtual_columns(c.C_out, N, c.nc + c.no_out, c.nv_out, Co);
  const bool empty = m == 0;
  auto at = [&](int64_t pos, int64_t j) { return c.no_in * pos + j; };
  // A_ji = C_in,v t C_out,v^T.
  for (int64_t i = Iproc, pos = 0; i < c.no_out; i += Nproc, ++pos)
    for (int64_t j = 0; j < pair_end(c, i); ++j) {
      disk_read(c.T, 8 * at(pos, j) * m, t, 8 * m);
      if (!empty) {
        mulmm(Ci, t, W, c.n, c.nv_in, c.nv_out, 1.0, 0.0, 1, 1, 1);
        mulmm(W, Co, X, c.n, c.nv_out, c.n, 1.0, 0.0, 1, -1, 1);
      } else {
        std::fill(X, X + nn, 0.0);
      }
      disk_write(c.A, 8 * at(pos, j) * nn, X, 8 * nn);
    }
  int64_t pairs = 0;
  for (int64_t i = 0; i < c.no_out; ++i) pairs += pair_end(c, i);
  int noo = 0;
  FK22I(c.F, c.D, c.V, &noo, 0);
  noo = static_cast<int>(std::min<int64_t>(std::max(noo, 1), pairs));
  if (Iproc == 0) {
    std::printf(c.noo_format, noo);
    if (pairs > 0) {
      disk_alloc(c.D, 8 * noo * nn);
      disk_alloc(c.F, 8 * noo * nn);
    }
  }
  PairWalk gather(c), scatter(c);
  while (!gather.done()) {
    int q = 0;
    for (; q < noo && !gather.done(); ++q, gather.next()) {
      const int owner = slice_owner(gather.i, Nproc);
      if (Iproc == owner) disk_read(c.A, 8 * at(slice_position(gather.i, Nproc), gather.j) * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 's');
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 'r');
      }
      if (Iproc == 0) disk_write(c.D, 8 * q * nn, X, 8 * nn);
    }
    FK22I(c.F, c.D, c.V, nullptr, q);
    for (int r = 0; r < q; ++r, scatter.next()) {
      const int owner = slice_owner(scatter.i, Nproc);
      if (Iproc == 0) disk_read(c.F, 8 * r * nn, X, 8 * nn);
      if (owner != 0) {
        if (Iproc == 0) mpi_message(X, nn, kMsgDouble, owner, 's');
        if (Iproc == owner) mpi_message(X, nn, kMsgDouble, 0, 'r');
      }
      if (Iproc == owner) disk_write(c.A, 8 * at(slice_position(scatter.i, Nproc), scatter.j) * nn, X, 8 * nn);
    }
  }
  if (Iproc == 0 && pairs > 0) {
    disk_free(c.F);
    disk_free(c.D);
  }
  // G += C_in,v^T F_ji C_out,v.
  for (int64_t i = Iproc, pos = 0; i < c.no_out; i += Nproc, ++pos)
    for (int64_t j = 0; j < pair_end(c, i) && !empty; ++j) {
      disk_read(c.A, 8 * at(pos, j) * nn, X, 8 * nn);
      disk_read(c.G, 8 * at(pos, j) * m, t, 8 * m);
      mulmm(X, Co, W, c.n, c.n, c.nv_out, 1.0, 0.0, 1, 1, 1);
      mulmm(Ci, W, t, c.nv_in, c.n, c.nv_out, 1.0, 1.0, -1, 1, 1);
      disk_write(c.G, 8 * at(pos, j) * m, t, 8 * m);
    }
  // Mirror: G2(b, a, i; j) = G(a, b, j; i), slice j of G2 holding no_out blocks.
  if (c.G2 != nullptr && !empty)
    for (PairWalk w(c); !w.done(); w.next()) {
      const int from = slice_owner(w.i, Nproc), to = slice_owner(w.j, Nproc);
      if (Iproc == from) disk_read(c.G, 8 * at(slice_position(w.i, Nproc), w.j) * m, t, 8 * m);
      if (from != to) {
        if (Iproc == from) mpi_message(t, m, kMsgDouble, to, 's');
        if (Iproc == to) mpi_message(t, m, kMsgDouble, from, 'r');
      }
      if (Iproc == to) {
        for (int64_t b = 0; b < c.nv_out; ++b)
          for (int64_t a = 0; a < c.nv_in; ++a) u[b + c.nv_out * a] = t[a + c.nv_in * b];
        disk_write(c.G2, 8 * (slice_position(w.j, Nproc) * c.no_out + w.i) * m, u, 8 * m);
      }
    }
  arena_free(Ci);
  disk_free(c.A);
}

}  // namespace

void TRnnnnc(const char* G, const char* T, const char* V, const char* C, const char* A, const char* D, const char* F,
             int nc, int no, int nv, int n) {
  ladder({G, nullptr, T, V, C, C, A, D, F, nc, no, no, nv, nv, n, LadderPairs::kUpToDiagonal, " noo=%2d\n"});
}

void TRnnnnu(const char* G, const char* G2, const char* T, const char* V, const char* C_in, const char* C_out,
             const char* A, const char* D, const char* F, int nc, int no_in, int no_out, int nv_in, int nv_out, int n,
             int same) {
  ladder({G, G2, T, V, C_in, C_out, A, D, F, nc, no_in, no_out, nv_in, nv_out, n,
          same != 0 ? LadderPairs::kBelowDiagonal : LadderPairs::kAll, "noo=%d\n"});
}

}  // namespace qv
