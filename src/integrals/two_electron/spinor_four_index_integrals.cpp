// The spinor four-index record (layout in the header) and its gradient read.
//
// Writer: the shell-group walk of VffffI_L1 with V44LLLL as the kernel. Its
// class array is already [i][j][k][l][block] with each block in the
// record's order, so a quartet is one copy. Entries are appended to a
// buffer of W units written only when full; the record is reserved from
// the plain plan times 32, and grows before a write would pass its end
// (a plan from estimates may undercount what the block test keeps).
// Reader: consecutive blocks of one class gathered into one class array,
// each scaled by its coincidence factor and conjugated (the kernel's real
// dot product is Re sum conj(X) V, so X = conj(f Gamma) differentiates
// Re sum f Gamma V), one V44xLLLLD call per class. Nothing the record says is trusted: its
// header is checked against the basis and every entry's shells and order.
//
// Tests: tests/integrals/two_electron/spinor_four_index_test.cpp.
#include "integrals/two_electron/spinor_four_index_integrals.hpp"

#include <algorithm>
#include <cstring>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace sbr = spinor_block_record;

int64_t sbr::largest_block(const BasisBlock* basis) {
  const int64_t n = 4 * int64_t{std::max(basis->lmax, 0)} + 2;
  return 2 * n * n * n * n;
}

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::RecordAppender;
using two_electron::shells_of;
using two_electron::tri;

constexpr const char* kTimer = "Two-Electron Integrals";
constexpr const char* kGradientTimer = "Two-Electron Gradient";
constexpr int kValueExtra = 2;     // one gradient on each side
constexpr int kValueSets = 5;      // prod44LL: product, grad . grad, its three spin parts
constexpr int kGradientExtra = 3;  // and one centre derivative
constexpr int kGradientSets = 35;  // prod44xLL: the five and their six centre derivatives each
constexpr double kGradientPairScale = 0.001;
constexpr int64_t kDefaultUnits = 32768;
constexpr int kDoubles = 2;  // doubles of a unit

// Units of the write buffer and the read chunk: 32768, or E + 2 once E
// reaches 32766, so an entry header always lies inside one.
int64_t buffer_units(int64_t largest) { return std::max(kDefaultUnits, largest + 2); }

struct Group {
  int atom = -1, l = -1, first = 0, n = 0;
};

Group group(const BasisBlock* B, int a, int l) {
  const AtomicBasisBlock* A = atom_block(B, a);
  return {a, l, B->satom[a] + (l <= A->lmax ? A->fsl[l] : 0), shells_of(A, l)};
}

int spinors_of(const BasisBlock* B, int s) { return 2 * (B->fshell[s + 1] - B->fshell[s]); }

// --- writer ---

struct Writer {
  RecordAppender out;
  double* entry = nullptr;   // the header unit, then the block area (E units)
  double* buffer = nullptr;  // W units
  int64_t units = 0, used = 0, blocks = 0, values = 0;
};

Writer writer_open(const char* name, const BasisBlock* B, const int32_t* table2, int64_t planned_blocks,
                   int64_t planned_values) {
  Writer w;
  const int S = B->nshell;
  const int64_t E = sbr::largest_block(B);
  w.units = buffer_units(E);
  w.entry = arena_alloc<double>(kDoubles * (1 + E + w.units));
  w.buffer = w.entry + kDoubles * (1 + E);
  w.out = {name, 0, sbr::kUnitBytes * (planned_blocks + sbr::kPerPlainQuartet * planned_values + S + 5)};
  disk_alloc(name, w.out.size);
  const int32_t fixed[2] = {static_cast<int32_t>(E), S};
  append(w.out, &planned_blocks, 8);
  append(w.out, &planned_values, 8);
  append(w.out, fixed, 8);
  append(w.out, table2, 4 * (int64_t{S} + 1));
  return w;
}

