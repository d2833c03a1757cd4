// The two-spinor three-index records: per owned atom and degree l, every
// partner's buffer is filled from add_V44LLL blocks over all fit atoms,
// then each owned shell's fit and partner shells are screened over all
// partners at once, listed, and the retained values appended. What could go
// wrong: a record reserved from the plain plan is too small for complex
// values of spinor pairs, so appends grow it (RecordAppender).
//
// Tests: tests/integrals/two_electron/spinor_three_index_test.cpp and
// its MPI runs on 1 to 3 processes.
#include "integrals/two_electron/spinor_three_index_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::RecordAppender;
using two_electron::shells_of;

constexpr int kSpinorExtra = 2;  // one gradient on each side
constexpr int kSpinorSets = 5;   // prod44LL: product, grad . grad and its three spin parts

// Here n counts complex values, so 2n doubles are read; an empty block gives 0 and therefore fails
// any "larger than threshold" test.
double largest_modulus(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t i = 0; i < n; ++i) m = std::max(m, std::hypot(v[2 * i], v[2 * i + 1]));
  return m;
}

// Spinor functions of the flagged shells before shell `before`.
int64_t flagged_spinors(const int32_t* flags, const int32_t* first, int before) {
  // This serves the fit table as well. With before equal to the shell count it gives the packed
  // total, with before = t the packed position of shell t. For offsets 0, 2, 4, 10 and flags 1, 0,
  // 1 it gives 2 at before = 2 and 8 at before = 3.
  int64_t n = 0;
  for (int s = 0; s < before; ++s)
    if (flags[s]) n += first[s + 1] - first[s];
  return n;
}

// First spinor (within the atom) of its shells of degree l.
int degree_spinor_offset(const AtomicBasisBlock* A, int l) {
  // Assumes an atom's shells are ordered by degree. With three s and two p shells, the d shells
  // start at 2 * 3 + 6 * 2 = 18.
  int n = 0;
  for (int k = 0; k < l; ++k) n += (4 * k + 2) * shells_of(A, k);
  return n;
}

}  // namespace

// Copies one shell triple while exchanging its outer indices: the kernel runs b, a, k (k fastest),
// the buffer a, b, k. Only the fit index is contiguous in both, hence one memcpy per (a, b). With
// nK = 10, nB = 4, row 1, column 3 and k_first = 3, the target starts at double 2 * (1 * 4 + 3) *
// 10 + 6 = 146.
void mov_v44ijk(double* buffer, const double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
                int nb, int na) {
  for (int ib = 0; ib < nb; ++ib)
    for (int ia = 0; ia < na; ++ia)
      std::memcpy(buffer + 2 * ((int64_t{a_first} + ia) * nB + b_first + ib) * nK + 2 * int64_t{k_first},
                  triple + 2 * (int64_t{ib} * na + ia) * nk, sizeof(double) * 2 * nk);
}

// Spreads the contracted blocks of one kernel call over the partner's buffer. A triple whose
// largest modulus is at most theta is not written at all, so the buffer must have been cleared
// beforehand.
void mov_V44LLL(double* buffer, const double* kernel, int nK, int nB, int k_offset, double theta, int b_offset,
                int a_offset, int nk, int nb, int na, int sK, int sB, int sA) {
  const int64_t triple = int64_t{nk} * nb * na;
  for (int cb = 0; cb < sB; ++cb)
    for (int ca = 0; ca < sA; ++ca)
      for (int ck = 0; ck < sK; ++ck) {
        const double* t = kernel + 2 * ((int64_t{cb} * sA + ca) * sK + ck) * triple;
        if (largest_modulus(t, triple) <= theta) continue;
        mov_v44ijk(buffer, t, nK, nB, k_offset + ck * nk, b_offset + cb * nb, a_offset + ca * na, nk, nb, na);
      }
}

