// Tests: tests/integrals/two_electron/three_index_test.cpp, three_index_mpi_test.cpp,
// three_index_four_test.cpp (four = 1 against the integral-direct matrices).
#include "integrals/two_electron/three_index_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "integrals/shell_pairs/four_component_three_index.hpp"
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
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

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

// Pair lists of the scalar four-component values: two added degrees (one
// gradient on each side) and the large and small Hermite sets per pair.
constexpr int kFourExtra = 2;
constexpr int kFourSets = 2;

// The shell-triple block of (fit shell | shell pair) values: the plain
// integrals, or with four the large-component integrals plus one quarter of
// the small-component gradient products (pairs from prod4bbLL / prod4LL).
void triple_values(double* kernel, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* K,
                   const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
                   double theta, int nfits, int npairs, int lk, int la, int lb, bool four) {
  if (four)
    add_V4LLL(kernel, fits, pairs, K, A, B, Threshold(theta), nfits, npairs, lk, la, lb);
  else
    add_VLLL(kernel, fits, pairs, K, A, B, RA, RB, Threshold(theta), nfits, npairs, lk, la, lb);
}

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

namespace {

// add_Vfff, with four add_V4fff.
void atom_triple(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
                 PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
                 const int32_t* pair_counts, const double* RA, const double* RB, bool four) {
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
        triple_values(kernel, fits[lk], pairs[slot], K, A, B, RA, RB, theta, fit_counts[lk], pair_counts[slot], lk, la,
                      lb, four);
        mov_VLLL(out, kernel, K->nf, B->nf, A->nf, degree_offset(K, lk), theta, degree_offset(B, lb),
                 degree_offset(A, la), nk, nb, na, sK, sB, sA);
        arena_free(kernel);
      }
    }
}

}  // namespace

void add_Vfff(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
              PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
              const int32_t* pair_counts, const double* RA, const double* RB) {
  atom_triple(out, K, B, A, fits, pairs, theta, fit_counts, pair_counts, RA, RB, false);
}