// Appends the entry in the slot: shells l, k, j, i and R values.
void writer_append(Writer& w, int l, int k, int j, int i, int64_t R) {
  const int32_t head[4] = {l, k, j, i};
  std::memcpy(w.entry, head, sizeof head);
  ++w.blocks;
  w.values += R;
  const int64_t n = R + 1, free = w.units - w.used;
  if (n < free) {
    copy(w.buffer + kDoubles * w.used, w.entry, kDoubles * n);
    w.used += n;
    return;
  }
  copy(w.buffer + kDoubles * w.used, w.entry, kDoubles * free);
  append(w.out, w.buffer, sbr::kUnitBytes * w.units);
  copy(w.buffer, w.entry + kDoubles * free, kDoubles * (n - free));
  w.used = n - free;
}

void writer_close(Writer& w) {
  append(w.out, w.buffer, sbr::kUnitBytes * w.used);
  w.used = 0;
  disk_write(w.out.name, sbr::kBlocksAt, &w.blocks, 8);
  disk_write(w.out.name, sbr::kValuesAt, &w.values, 8);
  arena_free(w.entry);
}

// The value list of one class pair (la on atom a, lb on atom b, called b
// first); empty lists take nothing from the arena.
void value_list(PrimitivePair** list, int32_t* count, const BasisBlock* B, int a, int la, int b, int lb,
                double pair_tau) {
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdLL(list, count, Bb, A, centre(B, b), centre(B, a), pair_tau, lb, la, kValueExtra, kValueSets);
  if (*count > 0) prod44LL(*list, Bb, A, centre(B, b), centre(B, a), *count, lb, la);
}

// Computes the class (gi gj|gk gl) and appends its quartets above tau;
// ordered: the bra and ket group pairs coincide.
void store_class(Writer& w, const BasisBlock* B, const Group& gi, const Group& gj, const Group& gk, const Group& gl,
                 const PrimitivePair* ij, int nij, const PrimitivePair* kl, int nkl, bool ordered, double tau,
                 double pair_tau) {
  if (gi.n == 0 || gj.n == 0 || gk.n == 0 || gl.n == 0) return;
  const int64_t R = spinor_quartet_size(gl.l, gk.l, gj.l, gi.l);
  double* cls = arena_alloc<double>(int64_t{gi.n} * gj.n * gk.n * gl.n * kDoubles * R);
  V44LLLL(cls, kl, ij, atom_block(B, gl.atom), atom_block(B, gk.atom), atom_block(B, gj.atom), Threshold(pair_tau),
          atom_block(B, gi.atom), nkl, nij, gl.l, gk.l, gj.l, gi.l);
  double* block = w.entry + kDoubles;
  for (int si = 0; si < gi.n; ++si)
    for (int sj = 0; sj < gj.n; ++sj) {
      const int i = gi.first + si, j = gj.first + sj;
      if (j > i) break;
      for (int sk = 0; sk < gk.n; ++sk)
        for (int sl = 0; sl < gl.n; ++sl) {
          const int k = gk.first + sk, l = gl.first + sl;
          if (l > k) break;
          if (ordered && tri(k) + l > tri(i) + j) break;
          copy(block, cls + (((int64_t{si} * gj.n + sj) * gk.n + sk) * gl.n + sl) * kDoubles * R, kDoubles * R);
          if (cabsmax(block, static_cast<int>(R)) <= tau) continue;
          cscale(block, static_cast<int>(R), block_record::coincidence_factor(i, j, k, l), 0.0);
          writer_append(w, l, k, j, i, R);
        }
    }
  arena_free(cls);
}

// --- reader ---

struct Reader {
  const char* name;
  int64_t blocks = 0, values = 0, largest = 0;
  double* block = nullptr;  // E units
  double* chunk = nullptr;  // W units
  int64_t units = 0, left = 0, offset = 0, at = 0, avail = 0, done = 0, seen = 0;
};

