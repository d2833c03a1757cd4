// Four-index integrals by shell-group classes into the integral block
// record. Class arrays of VLLLL hold [i][j][k][l][K] (shells of the bra's
// first group slowest, K = the quartet's values in the record's order), so
// cutting out a quartet is one copy of K values. The lists are called with
// the pair's second member first ((j, i) for the bra, (l, k) for the ket),
// which makes the ket's lower shell run fastest, as the record wants.
//
// Tests: tests/integrals/two_electron/stored_integrals_test.cpp and
// tests/integrals/two_electron/two_electron_mpi_test.cpp.
#include "integrals/two_electron/class_integrals.hpp"

#include <algorithm>

#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

namespace br = block_record;
using two_electron::atom_block;
using two_electron::centre;
using two_electron::class_lists;
using two_electron::kClassSlots;
using two_electron::shells_of;
using two_electron::tri;

constexpr const char* kTimer = "Two-Electron Integrals";
constexpr const char* kMagneticTimer = "Magnetic Two-Electron Integrals";

// One shell group: atom, l, first global shell, shell count.
struct Group {
  int atom, l, first, n;
};

Group group(const BasisBlock* B, int a, int l) {
  const AtomicBasisBlock* A = atom_block(B, a);
  return {a, l, B->satom[a] + (l <= A->lmax ? A->fsl[l] : 0), shells_of(A, l)};
}

// What one writer stores per function quartet: the plain integral, or its
// six field derivatives (planes x, y, z carried by the ket pair, then by
// the bra pair; the kernel's first list is the ket).
struct Kind {
  int planes;   // values per function quartet
  bool strict;  // keep a block only when its largest |value| exceeds tau
  bool four;    // scalar four-component: large and small sets per function pair
};
constexpr Kind kPlain{1, false, false};
constexpr Kind kMagnetic{6, true, false};
constexpr Kind kFour{1, false, true};

// Pair lists of the four-component kind: two added degrees (one gradient on
// each side) and two Hermite sets per function pair.
constexpr int kFourExtra = 2;
constexpr int kFourSets = 2;

// class_lists for the kind.
bool kind_lists(const BasisBlock* B, int a, int b, double pair_tau, PrimitivePair** list, int32_t* count, Kind kind) {
  if (!kind.four) return class_lists(B, a, b, pair_tau, list, count, kind.planes != 1);
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdbbLL(list, count, Bb, A, centre(B, b), centre(B, a), pair_tau, kFourExtra, kFourSets);
  bool any = false;
  for (int s = 0; s < kClassSlots; ++s) any = any || count[s] > 0;
  if (!any) return false;
  prod4bbLL(list, count, Bb, A, centre(B, b), centre(B, a));
  return true;
}

// Computes the class (gi gj|gk gl) from its two lists and stores its
// quartets; ordered: the bra and ket groups are the same pair, so the ket
// shell pair may not come after the bra shell pair.
void store_class(br::BlockWriter& w, const BasisBlock* B, const Group& gi, const Group& gj, const Group& gk,
                 const Group& gl, const PrimitivePair* ij, int nij, const PrimitivePair* kl, int nkl, bool ordered,
                 double tau, double pair_tau, Kind kind = kPlain) {
  if (gi.n == 0 || gj.n == 0 || gk.n == 0 || gl.n == 0) return;
  const int64_t K =
      int64_t{kind.planes} * (2 * gi.l + 1) * (2 * gj.l + 1) * (2 * gk.l + 1) * (2 * gl.l + 1);
  double* cls = arena_alloc<double>(int64_t{gi.n} * gj.n * gk.n * gl.n * K);
  const AtomicBasisBlock *bi = atom_block(B, gi.atom), *bj = atom_block(B, gj.atom), *bk = atom_block(B, gk.atom),
                         *bl = atom_block(B, gl.atom);
  if (kind.four)
    V4LLLL(cls, kl, ij, bl, bk, bj, Threshold(pair_tau), bi, nkl, nij, gl.l, gk.l, gj.l, gi.l);
  else if (kind.planes == 1)
    VLLLL(cls, nullptr, kl, ij, bl, bk, Threshold(pair_tau), bj, bi, nkl, nij, gl.l, gk.l, gj.l, gi.l);
  else
    VhLLLL(cls, kl, ij, bl, bk, bj, Threshold(pair_tau), bi, nkl, nij, gl.l, gk.l, gj.l, gi.l);
  double* block = w.entry + 1;
  for (int si = 0; si < gi.n; ++si)
    for (int sj = 0; sj < gj.n; ++sj) {
      const int i = gi.first + si, j = gj.first + sj;
      if (j > i) break;
      for (int sk = 0; sk < gk.n; ++sk)
        for (int sl = 0; sl < gl.n; ++sl) {
          const int k = gk.first + sk, l = gl.first + sl;
          if (l > k) break;
          if (ordered && tri(k) + l > tri(i) + j) break;
          const double* v = cls + (((int64_t{si} * gj.n + sj) * gk.n + sk) * gl.n + sl) * K;
          copy(block, v, K);
          // The kernel's planes are ((B - A) x r) times the pair; the field
          // derivative of a London pair is half that, as in the overlap's.
          if (kind.planes == kMagnetic.planes && !kind.four) scale(block, K, 0.5);
          const double m = absmax(block, static_cast<int>(K));
          if (kind.strict ? m <= tau : m < tau) continue;
          const double f = br::coincidence_factor(i, j, k, l);
          if (f != 1.0) scale(block, K, f);
          br::block_writer_append(w, br::pair_code(k, l), br::pair_code(i, j), K);
        }
    }
  arena_free(cls);
}

