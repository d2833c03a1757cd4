// The iterative second-order energy over distributed group pairs. As in
// the perturbative form the Fock blocks are turned to the hybrid basis,
// pushed to the processes whose groups touch their atoms and regrouped;
// then turned to the group orbitals and split into their occupied and
// virtual parts for the amplitude equations. The derivative comes from the
// Hylleraas form at its stationary point: dE2/dFov = 2 X, dE2/dFoo = -2 X X'
// and dE2/dFvv = 2 X' X, assembled in the group-pair blocks (which hold
// each pair of groups once: off-diagonal blocks count twice) and carried
// back to the atom pairs and the basis functions.
//
// Tests: tests/models/qm/energy/n2b_second_order_mpi_test.cpp (E2 against
// the dense amplitude equations, Q, G and Y against central differences of
// E2, on 1, 2 and 3 processes).
#include "models/qm/energy/n2b/n2b_second_order.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// A cleared matrix over the pattern of M (columns co, rows ro).
SparseBlockMatrix* over(const SparseBlockMatrix* M, const int32_t* co, const int32_t* ro, int n) {
  SparseBlockMatrix* A = mi_ma0(n);
  std::memcpy(A->row_start, M->row_start, sizeof(int32_t) * static_cast<size_t>(n + 1));
  A = mi_ma1(A, n);
  std::memcpy(A->col_list, M->col_list, sizeof(int32_t) * static_cast<size_t>(M->row_start[n]));
  A = mi_ma(A, co, ro, n, 0);
  std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count));
  return A;
}

}  // namespace

