// Tests: tests/integrals/two_electron/three_index_test.cpp, three_index_mpi_test.cpp.
#include "integrals/two_electron/three_index_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::degree_offset;
using two_electron::kClassSlots;
using two_electron::RecordAppender;

double largest(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t i = 0; i < n; ++i) m = std::fabs(v[i]) > m ? std::fabs(v[i]) : m;
  return m;
}

// Sum of the function counts of the flagged shells before shell `before`.
int64_t flagged_functions(const int32_t* flags, const int32_t* first, int before) {
  int64_t n = 0;
  for (int s = 0; s < before; ++s)
    if (flags[s]) n += first[s + 1] - first[s];
  return n;
}

// Adds fit shell F to runs of consecutive fit functions (first, length),
// copied as one piece each; returns the number of runs.
int add_run(int32_t* runs, int count, const int32_t* fit_first, int F) {
  if (count > 0 && runs[2 * count - 2] + runs[2 * count - 1] == fit_first[F]) {
    runs[2 * count - 1] += fit_first[F + 1] - fit_first[F];
    return count;
  }
  runs[2 * count] = fit_first[F];
  runs[2 * count + 1] = fit_first[F + 1] - fit_first[F];
  return count + 1;
}

}  // namespace

void mov_vijk(double* dense, const double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
              int nb, int na) {
  for (int mb = 0; mb < nb; ++mb)
    for (int ma = 0; ma < na; ++ma)
      std::memcpy(dense + ((int64_t{a_first} + ma) * nB + b_first + mb) * nK + k_first,
                  triple + (int64_t{mb} * na + ma) * nk, sizeof(double) * nk);
}

void mov_dijk(const double* dense, double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
              int nb, int na) {
  for (int mb = 0; mb < nb; ++mb)
    for (int ma = 0; ma < na; ++ma)
      std::memcpy(triple + (int64_t{mb} * na + ma) * nk,
                  dense + ((int64_t{a_first} + ma) * nB + b_first + mb) * nK + k_first, sizeof(double) * nk);
}

namespace {

// mov_VLLL; with zero_small the triples it leaves out are set to 0 in dense
// (a buffer that was not cleared before).
void move_triples(double* dense, const double* kernel, int nK, int nB, int k_offset, double theta, int b_offset,
                  int a_offset, int nk, int nb, int na, int sK, int sB, int sA, bool zero_small) {
  const int64_t triple = int64_t{nk} * nb * na;
  for (int cb = 0; cb < sB; ++cb)
    for (int ca = 0; ca < sA; ++ca)
      for (int ck = 0; ck < sK; ++ck) {
        const double* src = kernel + ((int64_t{cb} * sA + ca) * sK + ck) * triple;
        if (largest(src, triple) > theta) {
          mov_vijk(dense, src, nK, nB, k_offset + ck * nk, b_offset + cb * nb, a_offset + ca * na, nk, nb, na);
        } else if (zero_small) {
          for (int mb = 0; mb < nb; ++mb)
            for (int ma = 0; ma < na; ++ma)
              clear(
                  dense + ((int64_t{a_offset} + ca * na + ma) * nB + b_offset + cb * nb + mb) * nK + k_offset + ck * nk,
                  nk, 0.0);
        }
      }
}

}  // namespace

void mov_VLLL(double* dense, const double* kernel, int nK, int nB, int nA, int k_offset, double theta, int b_offset,
              int a_offset, int nk, int nb, int na, int sK, int sB, int sA) {
  (void)nA;
  move_triples(dense, kernel, nK, nB, k_offset, theta, b_offset, a_offset, nk, nb, na, sK, sB, sA, false);
}

