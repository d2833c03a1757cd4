// The coupling kernels over distributed sparse blocks. The weights w and
// the back-contraction f are row vectors summed over the processes and
// turned into group means on process 0 (the groups are the shells of the
// row functions, so that a shell's functions keep one weight and the
// kernels stay invariant under rotations within a shell); every product
// and sum is a collective sparse operation over the domains.
//
// Tests: tests/models/qm/energy/n2b_coupling_mpi_test.cpp (each member
// against its dense single-process twin, on 1, 2 and 3 processes).
#include "models/qm/energy/n2b_coupling.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;

struct Spaces {
  const double *e_row, *e_col;
  const int32_t *ro, *co, *domain, *owner;
  int n, nd;
  double screen;
  int Nr() const { return ro[n]; }

  // A cleared matrix over the pattern (cols, rows) with row-by-column blocks.
  M* vo(const int32_t* cols, const int32_t* rows) const {
    M* A = mi_ma0(n);
    std::memcpy(A->row_start, rows, sizeof(int32_t) * static_cast<size_t>(n + 1));
    A = mi_ma1(A, n);
    std::memcpy(A->col_list, cols, sizeof(int32_t) * static_cast<size_t>(rows[n]));
    A = mi_ma(A, co, ro, n, 0);
    clear(A);
    return A;
  }
  M* copy(const M* B) const {
    M* A = vo(B->col_list, B->row_start);
    std::copy_n(B->table[0], B->count, A->table[0]);
    return A;
  }
  // Over the union of two row-by-column patterns.
  M* vo_union(const M* A, const M* B) const {
    std::vector<int32_t> rows(n + 1);
    const int total = mi_km2(nullptr, rows.data(), A->col_list, B->col_list, A->row_start, B->row_start, n, 1);
    std::vector<int32_t> cols(std::max(total, 1));
    mi_km2(cols.data(), rows.data(), A->col_list, B->col_list, A->row_start, B->row_start, n, 1);
    return vo(cols.data(), rows.data());
  }
  static void clear(M* A) { std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count)); }
  void over_de(M* A) const { mi_evo(A->table, e_col, e_row, co, ro, A->col_list, A->row_start, n); }
  void rows(M* A, const std::vector<double>& v) const {
    mi_mulmn(A->table, v.data(), co, ro, A->col_list, A->row_start, n);
  }
  // A += x B on their common entries.
  void add(M* A, const M* B, double x) const {
    mi_addmm2(A->table, B->table, co, ro, A->col_list, B->col_list, x, A->row_start, B->row_start, n);
  }
  // v += the row dots of A and B over their common entries (this process).
  void dots(std::vector<double>& v, const M* A, const M* B) const {
    mi_dotnm2(v.data(), A->table, B->table, co, ro, A->col_list, B->col_list, A->row_start, B->row_start, n);
  }
  // Summed onto process 0, group means there (then 1/(x + 1) when asked), broadcast.
  void group_mean(std::vector<double>& v, const int32_t* groups) const {
    mpi_message(v.data(), Nr(), kMsgDouble, 0, '+');
    if (master) qm_sm(v.data(), v.data(), groups);
    mpi_message(v.data(), Nr(), kMsgDouble, 0, 'b');
  }
  // C (row by column) += x R V (R symmetric by half).
  void rv(M* C, const M* R, const M* V, double x) const {
    mi_mulmmo(V->table, R->table, C->table, V->col_list, R->col_list, C->col_list, x, screen, V->row_start,
              R->row_start, C->row_start, co, ro, ro, domain, owner, n, nd, 1, 0, 1);
  }
  // P (row by row, general) += x A B'.
  void abt(M* P, const M* A, const M* B, double x) const {
    mi_mulmmo(B->table, A->table, P->table, B->col_list, A->col_list, P->col_list, x, screen, B->row_start,
              A->row_start, P->row_start, ro, co, ro, domain, owner, n, nd, -1, 1, 1);
  }
  // P over the symmetric pattern of F.
  M* square(const M* F) const {
    M* P = mi_kmts(ro, ro, F->col_list, F->row_start, n);
    clear(P);
    return P;
  }
  // F (by half) = 1/2 P + 1/2 P'.
  void symmetrise(M* F, M* P) const {
    clear(F);
    for (int word : {1, -1})
      mi_addmmo(F->table, P->table, F->col_list, P->col_list, F->row_start, P->row_start, 0.5, ro, ro, domain, owner, n,
                nd, 0, word);
  }
};

}  // namespace

