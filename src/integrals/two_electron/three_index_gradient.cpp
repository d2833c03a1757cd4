// The weights of each owned shell are scattered back into dense pair
// buffers (the layout the writer cut them from), and the derivative kernels
// then run over whole atom triples. Each (A, B, K) adds the kernel's A and B
// sums and gives K minus their total (translational invariance). Fit atoms
// whose weights are all zero are skipped: they add nothing.
//
// Tests: tests/integrals/two_electron/three_index_gradient_test.cpp and
// three_index_mpi_test.cpp, three_index_four_test.cpp (four = 1).
#include "integrals/two_electron/three_index_gradient.hpp"

#include <algorithm>
#include <cstring>

#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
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

// Exact test without a threshold: the smallest nonzero value, or a NaN, makes it false, and an
// empty range is true.
bool all_zero(const double* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (v[i] != 0.0) return false;
  return true;
}

// Pair lists of the scalar four-component derivatives (one added degree for
// the derivative, two for the small-component gradients; fourteen sets).
constexpr int kFourExtra = 3;
constexpr int kFourSets = 14;

// add_VfffxD, with four add_V4fffxD (pairs from prod4bbxLL).
void atom_triple_derivatives(const double* weights, double* sums, const AtomicBasisBlock* K, const AtomicBasisBlock* B,
                             const AtomicBasisBlock* A, PrimitivePair* const* fits, double theta,
                             PrimitivePair* const* pairs, const int32_t* fit_counts, const int32_t* pair_counts,
                             bool four) {
  // Cleared before any class can be skipped, so a triple without pairs returns six zeros. Entries
  // 0 to 2 belong to A, 3 to 5 to B.
  clear(sums, 6, 0.0);
  for (int la = 0; la <= A->lmax; ++la)
    for (int lb = 0; lb <= B->lmax; ++lb) {
      const int slot = 10 * lb + la;
      if (pair_counts[slot] == 0) continue;
      for (int lk = 0; lk <= K->lmax; ++lk) {
        const int sA = A->nsl[la], sB = B->nsl[lb], sK = K->nsl[lk];
        if (fit_counts[lk] == 0 || sA == 0 || sB == 0 || sK == 0) continue;
        const int na = 2 * la + 1, nb = 2 * lb + 1, nk = 2 * lk + 1;
        const int64_t size = int64_t{sA} * sB * sK * na * nb * nk;
        double* w = arena_alloc<double>(size);
        // Gathers the weights of one class from the dense [A][B][K] block into the shell-wise
        // order the derivative kernels read, the reverse of what mov_VLLL does for integrals.
        mov_DLLL(weights, w, K->nf, B->nf, A->nf, degree_offset(K, lk), degree_offset(B, lb), degree_offset(A, la), nk,
                 nb, na, sK, sB, sA);
        // The kernel's sums are linear in the weights, so a class whose weights are all zero can
        // skip the costly derivative step without changing the result.
        if (!all_zero(w, size)) {
          if (four)
            add_V4LLLxD(w, sums, fits[lk], pairs[slot], K, A, B, Threshold(theta), fit_counts[lk], pair_counts[slot],
                        lk, la, lb);
          else
            add_VLLLxD(w, sums, fits[lk], pairs[slot], K, A, B, Threshold(theta), fit_counts[lk], pair_counts[slot],
                       lk, la, lb);
        }
        arena_free(w);
      }
    }
}

}  // namespace

// Overwrites the six sums for one atom triple rather than adding to them; the caller accumulates
// and derives the part of K. The pair lists must be the derivative ones filled by prodbbxLL.
void add_VfffxD(const double* weights, double* sums, const AtomicBasisBlock* K, const AtomicBasisBlock* B,
                const AtomicBasisBlock* A, PrimitivePair* const* fits, double theta, PrimitivePair* const* pairs,
                const int32_t* fit_counts, const int32_t* pair_counts) {
  atom_triple_derivatives(weights, sums, K, B, A, fits, theta, pairs, fit_counts, pair_counts, false);
}

void add_V4fffxD(const double* weights, double* sums, const AtomicBasisBlock* K, const AtomicBasisBlock* B,
                 const AtomicBasisBlock* A, PrimitivePair* const* fits, double theta, PrimitivePair* const* pairs,
                 const int32_t* fit_counts, const int32_t* pair_counts) {
  atom_triple_derivatives(weights, sums, K, B, A, fits, theta, pairs, fit_counts, pair_counts, true);
}

