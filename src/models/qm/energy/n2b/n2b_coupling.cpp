// The coupling kernels over distributed sparse blocks. The weights w and
// the back-contraction f are row vectors summed over the processes and
// turned into group means on process 0 (the groups are the shells of the
// row functions, so that a shell's functions keep one weight and the
// kernels stay invariant under rotations within a shell); every product
// and sum is a collective sparse operation over the domains.
//
// Tests: tests/models/qm/energy/n2b_coupling_mpi_test.cpp (each member
// against its dense single-process twin, on 1, 2 and 3 processes).
#include "models/qm/energy/n2b/n2b_coupling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;

// Bundles what the kernels pass to the sparse routines: energies, block offsets, the domain map
// and the screening threshold. It owns none of its pointers, so the caller's arrays must outlive
// it. ro and co hold n + 1 offsets, so the last entry is the number of functions. Matrices made by
// the members lie on the arena, where freeing one also frees those made after it.
struct Spaces {
  const double *e_row, *e_col;
  const int32_t *ro, *co, *domain, *owner;
  int n, nd;
  double screen;
  int Nr() const { return ro[n]; }

  // A cleared matrix over the pattern (cols, rows) with row-by-column blocks.
  M* vo(const int32_t* cols, const int32_t* rows) const {
    // The matrix is laid out in three stages whose order matters: the row starts must be set
    // before mi_ma1 makes the column list, and the columns before mi_ma lays out the blocks, whose
    // sizes follow from the offsets of row and column.
    M* A = mi_ma0(n);
    std::memcpy(A->row_start, rows, sizeof(int32_t) * static_cast<size_t>(n + 1));
    A = mi_ma1(A, n);
    std::memcpy(A->col_list, cols, sizeof(int32_t) * static_cast<size_t>(rows[n]));
    A = mi_ma(A, co, ro, n, 0);
    clear(A);
    return A;
  }
  M* copy(const M* B) const {
    // The copy has B's pattern and offsets and therefore the same count, so the contiguous values
    // behind table[0] can be copied in one piece.
    M* A = vo(B->col_list, B->row_start);
    std::copy_n(B->table[0], B->count, A->table[0]);
    return A;
  }
  // Over the union of two row-by-column patterns.
  M* vo_union(const M* A, const M* B) const {
    // The first call has no column array and gives the row starts and the total; the second fills
    // the columns. At least one element is kept so that an empty union still passes a real
    // pointer.
    std::vector<int32_t> rows(n + 1);
    const int total = mi_km2(nullptr, rows.data(), A->col_list, B->col_list, A->row_start, B->row_start, n, 1);
    std::vector<int32_t> cols(std::max(total, 1));
    mi_km2(cols.data(), rows.data(), A->col_list, B->col_list, A->row_start, B->row_start, n, 1);
    return vo(cols.data(), rows.data());
  }
  static void clear(M* A) { std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count)); }
  // Entry (r, c) is divided by e_col[c] - e_row[r]. With e_row = -0.5 and e_col = 0.3 an entry of
  // 0.4 becomes 0.5.
  void over_de(M* A) const { mi_evo(A->table, e_col, e_row, co, ro, A->col_list, A->row_start, n); }
  void rows(M* A, const std::vector<double>& v) const {
    mi_mulmn(A->table, v.data(), co, ro, A->col_list, A->row_start, n);
  }
  // A += x B on their common entries.
  void add(M* A, const M* B, double x) const {
    // A keeps its pattern: whatever B holds outside it is left out. Callers that need every entry
    // of both matrices therefore make A with vo_union first.
    mi_addmm2(A->table, B->table, co, ro, A->col_list, B->col_list, x, A->row_start, B->row_start, n);
  }
  // v += the row dots of A and B over their common entries (this process).
  void dots(std::vector<double>& v, const M* A, const M* B) const {
    mi_dotnm2(v.data(), A->table, B->table, co, ro, A->col_list, B->col_list, A->row_start, B->row_start, n);
  }
  // Summed onto process 0, group means there (then 1/(x + 1) when asked), broadcast.
  void group_mean(std::vector<double>& v, const int32_t* groups) const {
    // Each process comes in with its own partial row sums, so the sum must come before the means,
    // and the broadcast leaves every process with the same vector. Rows of one group end up equal:
    // 0.1, 0.2 and 0.6 all become 0.3.
    mpi_message(v.data(), Nr(), kMsgDouble, 0, '+');
    if (master) qm_sm(v.data(), v.data(), groups);
    mpi_message(v.data(), Nr(), kMsgDouble, 0, 'b');
  }
  // C (row by column) += x R V (R symmetric by half).
  void rv(M* C, const M* R, const M* V, double x) const {
    // The right-hand factor goes first in the argument list. The product is added to what C holds
    // and only on C's pattern, so C must be cleared beforehand unless a sum is wanted.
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
    // F stores one triangle, but A B' is not symmetric, so P needs room for both (i, j) and (j, i)
    // before the two are averaged.
    M* P = mi_kmts(ro, ro, F->col_list, F->row_start, n);
    clear(P);
    return P;
  }
  // F (by half) = 1/2 P + 1/2 P'.
  void symmetrise(M* F, M* P) const {
    // The first pass adds P and the second its transpose, each by half. Entries 2 at (i, j) and 4
    // at (j, i) give 3 in the one stored block.
    clear(F);
    for (int word : {1, -1})
      mi_addmmo(F->table, P->table, F->col_list, P->col_list, F->row_start, P->row_start, 0.5, ro, ro, domain, owner, n,
                nd, 0, word);
  }
};

}  // namespace