void sum_counts(int64_t* values, int64_t* blocks, const br::BlockWriter& w) {
  for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
  blocks[Iproc] = blocks[Nproc] = w.blocks;
  values[Iproc] = values[Nproc] = w.values;
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
}

// Every canonical quartet whose bra atom pair the table gives to this
// process, over every atom pair the table does not mark empty.
void atom_pair_classes(br::BlockWriter& w, const BasisBlock* B, const int32_t* table, double tau, double pair_tau,
                       Kind kind) {
  PrimitivePair** ij = arena_alloc<PrimitivePair*>(2 * kClassSlots);
  PrimitivePair** kl = ij + kClassSlots;
  int32_t* nij = arena_alloc<int32_t>(2 * kClassSlots);
  int32_t* nkl = nij + kClassSlots;
  for (int a = 0; a < B->natom; ++a)
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] != Iproc) continue;
      if (!kind_lists(B, a, b, pair_tau, ij, nij, kind)) continue;
      const int la = atom_block(B, a)->lmax, lb = atom_block(B, b)->lmax;
      for (int c = 0; c <= a; ++c)
        for (int d = 0; d <= (c == a ? b : c); ++d) {
          if (table[tri(c) + d] == -1) continue;
          if (!kind_lists(B, c, d, pair_tau, kl, nkl, kind)) continue;
          const int lc = atom_block(B, c)->lmax, ld = atom_block(B, d)->lmax;
          const bool same = c == a && d == b;
          for (int Li = 0; Li <= la; ++Li)
            for (int Lj = 0; Lj <= (b == a ? Li : lb); ++Lj)
              for (int Lk = 0; Lk <= lc; ++Lk)
                for (int Ll = 0; Ll <= (d == c ? Lk : ld); ++Ll)
                  store_class(w, B, group(B, a, Li), group(B, b, Lj), group(B, c, Lk), group(B, d, Ll),
                              ij[10 * Li + Lj], nij[10 * Li + Lj], kl[10 * Lk + Ll], nkl[10 * Lk + Ll], same, tau,
                              pair_tau, kind);
          arena_free(kl[0]);
        }
      arena_free(ij[0]);
    }
  arena_free(ij);
}

}  // namespace