void add_V4fff(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
               PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
               const int32_t* pair_counts, const double* RA, const double* RB) {
  atom_triple(out, K, B, A, fits, pairs, theta, fit_counts, pair_counts, RA, RB, true);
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

// The state of one pass of the writers: the request, the shell lists of the
// index record, the records appended to and the work buffers (taken from the
// arena in this order, given back in the reverse one by close_pass).
struct ThreeIndexPass {
  const char* who;
  bool by_degree;
  const char* value_record;
  const char* index_record;
  const BasisBlock* basis;
  const BasisBlock* fit;
  const int32_t* owner;
  const int32_t* partners;
  double tau;
  int64_t* integrals;
  int64_t* blocks;
  OrbitalPass* orbitals;
  bool four = false;   // scalar four-component values
  double theta = 0.0;  // screening of the kernels and the moves
  int ns = 0, nfs = 0, nat = 0;
  int64_t n = 0, nfit = 0, block_words = 0;
  // Index lists: the header words, the block of the shell being stored, and
  // the flags of the orbital and fit shells it lists.
  int32_t* words = nullptr;
  int32_t* shell_block = nullptr;
  int32_t* orbital_flags = nullptr;
  int32_t* fit_flags = nullptr;
  int m = 0;  // owned shells
  const int32_t* owned = nullptr;
  RecordAppender index{nullptr, 0, 0}, values{nullptr, 0, 0}, orbital_out{nullptr, 0, 0};
  int nb = 0;  // orbitals of an orbital pass
  double* cblock = nullptr;
  double* oblock = nullptr;
  PrimitivePair*** fit_tables = nullptr;
  int32_t** fit_counts = nullptr;
  double* pair_buffer = nullptr;
  double* gather = nullptr;
  double** partner_buffer = nullptr;
  PrimitivePair** pair_table = nullptr;
  int32_t* pair_counts = nullptr;
  // The by-atoms writer computes a pair of atoms that this process owns
  // both of once: the second atom takes its block from the records of the
  // first. Per owned shell: its rank among the owned shells and where its
  // values start; runs of listed fit functions (first, length).
  bool reuse = false;
  int32_t* owned_rank = nullptr;
  int64_t* value_at = nullptr;
  int32_t* fit_runs = nullptr;
  int stored_shells = 0;
};

// What the writers refuse before any work: only the scalar four-component
// Hamiltonian beside the plain one (the spin-dependent values have their
// own writer).
void check_request(const char* who, const BasisBlock* basis, const BasisBlock* fit, int four) {
  if (four != 0 && four != 1)
    two_electron::stop_together("\n %s: Hamiltonian code %d (0 or 1)\n", who, four);
  two_electron::check_shell_count(who, basis->nshell);
  two_electron::check_shell_count(who, fit->nshell);
}

// Sizes, the index header of the owned shells, and the records: the index
// and value records made, or the orbital record made or opened for reading.
void open_records(ThreeIndexPass& p) {
  namespace fr = fit_records;
  p.theta = 0.001 * p.tau;
  p.ns = p.basis->nshell;
  p.nfs = p.fit->nshell;
  p.nat = p.basis->natom;
  p.n = p.basis->nbf;
  p.nfit = p.fit->nbf;
  const int ns = p.ns, nfs = p.nfs;
  p.block_words = fr::shell_block_words(ns, nfs);
  p.words = arena_alloc<int32_t>(fr::shell_blocks_at(ns, nfs) + p.block_words + ns + nfs);
  p.shell_block = p.words + fr::shell_blocks_at(ns, nfs);
  p.orbital_flags = p.shell_block + p.block_words;
  p.fit_flags = p.orbital_flags + ns;
  p.m = two_electron::three_index_header(p.words, p.basis, p.fit, p.owner);
  p.owned = p.words + fr::owned_at(ns, nfs);
  p.index = {p.index_record, 0, 0};
  p.values = {p.value_record, 0, 0};
  p.orbital_out = {p.orbitals != nullptr ? p.orbitals->record : nullptr, 0, 0};
  int64_t v = 0;  // functions of the owned shells
  for (int k = 0; k < p.m; ++k) v += p.basis->fshell[p.owned[k] + 1] - p.basis->fshell[p.owned[k]];
  if (p.orbitals == nullptr) {
    p.index.size = 4 * fr::index_words(ns, nfs, p.m);
    disk_alloc(p.index_record, p.index.size);
    append(p.index, p.words, 4 * fr::shell_blocks_at(ns, nfs));
    p.values.size = 8 * p.nfit * (p.integrals[Iproc] > 0 ? p.integrals[Iproc] : 0);
    disk_alloc(p.value_record, p.values.size);
    for (int q = 0; q < Nproc; ++q) p.integrals[q] = p.blocks[q] = 0;
  } else if (!p.orbitals->back) {
    p.orbital_out.size = fr::orbital_record_bytes(ns, nfs, p.nfit, v, p.orbitals->b);
    disk_alloc(p.orbitals->record, p.orbital_out.size);
    append(p.orbital_out, p.words, 4 * fr::shell_blocks_at(ns, nfs));
  } else {
    p.orbitals->at = 4 * fr::shell_blocks_at(ns, nfs);
  }
}

// The work buffers: orbital blocks, the fit lists of every fit atom (built
// once), the partner buffers of one atom (or degree block) and the gather
// buffer of one shell.
void take_buffers(ThreeIndexPass& p) {
  const int64_t n = p.n, nfit = p.nfit;
  const int nat = p.nat;
  p.nb = p.orbitals != nullptr ? p.orbitals->b : 0;
  p.cblock = arena_alloc<double>(std::max<int64_t>(1, int64_t{p.nb} * n));
  p.oblock = arena_alloc<double>(std::max<int64_t>(1, int64_t{p.nb} * nfit));
  const two_electron::FitAtomLists fit_lists = two_electron::fit_atom_lists(p.fit);
  p.fit_tables = fit_lists.tables;
  p.fit_counts = fit_lists.counts;
  int buffer_rows = 1, lmax = 0;
  for (int a = 0; a < nat; ++a) {
    const AtomicBasisBlock* A = atom_block(p.basis, a);
    if (!p.by_degree) buffer_rows = std::max<int>(buffer_rows, A->nf);
    for (int l = 0; p.by_degree && l <= A->lmax; ++l)
      buffer_rows = std::max<int>(buffer_rows, A->nsl[l] * (2 * l + 1));
  }
  for (int a = 0; a < nat; ++a) lmax = std::max<int>(lmax, p.basis->atoms[a]->lmax);
  p.pair_buffer = arena_alloc<double>(int64_t{buffer_rows} * n * nfit);
  p.gather = arena_alloc<double>((2 * int64_t{lmax} + 1) * n * nfit);
  p.partner_buffer = arena_alloc<double*>(nat + 1);
  p.pair_table = arena_alloc<PrimitivePair*>(kClassSlots);
  p.pair_counts = arena_alloc<int32_t>(kClassSlots);
  p.reuse = !p.by_degree && p.orbitals == nullptr;
  p.owned_rank = arena_alloc<int32_t>(p.ns + 1);
  p.value_at = arena_alloc<int64_t>(p.m + 1);
  p.fit_runs = arena_alloc<int32_t>(2 * int64_t{p.nfs} + 2);
  for (int s = 0; s < p.ns; ++s) p.owned_rank[s] = -1;
  for (int k = 0; k < p.m; ++k) p.owned_rank[p.owned[k]] = k;
  p.stored_shells = 0;
}

// The lists of one shell: its n_S functions, the k_o orbital and k_f fit
// shells listed (No and Nf functions), its values gathered by them.
struct ShellLists {
  int n_S;
  int32_t k_o, k_f;
  int64_t No, Nf;
};

// Lists and gathered values of shell s of atom a, whose rows start at row
// `first` of the partner buffers.
ShellLists list_shell(ThreeIndexPass& p, int a, int np, int s, int first) {
  namespace fr = fit_records;
  const BasisBlock* basis = p.basis;
  const int ns = p.ns, nfs = p.nfs;
  const int32_t* row = p.partners + int64_t{a} * p.nat;
  const int n_S = basis->fshell[s + 1] - basis->fshell[s];
  for (int k = 0; k < ns; ++k) p.orbital_flags[k] = 0;
  for (int k = 0; k < nfs; ++k) p.fit_flags[k] = 0;
  for (int j = 0; j < np; ++j) {
    const int b = row[j], nB = basis->fatom[b + 1] - basis->fatom[b];
    ind_vkij(p.partner_buffer[j] + int64_t{first} * nB * p.nfit, p.fit_flags, p.orbital_flags + basis->satom[b],
             p.fit->fshell, basis->fshell + basis->satom[b], nfs, p.tau, basis->satom[b + 1] - basis->satom[b], n_S);
  }
  int32_t k_o = 0, k_f = 0;
  for (int k = 0; k < p.block_words; ++k) p.shell_block[k] = 0;
  for (int t = 0; t < ns; ++t)
    if (p.orbital_flags[t]) p.shell_block[fr::orbital_list_at() + k_o++] = t;
  for (int F = 0; F < nfs; ++F)
    if (p.fit_flags[F]) p.shell_block[fr::fit_list_at(ns) + k_f++] = F;
  p.shell_block[fr::orbital_count_at()] = k_o;
  p.shell_block[fr::fit_count_at(ns)] = k_f;
  const int64_t No = flagged_functions(p.orbital_flags, basis->fshell, ns);
  const int64_t Nf = flagged_functions(p.fit_flags, p.fit->fshell, nfs);
  for (int j = 0; j < np && k_o > 0; ++j) {
    const int b = row[j], nB = basis->fatom[b + 1] - basis->fatom[b];
    vkij_ind(p.gather, p.partner_buffer[j] + int64_t{first} * nB * p.nfit, p.fit_flags, p.orbital_flags,
             p.fit->fshell, basis->fshell, nfs, basis->satom[b], basis->satom[b + 1] - basis->satom[b], ns, n_S);
  }
  return {n_S, k_o, k_f, No, Nf};
}

// The integral records: the shell's index block and values.
void append_values(ThreeIndexPass& p, const ShellLists& L) {
  p.value_at[p.stored_shells++] = p.values.end;
  append(p.index, p.shell_block, 4 * p.block_words);
  append(p.values, p.gather, 8 * L.n_S * L.No * L.Nf);
  p.blocks[Iproc] += int64_t{L.k_o} * L.k_f;
  p.integrals[Iproc] += L.n_S * L.No * L.Nf;
}

// The orbital pass of shell s: forward, the fit list and (f | mu i) appended
// to the orbital record; back, the stored P(f, mu, i) contracted into X.
void orbital_shell(ThreeIndexPass& p, int s, const ShellLists& L) {
  namespace fr = fit_records;
  OrbitalPass* orbitals = p.orbitals;
  const BasisBlock* basis = p.basis;
  const int ns = p.ns, nfs = p.nfs, nb = p.nb;
  const int64_t n = p.n, No = L.No, Nf = L.Nf;
  if (!orbitals->back) {
    append(p.orbital_out, p.shell_block + fr::fit_count_at(ns), 4 * (nfs + 1));
  } else {
    disk_read(orbitals->record, orbitals->at, p.shell_block + fr::fit_count_at(ns), 4 * (nfs + 1));
    orbitals->at += 4 * (nfs + 1);
    if (p.shell_block[fr::fit_count_at(ns)] != L.k_f)
      stopf("\n %s: the orbital record lists %d fit shells for shell %d, the integrals %d\n", p.who,
            p.shell_block[fr::fit_count_at(ns)], s + 1, L.k_f);
  }
  // Rows nu of the listed orbital shells, ascending: C(nu, i) at [nu][i].
  int64_t rank = 0;
  for (int k = 0; k < L.k_o; ++k)
    for (int nu = basis->fshell[p.shell_block[fr::orbital_list_at() + k]];
         nu < basis->fshell[p.shell_block[fr::orbital_list_at() + k] + 1]; ++nu, ++rank)
      for (int i = 0; i < nb; ++i) p.cblock[rank * nb + i] = orbitals->back ? 0.0 : orbitals->C[int64_t{i} * n + nu];
  for (int mu = 0; mu < L.n_S; ++mu) {
    const double* g = p.gather + mu * No * Nf;
    if (!orbitals->back) {
      if (No > 0 && Nf > 0) {
        mulmm_ld(g, static_cast<int>(Nf), 1, p.cblock, nb, -1, p.oblock, static_cast<int>(Nf), static_cast<int>(Nf),
                 static_cast<int>(No), nb, 1.0, 0.0);
      } else {
        clear(p.oblock, int64_t{nb} * Nf, 0.0);
      }
      append(p.orbital_out, p.oblock, 8 * nb * Nf);
    } else {
      disk_read(orbitals->record, orbitals->at, p.oblock, 8 * nb * Nf);
      orbitals->at += 8 * nb * Nf;
      if (No > 0 && Nf > 0)
        mulmm_ld(p.oblock, static_cast<int>(Nf), -1, g, static_cast<int>(Nf), 1, p.cblock, nb, nb,
                 static_cast<int>(Nf), static_cast<int>(No), 1.0, 1.0);
    }
  }
  if (orbitals->back) {
    rank = 0;
    for (int k = 0; k < L.k_o; ++k)
      for (int nu = basis->fshell[p.shell_block[fr::orbital_list_at() + k]];
           nu < basis->fshell[p.shell_block[fr::orbital_list_at() + k] + 1]; ++nu, ++rank)
        for (int i = 0; i < nb; ++i) orbitals->X[int64_t{i} * n + nu] += p.cblock[rank * nb + i];
  }
}

// Lists, index block and values (or the orbital pass) of shell s of atom a,
// whose rows start at row `first` of the partner buffers.
void store_shell(ThreeIndexPass& p, int a, int np, int s, int first) {
  const ShellLists L = list_shell(p, a, np, s, first);
  if (p.orbitals == nullptr) {
    append_values(p, L);
    return;
  }
  orbital_shell(p, s, L);
}

// Block (mu of a, nu of b, f) of an earlier owned atom b that lists a as a
// partner, from b's records: (f|nu mu) where stored, else 0 (a value left out
// of b's lists is at most tau).
void from_records(ThreeIndexPass& p, double* buf, int a, int b) {
  namespace fr = fit_records;
  const BasisBlock* basis = p.basis;
  const int ns = p.ns, nfs = p.nfs;
  const int64_t nfit = p.nfit;
  const int nB = basis->fatom[b + 1] - basis->fatom[b], a0 = basis->fatom[a];
  for (int t = basis->satom[b]; t < basis->satom[b + 1]; ++t) {
    const int i = p.owned_rank[t];
    disk_read(p.index_record, 4 * (fr::shell_blocks_at(ns, nfs) + int64_t{i} * p.block_words), p.shell_block,
              4 * p.block_words);
    const int32_t k_o = p.shell_block[fr::orbital_count_at()], k_f = p.shell_block[fr::fit_count_at(ns)];
    const int32_t *olist = p.shell_block + fr::orbital_list_at(), *flist = p.shell_block + fr::fit_list_at(ns);
    int64_t No = 0, before = 0, within = 0, Nf = 0;
    for (int k = 0; k < k_o; ++k) {
      const int u = olist[k], w = basis->fshell[u + 1] - basis->fshell[u];
      No += w;
      if (u < basis->satom[a]) before += w;
      if (u >= basis->satom[a] && u < basis->satom[a + 1]) within += w;
    }
    int runs = 0;
    for (int k = 0; k < k_f; ++k) {
      runs = add_run(p.fit_runs, runs, p.fit->fshell, flist[k]);
      Nf += p.fit->fshell[flist[k] + 1] - p.fit->fshell[flist[k]];
    }
    // Listed orbital shells of a in ascending order, one after another.
    int k = 0;
    while (k < k_o && olist[k] < basis->satom[a]) ++k;
    for (int nu = basis->fshell[t]; nu < basis->fshell[t + 1]; ++nu) {
      const int64_t row = nu - basis->fshell[t];
      if (within > 0 && Nf > 0)
        disk_read(p.value_record, p.value_at[i] + 8 * ((row * No + before) * Nf), p.gather, 8 * within * Nf);
      const double* src = p.gather;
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
            clear(dst + end, p.fit_runs[2 * r] - end, 0.0);
            std::memcpy(dst + p.fit_runs[2 * r], src + at, sizeof(double) * p.fit_runs[2 * r + 1]);
            at += p.fit_runs[2 * r + 1];
            end = p.fit_runs[2 * r] + p.fit_runs[2 * r + 1];
          }
          clear(dst + end, nfit - end, 0.0);
          src += Nf;
        }
      }
    }
  }
}