// With T = V / (e_col - e_row), F is the symmetric part of -T V', and G, when given, is -1/2 (R V)
// / (e_col - e_row) - 1/2 R T. F and G keep the patterns they come with. V and R are only read.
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
    // The division has to come between the two products: T already carries its denominator, so
    // adding R T before over_de would divide that term twice.
    s.rv(G, R, V, -0.5);
    s.over_de(G);
    s.rv(G, R, T, -0.5);
  }
  arena_free(T);
}

// The weighted form of qm_n1_F2: each row of T is scaled by a weight w made from the group mean of
// its squared norm, so G gains a term for the change of w with V. H, filled only when G is given
// too, receives -1/2 (R V) / (e_col - e_row) without the weight, the form in which qm_n1_F2wx
// expects it.
void qm_n1_F2w(SparseBlockMatrix* F, SparseBlockMatrix* G, SparseBlockMatrix* H, SparseBlockMatrix* V,
               SparseBlockMatrix* R, const double* e_row, const double* e_col, const int32_t* groups,
               const int32_t* rowOff, const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n,
               int ndomains, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  M* T = s.copy(V);
  s.over_de(T);
  std::vector<double> w(s.Nr() + 1, 0.0), f(s.Nr() + 1, 0.0);
  // The norms are taken from the unscaled T, so this must precede the scaling of T by w. A row
  // whose squares average 1 over its group gets the weight 1 / (1 + 1) = 0.5.
  s.dots(w, T, T);
  s.group_mean(w, groups);
  qm_w1(w.data(), nullptr, s.Nr());
  s.rows(T, w);
  M* P = s.square(F);
  s.abt(P, T, V, -1.0);
  s.symmetrise(F, P);
  arena_free(P);
  if (G) {
    // The union serves two uses: f below needs Q wherever V has entries, even where G has none,
    // and G needs it on its own pattern.
    M* Q = s.vo_union(V, G);
    s.rv(Q, R, V, -0.5);
    s.over_de(Q);
    if (H) {
      // H is taken before Q is scaled by w. Later, the response kernel applies w and its change to
      // H itself.
      Spaces::clear(H);
      s.add(H, Q, 1.0);
    }
    s.rows(Q, w);
    // f is the row dot of V with the weighted Q. Since one weight serves a whole group, its
    // derivative is averaged over the group as well.
    s.dots(f, V, Q);
    s.group_mean(f, groups);
    Spaces::clear(G);
    s.add(G, Q, 1.0);
    arena_free(Q);
    s.rv(G, R, T, -0.5);
    // T is now w V / (e_col - e_row), and this second division gives the derivative of the squared
    // norm. The factor -2 f then comes from differentiating 1 / (1 + x), where x is quadratic in
    // T. The product R T above needs T before this division.
    s.over_de(T);
    s.rows(T, f);
    s.add(G, T, -2.0);
  }
  arena_free(T);
}

