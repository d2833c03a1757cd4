// FKnnooI and DKnnooI: the pair matrices of a batch go to every process
// (each broadcast by the owner of its slice), meet this process's stored
// shell quadruples in shell-pair order with the batch interleaved (one
// value updates every pair with one contiguous loop, mFK22 / mDK22), and
// the results are summed onto their owners (FKnnooI) or stay in the
// process's own density record (DKnnooI). The batch is as large as the
// arena allows on the process with the least room; a batch of no pair
// stops the run naming the memory a pair needs.
//
// Tests: tests/correlation/sd/pair_exchange_test.cpp (water: against the
// contraction over the full four-index array, the symmetric list's
// transposed results, the density against the derivative of the contracted
// energy, batches of one pair, too little memory; 1, 2, 3 and 5 processes).
#include "correlation/sd/ao/pair_exchange.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/conventional/shell_quadruples.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

namespace {

struct Pair {
  int k, l;
};

std::vector<Pair> pair_list(int nk, int nl, bool sym) {
  std::vector<Pair> p;
  if (sym) {
    for (int l = 0; l < nk; ++l)
      for (int k = 0; k <= l; ++k) p.push_back({k, l});
  } else {
    for (int l = 0; l < nl; ++l)
      for (int k = 0; k < nk; ++k) p.push_back({k, l});
  }
  return p;
}

// Byte offset of the matrix of pair (k, l) on the owner of slice l.
int64_t pair_at(int k, int l, int nk, int64_t nn) { return 8 * (rsd_slice_slot(l) * nk + k) * nn; }

// The header and shell table of this process's record, the shell sizes, the
// block offsets and the chunk of the walk (arena, freed with shells.starts).
struct Stream {
  RecordShells shells;
  int32_t* sizes = nullptr;
  int32_t* tab = nullptr;
  double* chunk = nullptr;
  int64_t W = 0;
  int64_t n = 0;
};

Stream open_stream(const char* V) {
  Stream s;
  int32_t w[2] = {0, 0};
  disk_read(V, block_record::kLargestAt, w, 8);
  const int ns = w[1];
  if (ns < 1 || ns > block_record::kMaxShells) stopf("\n%d: integral record '%s': bad header\n", Iproc, V);
  int32_t last = 0;
  disk_read(V, block_record::kTableAt + 4 * int64_t{ns}, &last, 4);
  s.shells = read_record_shells(V, last);
  s.n = last;
  s.W = block_record::chunk_words(s.shells.largest);
  s.chunk = arena_alloc<double>(s.W);
  s.sizes = arena_alloc<int32_t>(ns);
  s.tab = arena_alloc<int32_t>(int64_t{ns} * ns + 1);
  nnind(s.tab, s.sizes, s.shells.starts, ns);
  return s;
}

// Pairs per batch: the free doubles after `reserve`, per_pair each, the
// least over the processes, at most `pairs`; none stops the run.
int batch_pairs(int64_t per_pair, int64_t reserve, int64_t pairs, const char* who) {
  uint64_t free = 0;
  memm(&free, 0, 'm');
  int64_t u = (static_cast<int64_t>(free / 8) - reserve) / per_pair;
  u = std::clamp<int64_t>(u, 0, std::max<int64_t>(pairs, 1));
  mpi_message(&u, 1, kMsgInt64, 0, '<');
  mpi_message(&u, 1, kMsgInt64, 0, 'b');
  if (u == 0)
    stopf("\n %s: one pair needs %lld bytes of free memory, %llu free. Raise \"memory\" in $system.\n", who,
          static_cast<long long>(8 * (per_pair + reserve)), static_cast<unsigned long long>(free));
  return static_cast<int>(u);
}

}  // namespace