// Whether atom b, owned here and written before a, lists a as a partner.
bool written_partner(const ThreeIndexPass& p, int a, int b) {
  if (!p.reuse || b >= a || p.owner[b] != Iproc) return false;
  const int32_t* row = p.partners + int64_t{b} * p.nat;
  for (int j = 0; j < p.nat && row[j] >= 0; ++j)
    if (row[j] == a) return true;
  return false;
}

// The by-atoms writer for owned atom a and its np partners (row): all of
// a's rows against each partner, then its shells stored.
void atom_by_atoms(ThreeIndexPass& p, int a, const int32_t* row, int np) {
  const BasisBlock *basis = p.basis, *fit = p.fit;
  const int64_t nfit = p.nfit;
  const AtomicBasisBlock* A = atom_block(basis, a);
  const double* RA = centre(basis, a);
  const int nA = A->nf;
  p.partner_buffer[0] = p.pair_buffer;
  for (int j = 0; j < np; ++j) {
    const int b = row[j];
    const AtomicBasisBlock* B = atom_block(basis, b);
    double* buf = p.partner_buffer[j];
    p.partner_buffer[j + 1] = buf + int64_t{nA} * B->nf * nfit;
    if (written_partner(p, a, b)) {
      from_records(p, buf, a, b);
      continue;
    }
    setdbbLL(p.pair_table, p.pair_counts, A, B, RA, centre(basis, b), p.theta, p.four ? kFourExtra : 0,
             p.four ? kFourSets : 1);
    if (p.pair_table[0] == nullptr) {
      clear(buf, int64_t{nA} * B->nf * nfit, 0.0);
      continue;
    }
    if (p.four)
      prod4bbLL(p.pair_table, p.pair_counts, A, B, RA, centre(basis, b));
    else
      prodbbLL(p.pair_table, p.pair_counts, A, B, RA, centre(basis, b));
    // Each shell triple straight into the buffer's fit columns of K (what
    // add_Vfff and a column copy give, without the copy); every element is
    // written once, zeros where nothing is computed.
    for (int la = 0; la <= A->lmax; ++la)
      for (int lb = 0; lb <= B->lmax; ++lb) {
        const int slot = 10 * lb + la, sA = A->nsl[la], sB = B->nsl[lb];
        const int na = 2 * la + 1, nb = 2 * lb + 1, a0 = degree_offset(A, la), b0 = degree_offset(B, lb);
        if (sA == 0 || sB == 0) continue;
        if (p.pair_counts[slot] == 0) {
          for (int mu = a0; mu < a0 + sA * na; ++mu)
            clear(buf + (int64_t{mu} * B->nf + b0) * nfit, int64_t{sB} * nb * nfit, 0.0);
          continue;
        }
        for (int k = 0; k < p.nat; ++k) {
          const AtomicBasisBlock* K = atom_block(fit, k);
          for (int lk = 0; K->ns > 0 && lk <= K->lmax; ++lk) {
            const int sK = K->nsl[lk], nk = 2 * lk + 1, k0 = fit->fatom[k] + degree_offset(K, lk);
            if (sK == 0) continue;
            if (p.fit_counts[k][lk] == 0) {
              for (int mu = a0; mu < a0 + sA * na; ++mu)
                for (int nu = b0; nu < b0 + sB * nb; ++nu)
                  clear(buf + (int64_t{mu} * B->nf + nu) * nfit + k0, int64_t{sK} * nk, 0.0);
              continue;
            }
            double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
            triple_values(kernel, p.fit_tables[k][lk], p.pair_table[slot], K, A, B, RA, centre(basis, b), p.theta,
                          p.fit_counts[k][lk], p.pair_counts[slot], lk, la, lb, p.four);
            move_triples(buf, kernel, static_cast<int>(nfit), B->nf, k0, p.theta, b0, a0, nk, nb, na, sK, sB, sA,
                         true);
            arena_free(kernel);
          }
        }
      }
    arena_free(p.pair_table[0]);
  }
  for (int s = basis->satom[a]; s < basis->satom[a + 1]; ++s)
    store_shell(p, a, np, s, basis->fshell[s] - basis->fatom[a]);
}