// First-order change of qm_n1_F2w's F and G when V changes by V1 and R by R1. H must be the
// unweighted matrix that qm_n1_F2w leaves for the same V and R. The results go into the given
// patterns of F1 and G1.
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
  // This is half the first-order change of <T . T>. Both dots need T and T1 unweighted, and qm_w1
  // then turns the pair into the weight and its change.
  s.dots(w1, T, T1);
  s.group_mean(w, groups);
  s.group_mean(w1, groups);
  qm_w1(w.data(), w1.data(), Nr);
  // 2. U = w1 T + w T1 over the union of V and V1; Tw = w T.
  M* U = s.vo_union(V, V1);
  // The order keeps the two products apart: U takes the bare T and is scaled by w1 before w T1
  // joins it, and T itself is scaled by w last. Scaling T earlier would put w into the w1 term.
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
  // Hw is reloaded with H because it was scaled by w1 above; now it carries w instead.
  s.rows(Hw, w);
  s.dots(f, V, Hw);
  s.dots(f1, V1, Hw);
  // Q already holds w H1 + w1 H here, with H1 the change of H, so this dot and the one before it
  // together are the full change of f.
  s.dots(f1, V, Q);
  s.group_mean(f, groups);
  s.group_mean(f1, groups);
  // 6. G1.
  Spaces::clear(G1);
  s.add(G1, Q, 1.0);
  // These are the two parts of the change of -1/2 R (w T). They need U and T before the second
  // division, which serves only the weight-derivative terms that follow.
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