// Flags are only raised here, never lowered, so the caller clears them once and calls for several
// partners accumulate into the same fit list. b_first counts from the partner's own first spinor,
// because rows has just nB columns.
void ind_v44kij(const double* rows, int32_t* fit_flags, int32_t* b_flags, const int32_t* fit_first,
                const int32_t* b_first, int nfs, double tau, int b_shells, int na) {
  const int64_t nK = fit_first[nfs], nB = b_first[b_shells];
  for (int t = 0; t < b_shells; ++t)
    for (int r = 0; r < na; ++r)
      for (int64_t p = b_first[t]; p < b_first[t + 1]; ++p) {
        const double* v = rows + 2 * (r * nB + p) * nK;
        for (int F = 0; F < nfs; ++F)
          for (int64_t f = fit_first[F]; f < fit_first[F + 1]; ++f)
            if (std::hypot(v[2 * f], v[2 * f + 1]) > tau) {
              fit_flags[F] = 1;
              b_flags[t] = 1;
              // Leaves only the functions of shell F; the remaining fit shells must still be
              // tested against this column.
              break;
            }
      }
}

// Packs one partner's columns of an owned shell as row, retained spinor, retained fit function
// (fastest). What is kept is the full product of the two lists, so a shell pair below tau by
// itself is stored when each of its shells was flagged through another one.
void v44kij_ind(double* packed, const double* rows, const int32_t* fit_flags, const int32_t* orbital_flags,
                const int32_t* fit_first, const int32_t* spinor_first, int nfs, int b_first_shell, int b_shells, int ns,
                int na) {
  const int64_t nK = fit_first[nfs];
  const int64_t nB = spinor_first[b_first_shell + b_shells] - spinor_first[b_first_shell];
  const int64_t K = flagged_spinors(fit_flags, fit_first, nfs);
  const int64_t P = flagged_spinors(orbital_flags, spinor_first, ns);
  for (int t = b_first_shell; t < b_first_shell + b_shells; ++t) {
    if (!orbital_flags[t]) continue;
    // The rank counts flagged shells of the whole basis, not just this partner's, so the calls for
    // different partners fill disjoint columns of one packed array. With P = 8, K = 5, rank 2, row
    // 1 and p = 1, dst starts at double 2 * (8 + 2 + 1) * 5 = 110.
    const int64_t rank = flagged_spinors(orbital_flags, spinor_first, t);
    const int64_t local = spinor_first[t] - spinor_first[b_first_shell];
    for (int r = 0; r < na; ++r)
      for (int64_t p = 0; p < spinor_first[t + 1] - spinor_first[t]; ++p) {
        const double* src = rows + 2 * (r * nB + local + p) * nK;
        double* dst = packed + 2 * ((r * P + rank + p) * K);
        int64_t k = 0;
        for (int F = 0; F < nfs; ++F) {
          if (!fit_flags[F]) continue;
          const int64_t n = fit_first[F + 1] - fit_first[F];
          std::memcpy(dst + 2 * k, src + 2 * int64_t{fit_first[F]}, sizeof(double) * 2 * n);
          k += n;
        }
      }
  }
}