// The by-degree writer for owned atom a: one degree block of a at a time,
// its rows only, each shell triple moved straight from the kernel into the
// partner buffers, then the block's shells stored.
void atom_by_degree(ThreeIndexPass& p, int a, const int32_t* row, int np) {
  const BasisBlock *basis = p.basis, *fit = p.fit;
  const int64_t nfit = p.nfit;
  const AtomicBasisBlock* A = atom_block(basis, a);
  const double* RA = centre(basis, a);
  for (int l = 0; l <= A->lmax; ++l) {
    const int sA = A->nsl[l], na = 2 * l + 1, w = sA * na;
    if (sA == 0) continue;
    p.partner_buffer[0] = p.pair_buffer;
    for (int j = 0; j < np; ++j) {
      const int b = row[j];
      const AtomicBasisBlock* B = atom_block(basis, b);
      const double* RB = centre(basis, b);
      double* buf = p.partner_buffer[j];
      p.partner_buffer[j + 1] = buf + int64_t{w} * B->nf * nfit;
      clear(buf, int64_t{w} * B->nf * nfit, 0.0);
      for (int lb = 0; lb <= B->lmax; ++lb) {
        const int sB = B->nsl[lb], nb = 2 * lb + 1;
        if (sB == 0) continue;
        PrimitivePair* list = nullptr;
        int32_t count = 0;
        setdLL(&list, &count, A, B, RA, RB, p.theta, l, lb, p.four ? kFourExtra : 0, p.four ? kFourSets : 1);
        if (count == 0) continue;
        if (p.four)
          prod4LL(list, A, B, RA, RB, count, l, lb);
        else
          prodLL(list, A, B, RA, RB, count, l, lb);
        for (int k = 0; k < p.nat; ++k) {
          const AtomicBasisBlock* K = atom_block(fit, k);
          for (int lk = 0; K->ns > 0 && lk <= K->lmax; ++lk) {
            const int sK = K->nsl[lk], nk = 2 * lk + 1;
            if (sK == 0 || p.fit_counts[k][lk] == 0) continue;
            double* kernel = arena_alloc<double>(int64_t{sA} * sB * sK * na * nb * nk);
            triple_values(kernel, p.fit_tables[k][lk], list, K, A, B, RA, RB, p.theta, p.fit_counts[k][lk], count, lk,
                          l, lb, p.four);
            mov_VLLL(buf, kernel, static_cast<int>(nfit), B->nf, w, fit->fatom[k] + degree_offset(K, lk), p.theta,
                     degree_offset(B, lb), 0, nk, nb, na, sK, sB, sA);
            arena_free(kernel);
          }
        }
        arena_free(list);
      }
    }
    const int s0 = basis->satom[a] + A->fsl[l];
    for (int s = s0; s < s0 + sA; ++s) store_shell(p, a, np, s, (s - s0) * na);
  }
}