namespace {

constexpr int kFrobenius = 2;  // drop measure of the built results

// A built matrix saved off the arena, to be laid out again below.
struct Saved {
  std::vector<int32_t> rows, cols;
  std::vector<double> data;
  // The pattern and the values are owned copies, but these offsets are borrowed and must stay
  // valid until restore has run.
  const int32_t *co, *ro;
};

Saved save(const M* A, const int32_t* co, const int32_t* ro, int n) {
  Saved s{std::vector<int32_t>(A->row_start, A->row_start + n + 1),
          std::vector<int32_t>(A->col_list, A->col_list + A->row_start[n]),
          std::vector<double>(A->table[0], A->table[0] + A->count), co, ro};
  return s;
}

M* restore(const Saved& s, int n) {
  // Same staged layout as Spaces::vo; the offsets must be those the matrix was saved with, or the
  // block sizes would no longer match the saved values.
  M* A = mi_ma0(n);
  std::copy(s.rows.begin(), s.rows.end(), A->row_start);
  A = mi_ma1(A, n);
  std::copy(s.cols.begin(), s.cols.end(), A->col_list);
  A = mi_ma(A, s.co, s.ro, n, 0);
  std::copy(s.data.begin(), s.data.end(), A->table[0]);
  return A;
}

// The outputs moved below: everything from base on released, then the
// outputs laid out again in the given order.
void relocate(void* base, std::initializer_list<std::pair<M**, std::pair<const int32_t*, const int32_t*>>> outs,
              int n) {
  // Everything is copied out before the release, since the outputs themselves lie above base. In
  // the second pass a slot still holds its old pointer, which is only tested for null, so k meets
  // the same matrices in the same order.
  std::vector<Saved> kept;
  for (auto& [slot, off] : outs)
    if (slot && *slot) kept.push_back(save(*slot, off.first, off.second, n));
  arena_free(base);
  size_t k = 0;
  for (auto& [slot, off] : outs)
    if (slot && *slot) *slot = restore(kept[k++], n);
}

// C = alpha B A' (B row by column) as a new row-by-row matrix, plus beta P.
M* built_abt(const Spaces& s, const M* A, const M* B, const M* P, double alpha, double beta, double drop) {
  // The factors are passed in the order A, B, although the product is B A': built_abt(s, V, T,
  // ...) with alpha = -1 gives -T V'.
  return mi_mulmma(A->table, B->table, P ? P->table : nullptr, A->col_list, B->col_list, alpha, beta, drop, s.screen,
                   P ? P->col_list : nullptr, A->row_start, B->row_start, P ? P->row_start : nullptr, s.ro, s.co, s.ro,
                   s.domain, s.owner, s.n, s.nd, -1, 1, 1, kFrobenius);
}

// F (by half) = 1/2 P + 1/2 P' as a new matrix.
M* built_sym(const Spaces& s, const M* P, double drop) {
  return mi_addmma(P->table, P->table, P->col_list, P->col_list, P->row_start, 0.5, 0.5, drop, P->row_start, s.ro, s.ro,
                   s.domain, s.owner, s.n, s.nd, 1, -1, 0, kFrobenius);
}

// C = x R V (+ 1 Q) as a new row-by-column matrix.
M* built_rv(const Spaces& s, const M* R, const M* V, const M* Q, double x, double drop) {
  return mi_mulmma(V->table, R->table, Q ? Q->table : nullptr, V->col_list, R->col_list, x, 1.0, drop, s.screen,
                   Q ? Q->col_list : nullptr, V->row_start, R->row_start, Q ? Q->row_start : nullptr, s.co, s.ro, s.ro,
                   s.domain, s.owner, s.n, s.nd, 1, 0, 1, kFrobenius);
}

// Does the work of qm_n1_F2 and qm_n1_F2w, but lets the products choose the patterns, with blocks
// thinned out by drop. G's pattern is fixed by its first product, and the later terms are added
// only on that pattern.
void built(M** F, M** G, M** H, M* V, M* R, const Spaces& s, const int32_t* groups, bool weighted, double drop) {
  const int Nr = s.Nr();
  M* T = s.copy(V);
  s.over_de(T);
  // The weights start at one for the plain form; the weighted form clears them first because dots
  // adds to its vector.
  std::vector<double> w(Nr + 1, 1.0), f(Nr + 1, 0.0);
  if (weighted) {
    std::fill(w.begin(), w.end(), 0.0);
    s.dots(w, T, T);
    s.group_mean(w, groups);
    qm_w1(w.data(), nullptr, Nr);
    s.rows(T, w);
  }
  M* P = built_abt(s, V, T, nullptr, -1.0, 0.0, drop);
  *F = built_sym(s, P, drop);
  if (G) {
    *G = built_rv(s, R, V, nullptr, -0.5, drop);
    s.over_de(*G);
    if (H) {
      *H = nullptr;
      mi_movmmz(H, (*G)->table, s.co, s.ro, (*G)->col_list, (*G)->row_start, drop, 0, s.n, kFrobenius);
    }
    if (weighted) {
      // H has been split off by now, so scaling G leaves it unweighted. f must be taken before R T
      // is added to G, as it covers only the weighted R V part.
      s.rows(*G, w);
      s.dots(f, V, *G);
      s.group_mean(f, groups);
    }
    s.rv(*G, R, T, -0.5);
    if (weighted) {
      s.over_de(T);
      s.rows(T, f);
      s.add(*G, T, -2.0);
    }
  }
  const std::pair<const int32_t*, const int32_t*> rr{s.ro, s.ro}, rc{s.co, s.ro};
  // Releasing from T on drops all work matrices, and the results return in the order F, G, H, so
  // freeing *F later frees the others too. H is listed only with G, because without G it is never
  // assigned here.
  relocate(T, {{F, rr}, {G, rc}, {G && H ? H : nullptr, rc}}, s.n);
}

}  // namespace

void qm_n1_F2a(SparseBlockMatrix** F, SparseBlockMatrix** G, SparseBlockMatrix* V, SparseBlockMatrix* R,
               const double* e_row, const double* e_col, const int32_t* rowOff, const int32_t* colOff,
               const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double drop, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  // The unweighted case needs no groups and makes no H; G may be null.
  built(F, G, nullptr, V, R, s, nullptr, false, drop);
}

void qm_n1_F2wa(SparseBlockMatrix** F, SparseBlockMatrix** G, SparseBlockMatrix** H, SparseBlockMatrix* V,
                SparseBlockMatrix* R, const double* e_row, const double* e_col, const int32_t* groups,
                const int32_t* rowOff, const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n,
                int ndomains, double drop, double screen) {
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  built(F, G, H, V, R, s, groups, true, drop);
}

