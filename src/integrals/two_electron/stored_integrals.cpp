// Four-index integrals by contracted shell quartets into the integral block
// record. For a bra atom pair (a, b) owned by this process the shell-pair
// lists are built once; every ket atom pair (c, d) not after it in packed
// order gets its lists, and each shell quartet that passes the estimate
// test Q_ij Q_kl > tau is computed with Vaijakl, whose value order is the
// record's. The coincidence factor makes the eight permutations of every
// stored value count each distinct integral once.
//
// The kernel screens primitive quartets at the pair threshold, as the class
// writers and the direct builders do: its estimate leaves out the contraction
// coefficients, which reach 3 in 6-31G, so at tau itself it dropped
// primitive quartets worth 1.3e-9 in single integrals and moved the
// HNO/6-31G energy by 2.6e-9 against the other writers.
//
// Tests: tests/integrals/two_electron/stored_integrals_test.cpp,
// tests/integrals/two_electron/two_electron_mpi_test.cpp and
// tests/decks/scf/writer_energies.py.
#include "integrals/two_electron/stored_integrals.hpp"

#include <algorithm>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

namespace br = block_record;
using two_electron::atom_block;
using two_electron::centre;
using two_electron::shell_size;
using two_electron::tri;

constexpr const char* kTimer = "Two-Electron Integrals";

// The shell-pair lists of atoms (a, b), b <= a: list of (i, j) at
// (i - first shell of a) ns(b) + (j - first shell of b).
struct PairLists {
  PrimitivePair** list = nullptr;
  int32_t* count = nullptr;
};

PairLists build(const BasisBlock* B, int a, int b, double pair_tau) {
  PairLists p;
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdbbij(&p.list, &p.count, Bb, A, centre(B, b), centre(B, a), pair_tau, 0, 1);
  prodbbij(p.list, Bb, A, centre(B, b), centre(B, a));
  return p;
}

int64_t list_at(const BasisBlock* B, int i, int j, int a, int b) {
  return int64_t{i - B->satom[a]} * atom_block(B, b)->ns + (j - B->satom[b]);
}

// The counts of this process into the total entry, summed onto the master.
void sum_counts(int64_t* values, int64_t* blocks, const br::BlockWriter& w) {
  for (int p = 0; p < Nproc; ++p) blocks[p] = values[p] = 0;
  blocks[Iproc] = blocks[Nproc] = w.blocks;
  values[Iproc] = values[Nproc] = w.values;
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(values, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
}

// The frame of VbbbbI and Vbbbb2I; both = false for VbbbbI.
double write_quartets(const char* who, const char* name, const BasisBlock* B, const double* Q, const int32_t* table,
                      int64_t* values, int64_t* blocks, double tau, double pair_tau, bool both) {
  two_electron::check_shell_count(who, B->nshell);
  timer(kTimer, '-');
  const int64_t E = br::largest_block(B);
  br::BlockWriter w = br::block_writer_open(name, B, blocks[Iproc], values[Iproc], E);
  double* block = w.entry + 1;
  const int natom = B->natom;
  // Vbbbb2I keeps the lists of every planned atom pair.
  PairLists* kept = nullptr;
  if (both) {
    kept = arena_alloc<PairLists>(tri(natom) + 1);
    for (int a = 0; a < natom; ++a)
      for (int b = 0; b <= a; ++b)
        kept[tri(a) + b] = table[tri(a) + b] != -1 ? build(B, a, b, pair_tau) : PairLists{};
  }
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b) {
      if (table[tri(a) + b] != Iproc) continue;
      const PairLists bra = both ? kept[tri(a) + b] : build(B, a, b, pair_tau);
      for (int c = 0; c < (both ? natom : a + 1); ++c)
        for (int d = 0; d <= ((!both && c == a) ? b : c); ++d) {
          if (table[tri(c) + d] == -1) continue;
          const PairLists ket = both ? kept[tri(c) + d] : build(B, c, d, pair_tau);
          const bool same = c == a && d == b;
          for (int i = B->satom[a]; i < B->satom[a + 1]; ++i)
            for (int j = B->satom[b]; j < B->satom[b + 1] && j <= i; ++j) {
              const int64_t lij = list_at(B, i, j, a, b);
              if (bra.count[lij] == 0) continue;
              const double qij = Q[tri(i) + j];
              const int nij = shell_size(B, i) * shell_size(B, j);
              for (int k = B->satom[c]; k < B->satom[c + 1]; ++k)
                for (int l = B->satom[d]; l < B->satom[d + 1] && l <= k; ++l) {
                  if (!(Q[tri(k) + l] * qij > tau)) continue;
                  if (!both && same && tri(k) + l > tri(i) + j) continue;
                  const int64_t lkl = list_at(B, k, l, c, d);
                  if (ket.count[lkl] == 0) continue;
                  const int nkl = shell_size(B, k) * shell_size(B, l);
                  const int64_t K = int64_t{nij} * nkl;
                  Vaijakl(block, ket.list[lkl], bra.list[lij], ket.count[lkl], bra.count[lij], nkl, Threshold(pair_tau),
                          nij);
                  const double m = absmax(block, static_cast<int>(K));
                  if (both ? !(m > tau) : m < tau) continue;
                  double f = (i == j ? 0.5 : 1.0) * (k == l ? 0.5 : 1.0);
                  f *= both ? 0.5 : (k == i && l == j ? 0.5 : 1.0);
                  if (f != 1.0) scale(block, K, f);
                  br::block_writer_append(w, br::pair_code(k, l), br::pair_code(i, j), K);
                }
            }
          if (!both) arena_free(ket.list);
        }
      if (!both) arena_free(bra.list);
    }
  if (both) {
    for (int64_t p = tri(natom) - 1; p >= 0; --p)
      if (kept[p].list != nullptr) arena_free(kept[p].list);
    arena_free(kept);
  }
  // The lists are gone; the writer's scratch is the block below them.
  br::block_writer_close(w);
  sum_counts(values, blocks, w);
  return timer(kTimer, '+');
}

}  // namespace