Reader reader_open(const char* name, const BasisBlock* B) {
  Reader r;
  r.name = name;
  const int S = B->nshell;
  unsigned char fixed[sbr::kTableAt];
  disk_read(name, 0, fixed, sbr::kTableAt);
  int32_t E = 0, shells = 0;
  std::memcpy(&r.blocks, fixed + sbr::kBlocksAt, 8);
  std::memcpy(&r.values, fixed + sbr::kValuesAt, 8);
  std::memcpy(&E, fixed + sbr::kLargestAt, 4);
  std::memcpy(&shells, fixed + sbr::kShellsAt, 4);
  if (r.blocks < 0 || r.values < 0 || shells != S || E != sbr::largest_block(B))
    stopf(
        "\n%d: spinor integral record '%s' (%lld blocks, %lld values, %d shells, largest %d) is not of this basis "
        "(%d shells, largest %lld)\n",
        Iproc, name, static_cast<long long>(r.blocks), static_cast<long long>(r.values), shells, E, S,
        static_cast<long long>(sbr::largest_block(B)));
  int32_t* table = arena_alloc<int32_t>(int64_t{S} + 1);
  disk_read(name, sbr::kTableAt, table, 4 * (int64_t{S} + 1));
  for (int s = 0; s <= S; ++s)
    if (table[s] != 2 * B->fshell[s])
      stopf("\n%d: spinor integral record '%s': shell %d starts at spinor %d, the basis at %d\n", Iproc, name, s,
            table[s], 2 * B->fshell[s]);
  arena_free(table);
  r.largest = E;
  r.units = buffer_units(E);
  r.block = arena_alloc<double>(kDoubles * (r.largest + r.units));
  r.chunk = r.block + kDoubles * r.largest;
  r.left = r.blocks + r.values;
  r.offset = sbr::header_bytes(S);
  return r;
}

void refill(Reader& r) {
  const int64_t m = std::min(r.left, r.units);
  if (m <= 0)
    stopf("\n%d: spinor integral record '%s' ends inside entry %lld of %lld\n", Iproc, r.name,
          static_cast<long long>(r.done + 1), static_cast<long long>(r.blocks));
  disk_read(r.name, r.offset, r.chunk, sbr::kUnitBytes * m);
  r.offset += sbr::kUnitBytes * m;
  r.left -= m;
  r.at = 0;
  r.avail = m;
}

// Entry e (from 1) names shells (l k|j i) outside the basis or out of order.
void out_of_order(const char* name, int64_t e, const int32_t shell[4], int S) {
  stopf("\n%d: spinor integral record '%s': entry %lld names shells (%d %d|%d %d) outside 0 .. %d or out of order\n",
        Iproc, name, static_cast<long long>(e), shell[0], shell[1], shell[2], shell[3], S - 1);
}

// The next entry's shells (l, k, j, i) and values (in r.block); false after
// the last.
bool reader_next(Reader& r, const BasisBlock* B, int shell[4], int64_t* size) {
  if (r.done == r.blocks) return false;
  if (r.avail == 0) refill(r);
  int32_t head[4];
  std::memcpy(head, r.chunk + kDoubles * r.at, sizeof head);
  ++r.at;
  --r.avail;
  const int S = B->nshell;
  for (int x = 0; x < 4; ++x)
    if (head[x] < 0 || head[x] >= S) head[0] = head[1] = -1;
  if (head[0] < 0 || head[0] > head[1] || head[2] > head[3]) out_of_order(r.name, r.done + 1, head, S);
  const int64_t R = int64_t{sbr::kPerQuartet} * spinors_of(B, head[0]) * spinors_of(B, head[1]) *
                    spinors_of(B, head[2]) * spinors_of(B, head[3]);
  for (int64_t got = 0; got < R;) {
    if (r.avail == 0) refill(r);
    const int64_t n = std::min(R - got, r.avail);
    copy(r.block + kDoubles * got, r.chunk + kDoubles * r.at, kDoubles * n);
    got += n;
    r.at += n;
    r.avail -= n;
  }
  ++r.done;
  r.seen += R;
  for (int x = 0; x < 4; ++x) shell[x] = head[x];
  *size = R;
  return true;
}

void reader_close(Reader& r) {
  if (r.seen != r.values)
    stopf("\n%d: spinor integral record '%s' holds %lld values in its blocks, its header says %lld\n", Iproc, r.name,
          static_cast<long long>(r.seen), static_cast<long long>(r.values));
  arena_free(r.block);
}

// The derivative list of one class pair (called b first, as the writer).
PrimitivePair* gradient_list(int32_t* count, const BasisBlock* B, const Group& a, const Group& b, double pair_tau) {
  PrimitivePair* list = nullptr;
  const AtomicBasisBlock *A = atom_block(B, a.atom), *Bb = atom_block(B, b.atom);
  setdLL(&list, count, Bb, A, centre(B, b.atom), centre(B, a.atom), pair_tau, b.l, a.l, kGradientExtra, kGradientSets);
  if (*count > 0) prod44xLL(list, Bb, A, centre(B, b.atom), centre(B, a.atom), *count, b.l, a.l);
  return list;
}

