// The direct gradient pass over the quartet walk (direct_quartets.hpp): one
// two-particle density block per quartet, contracted with the twelve
// derivative planes while they are formed, a whole class at a time where
// most of its quartets are significant.
// Restricted and unrestricted kernels share one loop: a restricted density
// is a spin density counted for both spins (16 = 4 (2 D)(2 D)).
//
// Tests: tests/scf/hartree_fock/direct_gradient_test.cpp (against the
// stored two-particle density contraction; kernel identities) and
// tests/scf/hartree_fock/scf_mpi_test.cpp (1-4 processes, every deal).
#include "scf/kernels/direct_gradient.hpp"

#include <atomic>
#include <cstring>
#include <type_traits>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/two_electron/direct_quartets.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/block_kernels.hpp"

namespace qv {

namespace {

// spins = 1 (restricted, c = 3) or 2 (unrestricted, c = 6); component k of
// spin s at k spins + s.
void density11(double* G, const double* const* D, int nl, int nk, int nj, int ni, int spins) {
  if (nj <= 0 || ni <= 0 || nk <= 0 || nl <= 0) return;
  // The twelve blocks in the argument order of mDJK11r.
  enum { kKL, kLK, kIJ, kJI, kJL, kLJ, kJK, kKJ, kIL, kLI, kIK, kKI };
  const double *Dkl = D[kKL], *Dlk = D[kLK], *Dij = D[kIJ], *Dji = D[kJI], *Djl = D[kJL], *Dlj = D[kLJ];
  const double *Djk = D[kJK], *Dkj = D[kKJ], *Dil = D[kIL], *Dli = D[kLI], *Dik = D[kIK], *Dki = D[kKI];
  const int c = 3 * spins;
  const double coulomb = spins == 1 ? 16.0 : 4.0, transition = spins == 1 ? 8.0 : 2.0,
               exchange = spins == 1 ? 4.0 : 2.0;
  // Element (p of x, q of y) of block (x, y) with nx functions in x.
  auto e = [c](int p, int q, int nx) { return int64_t{c} * (p + int64_t{nx} * q); };
  for (int pi = 0; pi < ni; ++pi)
    for (int pj = 0; pj < nj; ++pj) {
      const int64_t ij = e(pi, pj, ni), ji = e(pj, pi, nj);
      for (int pk = 0; pk < nk; ++pk) {
        const int64_t ik = e(pi, pk, ni), ki = e(pk, pi, nk), jk = e(pj, pk, nj), kj = e(pk, pj, nk);
        for (int pl = 0; pl < nl; ++pl) {
          const int64_t kl = e(pk, pl, nk), lk = e(pl, pk, nl), il = e(pi, pl, ni), li = e(pl, pi, nl),
                        jl = e(pj, pl, nj), lj = e(pl, pj, nl);
          double t[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // spin sums of ij and kl, components 0, 1, 2
          double x = 0.0;
          for (int s = 0; s < spins; ++s) {
            const int c0 = s, c1 = spins + s, c2 = 2 * spins + s;
            t[0] += Dij[ij + c0];
            t[1] += Dkl[kl + c0];
            t[2] += Dij[ij + c1];
            t[3] += Dkl[kl + c1];
            t[4] += Dij[ij + c2] + Dji[ji + c2];
            t[5] += Dkl[kl + c2] + Dlk[lk + c2];
            x += Dik[ik + c0] * Djl[jl + c0] + Dil[il + c0] * Djk[jk + c0];
            x += Djl[jl + c0] * Dik[ik + c1] + Dik[ik + c0] * Djl[jl + c1] + Djk[jk + c0] * Dil[il + c1] +
                 Dil[il + c0] * Djk[jk + c1];
            x += Dik[ik + c2] * Djl[jl + c2] + Dki[ki + c2] * Dlj[lj + c2] + Dil[il + c2] * Djk[jk + c2] +
                 Dli[li + c2] * Dkj[kj + c2];
          }
          G[((int64_t{pi} * nj + pj) * nk + pk) * nl + pl] +=
              coulomb * (t[0] * t[1] + t[0] * t[3] + t[2] * t[1]) + transition * t[4] * t[5] - exchange * x;
        }
      }
    }
}

}  // namespace

void mDJK11r(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni) {
  const double* D[12] = {Dkl, Dlk, Dij, Dji, Djl, Dlj, Djk, Dkj, Dil, Dli, Dik, Dki};
  density11(G, D, nl, nk, nj, ni, 1);
}

void mDJK11u(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni) {
  const double* D[12] = {Dkl, Dlk, Dij, Dji, Djl, Dlj, Djk, Dkj, Dil, Dli, Dik, Dki};
  density11(G, D, nl, nk, nj, ni, 2);
}

namespace {

using two_electron::kClassSlots;

// The seven-set derivative class lists of atoms (a, b), b <= a.
struct ClassTable {
  PrimitivePair* list[kClassSlots];
  int32_t count[kClassSlots];
  bool any;  // some class has records (list[0] then holds the block)
};

void derivative_class_lists(const BasisBlock* B, int a, int b, double ptau, ClassTable* t) {
  using two_electron::atom_block;
  using two_electron::centre;
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdbbLL(t->list, t->count, Bb, A, centre(B, b), centre(B, a), ptau, 1, 7);
  t->any = false;
  for (int s = 0; s < kClassSlots; ++s) t->any = t->any || t->count[s] > 0;
  if (t->any) prodbbxLL(t->list, t->count, Bb, A, centre(B, b), centre(B, a));
}

// derivative_class_lists, returning the bytes of arena the lists took.
int64_t measured_class_lists(const BasisBlock* B, int a, int b, double ptau, ClassTable* t) {
  uint64_t before = 0, after = 0;
  memm(&before, 0, 'm');
  derivative_class_lists(B, a, b, ptau, t);
  memm(&after, 0, 'm');
  return static_cast<int64_t>(before - after);
}

// Share of the arena's free room that the kept class lists may take.
double kept_share = 0.5;
// Lists of a tile's bra or ket run: two runs stay within a core's own
// cache and the shared one, with room for the kernel's scratch.
constexpr int64_t kTileBytes = int64_t{1} << 20;
int64_t tile_bytes = kTileBytes;
bool use_counter = true;

// Moves every pointer of the class lists t that points into the bytes
// [from, from + size) by delta bytes (t's own pointers first, then those of
// the records they lead to): the records, their Hermite arrays and the end
// mark after the last record all lie in those bytes.
void relocate(ClassTable* t, const char* from, int64_t size, int64_t delta) {
  auto move = [&](auto*& x) {
    const char* c = reinterpret_cast<const char*>(x);
    if (c >= from && c < from + size)
      x = reinterpret_cast<std::remove_reference_t<decltype(x)>>(const_cast<char*>(c) + delta);
  };
  int64_t n = 0;
  for (int s = 0; s < kClassSlots; ++s) {
    if (t->list[s] == nullptr) continue;
    move(t->list[s]);
    for (int32_t r = 0; r < t->count[s]; ++r) {
      move(t->list[s][r].density);
      move(t->list[s][r].potential);
    }
    n += t->count[s];
  }
  if (t->any) move(t->list[0][n].density);
}

// The class lists of every atom pair with planned work, built once on a
// host: each process builds a share (the pairs dealt out in turn) and moves
// it into a block mapped at one address in every process, where all use
// them. Building every list on every process costs each the time of the
// whole set (and each its own copy). Returns the tables (npair entries, in
// the block, to be given back with mpi_shared_free) or null, with the arena
// as it was, when the set would take more than the given share of some
// process's free room or no such block can be had. pair_bytes (npair
// entries) receives the bytes of every pair's lists.
ClassTable* shared_class_lists(const BasisBlock* B, const int32_t* table, double ptau, double share,
                               int64_t* pair_bytes) {
  using direct::tri;
  const int natom = B->natom;
  const int64_t npair = tri(natom);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  ClassTable* mine = arena_alloc<ClassTable>(npair + 1);
  char* first = arena_alloc<char>(1);
  int64_t w = 0;
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b) {
      const int64_t p = tri(a) + b;
      mine[p].any = false;
      pair_bytes[p] = 0;
      if (table[p] != -1 && w++ % Nproc == Iproc) pair_bytes[p] = measured_class_lists(B, a, b, ptau, mine + p);
    }
  mpi_message(pair_bytes, npair, kMsgInt64, 0, '+');
  mpi_message(pair_bytes, npair, kMsgInt64, 0, 'b');
  char* last = arena_alloc<char>(1);
  // Every process's bytes; the blocks keep the arena's 64-byte alignment.
  constexpr int64_t kAlign = 64;
  int64_t* bytes = arena_alloc<int64_t>(Nproc);
  for (int q = 0; q < Nproc; ++q) bytes[q] = 0;
  bytes[Iproc] = (last - first + kAlign - 1) / kAlign * kAlign + kAlign;
  mpi_message(bytes, Nproc, kMsgInt64, 0, '+');
  mpi_message(bytes, Nproc, kMsgInt64, 0, 'b');
  const int64_t tables = (npair * static_cast<int64_t>(sizeof(ClassTable)) + kAlign - 1) / kAlign * kAlign;
  int64_t total = tables, at = 0;
  for (int q = 0; q < Nproc; ++q) {
    if (q == Iproc) at = total;
    total += bytes[q];
  }
  int32_t fits = static_cast<double>(total) <= share * static_cast<double>(room) ? 1 : 0;
  mpi_message(&fits, 1, kMsgInt32, 0, '<');
  mpi_message(&fits, 1, kMsgInt32, 0, 'b');
  char* common = fits != 0 ? static_cast<char*>(mpi_shared_alloc(total, true)) : nullptr;
  if (common == nullptr) {
    arena_free(mine);
    return nullptr;
  }
  // The share keeps its offset within 64 bytes, so that every record and
  // array stays as aligned as the builders made it.
  const int64_t lag = static_cast<int64_t>(reinterpret_cast<uintptr_t>(first) % kAlign);
  char* to = common + at + lag;
  std::memcpy(to, first, static_cast<size_t>(last - first));
  auto* shared = reinterpret_cast<ClassTable*>(common);
  w = 0;
  for (int64_t p = 0; p < npair; ++p) {
    if (table[p] != -1 && w++ % Nproc == Iproc) {
      shared[p] = mine[p];
      relocate(shared + p, first, last - first, to - first);
    } else if (master && table[p] == -1) {
      shared[p].any = false;
    }
  }
  arena_free(mine);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  barrier();
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return shared;
}

}  // namespace

void set_direct_gradient_list_share(double share) { kept_share = share < 0.0 ? 0.5 : share; }
void set_direct_gradient_counter(bool on) { use_counter = on; }
void set_direct_gradient_tile_bytes(int64_t bytes) { tile_bytes = bytes < 0 ? kTileBytes : bytes; }

// The quartets and counts are those of the direct Fock build's walk with the
// gradient screening, taken a class at a time: each class with a visited
// quartet goes through one VxLLLLD call on the class block of f Gamma, zero
// at the quartets not visited (the kernel skips a primitive quartet whose
// projected density is exactly zero, so those cost no integrals). The class
// lists of the atom pairs are built once for the whole call (once for all
// the processes of a host) while they take at most a share of the arena's
// free room, the rest where used.
void EJKbbx(const BasisBlock* B, double* gradient, const double* D, const double* Q, const double* Dm, double tau,
            const int32_t* offsets, const int32_t* table, int64_t* blocks, int64_t* values, int restricted, int mode) {
  using direct::tri;
  using two_electron::atom_block;
  two_electron::check_shell_count("EJKbbx", B->nshell);
  const int nsh = B->nshell, natom = B->natom;
  const double ptau = direct::pair_tau(Q, Dm, tri(nsh), tau);
  if (ptau < 0.0) return;
  const int32_t* f = B->fshell;
  int g = 0, gn = 0;
  for (int s = 0; s < nsh; ++s) g = f[s + 1] - f[s] > g ? f[s + 1] - f[s] : g;
  for (int a = 0; a < natom; ++a)
    for (int l = 0; l <= atom_block(B, a)->lmax; ++l) {
      const int n = two_electron::shells_of(atom_block(B, a), l);
      gn = n > gn ? n : gn;
    }
  const int64_t g4 = int64_t{g} * g * g * g, gn4 = int64_t{gn} * gn * gn * gn;
  const int64_t npair = tri(natom);
  uint8_t* live = arena_alloc<uint8_t>(tri(nsh) + 1);
  direct::live_pairs(B, ptau, live);
  direct::Pick* picks = arena_alloc<direct::Pick>(gn4 + 1);
  double* cls = arena_alloc<double>(gn4 * g4 + 1);
  ClassTable* kept = arena_alloc<ClassTable>(npair + 2);
  ClassTable* local = kept + npair;  // bra, then ket, when not kept

  // The (bra, ket) atom-pair combinations with planned work, in walk order.
  int64_t ncombo = 0;
  for (int64_t p = 0; p < npair; ++p)
    if (table[p] != -1)
      for (int64_t q = 0; q <= p; ++q) ncombo += table[q] != -1 ? 1 : 0;
  int32_t* combos = arena_alloc<int32_t>(4 * ncombo + 1);
  {
    int64_t t = 0;
    for (int a = 0; a < natom; ++a)
      for (int b = 0; b <= a; ++b) {
        if (table[tri(a) + b] == -1) continue;
        for (int cc = 0; cc <= a; ++cc)
          for (int d = 0; d <= (cc == a ? b : cc); ++d) {
            if (table[tri(cc) + d] == -1) continue;
            int32_t* e = combos + 4 * t++;
            e[0] = a;
            e[1] = b;
            e[2] = cc;
            e[3] = d;
          }
      }
  }
  // Where the processes share one host, they take the combinations one at a
  // time from a common counter, so that a process that runs slower (cores
  // differ, or are shared) takes fewer, and each combination's twelve sums
  // go to its own slot, summed in walk order at the end: the gradient is the
  // same on any number of processes. Elsewhere the combinations are dealt
  // out in turn.
  constexpr int64_t kLine = 64;
  char* common = use_counter ? static_cast<char*>(mpi_shared_alloc(kLine + 12 * 8 * ncombo)) : nullptr;
  const bool dynamic = common != nullptr;
  double* sums = dynamic ? reinterpret_cast<double*>(common + kLine) : arena_alloc<double>(12 * ncombo + 1);
  int64_t* counter = dynamic ? reinterpret_cast<int64_t*>(common) : nullptr;
  if (dynamic) {
    if (master) *counter = 0;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    barrier();
  }

  // The class lists: built once on the host where the processes share one,
  // else those of the pairs in pair order while they take at most a share of
  // the arena's free room, the rest where used.
  int64_t nkept = 0;
  int64_t* pair_bytes = arena_alloc<int64_t>(npair + 1);
  ClassTable* shared = dynamic && Nproc > 1 ? shared_class_lists(B, table, ptau, kept_share, pair_bytes) : nullptr;
  if (shared != nullptr) {
    kept = shared;
    nkept = npair;
  } else {
    uint64_t room = 0;
    memm(&room, 0, 'm');
    const double budget = kept_share * static_cast<double>(room);
    bool full = false;
    for (int a = 0; a < natom && !full; ++a)
      for (int b = 0; b <= a && !full; ++b) {
        const int64_t p = tri(a) + b;
        kept[p].any = false;
        pair_bytes[p] = 0;
        if (table[p] != -1) {
          pair_bytes[p] = measured_class_lists(B, a, b, ptau, kept + p);
          uint64_t now = 0;
          memm(&now, 0, 'm');
          full = static_cast<double>(room) - static_cast<double>(now) > budget;
          if (full) {
            if (kept[p].any) arena_free(kept[p].list[0]);
            break;
          }
        }
        nkept = p + 1;
      }
  }

  // The order in which the combinations are taken from the counter. A
  // combination reads every class list of its two pairs, and the kept lists
  // of all pairs are several times the size of the caches: in walk order
  // each bra pair streams the lists of all ket pairs before it from memory
  // again. Taken in tiles (a run of bra pairs against a run of ket pairs,
  // both runs holding at most tile_bytes of lists), every list read comes
  // from the cache once the tile has brought it in. The sums have their own
  // slots, so the order leaves the gradient as it is. Lists built where used
  // go in walk order, which keeps a bra pair's lists while its combinations
  // follow.
  int64_t* order = nullptr;
  if (dynamic && nkept == npair) {
    order = arena_alloc<int64_t>(ncombo + 1);
    int64_t nlive = 0;
    for (int64_t p = 0; p < npair; ++p) nlive += table[p] != -1 ? 1 : 0;
    // The first live pair of every live pair's tile.
    int64_t* tile_start = arena_alloc<int64_t>(nlive + 1);
    {
      int64_t x = 0, start = 0, bytes = 0;
      for (int64_t p = 0; p < npair; ++p) {
        if (table[p] == -1) continue;
        if (x > start && bytes + pair_bytes[p] > tile_bytes) {
          start = x;
          bytes = 0;
        }
        bytes += pair_bytes[p];
        tile_start[x++] = start;
      }
    }
    // Combination (x, y), y <= x, is number tri(x) + y in walk order.
    int64_t u = 0;
    for (int64_t I = 0; I < nlive;) {
      int64_t Iend = I;
      while (Iend < nlive && tile_start[Iend] == I) ++Iend;
      for (int64_t J = 0; J <= I;) {
        int64_t Jend = J;
        while (Jend < nlive && tile_start[Jend] == J) ++Jend;
        for (int64_t x = I; x < Iend; ++x)
          for (int64_t y = J; y < Jend && y <= x; ++y) order[u++] = tri(x) + y;
        J = Jend;
      }
      I = Iend;
    }
  }
  auto taken = [order](int64_t u) { return order != nullptr ? order[u] : u; };

  const int c = mode == 1 ? (restricted != 0 ? 3 : 6) : (restricted != 0 ? 1 : 2);
  auto at = [&](int x, int y) { return D + c * int64_t{offsets[x + int64_t{nsh} * y]}; };
  // f Gamma of quartet (i, j, k, l) into G ([i][j][k][l], l fastest).
  auto quartet_gamma = [&](double* G, int i, int j, int k, int l, double factor) {
    const int ni = f[i + 1] - f[i], nj = f[j + 1] - f[j], nk = f[k + 1] - f[k], nl = f[l + 1] - f[l];
    if (mode == 0) {
      // The block runs l fastest: the kernels see the quartet as (l, k, j, i).
      (restricted != 0 ? mDJKr : mDJKu)(G, at(l, k), at(j, i), at(l, j), at(k, j), at(l, i), at(k, i), nl, nk, nj,
                                        ni);
    } else if (mode == 1) {
      (restricted != 0 ? mDJK11r : mDJK11u)(G, at(k, l), at(l, k), at(i, j), at(j, i), at(j, l), at(l, j), at(j, k),
                                            at(k, j), at(i, l), at(l, i), at(i, k), at(k, i), nl, nk, nj, ni);
    }
    if (factor != 1.0) scale(G, int64_t{ni} * nj * nk * nl, factor);
  };

  // Adds the class's twelve sums (atoms of l, k, j, i) into sum.
  auto one_class = [&](const ClassTable& ij, const ClassTable& kl, int a, int b, int cc, int d, int Li, int Lj, int Lk,
                       int Ll, bool same, double* sum) {
    const int sij = 10 * Li + Lj, skl = 10 * Lk + Ll;
    if (ij.count[sij] == 0 || kl.count[skl] == 0) return;
    const direct::Group g4s[4] = {direct::group(B, a, Li), direct::group(B, b, Lj), direct::group(B, cc, Lk),
                                  direct::group(B, d, Ll)};
    const direct::Group &gi = g4s[0], &gj = g4s[1], &gk = g4s[2], &gl = g4s[3];
    if (gi.n == 0 || gj.n == 0 || gk.n == 0 || gl.n == 0) return;
    const int64_t np =
        direct::class_picks(B, Q, Dm, tau, live, g4s, same, direct::Screen::kGradient, blocks, values, picks);
    if (np == 0 || (mode != 0 && mode != 1)) return;
    const int64_t K = int64_t{f[gi.first + 1] - f[gi.first]} * (f[gj.first + 1] - f[gj.first]) *
                      (f[gk.first + 1] - f[gk.first]) * (f[gl.first + 1] - f[gl.first]);
    clear(cls, int64_t{gi.n} * gj.n * gk.n * gl.n * K, 0.0);
    for (int64_t p = 0; p < np; ++p) {
      const direct::Pick& q = picks[p];
      quartet_gamma(cls + (((int64_t{q.si} * gj.n + q.sj) * gk.n + q.sk) * gl.n + q.sl) * K, gi.first + q.si,
                    gj.first + q.sj, gk.first + q.sk, gl.first + q.sl, q.factor);
    }
    QuartetGradient v{};
    VxLLLLD(cls, &v, nullptr, kl.list[skl], ij.list[sij], atom_block(B, d), Threshold(tau), atom_block(B, cc),
            atom_block(B, b), atom_block(B, a), kl.count[skl], ij.count[sij], Ll, Lk, Lj, Li);
    for (int e = 0; e < 12; ++e) sum[e] += v.v[e];
  };

  // A bra pair's lists built where used stay in local[0] while the next
  // combinations taken share that bra pair; a ket pair's go after each.
  int64_t held = -1;
  auto drop_held = [&] {
    if (held >= 0 && local[0].any) arena_free(local[0].list[0]);
    held = -1;
  };
  auto combination = [&](int64_t t) {
    const int32_t* e = combos + 4 * t;
    const int a = e[0], b = e[1], cc = e[2], d = e[3];
    double* sum = sums + 12 * t;
    for (int x = 0; x < 12; ++x) sum[x] = 0.0;
    const int64_t pij = tri(a) + b, pkl = tri(cc) + d;
    if (pij >= nkept && held != pij) {
      drop_held();
      derivative_class_lists(B, a, b, ptau, local);
      held = pij;
    }
    const ClassTable* ij = pij < nkept ? kept + pij : local;
    if (!ij->any) return;
    if (pkl >= nkept) derivative_class_lists(B, cc, d, ptau, local + 1);
    const ClassTable& kl = pkl < nkept ? kept[pkl] : local[1];
    if (kl.any) {
      const int la = atom_block(B, a)->lmax, lb = atom_block(B, b)->lmax;
      const int lc = atom_block(B, cc)->lmax, ld = atom_block(B, d)->lmax;
      const bool same = cc == a && d == b;
      for (int Li = 0; Li <= la; ++Li)
        for (int Lj = 0; Lj <= (b == a ? Li : lb); ++Lj)
          for (int Lk = 0; Lk <= lc; ++Lk)
            for (int Ll = 0; Ll <= (d == cc ? Lk : ld); ++Ll)
              one_class(*ij, kl, a, b, cc, d, Li, Lj, Lk, Ll, same, sum);
    }
    if (&kl == local + 1 && kl.any) arena_free(kl.list[0]);
  };

  // The sums of combination t into the gradient: planes 0-2 to the atom of
  // l, 3-5 of k, 6-8 of j, 9-11 of i.
  auto add_sums = [&](int64_t t, bool mine_only) {
    if (mine_only && t % Nproc != Iproc) return;
    const int32_t* e = combos + 4 * t;
    const int atoms[4] = {e[3], e[2], e[1], e[0]};
    for (int k = 0; k < 4; ++k)
      for (int x = 0; x < 3; ++x) gradient[3 * atoms[k] + x] += sums[12 * t + 3 * k + x];
  };
  if (dynamic) {
    std::atomic_ref<int64_t> next(*counter);
    for (int64_t u = next.fetch_add(1); u < ncombo; u = next.fetch_add(1)) combination(taken(u));
    drop_held();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    barrier();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (master)
      for (int64_t t = 0; t < ncombo; ++t) add_sums(t, false);
  } else {
    // The pair table balances the integral counts of the atom pairs, not
    // their derivative work, which grows with the angular momenta and
    // primitives of the class: thousands of combinations of mixed cost
    // dealt in turn make the shares even.
    for (int64_t t = Iproc; t < ncombo; t += Nproc) combination(t);
    drop_held();
    for (int64_t t = 0; t < ncombo; ++t) add_sums(t, true);
  }
  if (shared != nullptr) mpi_shared_free(shared);
  if (dynamic) mpi_shared_free(common);
  arena_free(live);  // and everything after it
}

}  // namespace qv