namespace {

double class_writer(const char* who, const char* name, const BasisBlock* B, const int32_t* table, int64_t* values,
                    int64_t* blocks, double tau, double pair_tau, Kind kind) {
  two_electron::check_shell_count(who, B->nshell);
  timer(kTimer, '-');
  br::BlockWriter w = br::block_writer_open(name, B, blocks[Iproc], values[Iproc], br::largest_block(B));
  atom_pair_classes(w, B, table, tau, pair_tau, kind);
  block_writer_close(w);
  sum_counts(values, blocks, w);
  return timer(kTimer, '+');
}

// One class list (lA on atom a, lB on atom b, called b first) of the kind.
void kind_list(PrimitivePair** list, int32_t* count, const BasisBlock* B, int a, int la, int b, int lb, double pair_tau,
               Kind kind) {
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdLL(list, count, Bb, A, centre(B, b), centre(B, a), pair_tau, lb, la, kind.four ? kFourExtra : 0,
         kind.four ? kFourSets : 1);
  if (*count == 0) return;
  if (kind.four)
    prod4LL(*list, Bb, A, centre(B, b), centre(B, a), *count, lb, la);
  else
    prodLL(*list, Bb, A, centre(B, b), centre(B, a), *count, lb, la);
}

double group_writer(const char* who, const char* name, const BasisBlock* B, const int32_t* table, int64_t* values,
                    int64_t* blocks, double tau, double pair_tau, Kind kind) {
  two_electron::check_shell_count(who, B->nshell);
  timer(kTimer, '-');
  br::BlockWriter w = br::block_writer_open(name, B, blocks[Iproc], values[Iproc], br::largest_block(B));
  // First group number of every atom.
  int32_t* g0 = arena_alloc<int32_t>(int64_t{B->natom} + 1);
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
          const Group gj = group(B, b, Lj);
          PrimitivePair* ij = nullptr;
          int32_t nij = 0;
          kind_list(&ij, &nij, B, a, Li, b, Lj, pair_tau, kind);
          if (nij == 0) continue;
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
                  kind_list(&kl, &nkl, B, c, Lk, d, Ll, pair_tau, kind);
                  if (nkl == 0) continue;
                  store_class(w, B, gi, gj, gk, group(B, d, Ll), ij, nij, kl, nkl, x == u && y == wg, tau, pair_tau,
                              kind);
                  arena_free(kl);
                }
            }
          arena_free(ij);
        }
    }
  arena_free(g0);
  block_writer_close(w);
  sum_counts(values, blocks, w);
  return timer(kTimer, '+');
}

}  // namespace

double VffffI(const char* name, const BasisBlock* B, const int32_t* table, int64_t* values, int64_t* blocks,
              double tau, double pair_tau) {
  return class_writer("VffffI", name, B, table, values, blocks, tau, pair_tau, kPlain);
}

double VffffI_L1(const char* name, const BasisBlock* B, const int32_t* table, int64_t* values, int64_t* blocks,
                 double tau, double pair_tau) {
  return group_writer("VffffI_L1", name, B, table, values, blocks, tau, pair_tau, kPlain);
}

double V4ffffI(const char* name, const BasisBlock* B, const int32_t* table, int64_t* values, int64_t* blocks,
               double tau, double pair_tau) {
  return class_writer("V4ffffI", name, B, table, values, blocks, tau, pair_tau, kFour);
}

double V4ffffI_L1(const char* name, const BasisBlock* B, const int32_t* table, int64_t* values, int64_t* blocks,
                  double tau, double pair_tau) {
  return group_writer("V4ffffI_L1", name, B, table, values, blocks, tau, pair_tau, kFour);
}

double VffffhI(const char* name, const char* estimates_record, const BasisBlock* B, int64_t* values,
               int64_t* blocks, double tau) {
  two_electron::check_shell_count("VffffhI", B->nshell);
  timer(kMagneticTimer, '-');
  const int64_t npairs = tri(B->nshell);
  int32_t* table = arena_alloc<int32_t>(std::max<int64_t>(tri(B->natom), 1));
  double* Q = arena_alloc<double>(npairs + 1);
  QbbNN(B, Q, tau);
  if (master && estimates_record != nullptr) disk_write(estimates_record, 0, Q, 8 * npairs);
  mpi_message(Q, npairs, kMsgDouble, 0, 'b');
  Nbbbb(Q, B->fshell, B->satom, table, blocks, values, tau, B->nshell, B->natom, 1);
  const double pair_tau = pair_threshold(Q, npairs, tau);
  // The plan counts plain integrals; every one becomes six values here.
  br::BlockWriter w = br::block_writer_open(name, B, blocks[Iproc], kMagnetic.planes * values[Iproc],
                                            kMagnetic.planes * br::largest_block(B));
  atom_pair_classes(w, B, table, tau, pair_tau, kMagnetic);
  block_writer_close(w);
  sum_counts(values, blocks, w);
  arena_free(table);
  return timer(kMagneticTimer, '+');
}

}  // namespace qv