namespace {

// Weights in the orbital form: P(f, mu, i) of an orbital record and the
// coefficients C (b rows of n) give W(f, mu, nu) = sum_i P C(nu, i) for
// every nu of every partner atom.
struct OrbitalWeights {
  // Row i starts at C + i * n, with n the number of orbital functions. The memory belongs to the
  // caller and must outlive the pass.
  const double* C;
  int b;
};

// Runs both public drivers. For each owned atom the weights are first rebuilt in dense partner
// buffers, either by scattering a packed record (orbital null) or by multiplying an orbital record
// with the coefficients; from there on both forms share the derivative loop. The index record is
// read in the first form alone, so it may be null in the second.
double gradient_pass(const char* who, const char* value_record, const char* index_record, const BasisBlock* basis,
                     const BasisBlock* fit, double* gradient, const int32_t* owner, double tau,
                     const int32_t* partners, int four, const OrbitalWeights* orbital) {
  if (four != 0 && four != 1) two_electron::stop_together("\n %s: Hamiltonian code %d (0 or 1)\n", who, four);
  timer("Coulomb-type Gradient", '-');
  namespace fr = fit_records;
  // Screens primitive pairs and triples, three orders below the record's threshold: tau = 1e-8
  // gives 1e-11. The weights themselves are tested against exact zero.
  const double theta = 0.001 * tau;
  const int ns = basis->nshell, nfs = fit->nshell, nat = basis->natom;
  const int64_t n = basis->nbf, nfit = fit->nbf;
  // The master adds straight into the caller's array, so earlier contributions there survive.
  // Other processes collect in zeroed scratch and leave their gradient argument untouched.
  double* grad = gradient;
  if (!master) {
    grad = arena_alloc<double>(3 * int64_t{nat});
    clear(grad, 3 * int64_t{nat}, 0.0);
  }
  int32_t* shell_block = arena_alloc<int32_t>(fr::shell_block_words(ns, nfs));
  const two_electron::FitAtomLists fit_lists = two_electron::fit_atom_lists(fit);
  PrimitivePair*** const fit_tables = fit_lists.tables;
  int32_t** const fit_counts = fit_lists.counts;
  int nAmax = 1, lmax = 0, nKmax = 1;
  for (int a = 0; a < nat; ++a) {
    nAmax = std::max<int>(nAmax, basis->atoms[a]->nf);
    lmax = std::max<int>(lmax, basis->atoms[a]->lmax);
    nKmax = std::max<int>(nKmax, fit->atoms[a]->nf);
  }
  // Room for every partner of the largest atom at once; as long as no partner is listed twice, the
  // partners' functions add up to at most n.
  double* pair_buffer = arena_alloc<double>(int64_t{nAmax} * n * nfit);
  // Holds the record of one shell, at most 2 lmax + 1 rows of n * nfit values. The orbital form
  // reads b * Nf values at a time into it, so b must not exceed (2 lmax + 1) n.
  double* stored = arena_alloc<double>((2 * int64_t{lmax} + 1) * n * nfit);
  double* weights = arena_alloc<double>(int64_t{nAmax} * nAmax * nKmax);
  // One entry more than atoms, because the loop below also writes the end position after the last
  // partner.
  double** partner_buffer = arena_alloc<double*>(nat + 1);
  PrimitivePair** pair_table = arena_alloc<PrimitivePair*>(kClassSlots);
  int32_t* pair_counts = arena_alloc<int32_t>(kClassSlots);

  // Offsets are in bytes, hence the 4 per index word. The packed form keeps its lists in the index
  // record and its values from byte 0; the orbital form has lists and values in one record, behind
  // a header of the same length.
  int64_t index_at = 4 * fr::shell_blocks_at(ns, nfs), value_at = orbital != nullptr ? index_at : 0;
  for (int a = 0; a < nat; ++a) {
    // The record holds this process's own shells, so the offsets advance for owned atoms alone.
    // Atoms and shells must be walked in the order they were written, or every later read is
    // shifted.
    if (owner[a] != Iproc) continue;
    const AtomicBasisBlock* A = atom_block(basis, a);
    const int nA = A->nf;
    // The partner row ends at its first negative entry, or after nat entries when it is full.
    const int32_t* row = partners + int64_t{a} * nat;
    int np = 0;
    while (np < nat && row[np] >= 0) ++np;
    partner_buffer[0] = pair_buffer;
    for (int j = 0; j < np; ++j) {
      const int64_t size = int64_t{nA} * basis->atoms[row[j]]->nf * nfit;
      // The record lists just the shells that were kept. Functions it leaves out must read as
      // zero, and the buffer still holds the previous atom's weights.
      clear(partner_buffer[j], size, 0.0);
      partner_buffer[j + 1] = partner_buffer[j] + size;
    }
    // The test on orbital sits in the loop condition, so exactly one of this loop and the next one
    // runs.
    for (int s = basis->satom[a]; orbital != nullptr && s < basis->satom[a + 1]; ++s) {
      // k_f and the fit list, then per mu the b N_f values P(f, mu, i).
      disk_read(value_record, value_at, shell_block, 4 * (nfs + 1));
      // The list takes nfs + 1 words whatever k_f is: 10 fit shells advance the offset by 44
      // bytes.
      value_at += 4 * (nfs + 1);
      const int k_f = shell_block[0], nb = orbital->b;
      int64_t Nf = 0;
      // Counts functions, not shells: listed shells of 1, 3 and 5 functions give Nf = 9, the row
      // length of the packed values.
      for (int k = 0; k < k_f; ++k) Nf += fit->fshell[shell_block[1 + k] + 1] - fit->fshell[shell_block[1 + k]];
      const int n_S = basis->fshell[s + 1] - basis->fshell[s], o_S = basis->fshell[s] - basis->fatom[a];
      for (int mu = 0; mu < n_S; ++mu) {
        disk_read(value_record, value_at, stored, 8 * nb * Nf);
        value_at += 8 * nb * Nf;
        for (int j = 0; j < np && Nf > 0; ++j) {
          const int b = row[j], nB = basis->atoms[b]->nf;
          for (int nu = 0; nu < nB; ++nu) {
            // Row (A function) * nB + (B function) with the fit function fastest, the same layout
            // the packed form scatters into.
            double* out = partner_buffer[j] + (int64_t{o_S + mu} * nB + nu) * nfit;
            const double* c = orbital->C + basis->fatom[b] + nu;
            int64_t f_rank = 0;
            for (int k = 0; k < k_f; ++k) {
              const int F = shell_block[1 + k];
              // f runs over the full fit basis, f_rank over the packed functions. If the listed
              // shells cover functions 0 and 4 to 6, they have ranks 0 to 3, so both must advance
              // together.
              for (int f = fit->fshell[F]; f < fit->fshell[F + 1]; ++f, ++f_rank) {
                double w = 0.0;
                // Coefficient rows are n apart, so the stride walks the orbitals at fixed nu.
                for (int i = 0; i < nb; ++i) w += stored[i * Nf + f_rank] * c[int64_t{i} * n];
                out[f] = w;
              }
            }
          }
        }
      }
    }
    for (int s = basis->satom[a]; orbital == nullptr && s < basis->satom[a + 1]; ++s) {
      disk_read(index_record, index_at, shell_block, 4 * fr::shell_block_words(ns, nfs));
      // Advanced before the empty-shell test below, since a shell has its index block even when no
      // value was stored for it.
      index_at += 4 * fr::shell_block_words(ns, nfs);
      const int k_o = shell_block[fr::orbital_count_at()], k_f = shell_block[fr::fit_count_at(ns)];
      const int32_t *ol = shell_block + fr::orbital_list_at(), *fl = shell_block + fr::fit_list_at(ns);
      int64_t No = 0, Nf = 0;
      for (int k = 0; k < k_o; ++k) No += basis->fshell[ol[k] + 1] - basis->fshell[ol[k]];
      for (int k = 0; k < k_f; ++k) Nf += fit->fshell[fl[k] + 1] - fit->fshell[fl[k]];
      const int n_S = basis->fshell[s + 1] - basis->fshell[s], o_S = basis->fshell[s] - basis->fatom[a];
      // Three functions, 10 listed orbital functions and 40 fit functions make 1200 values, or
      // 9600 bytes. A zero count skips the read and leaves value_at where the next shell's values
      // begin.
      const int64_t count = n_S * No * Nf;
      if (count == 0) continue;
      disk_read(value_record, value_at, stored, 8 * count);
      value_at += 8 * count;
      for (int j = 0; j < np; ++j) {
        const int b = row[j], nB = basis->atoms[b]->nf;
        // The same packed values are passed for each partner; the shell range of atom b picks the
        // columns that belong to its buffer.
        dkij_ind(stored, partner_buffer[j] + int64_t{o_S} * nB * nfit, fl, ol, fit->fshell, basis->fshell,
                 static_cast<int>(nfit), k_f, basis->satom[b], basis->satom[b + 1], k_o, n_S);
      }
    }
    const double* RA = centre(basis, a);
    for (int j = 0; j < np; ++j) {
      const int b = row[j];
      const AtomicBasisBlock* B = atom_block(basis, b);
      const double* buf = partner_buffer[j];
      // Tested before the lists are built, so a partner without weights costs neither pair lists
      // nor kernels.
      if (all_zero(buf, int64_t{nA} * B->nf * nfit)) continue;
      // A goes first, which fixes the slot order 10 lb + la and makes the first three sums those
      // of atom a. Plain derivatives need one added degree and seven sets.
      setdbbLL(pair_table, pair_counts, A, B, RA, centre(basis, b), theta, four ? kFourExtra : 1, four ? kFourSets : 7);
      if (pair_table[0] == nullptr) continue;
      if (four)
        prod4bbxLL(pair_table, pair_counts, A, B, RA, centre(basis, b));
      else
        prodbbxLL(pair_table, pair_counts, A, B, RA, centre(basis, b));
      for (int k = 0; k < nat; ++k) {
        const AtomicBasisBlock* K = atom_block(fit, k);
        if (K->ns == 0) continue;
        const int64_t k0 = fit->fatom[k], rows = int64_t{nA} * B->nf;
        // Cuts K's columns out of each row: with nfit = 50, k0 = 20 and 8 functions on K, row 1
        // copies entries 70 to 77 to 8 to 15.
        for (int64_t r = 0; r < rows; ++r) std::memcpy(weights + r * K->nf, buf + r * nfit + k0, sizeof(double) * K->nf);
        if (all_zero(weights, rows * K->nf)) continue;
        double sums[6];
        atom_triple_derivatives(weights, sums, K, B, A, fit_tables[k], theta, pair_table, fit_counts[k], pair_counts,
                                four != 0);
        for (int c = 0; c < 3; ++c) {
          grad[3 * a + c] += sums[c];
          grad[3 * b + c] += sums[3 + c];
          // A sum of 0.3 on A and -0.1 on B gives K -0.2, so each triple adds zero in total. Atoms
          // that coincide need no special case, as their parts simply add up.
          grad[3 * k + c] -= sums[c] + sums[3 + c];
        }
      }
      arena_free(pair_table[0]);
    }
  }
  arena_free(pair_counts);
  arena_free(pair_table);
  // Frees just the table of pointers; the buffers they point into are part of pair_buffer.
  arena_free(partner_buffer);
  arena_free(weights);
  arena_free(stored);
  arena_free(pair_buffer);
  arena_free(fit_tables);
  arena_free(shell_block);
  // Sums onto process 0, whose array already holds the caller's values plus its own share; the
  // scratch of the others can go afterwards.
  mpi_message(grad, 3 * int64_t{nat}, kMsgDouble, 0, '+');
  if (!master) arena_free(grad);
  return timer("Coulomb-type Gradient", '+');
}

}  // namespace