void mov_DLLL(const double* dense, double* kernel, int nK, int nB, int nA, int k_offset, int b_offset, int a_offset,
              int nk, int nb, int na, int sK, int sB, int sA) {
  (void)nA;
  const int64_t triple = int64_t{nk} * nb * na;
  for (int cb = 0; cb < sB; ++cb)
    for (int ca = 0; ca < sA; ++ca)
      for (int ck = 0; ck < sK; ++ck)
        mov_dijk(dense, kernel + ((int64_t{cb} * sA + ca) * sK + ck) * triple, nK, nB, k_offset + ck * nk,
                 b_offset + cb * nb, a_offset + ca * na, nk, nb, na);
}

void add_Vfff(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
              PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
              const int32_t* pair_counts, const double* RA, const double* RB) {
  clear(out, int64_t{K->nf} * B->nf * A->nf, 0.0);
  for (int la = 0; la <= A->lmax; ++la)
    for (int lb = 0; lb <= B->lmax; ++lb) {
      const int slot = 10 * lb + la;
      if (pair_counts[slot] == 0) continue;
      for (int lk = 0; lk <= K->lmax; ++lk) {
        const int sA = A->nsl[la], sB = B->nsl[lb], sK = K->nsl[lk];
        if (fit_counts[lk] == 0 || sA == 0 || sB == 0 || sK == 0) continue;
        const int na = 2 * la + 1, nb = 2 * lb + 1, nk = 2 * lk + 1;
        double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
        add_VLLL(kernel, fits[lk], pairs[slot], K, A, B, RA, RB, Threshold(theta), fit_counts[lk], pair_counts[slot],
                 lk, la, lb);
        mov_VLLL(out, kernel, K->nf, B->nf, A->nf, degree_offset(K, lk), theta, degree_offset(B, lb),
                 degree_offset(A, la), nk, nb, na, sK, sB, sA);
        arena_free(kernel);
      }
    }
}

void ind_vkij(const double* rows, int32_t* fit_flags, int32_t* b_flags, const int32_t* fit_first,
              const int32_t* b_first, int nfs, double tau, int b_shells, int n_S) {
  const int64_t nfit = fit_first[nfs], nB = b_first[b_shells] - b_first[0];
  for (int mu = 0; mu < n_S; ++mu)
    for (int t = 0; t < b_shells; ++t)
      for (int nu = b_first[t]; nu < b_first[t + 1]; ++nu) {
        const double* row = rows + (mu * nB + (nu - b_first[0])) * nfit;
        for (int F = 0; F < nfs; ++F) {
          if (fit_flags[F] && b_flags[t]) continue;
          for (int f = fit_first[F]; f < fit_first[F + 1]; ++f)
            if (std::fabs(row[f]) > tau) {
              fit_flags[F] = b_flags[t] = 1;
              break;
            }
        }
      }
}

void vkij_ind(double* gather, const double* rows, const int32_t* fit_flags, const int32_t* orbital_flags,
              const int32_t* fit_first, const int32_t* orbital_first, int nfs, int b_first_shell, int b_shells, int ns,
              int n_S) {
  const int64_t nfit = fit_first[nfs];
  const int64_t No = flagged_functions(orbital_flags, orbital_first, ns),
                Nf = flagged_functions(fit_flags, fit_first, nfs);
  const int b0 = orbital_first[b_first_shell], b_end = b_first_shell + b_shells;
  const int64_t nB = orbital_first[b_end] - b0;
  int64_t nu_rank = flagged_functions(orbital_flags, orbital_first, b_first_shell);
  for (int t = b_first_shell; t < b_end; ++t) {
    if (!orbital_flags[t]) continue;
    for (int nu = orbital_first[t]; nu < orbital_first[t + 1]; ++nu, ++nu_rank)
      for (int mu = 0; mu < n_S; ++mu) {
        const double* row = rows + (mu * nB + (nu - b0)) * nfit;
        double* out = gather + (mu * No + nu_rank) * Nf;
        // Flagged fit shells next to each other are one copy.
        for (int F = 0; F < nfs;) {
          if (!fit_flags[F]) {
            ++F;
            continue;
          }
          int G = F + 1;
          while (G < nfs && fit_flags[G]) ++G;
          std::memcpy(out, row + fit_first[F], sizeof(double) * (fit_first[G] - fit_first[F]));
          out += fit_first[G] - fit_first[F];
          F = G;
        }
      }
  }
}