void qm_n1_F2wxa(SparseBlockMatrix** F1, SparseBlockMatrix** G1, SparseBlockMatrix* V1, SparseBlockMatrix* V,
                 SparseBlockMatrix* H, SparseBlockMatrix* R1, SparseBlockMatrix* R, const double* e_row,
                 const double* e_col, const int32_t* groups, const int32_t* rowOff, const int32_t* colOff,
                 const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double drop, double screen) {
  // Follows the steps of qm_n1_F2wx with built patterns. V, V1, H, R and R1 must lie on the arena
  // below the work matrices, for everything from T on is released at the end.
  const Spaces s{e_row, e_col, rowOff, colOff, domain, domainOwner, n, ndomains, screen};
  const int Nr = s.Nr();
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
  M* U = s.vo_union(V, V1);
  s.add(U, T, 1.0);
  s.rows(U, w1);
  s.rows(T1, w);
  s.add(U, T1, 1.0);
  s.rows(T, w);
  M* P = built_abt(s, V, U, nullptr, -1.0, 0.0, drop);
  // The first product is handed in with factor 1, so P2 = -U V' - w T V1' is held in one matrix
  // before the symmetric part is taken.
  M* P2 = built_abt(s, V1, T, P, -1.0, 1.0, drop);
  *F1 = built_sym(s, P2, drop);
  M* Gp = built_rv(s, R, V1, nullptr, -0.5, drop);
  // Gp is folded in the same way. Q's pattern comes from these two products, and Q itself grows
  // into G1, so the later terms land only on that pattern.
  M* Q = built_rv(s, R1, V, Gp, -0.5, drop);
  s.over_de(Q);
  s.rows(Q, w);
  M* Hw = s.copy(H);
  s.rows(Hw, w1);
  s.add(Q, Hw, 1.0);
  std::copy_n(H->table[0], H->count, Hw->table[0]);
  s.rows(Hw, w);
  s.dots(f, V, Hw);
  s.dots(f1, V1, Hw);
  // f1 must be read before the products with U and T go into Q: up to here Q is only the change of
  // the weighted H.
  s.dots(f1, V, Q);
  s.group_mean(f, groups);
  s.group_mean(f1, groups);
  s.rv(Q, R, U, -0.5);
  s.rv(Q, R1, T, -0.5);
  s.over_de(U);
  s.rows(U, f);
  s.over_de(T);
  s.rows(T, f1);
  s.add(Q, U, -2.0);
  s.add(Q, T, -2.0);
  *G1 = Q;
  const std::pair<const int32_t*, const int32_t*> rr{s.ro, s.ro}, rc{s.co, s.ro};
  relocate(T, {{F1, rr}, {G1, rc}}, n);
}

namespace {

// The dense matrix on process 0 (rows ro; by half: both triangles).
std::vector<double> gather(const M* A, const int32_t* co, const int32_t* ro, int n, bool half) {
  const int Nr = ro[n], Nc = co[n];
  std::vector<double> D(static_cast<size_t>(Nr) * Nc + 1, 0.0);
  for (int i = 0; i < n; ++i)
    for (int e = A->row_start[i]; e < A->row_start[i + 1]; ++e) {
      const int k = A->col_list[e], nk = co[k + 1] - co[k];
      for (int r = 0; r < ro[i + 1] - ro[i]; ++r)
        for (int c = 0; c < nk; ++c) {
          // Blocks are stored row by row. With ro[i] = 3, r = 1, Nc = 10, co[k] = 5 and c = 2 the
          // entry goes to 4 * 10 + 7 = 47; for a matrix kept by half the mirror goes to 7 * 10 + 4
          // = 74.
          D[static_cast<size_t>(ro[i] + r) * Nc + co[k] + c] = A->table[e][r * nk + c];
          if (half && k != i) D[static_cast<size_t>(co[k] + c) * Nc + ro[i] + r] = A->table[e][r * nk + c];
        }
    }
  // The sum gives the matrix only if each entry is nonzero on a single process; a block held twice
  // would count twice. The result is meaningful on process 0 alone.
  mpi_message(D.data(), static_cast<int64_t>(Nr) * Nc, kMsgDouble, 0, '+');
  return D;
}

// Packed row-by-row triangle of a dense square matrix.
std::vector<double> triangle(const std::vector<double>& D, int N) {
  std::vector<double> P(static_cast<size_t>(N) * (N + 1) / 2 + 1);
  // Row r starts at r (r + 1) / 2, so entry (2, 1) lies at 3 + 1 = 4.
  for (int r = 0; r < N; ++r)
    for (int c = 0; c <= r; ++c) P[static_cast<size_t>(r) * (r + 1) / 2 + c] = D[static_cast<size_t>(r) * N + c];
  return P;
}

}  // namespace