void FKnnooI(const char* R, const char* X, const char* V, int nk, int nl, int sym) {
  Stream s = open_stream(V);
  const std::vector<Pair> pairs = pair_list(nk, nl, sym != 0);
  const int64_t np = static_cast<int64_t>(pairs.size());
  if (np == 0) {
    arena_free(s.shells.starts);
    return;
  }
  const int ns = s.shells.ns;
  const int64_t n = s.n, nn = n * n;
  const int* off = s.shells.starts;
  const int u_max = batch_pairs(2 * nn, nn, np, "FKnnooI");
  double* M = arena_alloc<double>(nn);
  double* Xb = arena_alloc<double>(2 * u_max * nn);
  for (int64_t first = 0; first < np; first += u_max) {
    const int u = static_cast<int>(std::min<int64_t>(u_max, np - first));
    const int64_t U = u;
    double* Yb = Xb + U * nn;
    for (int b = 0; b < u; ++b) {
      const Pair p = pairs[first + b];
      if (rsd_owns(p.l)) disk_read(X, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
      mpi_message(M, nn, kMsgDouble, rsd_slice_owner(p.l), 'b');
      nnmat(M, Xb, off, s.tab, b, u, 0, 1, ns, 1, 1);
    }
    clear(Yb, U * nn, 0.0);
    auto at = [&](double* B, int P, int Q) { return B + U * s.tab[P + ns * Q]; };
    walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, false, [&](double* v, int i, int j, int k, int l) {
      mFK22(v, at(Xb, i, k), at(Xb, k, i), at(Xb, j, k), at(Xb, k, j), at(Xb, i, l), at(Xb, l, i), at(Xb, j, l),
            at(Xb, l, j), at(Yb, i, k), at(Yb, k, i), at(Yb, j, k), at(Yb, k, j), at(Yb, i, l), at(Yb, l, i),
            at(Yb, j, l), at(Yb, l, j), s.sizes[i], s.sizes[j], s.sizes[k], s.sizes[l], u);
    });
    for (int b = 0; b < u; ++b) {
      const Pair p = pairs[first + b];
      const int lo = rsd_slice_owner(p.l);
      nnmat(M, Yb, off, s.tab, b, u, 0, 1, ns, 1, 0);
      mpi_message(M, nn, kMsgDouble, lo, '+');
      if (Iproc == lo) disk_write(R, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
      if (sym == 0) continue;
      // R_lk = R_kl^T on the owner of slice k, written after R_kl.
      const int ko = rsd_slice_owner(p.k);
      if (ko != lo) {
        if (Iproc == lo) mpi_message(M, nn, kMsgDouble, ko, 's');
        if (Iproc == ko) mpi_message(M, nn, kMsgDouble, lo, 'r');
      }
      if (Iproc == ko) {
        tposm(M, M, static_cast<int>(n), 0.0, 1.0);
        disk_write(R, pair_at(p.l, p.k, nk, nn), M, 8 * nn);
      }
    }
  }
  arena_free(Xb);
  arena_free(M);
  arena_free(s.shells.starts);
}

void DKnnooI(const char* P, const char* Q, const char* G, int nk, int nl, int mode, double f) {
  Stream s = open_stream(G);
  const std::vector<Pair> pairs = pair_list(nk, nl, mode != 0);
  const int64_t np = static_cast<int64_t>(pairs.size());
  if (np == 0) {
    arena_free(s.shells.starts);
    return;
  }
  const int ns = s.shells.ns;
  const int64_t n = s.n, nn = n * n;
  const int* off = s.shells.starts;
  mpi_message(&f, 1, kMsgDouble, 0, 'b');
  const int u_max = batch_pairs(2 * nn, nn, np, "DKnnooI");
  double* M = arena_alloc<double>(nn);
  double* Z = arena_alloc<double>(2 * u_max * nn);
  for (int64_t first = 0; first < np; first += u_max) {
    const int u = static_cast<int>(std::min<int64_t>(u_max, np - first));
    for (int b = 0; b < u; ++b) {
      const Pair p = pairs[first + b];
      const bool mine = rsd_owns(p.l);
      const int owner = rsd_slice_owner(p.l);
      if (mine) {
        disk_read(Q, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
        if (p.k != p.l && mode != 0) scale(M, nn, 2.0);
      }
      mpi_message(M, nn, kMsgDouble, owner, 'b');
      nnmat(M, Z, off, s.tab, b, 2 * u, 0, 1, ns, 1, 1);
      if (mine) {
        disk_read(P, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
        scale(M, nn, f);
        if (mode == 2) tposm(M, M, static_cast<int>(n), 2.0, -1.0);
      }
      mpi_message(M, nn, kMsgDouble, owner, 'b');
      nnmat(M, Z, off, s.tab, u + b, 2 * u, 0, 1, ns, 1, 1);
    }
    auto at = [&](int A, int B) { return Z + 2 * int64_t{u} * s.tab[A + ns * B]; };
    walk_quadruples(G, s.shells, s.sizes, s.chunk, s.W, true, [&](double* v, int i, int j, int k, int l) {
      mDK22(v, at(i, k), at(k, i), at(j, k), at(k, j), at(i, l), at(l, i), at(j, l), at(l, j), s.sizes[i],
            s.sizes[j], s.sizes[k], s.sizes[l], u);
    });
  }
  arena_free(Z);
  arena_free(M);
  arena_free(s.shells.starts);
}

}  // namespace qv