void dkij_ind(const double* stored, double* rows, const int32_t* fit_list, const int32_t* orbital_list,
              const int32_t* fit_first, const int32_t* orbital_first, int nfit, int k_f, int b_first_shell, int b_end,
              int k_o, int n_S) {
  int64_t Nf = 0, No = 0;
  for (int i = 0; i < k_f; ++i) Nf += fit_first[fit_list[i] + 1] - fit_first[fit_list[i]];
  for (int i = 0; i < k_o; ++i) No += orbital_first[orbital_list[i] + 1] - orbital_first[orbital_list[i]];
  const int b0 = orbital_first[b_first_shell];
  const int64_t nB = orbital_first[b_end] - b0;
  int64_t nu_rank = 0;
  for (int i = 0; i < k_o; ++i) {
    const int t = orbital_list[i];
    const int w = orbital_first[t + 1] - orbital_first[t];
    if (t < b_first_shell || t >= b_end) {
      nu_rank += w;
      continue;
    }
    for (int nu = orbital_first[t]; nu < orbital_first[t + 1]; ++nu, ++nu_rank)
      for (int mu = 0; mu < n_S; ++mu) {
        const double* in = stored + (mu * No + nu_rank) * Nf;
        double* row = rows + (mu * nB + (nu - b0)) * int64_t{nfit};
        int64_t f_rank = 0;
        for (int j = 0; j < k_f; ++j) {
          const int F = fit_list[j], wf = fit_first[F + 1] - fit_first[F];
          std::memcpy(row + fit_first[F], in + f_rank, sizeof(double) * wf);
          f_rank += wf;
        }
      }
  }
}