double VbbbbI(const char* name, const BasisBlock* B, const double* Q, const int32_t* table, int64_t* values,
              int64_t* blocks, double tau, double pair_tau) {
  return write_quartets("VbbbbI", name, B, Q, table, values, blocks, tau, pair_tau, false);
}

double Vbbbb2I(const char* name, const BasisBlock* B, const double* Q, const int32_t* table, int64_t* values,
               int64_t* blocks, double tau, double pair_tau) {
  return write_quartets("Vbbbb2I", name, B, Q, table, values, blocks, tau, pair_tau, true);
}

double VbbbbN4(const BasisBlock* B, double* out, double tau) {
  if (Nproc > 1)
    two_electron::stop_together("\n VbbbbN4 keeps every integral in one process's memory: run it on one process, not %d\n",
                                Nproc);
  timer(kTimer, '-');
  const int64_t N = B->nbf, P = tri(N);
  clear(out, tri(P), 0.0);
  const int natom = B->natom;
  double* block = arena_alloc<double>(br::largest_block(B));
  PairLists* lists = arena_alloc<PairLists>(tri(natom) + 1);
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b) lists[tri(a) + b] = build(B, a, b, 1e-4 * tau);
  const int32_t* f = B->fshell;
  for (int a = 0; a < natom; ++a)
    for (int b = 0; b <= a; ++b)
      for (int c = 0; c <= a; ++c)
        for (int d = 0; d <= (c == a ? b : c); ++d) {
          const PairLists &bra = lists[tri(a) + b], &ket = lists[tri(c) + d];
          for (int i = B->satom[a]; i < B->satom[a + 1]; ++i)
            for (int j = B->satom[b]; j < B->satom[b + 1] && j <= i; ++j) {
              const int64_t lij = list_at(B, i, j, a, b);
              if (bra.count[lij] == 0) continue;
              const int ni = shell_size(B, i), nj = shell_size(B, j);
              for (int k = B->satom[c]; k < B->satom[c + 1]; ++k)
                for (int l = B->satom[d]; l < B->satom[d + 1] && l <= k; ++l) {
                  const int64_t lkl = list_at(B, k, l, c, d);
                  if (ket.count[lkl] == 0) continue;
                  const int nk = shell_size(B, k), nl = shell_size(B, l);
                  Vaijakl(block, ket.list[lkl], bra.list[lij], ket.count[lkl], bra.count[lij], nk * nl,
                          Threshold(tau), ni * nj);
                  for (int fi = 0; fi < ni; ++fi)
                    for (int fj = 0; fj < nj; ++fj) {
                      const int64_t mu = f[i] + fi, nu = f[j] + fj;
                      if (mu < nu) continue;
                      const int64_t p = tri(mu) + nu;
                      for (int fk = 0; fk < nk; ++fk)
                        for (int fl = 0; fl < nl; ++fl) {
                          const int64_t la = f[k] + fk, si = f[l] + fl;
                          if (la < si) continue;
                          const int64_t q = tri(la) + si;
                          out[p >= q ? tri(p) + q : tri(q) + p] =
                              block[br::block_value_index(fi, fj, fk, fl, nj, nk, nl)];
                        }
                    }
                }
            }
        }
  for (int64_t p = tri(natom) - 1; p >= 0; --p) arena_free(lists[p].list);
  arena_free(block);
  return timer(kTimer, '+');
}

}  // namespace qv