// Compares the first-order matrices of qm_n1_F2wxa with central differences of qm_n1_F2wa and
// prints both and their largest deviation on process 0. All processes must call it, as the kernels
// and gathers are collective.
void qm_n1_F2xa_test(SparseBlockMatrix* V1, SparseBlockMatrix* V, SparseBlockMatrix* R1, SparseBlockMatrix* R,
                     const double* e_row, const double* e_col, const int32_t* groups, const int32_t* rowOff,
                     const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n, int ndomains,
                     double drop, double screen) {
  constexpr double kStep = 1.0 / 65536.0, kInverse = 32768.0;  // 2^-16 and 1 / (2 step)
  const int Nr = rowOff[n], Nc = colOff[n];
  M *F = nullptr, *G = nullptr, *H = nullptr, *F1 = nullptr, *G1 = nullptr;
  qm_n1_F2wa(&F, &G, &H, V, R, e_row, e_col, groups, rowOff, colOff, domain, domainOwner, n, ndomains, drop, screen);
  qm_n1_F2wxa(&F1, &G1, V1, V, H, R1, R, e_row, e_col, groups, rowOff, colOff, domain, domainOwner, n, ndomains, drop,
              screen);
  const std::vector<double> aF = gather(F1, rowOff, rowOff, n, true), aG = gather(G1, colOff, rowOff, n, false);
  std::vector<double> nF(aF.size(), 0.0), nG(aG.size(), 0.0);
  // Adds (F(+h) - F(-h)) / 2h with h = 2^-16, one sign per pass. The shifted runs use drop and
  // screen 0, so the printed deviation also contains what the caller's thresholds cut from the
  // analytic side.
  for (int sign : {1, -1}) {
    M* Vs = mi_addmma(V->table, V1->table, V->col_list, V1->col_list, V->row_start, 1.0, sign * kStep, 0.0,
                      V1->row_start, colOff, rowOff, domain, domainOwner, n, ndomains, 1, 1, 1, kFrobenius);
    M* Rs = mi_addmma(R->table, R1->table, R->col_list, R1->col_list, R->row_start, 1.0, sign * kStep, 0.0,
                      R1->row_start, rowOff, rowOff, domain, domainOwner, n, ndomains, 0, 0, 0, kFrobenius);
    M *Fs = nullptr, *Gs = nullptr;
    qm_n1_F2wa(&Fs, &Gs, nullptr, Vs, Rs, e_row, e_col, groups, rowOff, colOff, domain, domainOwner, n, ndomains, 0.0,
               0.0);
    const std::vector<double> dF = gather(Fs, rowOff, rowOff, n, true), dG = gather(Gs, colOff, rowOff, n, false);
    for (size_t k = 0; k < nF.size(); ++k) nF[k] += sign * kInverse * dF[k];
    for (size_t k = 0; k < nG.size(); ++k) nG[k] += sign * kInverse * dG[k];
    // Vs was made first, so this also releases Rs, Fs and Gs before the next sign.
    arena_free(Vs);
  }
  if (master) {
    auto show = [&](const char* name, const std::vector<double>& a, const std::vector<double>& b, bool half) {
      std::vector<double> d(a.size());
      double most = 0.0;
      // The maximum runs over the full dense arrays, although matrices kept by half are printed as
      // one triangle.
      for (size_t k = 0; k < a.size(); ++k) d[k] = a[k] - b[k], most = std::max(most, std::fabs(d[k]));
      for (const std::vector<double>* m : {&a, &b}) {
        std::printf("%s\n", name);
        if (half)
          prmat(triangle(*m, Nr).data(), Nr, 0, 6);
        else  // N_c rows of N_r: the row-by-column storage read by columns
          prmat(m->data(), Nc, Nr, 6);
      }
      std::printf("max=%5.0e\n", most);
      if (half)
        prmat(triangle(d, Nr).data(), Nr, 0, 6);
      else
        prmat(d.data(), Nc, Nr, 6);
    };
    show("Fx:", aF, nF, true);
    show("D1x:", aG, nG, false);
    std::fflush(stdout);
  }
  // F is the lowest of the results, so G, H, F1 and G1 go with it.
  arena_free(F);
}

}  // namespace qv
