// FKnnooI and DKnnooI: the pair matrices of a batch go to every process
// (each broadcast by the owner of its slice), meet this process's stored
// shell quadruples in shell-pair order with the batch interleaved (one
// value updates every pair with one contiguous loop, mFK22 / mDK22), and
// the results are summed onto their owners (FKnnooI) or stay in the
// process's own density record (DKnnooI). The batch is as large as the
// arena allows on the process with the least room; a batch of no pair
// stops the run naming the memory a pair needs.
//
// FKnnooPM gives the symmetric list of FKnnooI by two products per batch:
// with S = (X + X^T)/2 and A = (X - X^T)/2, R = V S + V A where V S is
// symmetric and V A antisymmetric in (mu, nu), so each needs the pairs
// mu <= nu (mu < nu) against la <= si (la < si) alone: half the
// multiply-adds of the eight images per stored value, on matrix products.
// The diagonal of S enters halved, since plus holds 2 (mu la|nu la) there.
//
// Tests: tests/correlation/sd/pair_exchange_test.cpp (water: against the
// contraction over the full four-index array, the symmetric list's
// transposed results, the density against the derivative of the contracted
// energy, batches of one pair, too little memory, the pair combinations
// against FKnnooI; 1, 2, 3 and 5 processes).
#include "correlation/sd/ao/pair_exchange.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/conventional/shell_quadruples.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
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

// Values below this magnitude are left out, as mFK22 leaves them.
constexpr double kSkip = 1e-10;

// Pair (mu, nu), mu < nu, in the triangle without diagonal.
int64_t strict_index(int64_t mu, int64_t nu) { return nu * (nu - 1) / 2 + mu; }

// One image (mu la|nu si) = x into the lower triangles of plus and minus.
inline void add_image(double* plus, double* minus, int64_t mu, int64_t la, int64_t nu, int64_t si, double x) {
  if (mu > nu) return;
  const int64_t r = packed_index(mu, nu), c = packed_index(la, si);
  if (r >= c) plus[packed_size(r) + c] += la == si ? 2.0 * x : x;
  if (mu == nu || la == si) return;
  const int64_t rm = strict_index(mu, nu), cm = la < si ? strict_index(la, si) : strict_index(si, la);
  if (rm >= cm) minus[packed_size(rm) + cm] += la < si ? x : -x;
}

}  // namespace

PairCombinations VnnPMI(const char* V, int N) {
  PairCombinations W;
  const int64_t n = N, P = packed_size(n), Q = packed_size(n - 1);
  const int64_t need = packed_size(P) + packed_size(Q);
  uint64_t free = 0;
  memm(&free, 0, 'm');
  int64_t room = static_cast<int64_t>(free / 8) / 2 >= need ? 1 : 0;
  mpi_message(&room, 1, kMsgInt64, 0, '<');
  mpi_message(&room, 1, kMsgInt64, 0, 'b');
  if (room == 0) return W;
  W.n = N;
  W.plus = arena_alloc<double>(need);
  W.minus = W.plus + packed_size(P);
  clear(W.plus, need, 0.0);
  Stream s = open_stream(V);
  const int* off = s.shells.starts;
  double* plus = W.plus;
  double* minus = W.minus;
  walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, false, [&](double* v, int i, int j, int k, int l) {
    const int ni = s.sizes[i], nj = s.sizes[j], nk = s.sizes[k], nl = s.sizes[l];
    for (int d = 0; d < nl; ++d)
      for (int c = 0; c < nk; ++c)
        for (int b = 0; b < nj; ++b)
          for (int a = 0; a < ni; ++a) {
            const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
            if (std::abs(x) < kSkip) continue;
            const int64_t A = off[i] + a, B = off[j] + b, C = off[k] + c, D = off[l] + d;
            // The eight images of mFK22, as (mu la|nu si).
            add_image(plus, minus, A, B, C, D, x);
            add_image(plus, minus, C, D, A, B, x);
            add_image(plus, minus, B, A, C, D, x);
            add_image(plus, minus, C, D, B, A, x);
            add_image(plus, minus, A, B, D, C, x);
            add_image(plus, minus, D, C, A, B, x);
            add_image(plus, minus, B, A, D, C, x);
            add_image(plus, minus, D, C, B, A, x);
          }
  });
  arena_free(s.shells.starts);
  return W;
}

void pair_combinations_close(PairCombinations& W) {
  if (W.plus != nullptr) arena_free(W.plus);
  W = PairCombinations{};
}

void FKnnooPM(const char* R, const char* X, const PairCombinations& W, int nk) {
  const std::vector<Pair> pairs = pair_list(nk, nk, true);
  const int64_t np = static_cast<int64_t>(pairs.size());
  if (np == 0) return;
  const int64_t n = W.n, nn = n * n, P = packed_size(n), Q = packed_size(n - 1);
  const int u_max = batch_pairs(2 * (P + Q), nn, np, "FKnnooPM");
  double* M = arena_alloc<double>(nn);
  double* S = arena_alloc<double>(2 * u_max * (P + Q));
  double* A = S + u_max * P;
  double* Sr = A + u_max * Q;
  double* Ar = Sr + u_max * P;
  for (int64_t first = 0; first < np; first += u_max) {
    const int u = static_cast<int>(std::min<int64_t>(u_max, np - first));
    for (int b = 0; b < u; ++b) {
      const Pair p = pairs[first + b];
      if (rsd_owns(p.l)) disk_read(X, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
      mpi_message(M, nn, kMsgDouble, rsd_slice_owner(p.l), 'b');
      double* s = S + b * P;
      double* a = A + b * Q;
      for (int64_t si = 0; si < n; ++si) {
        for (int64_t la = 0; la < si; ++la) {
          const double x = M[la + n * si], y = M[si + n * la];
          s[packed_size(si) + la] = 0.5 * (x + y);
          a[strict_index(la, si)] = 0.5 * (x - y);
        }
        s[packed_size(si) + si] = 0.5 * M[si + n * si];
      }
    }
    mulmm(W.plus, S, Sr, static_cast<int>(P), static_cast<int>(P), u, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    if (Q > 0)
      mulmm(W.minus, A, Ar, static_cast<int>(Q), static_cast<int>(Q), u, 1.0, 0.0, kStorePacked, kStoreFull,
            kStoreFull);
    for (int b = 0; b < u; ++b) {
      const Pair p = pairs[first + b];
      const double* s = Sr + b * P;
      const double* a = Ar + b * Q;
      for (int64_t nu = 0; nu < n; ++nu) {
        for (int64_t mu = 0; mu < nu; ++mu) {
          const double x = s[packed_size(nu) + mu], y = a[strict_index(mu, nu)];
          M[mu + n * nu] = x + y;
          M[nu + n * mu] = x - y;
        }
        M[nu + n * nu] = s[packed_size(nu) + nu];
      }
      const int lo = rsd_slice_owner(p.l);
      mpi_message(M, nn, kMsgDouble, lo, '+');
      if (Iproc == lo) disk_write(R, pair_at(p.k, p.l, nk, nn), M, 8 * nn);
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
  arena_free(M);
}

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