int qm_n1_E2nBC(double* E2, SparseBlockMatrix* Q, double** Fpairs, double* const* G, double* const* Y,
                const double* const* C, double gap, double gthr, double screen, const double* const* U,
                const int32_t* offsets, const int32_t* members, const int32_t* groupOffsets, const int32_t* gcols,
                const int32_t* grows, const int32_t* groupOwner, const int32_t* occ, int ngroups, int natoms,
                int limit) {
  const int n = natoms, ng = ngroups;
  constexpr double kAmplitudeCap = 1048576.0;  // 2^20 on the largest amplitude row norm
  // 1. Orbital offsets of the groups; the atoms each process's groups touch.
  std::vector<int32_t> ooff(ng + 1), voff(ng + 1), tot(ng + 1), domain(ng);
  for (int g = 0; g <= ng; ++g) tot[g] = groupOffsets[g] - groupOffsets[0];
  for (int g = 0; g < ng; ++g) domain[g] = g;
  qm_novm(ooff.data(), voff.data(), tot.data(), occ, ng);
  std::vector<int32_t> held(std::max(grows[ng], 1)), heldStart(Nproc + 1);
  mi_krcp(held.data(), heldStart.data(), gcols, grows, groupOwner, grows[ng], ng, Nproc);

  // 2.-3. The Fock blocks in the hybrid basis, regrouped onto the group pairs.
  stage_begin("Fa");
  SparseBlockMatrix* Fa = over(Q, offsets, offsets, n);
  qm_n1_Haa(Fa->table, Fpairs, C, offsets, Q->col_list, Q->row_start, n, 1);
  stage_end("Fa");
  stage_begin("Fm");
  SparseBlockMatrix* R = mi_movmmnsa(Fa->table, offsets, Q->col_list, Q->row_start, held.data(), heldStart.data(), n);
  SparseBlockMatrix* Fm =
      mi_ordm1a(R->table, members, groupOffsets, offsets, R->col_list, R->row_start, groupOwner, nullptr, ng, n);
  stage_end("Fm");
  const int32_t *fc = Fm->col_list, *fr = Fm->row_start;
  // 4. In the group orbitals, split into its parts.
  stage_begin("Fc");
  SparseBlockMatrix* X = mi_kmts(voff.data(), ooff.data(), fc, fr, ng);
  std::memset(X->table[0], 0, sizeof(double) * static_cast<size_t>(X->count));
  SparseBlockMatrix* Fvo = over(X, voff.data(), ooff.data(), ng);
  SparseBlockMatrix* Foo = over(Fm, ooff.data(), ooff.data(), ng);
  SparseBlockMatrix* Fvv = over(Fm, voff.data(), voff.data(), ng);
  SparseBlockMatrix* Fc = over(Fm, tot.data(), tot.data(), ng);
  qm_n1_Haa(Fc->table, Fm->table, U, tot.data(), fc, fr, ng, 1);
  mi_movmoo(Fc->table, Foo->table, tot.data(), ooff.data(), fc, fr, ng, 0, 1);
  mi_movmoo(Fc->table, Fvv->table, tot.data(), voff.data(), fc, fr, ng, 1, 1);
  mi_movmvo(Fc->table, Fvo->table, tot.data(), ooff.data(), fc, X->col_list, fr, X->row_start, ng, 1);
  stage_end("Fc");
  // 5. The amplitudes.
  stage_begin("Xvo");
  const int status =
      qm_n1_Xvo(X->table, Fvo->table, Foo->table, Fvv->table, voff.data(), ooff.data(), gap, kAmplitudeCap, screen,
                gthr, X->col_list, fc, fc, X->row_start, fr, fr, domain.data(), groupOwner, ng, ng, limit, 1);
  stage_end("Xvo");
  // 6. E2 = X . Fvo over this process's blocks.
  double e2 = 0.0;
  for (int32_t k = 0; k < X->count; ++k) e2 += X->table[0][k] * Fvo->table[0][k];
  hybrid::sum0(&e2, 1);
  *E2 = master ? e2 : 0.0;
  // 7. The occupied and virtual densities of the amplitudes.
  stage_begin("Doo");
  std::memset(Foo->table[0], 0, sizeof(double) * static_cast<size_t>(Foo->count));
  std::memset(Fvv->table[0], 0, sizeof(double) * static_cast<size_t>(Fvv->count));
  mi_mulmmo(X->table, X->table, Foo->table, X->col_list, X->col_list, fc, -1.0, screen, X->row_start, X->row_start, fr,
            ooff.data(), voff.data(), ooff.data(), domain.data(), groupOwner, ng, ng, -1, 1, 0);
  mi_mulmmo(X->table, X->table, Fvv->table, X->col_list, X->col_list, fc, 1.0, screen, X->row_start, X->row_start, fr,
            voff.data(), ooff.data(), voff.data(), domain.data(), groupOwner, ng, ng, 1, -1, 0);
  stage_end("Doo");
  // 8. The group-pair derivative, its group-orbital gradient, to the hybrids.
  stage_begin("Dc");
  std::memset(Fc->table[0], 0, sizeof(double) * static_cast<size_t>(Fc->count));
  mi_movmoo(Fc->table, Foo->table, tot.data(), ooff.data(), fc, fr, ng, 0, 0);
  mi_movmoo(Fc->table, Fvv->table, tot.data(), voff.data(), fc, fr, ng, 1, 0);
  mi_movmvo(Fc->table, X->table, tot.data(), ooff.data(), fc, X->col_list, fr, X->row_start, ng, 0);
  for (int g = 0; g < ng; ++g) std::fill_n(Y[g], int64_t{tot[g + 1] - tot[g]} * (tot[g + 1] - tot[g]), 0.0);
  qm_n1_Hgaa(Fc->table, Fm->table, Y, U, tot.data(), fc, fr, ng);
  qm_n1_Haa(Fc->table, Fc->table, U, tot.data(), fc, fr, ng, -1);
  for (int32_t k = 0; k < Fc->count; ++k) Fc->table[0][k] *= 2.0;
  mi_scalm0(Fc->table, tot.data(), tot.data(), fc, fr, ng, 0.5);
  stage_end("Dc");
  // 9. Back onto the atom pairs, half of it into Q's pattern.
  stage_begin("Dm");
  SparseBlockMatrix* K = over(R, offsets, offsets, n);
  mi_ordm1o(Fc->table, K->table, members, groupOffsets, offsets, fc, 0.0, fr, K->col_list, K->row_start, ng, n, -1);
  SparseBlockMatrix* M = over(Q, offsets, offsets, n);
  mi_addmms(M->table, K->table, offsets, M->col_list, K->col_list, M->row_start, 0.5, K->row_start, 0, n, 1);
  stage_end("Dm");
  // 10. The hybrid-block gradient and the derivative over the basis functions.
  stage_begin("Da");
  for (int i = 0; i < n; ++i)
    std::fill_n(G[i], int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i]), 0.0);
  qm_n1_Hgaa(M->table, Fpairs, G, C, offsets, Q->col_list, Q->row_start, n);
  qm_n1_Haa(Q->table, M->table, C, offsets, Q->col_list, Q->row_start, n, -1);
  stage_end("Da");
  // 11. G and Y complete on every process.
  hybrid::sum_square(G, offsets, n);
  hybrid::sum_square(Y, tot.data(), ng);
  arena_free(Fa);
  return status;
}

}  // namespace qv
