// The perturbative second-order energy on many processes. The Fock blocks
// are turned to the hybrid basis where they are stored, pushed to every
// process whose groups touch their atoms, and regrouped into group-pair
// blocks; the pair kernel runs there, and its block derivative W travels
// back the same way (group pairs to atom pairs, then added into Q's
// pattern). The orbital-energy part of the derivative (D2, through the
// energies diag U' Hb U) stays on the group level until the end. Each
// sparse move is collective; every process runs the same sequence.
//
// Tests: tests/models/qm/hybrid/hybrid_distributed_mpi_test.cpp (against
// the single-process second-order energy on 1, 2 and 4 processes: E2, Q, G
// and Y).
#include "models/qm/hybrid/distributed_second_order.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pair_energy.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// A cleared matrix over the pattern of M (square blocks by offsets).
SparseBlockMatrix* like(const SparseBlockMatrix* M, const int32_t* offsets, int n) {
  SparseBlockMatrix* A = mi_ma0(n);
  std::memcpy(A->row_start, M->row_start, sizeof(int32_t) * static_cast<size_t>(n + 1));
  A = mi_ma1(A, n);
  std::memcpy(A->col_list, M->col_list, sizeof(int32_t) * static_cast<size_t>(M->row_start[n]));
  A = mi_ma(A, offsets, offsets, n, 0);
  std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count));
  return A;
}

// Per-group stores over the group offsets (full m x m or packed).
struct GroupStore {
  std::vector<double> data;
  std::vector<double*> p;
  GroupStore(const int32_t* goff, int G, bool full) : p(G) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g) len += size(goff[g + 1] - goff[g], full);
    data.assign(len + 1, 0.0);
    for (int64_t g = 0, at = 0; g < G; ++g) p[g] = data.data() + at, at += size(goff[g + 1] - goff[g], full);
  }
  static int64_t size(int64_t m, bool full) { return full ? m * m : packed_size(m); }
};

}  // namespace

int64_t qm_n1_E2mmBC(double* E2, SparseBlockMatrix* Q, const SparseBlockMatrix* S, const SparseBlockMatrix* Hs,
                     const double* const* Fpairs, double* const* G, double* const* Y, const double* const* C,
                     const double* const* U, const double* const* e, const double* const* Hb, const int32_t* offsets,
                     const int32_t* map, const int32_t* members, const int32_t* groupOffsets, const int32_t* gcols,
                     const int32_t* grows, const int32_t* groupOwner, const int32_t* occ, int ngroups, int natoms) {
  const int n = natoms, ng = ngroups;
  // 1. The atoms each process's groups touch.
  std::vector<int32_t> held(std::max(grows[ng], 1)), heldStart(Nproc + 1);
  mi_krcp(held.data(), heldStart.data(), gcols, grows, groupOwner, grows[ng], ng, Nproc);
  std::vector<int32_t> listLen(ng + 1);
  for (int g = 0; g <= ng; ++g) listLen[g] = groupOffsets[g] - groupOffsets[0];

  // 2. The Fock blocks in the hybrid basis.
  stage_begin("Fa");
  SparseBlockMatrix* Fa = like(Q, offsets, n);
  qm_n1_Haa(Fa->table, Fpairs, C, offsets, Q->col_list, Q->row_start, n, 1);
  stage_end("Fa");
  // 3. Onto the group pairs of this process.
  stage_begin("Fm");
  SparseBlockMatrix* R = mi_movmmnsa(Fa->table, offsets, Q->col_list, Q->row_start, held.data(), heldStart.data(), n);
  SparseBlockMatrix* Fm =
      mi_ordm1a(R->table, members, groupOffsets, offsets, R->col_list, R->row_start, groupOwner, nullptr, ng, n);
  stage_end("Fm");
  // 4. The pair kernel.
  stage_begin("E2");
  SparseBlockMatrix* W = like(Fm, listLen.data(), ng);
  GroupStore D2(groupOffsets, ng, false);
  for (int g = 0; g < ng; ++g) std::fill_n(Y[g], GroupStore::size(groupOffsets[g + 1] - groupOffsets[g], true), 0.0);
  double sums[2] = {0.0, 0.0};
  sums[1] = static_cast<double>(qm_n1_E2mm(sums, W->table, Y, D2.p.data(), Fm->table, U, e, listLen.data(), occ,
                                           Fm->col_list, Fm->row_start, ng));
  stage_end("E2");
  // 5. E2 and the group-level results summed.
  hybrid::sum0(sums, 2);
  *E2 = master ? sums[0] : 0.0;
  hybrid::sum_square(Y, listLen.data(), ng);
  hybrid::sum_packed(D2.p.data(), listLen.data(), ng);
  // 6. W back onto atom pairs, half of it into Q's pattern.
  SparseBlockMatrix* K = like(R, offsets, n);
  mi_ordm1o(W->table, K->table, members, groupOffsets, offsets, W->col_list, 0.0, W->row_start, K->col_list,
            K->row_start, ng, n, -1);
  SparseBlockMatrix* M = like(Q, offsets, n);
  mi_addmms(M->table, K->table, offsets, M->col_list, K->col_list, M->row_start, 0.5, K->row_start, 0, n, 1);
  // 7. Its hybrid-block gradient.
  for (int i = 0; i < n; ++i)
    std::fill_n(G[i], int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i]), 0.0);
  qm_n1_Hgaa(M->table, Fpairs, G, C, offsets, Q->col_list, Q->row_start, n);
  // 8. Over the basis functions.
  qm_n1_Haa(Q->table, M->table, C, offsets, Q->col_list, Q->row_start, n, -1);
  mi_sym1(Q->table, offsets, Q->col_list, Q->row_start, n);
  // 9.-10. The orbital-energy part on the group level.
  qm_n1_Yem(Y, nullptr, D2.p.data(), Hb, nullptr, U, listLen.data(), groupOwner, ng);
  hybrid::sum_square(Y, listLen.data(), ng);
  qm_n1_Dem(D2.p.data(), D2.p.data(), U, listLen.data(), groupOwner, ng);
  hybrid::sum_packed(D2.p.data(), listLen.data(), ng);
  // 11. Its hybrid-block gradient; G complete.
  qm_n1_HBgm(D2.p.data(), Hs->table, G, C, offsets, map, Hs->col_list, Hs->row_start, groupOwner, n);
  hybrid::sum_square(G, offsets, n);
  // 12. Its density over S's pattern, added into Q.
  SparseBlockMatrix* T = like(S, offsets, n);
  qm_n1_DBm(T->table, D2.p.data(), C, offsets, map, S->col_list, S->row_start, n);
  mi_addmms(Q->table, T->table, offsets, Q->col_list, T->col_list, Q->row_start, 1.0, T->row_start, 0, n, 1);
  arena_free(Fa);
  return static_cast<int64_t>(sums[1]);
}

}  // namespace qv
