// The magnetic three-index records. Every block of an owned shell s is
// computed (all partner shells with a pair list, all fit shells) into one
// buffer of the shell, [c of s][field component][nu][f]; the lists keep the
// partner shells and fit shells with a block above tau, and the values are
// gathered from the buffer. The value record is planned from the estimates
// and grows when the lists hold more.
//
// Tests: tests/integrals/two_electron/three_index_mpi_test.cpp.
#include "integrals/two_electron/magnetic_three_index.hpp"

#include <algorithm>
#include <cmath>

#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "integrals/two_electron/fit_process_map.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

using two_electron::atom_block;
using two_electron::centre;
using two_electron::RecordAppender;
using two_electron::tri;

// Works in two stages. Pair estimates first yield the atom owners and a planned record size. Then,
// for each shell of an owned atom, all blocks go into one dense buffer, blocks above tau mark
// their partner and fit shells, and the marked rows and columns are gathered. The index header is
// appended first, then one index block per owned shell in the same order as its values, so both
// records must be appended in step.
double VabbhI(const char* value_record, const char* index_record, const char* estimates_record,
              const BasisBlock* basis, const BasisBlock* fit, int64_t* integrals, double tau, int64_t* blocks) {
  two_electron::check_shell_count("VabbhI", basis->nshell);
  two_electron::check_shell_count("VabbhI", fit->nshell);
  timer("Coulomb-type Integrals", '-');
  namespace fr = fit_records;
  const int ns = basis->nshell, nfs = fit->nshell, nat = basis->natom;
  const int64_t n = basis->nbf, nfit = fit->nbf;

  int32_t* owner = arena_alloc<int32_t>(nat);
  double* Q = arena_alloc<double>(std::max<int64_t>(1, tri(ns)));
  QbbNN(basis, Q, tau);
  if (master && estimates_record != nullptr) {
    disk_alloc(estimates_record, 8 * tri(ns));
    disk_write(estimates_record, 0, Q, 8 * tri(ns));
  }
  mpi_message(Q, tri(ns), kMsgDouble, 0, 'b');
  double qmax = 0.0;
  for (int64_t k = 0; k < tri(ns); ++k) qmax = std::max(qmax, Q[k]);
  // No estimate above zero: nothing passes the plan, and no pair is built.
  const double pair_eps = qmax > 0.0 ? tau / (8.0 * qmax) : 0.0;
  NVbb(Q, basis->fshell, basis->satom, owner, blocks, integrals, tau, ns, nat);
  arena_free(Q);

  const int64_t block_words = fr::shell_block_words(ns, nfs);
  int32_t* words = arena_alloc<int32_t>(fr::shell_blocks_at(ns, nfs) + block_words + ns + nfs);
  int32_t* shell_block = words + fr::shell_blocks_at(ns, nfs);
  int32_t* partner_flags = shell_block + block_words;
  int32_t* fit_flags = partner_flags + ns;
  const int m = two_electron::three_index_header(words, basis, fit, owner);
  RecordAppender index{index_record, 0, 4 * fr::index_words(ns, nfs, m)};
  disk_alloc(index_record, index.size);
  append(index, words, 4 * fr::shell_blocks_at(ns, nfs));
  // The plan NVbb left in integrals[Iproc] sizes this record and must be read before the loop
  // below clears it for the real counts. A plan of 500 with nfit = 100 reserves 24 * 100 * 500 =
  // 1,200,000 bytes.
  RecordAppender values{value_record, 0, 3 * 8 * nfit * std::max<int64_t>(0, integrals[Iproc])};
  disk_alloc(value_record, values.size);
  for (int p = 0; p < Nproc; ++p) integrals[p] = blocks[p] = 0;

  // Per-shell fit lists of every fit atom.
  PrimitivePair*** fit_tables = arena_alloc<PrimitivePair**>(std::max(1, nat));
  int32_t** fit_counts = arena_alloc<int32_t*>(std::max(1, nat));
  for (int k = 0; k < nat; ++k) {
    fit_tables[k] = nullptr;
    fit_counts[k] = nullptr;
    // Atoms without fit shells keep null tables; the kernel loop relies on their satom range being
    // empty.
    if (fit->atoms[k]->ns == 0) continue;
    setdbk(&fit_tables[k], &fit_counts[k], atom_block(fit, k), centre(fit, k), 0, 1);
    prodbk(fit_tables[k], atom_block(fit, k), centre(fit, k));
  }

  int lmax = 0, lfit = 0;
  for (int a = 0; a < nat; ++a) {
    lmax = std::max<int>(lmax, basis->atoms[a]->lmax);
    lfit = std::max<int>(lfit, fit->atoms[a]->lmax);
  }
  const int64_t width = 2 * int64_t{lmax} + 1;
  // Room for the largest shell against all partner and fit functions: width 5, n = 200 and nfit =
  // 600 take 1.8 million doubles. It is reused from shell to shell and not cleared.
  double* buffer = arena_alloc<double>(std::max<int64_t>(1, width * 3 * n * nfit));
  double* gather = arena_alloc<double>(std::max<int64_t>(1, 3 * n * nfit));
  double* kernel = arena_alloc<double>(3 * width * width * (2 * lfit + 1));
  PrimitivePair*** pair_tables = arena_alloc<PrimitivePair**>(std::max(1, nat));
  int32_t** pair_counts = arena_alloc<int32_t*>(std::max(1, nat));

  for (int a = 0; a < nat; ++a) {
    if (owner[a] != Iproc) continue;
    const AtomicBasisBlock* A = atom_block(basis, a);
    const double* RA = centre(basis, a);
    void* first_list = nullptr;
    for (int b = 0; b < nat; ++b) {
      setdbbij(&pair_tables[b], &pair_counts[b], A, atom_block(basis, b), RA, centre(basis, b), pair_eps, 1, 4);
      prodbbhij(pair_tables[b], A, atom_block(basis, b), RA, centre(basis, b));
      // Freeing the first list after the atom's last shell also releases the lists allocated after
      // it, so nothing that must outlive this atom may be allocated in between.
      if (first_list == nullptr) first_list = pair_tables[b];
    }
    for (int s = basis->satom[a]; s < basis->satom[a + 1]; ++s) {
      const int sl = s - basis->satom[a], n_S = basis->fshell[s + 1] - basis->fshell[s];
      for (int k = 0; k < ns; ++k) partner_flags[k] = 0;
      for (int k = 0; k < nfs; ++k) fit_flags[k] = 0;
      for (int b = 0; b < nat; ++b)
        for (int t = basis->satom[b]; t < basis->satom[b + 1]; ++t) {
          // The owned shell runs fastest in the pair lists: with A->ns = 3, partner shell 2 of its
          // atom and sl = 1 give list 7.
          const int list = (t - basis->satom[b]) * A->ns + sl;
          const int32_t count = pair_counts[b][list];
          // A skipped partner leaves values of an earlier shell in its buffer rows. They are not
          // read, because its flag stays 0 and the gather visits flagged partners only.
          if (count == 0) continue;
          const int n_T = basis->fshell[t + 1] - basis->fshell[t], nab = n_S * n_T;
          for (int k = 0; k < nat; ++k)
            for (int l = fit->satom[k]; l < fit->satom[k + 1]; ++l) {
              const int ll = l - fit->satom[k], nk = fit->fshell[l + 1] - fit->fshell[l];
              Vakahij(kernel, fit_tables[k][ll], pair_tables[b][list], fit_counts[k][ll], count, nk, nab);
              double top = 0.0;
              // Pair function j = c + n_S nu of the kernel (the owned shell first).
              for (int comp = 0; comp < 3; ++comp)
                for (int nu = 0; nu < n_T; ++nu)
                  for (int c = 0; c < n_S; ++c) {
                    // For n_S = 3, n_T = 5 and nk = 7, comp = 1, c = 2, nu = 4 starts at (15 + 2 +
                    // 12) * 7 = 203.
                    const double* in = kernel + (int64_t{comp} * nab + c + int64_t{n_S} * nu) * nk;
                    double* out = buffer + ((int64_t{c} * 3 + comp) * n + basis->fshell[t] + nu) * nfit + fit->fshell[l];
                    // The kernel gives ((B - A) x r) times the pair; the
                    // field derivative of a London pair is half that.
                    for (int i = 0; i < nk; ++i) {
                      out[i] = 0.5 * in[i];
                      top = std::max(top, std::fabs(out[i]));
                    }
                  }
              // The two flags are independent, so the stored set is a full rectangle. If only (t
              // 2, l 5) and (t 4, l 9) exceed tau, the blocks (2, 9) and (4, 5) are stored too,
              // even though they are small.
              if (top > tau) fit_flags[l] = partner_flags[t] = 1;
            }
        }
      int32_t k_o = 0, k_f = 0;
      int64_t No = 0, Nf = 0;
      // Clearing keeps list entries of the previous shell out of the unused tail, since the whole
      // block is written whatever the counts.
      for (int64_t k = 0; k < block_words; ++k) shell_block[k] = 0;
      for (int t = 0; t < ns; ++t)
        if (partner_flags[t]) {
          // Shells are listed in ascending order, and the gather below follows the same lists, so
          // ranks in the value arrays match the index block.
          shell_block[fr::orbital_list_at() + k_o++] = t;
          No += basis->fshell[t + 1] - basis->fshell[t];
        }
      for (int l = 0; l < nfs; ++l)
        if (fit_flags[l]) {
          shell_block[fr::fit_list_at(ns) + k_f++] = l;
          Nf += fit->fshell[l + 1] - fit->fshell[l];
        }
      shell_block[fr::orbital_count_at()] = k_o;
      shell_block[fr::fit_count_at(ns)] = k_f;
      // Written even when both lists are empty, which keeps one block of fixed length per owned
      // shell.
      append(index, shell_block, 4 * block_words);
      for (int c = 0; c < n_S; ++c) {
        for (int comp = 0; comp < 3; ++comp) {
          // With No = 4 and Nf = 30 the field components start at 0, 120 and 240.
          double* out = gather + comp * No * Nf;
          for (int i = 0; i < k_o; ++i) {
            const int t = shell_block[fr::orbital_list_at() + i];
            for (int nu = basis->fshell[t]; nu < basis->fshell[t + 1]; ++nu) {
              const double* row = buffer + ((int64_t{c} * 3 + comp) * n + nu) * nfit;
              for (int j = 0; j < k_f; ++j) {
                const int l = shell_block[fr::fit_list_at(ns) + j];
                for (int f = fit->fshell[l]; f < fit->fshell[l + 1]; ++f) *out++ = row[f];
              }
            }
          }
        }
        append(values, gather, 8 * 3 * No * Nf);
      }
      blocks[Iproc] += int64_t{k_o} * k_f;
      // Counted once per owned shell, not per function c: No = 4, Nf = 30 and n_S = 3 add 360
      // here, while 1080 doubles were appended.
      integrals[Iproc] += 3 * No * Nf;
    }
    if (first_list != nullptr) arena_free(first_list);
  }
  // Each process puts its own count in the last entry too, so the sum makes it the total: {360, 0,
  // 360} and {0, 240, 240} give {360, 240, 600}.
  blocks[Nproc] = blocks[Iproc];
  integrals[Nproc] = integrals[Iproc];
  mpi_message(integrals, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  mpi_message(blocks, int64_t{Nproc} + 1, kMsgInt64, 0, '+');
  // owner was the first arena block taken here, so freeing it releases the later buffers and
  // tables as well.
  arena_free(owner);
  return timer("Coulomb-type Integrals", '+');
}

}  // namespace qv