// Needs the value and index records written with the same owner and partner tables, since these
// alone tell which shells each process finds in its records.
double VfffxDI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, const int32_t* owner, double tau, const int32_t* partners, int four) {
  return gradient_pass("VfffxDI", value_record, index_record, basis, fit, gradient, owner, tau, partners, four,
                       nullptr);
}

// The orbital range is rows a to a + b - 1 of the coefficient record, and the intermediates must
// hold the same b orbitals in that order.
double VffoxDI(const char* intermediates, const char* coefficients, const BasisBlock* basis, const BasisBlock* fit,
               double* gradient, const int32_t* owner, double tau, const int32_t* partners, int a, int b, int four) {
  const int64_t n = basis->nbf;
  double* C = arena_alloc<double>(std::max<int64_t>(1, int64_t{b} * n));
  // With a = 2, b = 5 and n = 30 this reads 1200 bytes from byte 480. The master alone opens the
  // record; the others get the rows by the broadcast that follows.
  if (master) disk_read(coefficients, 8 * int64_t{a} * n, C, 8 * int64_t{b} * n);
  mpi_message(C, int64_t{b} * n, kMsgDouble, 0, 'b');
  const OrbitalWeights w{C, b};
  const double t =
      gradient_pass("VffoxDI", intermediates, nullptr, basis, fit, gradient, owner, tau, partners, four, &w);
  // Released after the pass has returned, because w merely points to these rows.
  arena_free(C);
  return t;
}

}  // namespace qv