// The counts summed over the processes, the buffers given back, the time.
double close_pass(ThreeIndexPass& p) {
  if (p.orbitals == nullptr) {
    p.blocks[Nproc] = p.blocks[Iproc];
    p.integrals[Nproc] = p.integrals[Iproc];
    mpi_message(p.integrals, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
    mpi_message(p.blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  }
  arena_free(p.fit_runs);
  arena_free(p.value_at);
  arena_free(p.owned_rank);
  arena_free(p.pair_counts);
  arena_free(p.pair_table);
  arena_free(p.partner_buffer);
  arena_free(p.gather);
  arena_free(p.pair_buffer);
  arena_free(p.fit_tables);
  arena_free(p.oblock);
  arena_free(p.cblock);
  arena_free(p.words);
  return timer("Coulomb-type Integrals", '+');
}

// The writers by atoms and by degree blocks (the same records), and the
// orbital passes by degree blocks.
double write_three_index(const char* who, bool by_degree, const char* value_record, const char* index_record,
                         const BasisBlock* basis, const BasisBlock* fit, const int32_t* owner, const int32_t* partners,
                         double tau, int64_t* integrals, int64_t* blocks, int four, OrbitalPass* orbitals = nullptr) {
  check_request(who, basis, fit, four);
  timer("Coulomb-type Integrals", '-');
  ThreeIndexPass p{who, by_degree, value_record, index_record, basis, fit, owner, partners, tau, integrals, blocks,
                   orbitals};
  p.four = four != 0;
  open_records(p);
  take_buffers(p);
  for (int a = 0; a < p.nat; ++a) {
    if (owner[a] != Iproc) continue;
    const int32_t* row = partners + int64_t{a} * p.nat;
    int np = 0;
    while (np < p.nat && row[np] >= 0) ++np;
    if (by_degree)
      atom_by_degree(p, a, row, np);
    else
      atom_by_atoms(p, a, row, np);
  }
  return close_pass(p);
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