void qm_n1_F2(SparseBlockMatrix* F, SparseBlockMatrix* G, SparseBlockMatrix* V, SparseBlockMatrix* R,
              const double* e_row, const double* e_col, const int32_t* rowOff, const int32_t* colOff,
              const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  M* T = s.copy(V);
  s.over_de(T);
  M* P = s.square(F);
  s.abt(P, T, V, -1.0);
  s.symmetrise(F, P);
  arena_free(P);
  if (G) {
    Spaces::clear(G);
    s.rv(G, R, V, -0.5);
    s.over_de(G);
    s.rv(G, R, T, -0.5);
  }
  arena_free(T);
}

void qm_n1_F2w(SparseBlockMatrix* F, SparseBlockMatrix* G, SparseBlockMatrix* H, SparseBlockMatrix* V,
               SparseBlockMatrix* R, const double* e_row, const double* e_col, const int32_t* groups,
               const int32_t* rowOff, const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n,
               int ndomains, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  M* T = s.copy(V);
  s.over_de(T);
  std::vector<double> w(s.Nr() + 1, 0.0), f(s.Nr() + 1, 0.0);
  s.dots(w, T, T);
  s.group_mean(w, groups);
  qm_w1(w.data(), nullptr, s.Nr());
  s.rows(T, w);
  M* P = s.square(F);
  s.abt(P, T, V, -1.0);
  s.symmetrise(F, P);
  arena_free(P);
  if (G) {
    M* Q = s.vo_union(V, G);
    s.rv(Q, R, V, -0.5);
    s.over_de(Q);
    if (H) {
      Spaces::clear(H);
      s.add(H, Q, 1.0);
    }
    s.rows(Q, w);
    s.dots(f, V, Q);
    s.group_mean(f, groups);
    Spaces::clear(G);
    s.add(G, Q, 1.0);
    arena_free(Q);
    s.rv(G, R, T, -0.5);
    s.over_de(T);
    s.rows(T, f);
    s.add(G, T, -2.0);
  }
  arena_free(T);
}

void qm_n1_F2wx(SparseBlockMatrix* F1, SparseBlockMatrix* G1, SparseBlockMatrix* V1, SparseBlockMatrix* V,
                SparseBlockMatrix* H, SparseBlockMatrix* R1, SparseBlockMatrix* R, const double* e_row,
                const double* e_col, const int32_t* groups, const int32_t* rowOff, const int32_t* colOff,
                const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  const int Nr = s.Nr();
  // 1. Amplitudes and their weights with the weights' change.
  M* T = s.copy(V);
  s.over_de(T);
  M* T1 = s.copy(V1);
  s.over_de(T1);
  std::vector<double> w(Nr + 1, 0.0), w1(Nr + 1, 0.0), f(Nr + 1, 0.0), f1(Nr + 1, 0.0);
  s.dots(w, T, T);
  s.dots(w1, T, T1);
  s.group_mean(w, groups);
  s.group_mean(w1, groups);
  qm_w1(w.data(), w1.data(), Nr);
  // 2. U = w1 T + w T1 over the union of V and V1; Tw = w T.
  M* U = s.vo_union(V, V1);
  s.add(U, T, 1.0);
  s.rows(U, w1);
  s.rows(T1, w);
  s.add(U, T1, 1.0);
  s.rows(T, w);
  // 3. F1 = the symmetric part of -U V' - Tw V1'.
  M* P = s.square(F1);
  s.abt(P, U, V, -1.0);
  s.abt(P, T, V1, -1.0);
  s.symmetrise(F1, P);
  arena_free(P);
  // 4. Q = w (-1/2 R V1 - 1/2 R1 V) / De + w1 H over the union of V and G1.
  M* Q = s.vo_union(V, G1);
  s.rv(Q, R, V1, -0.5);
  s.rv(Q, R1, V, -0.5);
  s.over_de(Q);
  s.rows(Q, w);
  M* Hw = s.copy(H);
  s.rows(Hw, w1);
  s.add(Q, Hw, 1.0);
  // 5. f = <V . w H>, f1 = <V1 . w H> + <V . Q>.
  std::copy_n(H->table[0], H->count, Hw->table[0]);
  s.rows(Hw, w);
  s.dots(f, V, Hw);
  s.dots(f1, V1, Hw);
  s.dots(f1, V, Q);
  s.group_mean(f, groups);
  s.group_mean(f1, groups);
  // 6. G1.
  Spaces::clear(G1);
  s.add(G1, Q, 1.0);
  s.rv(G1, R, U, -0.5);
  s.rv(G1, R1, T, -0.5);
  s.over_de(U);
  s.rows(U, f);
  s.over_de(T);
  s.rows(T, f1);
  s.add(G1, U, -2.0);
  s.add(G1, T, -2.0);
  arena_free(T);
}

}  // namespace qv