void read_classes(const char* name, const BasisBlock* B, double* gradient, double tau) {
  const int S = B->nshell;
  int ngroups = 0;
  for (int a = 0; a < B->natom; ++a) ngroups += atom_block(B, a)->lmax + 1;
  int32_t* group_of = arena_alloc<int32_t>(int64_t{S} + 1);
  Group* groups = arena_alloc<Group>(int64_t{ngroups} + 1);
  for (int a = 0, n = 0; a < B->natom; ++a)
    for (int l = 0; l <= atom_block(B, a)->lmax; ++l, ++n) {
      groups[n] = group(B, a, l);
      for (int s = 0; s < groups[n].n; ++s) group_of[groups[n].first + s] = n;
    }
  const double pair_tau = tau * kGradientPairScale;
  Reader r = reader_open(name, B);
  // Held: the class (group numbers i, j, k, l), its lists and its array,
  // taken in that order from the arena.
  int held[4] = {-1, -1, -1, -1};
  PrimitivePair *ij = nullptr, *kl = nullptr;
  int32_t nij = 0, nkl = 0;
  double* cls = nullptr;
  int64_t R = 0;
  auto flush = [&] {
    if (cls == nullptr) return;
    const Group &gi = groups[held[0]], &gj = groups[held[1]], &gk = groups[held[2]], &gl = groups[held[3]];
    if (nij > 0 && nkl > 0) {
      QuartetGradient q{};
      V44xLLLLD(cls, &q, kl, ij, atom_block(B, gl.atom), atom_block(B, gk.atom), Threshold(pair_tau),
                atom_block(B, gj.atom), atom_block(B, gi.atom), nkl, nij, gl.l, gk.l, gj.l, gi.l);
      const int at[4] = {gl.atom, gk.atom, gj.atom, gi.atom};
      for (int x = 0; x < 4; ++x)
        for (int d = 0; d < 3; ++d) gradient[3 * at[x] + d] += q.v[3 * x + d];
    }
    arena_free(cls);
    cls = nullptr;
  };
  auto drop_kl = [&] {
    if (kl != nullptr) arena_free(kl);
    kl = nullptr;
    nkl = 0;
  };
  int shell[4];  // l, k, j, i
  int64_t size = 0;
  while (reader_next(r, B, shell, &size)) {
    const int l = shell[0], k = shell[1], j = shell[2], i = shell[3];
    const int now[4] = {group_of[i], group_of[j], group_of[k], group_of[l]};
    // The writer's order is of group pairs: shell pairs are ordered only
    // where the group pairs coincide (k may pass i in their group when
    // l's group precedes j's).
    const int64_t ket = tri(now[2]) + now[3], bra = tri(now[0]) + now[1];
    if (ket > bra || (ket == bra && tri(k) + l > tri(i) + j)) out_of_order(name, r.done, shell, S);
    if (cls == nullptr || !std::equal(now, now + 4, held)) {
      flush();
      drop_kl();
      if (now[0] != held[0] || now[1] != held[1] || held[0] < 0) {
        if (ij != nullptr) arena_free(ij);
        ij = gradient_list(&nij, B, groups[now[0]], groups[now[1]], pair_tau);
      }
      kl = gradient_list(&nkl, B, groups[now[2]], groups[now[3]], pair_tau);
      std::copy(now, now + 4, held);
      const Group &gi = groups[now[0]], &gj = groups[now[1]], &gk = groups[now[2]], &gl = groups[now[3]];
      R = spinor_quartet_size(gl.l, gk.l, gj.l, gi.l);
      const int64_t n = int64_t{gi.n} * gj.n * gk.n * gl.n * kDoubles * R;
      cls = arena_alloc<double>(n);
      clear(cls, n, 0.0);
    }
    const Group &gi = groups[now[0]], &gj = groups[now[1]], &gk = groups[now[2]], &gl = groups[now[3]];
    double* dst =
        cls + kDoubles * R *
                  (((int64_t{i - gi.first} * gj.n + (j - gj.first)) * gk.n + (k - gk.first)) * gl.n + (l - gl.first));
    copy(dst, r.block, kDoubles * size);
    cscale(dst, static_cast<int>(size), block_record::coincidence_factor(i, j, k, l), 0.0);
    cconj(dst, static_cast<int>(size));
  }
  flush();
  drop_kl();
  if (ij != nullptr) arena_free(ij);
  reader_close(r);
  arena_free(group_of);
}

}  // namespace