double V44fffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks) {
  namespace fr = fit_records;
  two_electron::check_shell_count("V44fffI", basis->nshell);
  two_electron::check_shell_count("V44fffI", fit->nshell);
  timer("Coulomb-type Integrals", '-');
  // One tighter threshold serves the pair lists, the kernel and the block copy, so that what they
  // drop lies well under the tau that decides retention: tau = 1e-8 gives 1e-11.
  const double theta = 0.001 * tau;
  const int ns = basis->nshell, nfs = fit->nshell, nat = basis->natom, nfa = fit->natom;
  const int64_t nfit = fit->nbf, nspin = 2 * int64_t{basis->nbf};

  // Index header with the spinor offsets; one shell block and the flags.
  const int64_t block_words = fr::shell_block_words(ns, nfs);
  // One allocation holds the header, a reusable shell block and both flag arrays. The flags must
  // stay adjacent, orbital first, because they are cleared with a single fill.
  int32_t* words = arena_alloc<int32_t>(fr::shell_blocks_at(ns, nfs) + block_words + ns + nfs);
  int32_t* shell_block = words + fr::shell_blocks_at(ns, nfs);
  int32_t* orbital_flags = shell_block + block_words;
  int32_t* fit_flags = orbital_flags + ns;
  const int m = two_electron::three_index_header(words, basis, fit, owner);
  int32_t* spinor_first = words + fr::orbital_table_at();
  // A shell of 2l + 1 functions has 4l + 2 spinors, so every offset doubles, including the closing
  // one at ns. This must precede the append that stores the header. The fit offsets stay as they
  // are.
  for (int s = 0; s <= ns; ++s) spinor_first[s] *= 2;
  const int32_t* fit_first = words + fr::fit_table_at(ns);
  RecordAppender index{index_record, 0, 4 * fr::index_words(ns, nfs, m)};
  disk_alloc(index_record, index.size);
  append(index, words, 4 * fr::shell_blocks_at(ns, nfs));
  // Sixteen bytes per complex value and four spinor pairs per plain pair; a negative plan counts
  // as zero. A plan of 50 with nfit = 100 reserves 320000 bytes. The plan has to be read before
  // the next loop zeroes the array.
  RecordAppender values{value_record, 0, 16 * 4 * nfit * std::max<int64_t>(integrals[Iproc], 0)};
  disk_alloc(value_record, values.size);
  for (int q = 0; q <= Nproc; ++q) integrals[q] = blocks[q] = 0;

  // Buffers: all partners' parts for the largest (degree, atom) row count g.
  int64_t g = 1;
  int lmax = 0;
  for (int a = 0; a < nat; ++a)
    for (int l = 0; l <= atom_block(basis, a)->lmax; ++l) {
      // The maximum runs over all atoms, not just owned ones. Three p shells need 6 * 3 = 18 rows.
      g = std::max<int64_t>(g, int64_t{4 * l + 2} * shells_of(atom_block(basis, a), l));
      if (shells_of(atom_block(basis, a), l) > 0) lmax = std::max(lmax, l);
    }
  // Large enough for all partners together as long as a partner row names no atom twice, since
  // their spinor counts then sum to at most nspin.
  double* buffer = arena_alloc<double>(2 * g * nfit * nspin);
  double** part = arena_alloc<double*>(int64_t{nat} + 1);
  double* packed = arena_alloc<double>(2 * int64_t{4 * lmax + 2} * nfit * nspin);
  two_electron::FitAtomLists fits = two_electron::fit_atom_lists(fit);

  for (int i = 0; i < nat; ++i) {
    if (owner[i] != Iproc) continue;
    const AtomicBasisBlock* Ai = atom_block(basis, i);
    // Row i of an nat x nat table; its partners end at the first negative entry or after nat of
    // them.
    const int32_t* row = partners + int64_t{i} * nat;
    int np = 0;
    while (np < nat && row[np] >= 0) ++np;
    for (int l = 0; l <= Ai->lmax; ++l) {
      const int nsl = shells_of(Ai, l), na = 4 * l + 2;
      if (nsl == 0) continue;
      const int64_t rows = int64_t{na} * nsl;
      // Each partner's part: rows x (its spinors) x nfit complex.
      part[0] = buffer;
      for (int q = 0; q < np; ++q) {
        const int A = row[q];
        const int64_t nB = spinor_first[basis->satom[A + 1]] - spinor_first[basis->satom[A]];
        part[q + 1] = part[q] + 2 * rows * nB * nfit;
        // The buffer is reused for each degree, and screened lists or blocks write nothing, so
        // stale values would otherwise pass the tau test.
        clear(part[q], 2 * rows * nB * nfit, 0.0);
        const AtomicBasisBlock* BA = atom_block(basis, A);
        for (int k = 0; k <= BA->lmax; ++k) {
          const int nsk = shells_of(BA, k), nb = 4 * k + 2;
          if (nsk == 0) continue;
          PrimitivePair* list = nullptr;
          int32_t npairs = 0;
          setdLL(&list, &npairs, Ai, BA, centre(basis, i), centre(basis, A), theta, l, k, kSpinorExtra, kSpinorSets);
          // An empty list takes nothing from the arena, so there is nothing to free on this path.
          if (npairs == 0) continue;
          prod44LL(list, Ai, BA, centre(basis, i), centre(basis, A), npairs, l, k);
          for (int K = 0; K < nfa; ++K) {
            const AtomicBasisBlock* FK = fit->atoms[K];
            if (FK->ns == 0) continue;
            for (int lk = 0; lk <= FK->lmax; ++lk) {
              const int nsf = shells_of(FK, lk), nk = 2 * lk + 1;
              if (nsf == 0 || fits.counts[K][lk] == 0) continue;
              const int64_t n = 2 * int64_t{nsf} * nsl * nsk * nk * na * nb;
              double* kernel = arena_alloc<double>(n);
              add_V44LLL(kernel, fits.tables[K][lk], list, FK, Ai, BA, Threshold(theta), fits.counts[K][lk], npairs,
                         lk, l, k);
              // Columns start at the partner's own shells of degree k, while the row offset is 0
              // because the part holds only rows of degree l.
              mov_V44LLL(part[q], kernel, static_cast<int>(nfit), static_cast<int>(nB),
                         fit_first[fit->satom[K] + FK->fsl[lk]], theta, degree_spinor_offset(BA, k), 0, nk, nb, na,
                         nsf, nsk, nsl);
              arena_free(kernel);
            }
          }
          arena_free(list);
        }
      }
      // Screen, list and append each owned shell of degree l.
      for (int c = 0; c < nsl; ++c) {
        // Clears the fit flags too, which follow the ns orbital flags.
        std::fill(orbital_flags, orbital_flags + ns + nfs, 0);
        for (int q = 0; q < np; ++q) {
          const int A = row[q], first = basis->satom[A], nsA = basis->satom[A + 1] - first;
          const int64_t nB = spinor_first[first + nsA] - spinor_first[first];
          int32_t* local = arena_alloc<int32_t>(int64_t{nsA} + 1);
          for (int t = 0; t <= nsA; ++t) local[t] = spinor_first[first + t] - spinor_first[first];
          // Skips the rows of the c shells before this one: c = 1, na = 2, nB = 4 and nfit = 10
          // give 160 doubles.
          ind_v44kij(part[q] + 2 * int64_t{c} * na * nB * nfit, fit_flags, orbital_flags + first, fit_first, local,
                     nfs, tau, nsA, na);
          arena_free(local);
        }
        int ko = 0, kf = 0;
        for (int t = 0; t < ns; ++t)
          if (orbital_flags[t]) shell_block[fr::orbital_list_at() + ko++] = t;
        // The block is reused and has a fixed length, so the tail is zeroed. Zero is also a valid
        // shell number, so only the count tells where the list ends: shells 1 and 3 of five give 1
        // 3 0 0 0 with ko = 2.
        for (int t = ko; t < ns; ++t) shell_block[fr::orbital_list_at() + t] = 0;
        for (int F = 0; F < nfs; ++F)
          if (fit_flags[F]) shell_block[fr::fit_list_at(ns) + kf++] = F;
        for (int F = kf; F < nfs; ++F) shell_block[fr::fit_list_at(ns) + F] = 0;
        shell_block[fr::orbital_count_at()] = ko;
        shell_block[fr::fit_count_at(ns)] = kf;
        // Written even when both lists are empty, so the index keeps one block per owned shell;
        // the value record then gets nothing.
        append(index, shell_block, 4 * block_words);
        const int64_t K = flagged_spinors(fit_flags, fit_first, nfs);
        const int64_t P = flagged_spinors(orbital_flags, spinor_first, ns);
        if (K * P > 0) {
          for (int q = 0; q < np; ++q) {
            const int A = row[q], first = basis->satom[A], nsA = basis->satom[A + 1] - first;
            const int64_t nB = spinor_first[first + nsA] - spinor_first[first];
            v44kij_ind(packed, part[q] + 2 * int64_t{c} * na * nB * nfit, fit_flags, orbital_flags, fit_first,
                       spinor_first, nfs, first, nsA, ns, na);
          }
          append(values, packed, 16 * K * P * na);
        }
        blocks[Iproc] += int64_t{ko} * kf;
        integrals[Iproc] += K * P * na;
      }
    }
  }
  // Each process fills its own entry and the last one, so a single sum both gathers and totals: 7
  // and 5 on two processes give 7, 5, 12.
  blocks[Nproc] = blocks[Iproc];
  integrals[Nproc] = integrals[Iproc];
  mpi_message(integrals, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  // Arena blocks are released in the reverse order of their allocation; the shell block and the
  // flags go with words.
  arena_free(fits.tables);
  arena_free(packed);
  arena_free(part);
  arena_free(buffer);
  arena_free(words);
  return timer("Coulomb-type Integrals", '+');
}

}  // namespace qv
