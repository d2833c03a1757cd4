// The descent step of the one-electron orbital driver: the gradient of the
// occupied energy sum is G_ia = c_i' H c_a; the rotation amplitudes solve
// X Hvv - Hoo X = -G (the Newton step of that sum at fixed orbitals), and
// the occupied rows take the first-order rotation. Every product keeps all
// its blocks but the oo and vv blocks, which the solver only screens.
//
// Tests: tests/models/qm/energy/n2b_orbital_descent_mpi_test.cpp (steps
// with orthonormalisation between them reach the sum of the lowest levels
// of H, on 1, 2 and 3 processes; a converged call leaves nothing behind).
#include "models/qm/energy/n2b/n2b_orbital_descent.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;

}  // namespace

int qm_n1_CH(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, double** H, const int32_t* offsets,
             const int32_t* occOffsets, const int32_t* virtOffsets, double s1, double s2, double tp, double tg,
             const int32_t* hcols, const int32_t* hrows, const int32_t* domain, const int32_t* domainOwner, int natoms,
             int nd, int maxsteps) {
  const int n = natoms;
  const int32_t *off = offsets, *oo = occOffsets, *vo = virtOffsets;
  timer("CH", '-');
  // C H (rows orbitals) and the products of two coefficient matrices.
  auto times_h = [&](const M* C, const int32_t* ro) {
    return mi_mulmma(H, C->table, nullptr, hcols, C->col_list, 1.0, 0.0, -1.0, 0.0, nullptr, hrows, C->row_start,
                     nullptr, off, off, ro, domain, domainOwner, n, nd, 0, 1, 1, kFrobenius);
  };
  auto outer = [&](const M* P, const M* C, const int32_t* rp, const int32_t* rc, double drop, int word) {
    return mi_mulmma(C->table, P->table, nullptr, C->col_list, P->col_list, 1.0, 0.0, drop, 0.0, nullptr, C->row_start,
                     P->row_start, nullptr, rc, off, rp, domain, domainOwner, n, nd, -1, 1, word, kFrobenius);
  };
  M* Po = times_h(*Co, oo);
  double E = 0.0;
  mi_trmm2(&E, (*Co)->table, Po->table, off, oo, (*Co)->col_list, Po->col_list, (*Co)->row_start, Po->row_start, n, 1);
  mpi_message(&E, 1, kMsgDouble, 0, '+');
  M* Pv = times_h(*Cv, vo);
  M* G = outer(Po, *Cv, oo, vo, -1.0, 1);
  double gm = 0.0;
  mi_vmaxm(&gm, G->table, vo, oo, G->col_list, G->row_start, n);
  int flag = 0;
  if (master) {
    std::printf(" E = %18.10lf gm = %12.10lf\n", E, gm);
    std::fflush(stdout);
    flag = gm < tg ? -1 : 0;
  }
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  if (flag < 0) {
    arena_free(Po);
    timer("CH", '+');
    return -1;
  }
  M* Hoo = outer(Po, *Co, oo, oo, tp, 0);
  M* Hvv = outer(Pv, *Cv, vo, vo, tp, 0);
  M* X = sparse_from_snapshot(sparse_snapshot(G, n), vo, oo, n);  // G's pattern, every block
  qm_n1_Xvo(X->table, G->table, Hoo->table, Hvv->table, vo, oo, s1, s2, 0.0, tg, X->col_list, Hoo->col_list,
            Hvv->col_list, X->row_start, Hoo->row_start, Hvv->row_start, domain, domainOwner, n, nd, maxsteps, 1);
  // C_o' = C_o + X C_v; C_v copied.
  M* Cn = mi_mulmma((*Cv)->table, X->table, (*Co)->table, (*Cv)->col_list, X->col_list, 1.0, 1.0, -1.0, 0.0,
                    (*Co)->col_list, (*Cv)->row_start, X->row_start, (*Co)->row_start, off, vo, oo, domain, domainOwner,
                    n, nd, 1, 1, 1, kFrobenius);
  const SparseSnapshot so = sparse_snapshot(Cn, n), sv = sparse_snapshot(*Cv, n);
  arena_free(*Co);
  *Co = sparse_from_snapshot(so, off, oo, n);
  *Cv = sparse_from_snapshot(sv, off, vo, n);
  timer("CH", '+');
  return 0;
}

}  // namespace qv