double V44ffffI(const char* name, const BasisBlock* B, const int32_t* table, int64_t* values, int64_t* blocks,
                double tau, double pair_tau) {
  two_electron::check_shell_count("V44ffffI", B->nshell);
  timer(kTimer, '-');
  const int S = B->nshell;
  int32_t* table2 = arena_alloc<int32_t>(int64_t{S} + 1);
  for (int s = 0; s <= S; ++s) table2[s] = 2 * B->fshell[s];
  Writer w = writer_open(name, B, table2, blocks[Iproc], values[Iproc]);
  int32_t* g0 = arena_alloc<int32_t>(int64_t{B->natom} + 1);  // first group of every atom
  g0[0] = 0;
  for (int a = 0; a < B->natom; ++a) g0[a + 1] = g0[a] + atom_block(B, a)->lmax + 1;
  for (int a = 0; a < B->natom; ++a)
    for (int Li = 0; Li <= atom_block(B, a)->lmax; ++Li) {
      const int u = g0[a] + Li;
      const Group gi = group(B, a, Li);
      for (int b = 0; b <= a; ++b)
        for (int Lj = 0; Lj <= atom_block(B, b)->lmax; ++Lj) {
          const int wg = g0[b] + Lj;
          if (wg > u || table[tri(u) + wg] != Iproc) continue;
          PrimitivePair* ij = nullptr;
          int32_t nij = 0;
          value_list(&ij, &nij, B, a, Li, b, Lj, pair_tau);
          if (nij == 0) continue;
          const Group gj = group(B, b, Lj);
          for (int c = 0; c <= a; ++c)
            for (int Lk = 0; Lk <= atom_block(B, c)->lmax; ++Lk) {
              const int x = g0[c] + Lk;
              const Group gk = group(B, c, Lk);
              for (int d = 0; d <= c; ++d)
                for (int Ll = 0; Ll <= atom_block(B, d)->lmax; ++Ll) {
                  const int y = g0[d] + Ll;
                  if (y > x || tri(x) + y > tri(u) + wg || table[tri(x) + y] == -1) continue;
                  PrimitivePair* kl = nullptr;
                  int32_t nkl = 0;
                  value_list(&kl, &nkl, B, c, Lk, d, Ll, pair_tau);
                  if (nkl == 0) continue;
                  store_class(w, B, gi, gj, gk, group(B, d, Ll), ij, nij, kl, nkl, x == u && y == wg, tau, pair_tau);
                  arena_free(kl);
                }
            }
          arena_free(ij);
        }
    }
  arena_free(g0);
  writer_close(w);
  arena_free(table2);
  for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
  blocks[Iproc] = blocks[Nproc] = w.blocks;
  values[Iproc] = values[Nproc] = w.values;
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  return timer(kTimer, '+');
}

void V44ffffxDI(const char* name, const BasisBlock* B, double* gradient, double tau) {
  // Every process refuses together, before any work: the kernels' Boys
  // table ends at order 40.
  const int order = four_gradient_order(B->lmax, B->lmax, B->lmax, B->lmax);
  if (order > kPairMaxBoys)
    two_electron::stop_together(
        " the spin-dependent four-component two-electron gradient needs Boys order %d for shells of l = %d (at most "
        "%d)\n",
        order, B->lmax, kPairMaxBoys);
  timer(kGradientTimer, '-');
  const int64_t n = 3 * int64_t{B->natom};
  double* g = master ? gradient : arena_alloc<double>(n);
  if (!master) clear(g, n, 0.0);
  read_classes(name, B, g, tau);
  mpi_message(g, n, kMsgDouble, 0, '+');
  if (!master) arena_free(g);
  timer(kGradientTimer, '+');
}

}  // namespace qv