namespace {

// The orbital forms: with coefficients C (b rows of n from orbital a) the
// values of each owned shell are contracted over nu (forward: (f | mu i)
// appended to `record`), or the stored P(f, mu, i) of `record` are
// contracted with the values into X (b rows of n; back).
struct OrbitalPass {
  bool back;
  const char* record;
  const double* C;  // forward only
  double* X;        // back only
  int b;
  int64_t at;  // read position in the record (back)
};

// The writers by atoms and by degree blocks (the same records), and the
// orbital passes by degree blocks.
double write_three_index(const char* who, bool by_degree, const char* value_record, const char* index_record,
                         const BasisBlock* basis, const BasisBlock* fit, const int32_t* owner, const int32_t* partners,
                         double tau, int64_t* integrals, int64_t* blocks, int four, OrbitalPass* orbitals = nullptr) {
  if (four != 0)
    two_electron::stop_together("\n %s: the scalar four-component three-index integrals are not available yet\n", who);
  two_electron::check_shell_count(who, basis->nshell);
  two_electron::check_shell_count(who, fit->nshell);
  timer("Coulomb-type Integrals", '-');
  const double theta = 0.001 * tau;
  const int ns = basis->nshell, nfs = fit->nshell, nat = basis->natom;
  const int64_t n = basis->nbf, nfit = fit->nbf;
  namespace fr = fit_records;
  const int64_t block_words = fr::shell_block_words(ns, nfs);

  int32_t* words = arena_alloc<int32_t>(fr::shell_blocks_at(ns, nfs) + block_words + ns + nfs);
  int32_t* shell_block = words + fr::shell_blocks_at(ns, nfs);
  int32_t* orbital_flags = shell_block + block_words;
  int32_t* fit_flags = orbital_flags + ns;
  const int m = two_electron::three_index_header(words, basis, fit, owner);
  const int32_t* owned = words + fr::owned_at(ns, nfs);
  RecordAppender index{index_record, 0, 0}, values{value_record, 0, 0};
  RecordAppender orbital_out{orbitals != nullptr ? orbitals->record : nullptr, 0, 0};
  int64_t v = 0;  // functions of the owned shells
  for (int k = 0; k < m; ++k) v += basis->fshell[owned[k] + 1] - basis->fshell[owned[k]];
  if (orbitals == nullptr) {
    index.size = 4 * fr::index_words(ns, nfs, m);
    disk_alloc(index_record, index.size);
    append(index, words, 4 * fr::shell_blocks_at(ns, nfs));
    values.size = 8 * nfit * (integrals[Iproc] > 0 ? integrals[Iproc] : 0);
    disk_alloc(value_record, values.size);
    for (int p = 0; p < Nproc; ++p) integrals[p] = blocks[p] = 0;
  } else if (!orbitals->back) {
    orbital_out.size = fr::orbital_record_bytes(ns, nfs, nfit, v, orbitals->b);
    disk_alloc(orbitals->record, orbital_out.size);
    append(orbital_out, words, 4 * fr::shell_blocks_at(ns, nfs));
  } else {
    orbitals->at = 4 * fr::shell_blocks_at(ns, nfs);
  }
  const int nb = orbitals != nullptr ? orbitals->b : 0;
  double* cblock = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * n));
  double* oblock = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * nfit));

  // Fit lists of every fit atom, built once.
  const two_electron::FitAtomLists fit_lists = two_electron::fit_atom_lists(fit);
  PrimitivePair*** const fit_tables = fit_lists.tables;
  int32_t** const fit_counts = fit_lists.counts;

  int buffer_rows = 1, lmax = 0;
  for (int a = 0; a < nat; ++a) {
    const AtomicBasisBlock* A = atom_block(basis, a);
    if (!by_degree) buffer_rows = std::max<int>(buffer_rows, A->nf);
    for (int l = 0; by_degree && l <= A->lmax; ++l) buffer_rows = std::max<int>(buffer_rows, A->nsl[l] * (2 * l + 1));
  }
  for (int a = 0; a < nat; ++a) lmax = std::max<int>(lmax, basis->atoms[a]->lmax);
  double* pair_buffer = arena_alloc<double>(int64_t{buffer_rows} * n * nfit);
  double* gather = arena_alloc<double>((2 * int64_t{lmax} + 1) * n * nfit);
  double** partner_buffer = arena_alloc<double*>(nat + 1);
  PrimitivePair** pair_table = arena_alloc<PrimitivePair*>(kClassSlots);
  int32_t* pair_counts = arena_alloc<int32_t>(kClassSlots);
  // The by-atoms writer computes a pair of atoms that this process owns
  // both of once: the second atom takes its block from the records of the
  // first. Per owned shell: its rank among the owned shells and where its
  // values start; runs of listed fit functions (first, length).
  const bool reuse = !by_degree && orbitals == nullptr;
  int32_t* owned_rank = arena_alloc<int32_t>(ns + 1);
  int64_t* value_at = arena_alloc<int64_t>(m + 1);
  int32_t* fit_runs = arena_alloc<int32_t>(2 * int64_t{nfs} + 2);
  for (int s = 0; s < ns; ++s) owned_rank[s] = -1;
  for (int k = 0; k < m; ++k) owned_rank[owned[k]] = k;
  int stored_shells = 0;

  // Lists, index block and values of shell s of atom a, whose rows start
  // at row `first` of the partner buffers.
  auto store_shell = [&](int a, int np, int s, int first) {
    const int32_t* row = partners + int64_t{a} * nat;
    const int n_S = basis->fshell[s + 1] - basis->fshell[s];
    for (int k = 0; k < ns; ++k) orbital_flags[k] = 0;
    for (int k = 0; k < nfs; ++k) fit_flags[k] = 0;
    for (int j = 0; j < np; ++j) {
      const int b = row[j], nB = basis->fatom[b + 1] - basis->fatom[b];
      ind_vkij(partner_buffer[j] + int64_t{first} * nB * nfit, fit_flags, orbital_flags + basis->satom[b], fit->fshell,
               basis->fshell + basis->satom[b], nfs, tau, basis->satom[b + 1] - basis->satom[b], n_S);
    }
    int32_t k_o = 0, k_f = 0;
    for (int k = 0; k < block_words; ++k) shell_block[k] = 0;
    for (int t = 0; t < ns; ++t)
      if (orbital_flags[t]) shell_block[fr::orbital_list_at() + k_o++] = t;
    for (int F = 0; F < nfs; ++F)
      if (fit_flags[F]) shell_block[fr::fit_list_at(ns) + k_f++] = F;
    shell_block[fr::orbital_count_at()] = k_o;
    shell_block[fr::fit_count_at(ns)] = k_f;
    const int64_t No = flagged_functions(orbital_flags, basis->fshell, ns);
    const int64_t Nf = flagged_functions(fit_flags, fit->fshell, nfs);
    for (int j = 0; j < np && k_o > 0; ++j) {
      const int b = row[j], nB = basis->fatom[b + 1] - basis->fatom[b];
      vkij_ind(gather, partner_buffer[j] + int64_t{first} * nB * nfit, fit_flags, orbital_flags, fit->fshell,
               basis->fshell, nfs, basis->satom[b], basis->satom[b + 1] - basis->satom[b], ns, n_S);
    }
    if (orbitals == nullptr) {
      value_at[stored_shells++] = values.end;
      append(index, shell_block, 4 * block_words);
      append(values, gather, 8 * n_S * No * Nf);
      blocks[Iproc] += int64_t{k_o} * k_f;
      integrals[Iproc] += n_S * No * Nf;
      return;
    }
    if (!orbitals->back) {
      append(orbital_out, shell_block + fr::fit_count_at(ns), 4 * (nfs + 1));
    } else {
      disk_read(orbitals->record, orbitals->at, shell_block + fr::fit_count_at(ns), 4 * (nfs + 1));
      orbitals->at += 4 * (nfs + 1);
      if (shell_block[fr::fit_count_at(ns)] != k_f)
        stopf("\n %s: the orbital record lists %d fit shells for shell %d, the integrals %d\n", who,
              shell_block[fr::fit_count_at(ns)], s + 1, k_f);
    }
    // Rows nu of the listed orbital shells, ascending: C(nu, i) at [nu][i].
    int64_t rank = 0;
    for (int k = 0; k < k_o; ++k)
      for (int nu = basis->fshell[shell_block[fr::orbital_list_at() + k]];
           nu < basis->fshell[shell_block[fr::orbital_list_at() + k] + 1]; ++nu, ++rank)
        for (int i = 0; i < nb; ++i)
          cblock[rank * nb + i] = orbitals->back ? 0.0 : orbitals->C[int64_t{i} * n + nu];
    for (int mu = 0; mu < n_S; ++mu) {
      const double* g = gather + mu * No * Nf;
      if (!orbitals->back) {
        if (No > 0 && Nf > 0) {
          mulmm_ld(g, static_cast<int>(Nf), 1, cblock, nb, -1, oblock, static_cast<int>(Nf), static_cast<int>(Nf),
                   static_cast<int>(No), nb, 1.0, 0.0);
        } else {
          clear(oblock, int64_t{nb} * Nf, 0.0);
        }
        append(orbital_out, oblock, 8 * nb * Nf);
      } else {
        disk_read(orbitals->record, orbitals->at, oblock, 8 * nb * Nf);
        orbitals->at += 8 * nb * Nf;
        if (No > 0 && Nf > 0)
          mulmm_ld(oblock, static_cast<int>(Nf), -1, g, static_cast<int>(Nf), 1, cblock, nb, nb,
                   static_cast<int>(Nf), static_cast<int>(No), 1.0, 1.0);
      }
    }
    if (orbitals->back) {
      rank = 0;
      for (int k = 0; k < k_o; ++k)
        for (int nu = basis->fshell[shell_block[fr::orbital_list_at() + k]];
             nu < basis->fshell[shell_block[fr::orbital_list_at() + k] + 1]; ++nu, ++rank)
          for (int i = 0; i < nb; ++i) orbitals->X[int64_t{i} * n + nu] += cblock[rank * nb + i];
    }
  };

  // Block (mu of a, nu of b, f) of an earlier owned atom b that lists a as
  // a partner, from b's records: (f|nu mu) where stored, else 0 (a value
  // left out of b's lists is at most tau).
  auto from_records = [&](double* buf, int a, int b) {
    const int nB = basis->fatom[b + 1] - basis->fatom[b], a0 = basis->fatom[a];
    for (int t = basis->satom[b]; t < basis->satom[b + 1]; ++t) {
      const int i = owned_rank[t];
      disk_read(index_record, 4 * (fr::shell_blocks_at(ns, nfs) + int64_t{i} * block_words), shell_block,
                4 * block_words);
      const int32_t k_o = shell_block[fr::orbital_count_at()], k_f = shell_block[fr::fit_count_at(ns)];
      const int32_t *olist = shell_block + fr::orbital_list_at(), *flist = shell_block + fr::fit_list_at(ns);
      int64_t No = 0, before = 0, within = 0, Nf = 0;
      for (int k = 0; k < k_o; ++k) {
        const int u = olist[k], w = basis->fshell[u + 1] - basis->fshell[u];
        No += w;
        if (u < basis->satom[a]) before += w;
        if (u >= basis->satom[a] && u < basis->satom[a + 1]) within += w;
      }
      int runs = 0;
      for (int k = 0; k < k_f; ++k) {
        runs = add_run(fit_runs, runs, fit->fshell, flist[k]);
        Nf += fit->fshell[flist[k] + 1] - fit->fshell[flist[k]];
      }
      // Listed orbital shells of a in ascending order, one after another.
      int k = 0;
      while (k < k_o && olist[k] < basis->satom[a]) ++k;
      for (int nu = basis->fshell[t]; nu < basis->fshell[t + 1]; ++nu) {
        const int64_t row = nu - basis->fshell[t];
        if (within > 0 && Nf > 0)
          disk_read(value_record, value_at[i] + 8 * ((row * No + before) * Nf), gather, 8 * within * Nf);
        const double* src = gather;
        int listed = k;
        for (int u = basis->satom[a]; u < basis->satom[a + 1]; ++u) {
          const bool stored = listed < k_o && olist[listed] == u && Nf > 0;
          if (listed < k_o && olist[listed] == u) ++listed;
          for (int mu = basis->fshell[u]; mu < basis->fshell[u + 1]; ++mu) {
            double* dst = buf + ((int64_t{mu} - a0) * nB + (nu - basis->fatom[b])) * nfit;
            if (!stored) {
              clear(dst, nfit, 0.0);
              continue;
            }
            int64_t at = 0, end = 0;
            for (int r = 0; r < runs; ++r) {
              clear(dst + end, fit_runs[2 * r] - end, 0.0);
              std::memcpy(dst + fit_runs[2 * r], src + at, sizeof(double) * fit_runs[2 * r + 1]);
              at += fit_runs[2 * r + 1];
              end = fit_runs[2 * r] + fit_runs[2 * r + 1];
            }
            clear(dst + end, nfit - end, 0.0);
            src += Nf;
          }
        }
      }
    }
  };
  // Whether atom b, owned here and written before a, lists a as a partner.
  auto written_partner = [&](int a, int b) {
    if (!reuse || b >= a || owner[b] != Iproc) return false;
    const int32_t* row = partners + int64_t{b} * nat;
    for (int j = 0; j < nat && row[j] >= 0; ++j)
      if (row[j] == a) return true;
    return false;
  };

  for (int a = 0; a < nat; ++a) {
    if (owner[a] != Iproc) continue;
    const AtomicBasisBlock* A = atom_block(basis, a);
    const double* RA = centre(basis, a);
    const int32_t* row = partners + int64_t{a} * nat;
    int np = 0;
    while (np < nat && row[np] >= 0) ++np;
    if (!by_degree) {
      const int nA = A->nf;
      partner_buffer[0] = pair_buffer;
      for (int j = 0; j < np; ++j) {
        const int b = row[j];
        const AtomicBasisBlock* B = atom_block(basis, b);
        double* buf = partner_buffer[j];
        partner_buffer[j + 1] = buf + int64_t{nA} * B->nf * nfit;
        if (written_partner(a, b)) {
          from_records(buf, a, b);
          continue;
        }
        setdbbLL(pair_table, pair_counts, A, B, RA, centre(basis, b), theta, 0, 1);
        if (pair_table[0] == nullptr) {
          clear(buf, int64_t{nA} * B->nf * nfit, 0.0);
          continue;
        }
        prodbbLL(pair_table, pair_counts, A, B, RA, centre(basis, b));
        // Each shell triple straight into the buffer's fit columns of K
        // (what add_Vfff and a column copy give, without the copy); every
        // element is written once, zeros where nothing is computed.
        for (int la = 0; la <= A->lmax; ++la)
          for (int lb = 0; lb <= B->lmax; ++lb) {
            const int slot = 10 * lb + la, sA = A->nsl[la], sB = B->nsl[lb];
            const int na = 2 * la + 1, nb = 2 * lb + 1, a0 = degree_offset(A, la), b0 = degree_offset(B, lb);
            if (sA == 0 || sB == 0) continue;
            if (pair_counts[slot] == 0) {
              for (int mu = a0; mu < a0 + sA * na; ++mu)
                clear(buf + (int64_t{mu} * B->nf + b0) * nfit, int64_t{sB} * nb * nfit, 0.0);
              continue;
            }
            for (int k = 0; k < nat; ++k) {
              const AtomicBasisBlock* K = atom_block(fit, k);
              for (int lk = 0; K->ns > 0 && lk <= K->lmax; ++lk) {
                const int sK = K->nsl[lk], nk = 2 * lk + 1, k0 = fit->fatom[k] + degree_offset(K, lk);
                if (sK == 0) continue;
                if (fit_counts[k][lk] == 0) {
                  for (int mu = a0; mu < a0 + sA * na; ++mu)
                    for (int nu = b0; nu < b0 + sB * nb; ++nu)
                      clear(buf + (int64_t{mu} * B->nf + nu) * nfit + k0, int64_t{sK} * nk, 0.0);
                  continue;
                }
                double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
                add_VLLL(kernel, fit_tables[k][lk], pair_table[slot], K, A, B, RA, centre(basis, b), Threshold(theta),
                         fit_counts[k][lk], pair_counts[slot], lk, la, lb);
                move_triples(buf, kernel, static_cast<int>(nfit), B->nf, k0, theta, b0, a0, nk, nb, na, sK, sB, sA,
                             true);
                arena_free(kernel);
              }
            }
          }
        arena_free(pair_table[0]);
      }
      for (int s = basis->satom[a]; s < basis->satom[a + 1]; ++s)
        store_shell(a, np, s, basis->fshell[s] - basis->fatom[a]);
      continue;
    }
    // One degree block of A at a time: its rows only, each shell triple
    // moved straight from the kernel into the partner buffers.
    for (int l = 0; l <= A->lmax; ++l) {
      const int sA = A->nsl[l], na = 2 * l + 1, w = sA * na;
      if (sA == 0) continue;
      partner_buffer[0] = pair_buffer;
      for (int j = 0; j < np; ++j) {
        const int b = row[j];
        const AtomicBasisBlock* B = atom_block(basis, b);
        const double* RB = centre(basis, b);
        double* buf = partner_buffer[j];
        partner_buffer[j + 1] = buf + int64_t{w} * B->nf * nfit;
        clear(buf, int64_t{w} * B->nf * nfit, 0.0);
        for (int lb = 0; lb <= B->lmax; ++lb) {
          const int sB = B->nsl[lb], nb = 2 * lb + 1;
          if (sB == 0) continue;
          PrimitivePair* list = nullptr;
          int32_t count = 0;
          setdLL(&list, &count, A, B, RA, RB, theta, l, lb, 0, 1);
          if (count == 0) continue;
          prodLL(list, A, B, RA, RB, count, l, lb);
          for (int k = 0; k < nat; ++k) {
            const AtomicBasisBlock* K = atom_block(fit, k);
            for (int lk = 0; K->ns > 0 && lk <= K->lmax; ++lk) {
              const int sK = K->nsl[lk], nk = 2 * lk + 1;
              if (sK == 0 || fit_counts[k][lk] == 0) continue;
              double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
              add_VLLL(kernel, fit_tables[k][lk], list, K, A, B, RA, RB, Threshold(theta), fit_counts[k][lk], count, lk,
                       l, lb);
              mov_VLLL(buf, kernel, static_cast<int>(nfit), B->nf, w, fit->fatom[k] + degree_offset(K, lk), theta,
                       degree_offset(B, lb), 0, nk, nb, na, sK, sB, sA);
              arena_free(kernel);
            }
          }
          arena_free(list);
        }
      }
      const int s0 = basis->satom[a] + A->fsl[l];
      for (int s = s0; s < s0 + sA; ++s) store_shell(a, np, s, (s - s0) * na);
    }
  }
  if (orbitals == nullptr) {
    blocks[Nproc] = blocks[Iproc];
    integrals[Nproc] = integrals[Iproc];
    mpi_message(integrals, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
    mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  }
  arena_free(fit_runs);
  arena_free(value_at);
  arena_free(owned_rank);
  arena_free(pair_counts);
  arena_free(pair_table);
  arena_free(partner_buffer);
  arena_free(gather);
  arena_free(pair_buffer);
  arena_free(fit_tables);
  arena_free(oblock);
  arena_free(cblock);
  arena_free(words);
  return timer("Coulomb-type Integrals", '+');
}

}  // namespace

double VfffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks, int four) {
  return write_three_index("VfffI", false, value_record, index_record, basis, fit, owner, partners, tau, integrals,
                           blocks, four);
}

double VfffI_L1(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
                const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks,
                int four) {
  return write_three_index("VfffI_L1", true, value_record, index_record, basis, fit, owner, partners, tau, integrals,
                           blocks, four);
}

double VffoI(const char* record, const char* coefficients, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, int a, int b, int four) {
  const int64_t n = basis->nbf;
  double* C = arena_alloc<double>(std::max<int64_t>(1, int64_t{b} * n));
  if (master) disk_read(coefficients, 8 * int64_t{a} * n, C, 8 * int64_t{b} * n);
  mpi_message(C, int64_t{b} * n, kMsgDouble, 0, 'b');
  OrbitalPass pass{false, record, C, nullptr, b, 0};
  const double t = write_three_index("VffoI", true, nullptr, nullptr, basis, fit, owner, partners, tau, nullptr,
                                     nullptr, four, &pass);
  arena_free(C);
  return t;
}

double VfffDffo(const char* intermediates, const char* matrix, const BasisBlock* basis, const BasisBlock* fit,
                const int32_t* owner, const int32_t* partners, double tau, int a, int b, int four) {
  const int64_t n = basis->nbf;
  double* X = arena_alloc<double>(std::max<int64_t>(1, int64_t{b} * n));
  clear(X, int64_t{b} * n, 0.0);
  OrbitalPass pass{true, intermediates, nullptr, X, b, 0};
  const double t = write_three_index("VfffDffo", true, nullptr, nullptr, basis, fit, owner, partners, tau, nullptr,
                                     nullptr, four, &pass);
  mpi_message(X, int64_t{b} * n, kMsgDouble, 0, '+');
  if (master) disk_write(matrix, 8 * int64_t{a} * n, X, 8 * int64_t{b} * n);
  arena_free(X);
  return t;
}

}  // namespace qv
