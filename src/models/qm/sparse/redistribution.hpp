// Copies of sparse block matrices between patterns and processes: block
// copies between two patterns of one partition (direct, transposed, from a
// symmetric or antisymmetric store), transposes and symmetrised or
// filtered new matrices, the gather of blocks by owner and the
// redistribution to the holders of atoms. Block (i, k) is rows(i) x
// cols(k), row-major.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// For every entry (i, k) of Y the entry of X by mode (1 (i, k); -1 (k, i)
// transposed; 0 (i, k) for i >= k else (k, i) transposed; 2 as 0 negated);
// dir >= 1 copies X into Y, else Y into X. A missing block stops with
// "<process>: i,j=<k>,<i> mi_movmm2:<line>" and the row of X.
void mi_movmm2(double** X, double** Y, const int32_t* co, const int32_t* ro, const int32_t* colsX, const int32_t* colsY,
               const int32_t* rsX, const int32_t* rsY, int n, int mode, int dir);
// Y(k, j) = X(j, k)^T for every entry of X; Y's pattern is X's transpose.
void mi_movtm2(double** Y, double** X, const int32_t* co, const int32_t* ro, const int32_t* colsY, const int32_t* colsX,
               const int32_t* rsY, const int32_t* rsX, int nY, int nX);
// The transpose of X as a new matrix (m block columns, n block rows).
SparseBlockMatrix* mi_movtm1a(double** X, const int32_t* co, const int32_t* ro, const int32_t* colsX,
                              const int32_t* rsX, int m, int n);
// A new matrix over the full symmetrisation of the pattern (data not set).
SparseBlockMatrix* mi_kmts(const int32_t* co, const int32_t* ro, const int32_t* cols, const int32_t* rs, int n);
// The source blocks mi_kmz keeps as a new matrix, then mi_amz on it (source
// null: M filtered in place); returns the doubles kept.
int mi_movmmz(SparseBlockMatrix** M, double** source, const int32_t* co, const int32_t* ro, const int32_t* cols,
              const int32_t* rs, double threshold, int diagonal_flag, int n, int measure);
// Every target block from the process its owner tag names (-1: left zero),
// fetched from that process's source in the source mode; collective.
void mi_movmm(double** target, double** source, const int32_t* co, const int32_t* ro, const int32_t* tcols,
              const int32_t* scols, const int32_t* owner, const int32_t* trs, const int32_t* srs, int n, int mode);
// One gather of mi_movmmk: the arguments of mi_movmm. With alias set, a
// target block that this process holds untransposed is not copied: its
// table entry points at the source block (for a target only read while
// the source lives).
struct BlockMove {
  double** target;
  double** source;
  const int32_t *co, *ro, *tcols, *scols, *owner, *trs, *srs;
  int mode;
  int alias = 0;
};
// The schedule and the requests of the partners of a gather kept for its
// repetitions (the same patterns, holders and modes, other blocks): a kept
// gather sends no requests and no counts, only the blocks.
struct MoveExchange {
  bool kept = false;
  std::vector<int32_t> schedule;
  std::vector<std::vector<int32_t>> asked;  // per partner: its row starts and columns of every move
};
// The gathers of mi_movmm for k matrices over the same n atoms at once: one
// schedule, and per process pair one request and one answer carrying them
// all; with x, the requests kept in x at the first call and used at the
// later ones; collective.
void mi_movmmk(const BlockMove* moves, int k, int n, MoveExchange* x = nullptr);
// A new matrix holding on every process every block (i, j) of the
// distributed source where it holds atom i or j (holder rows: the atoms of
// each process); collective.
SparseBlockMatrix* mi_movmmnsa(double** source, const int32_t* o, const int32_t* scols, const int32_t* srs,
                               const int32_t* holders, const int32_t* holder_start, int n);

// The occupied x occupied part (occ(i) x occ(k)) of every full block
// (tot(i) x tot(k)), leading or trailing; dir 1 takes it out, 0 puts it back.
// One pattern for both.
void mi_movmoo(double** full, double** part, const int32_t* tot, const int32_t* occ, const int32_t* cols,
               const int32_t* rs, int n, int trailing, int dir);
// The occupied x virtual parts: part block (i, k) (occ(i) x virt(k)) is the
// full block's rows 0 .. occ(i)-1 and columns occ(k) ..; the full block's
// virtual x occupied corner is the transpose of part block (k, i) (for
// k = i filled on the way in only); dir 1 takes, 0 puts.
void mi_movmvo(double** full, double** part, const int32_t* tot, const int32_t* occ, const int32_t* fcols,
               const int32_t* pcols, const int32_t* frs, const int32_t* prs, int n, int dir);

// Element moves between a list-block matrix L (symmetric, each pair of
// list blocks stored once; lt the transposed pattern of L) and a
// contiguous-block matrix K over the same indices 0 .. N-1 (list block j:
// its listed indices in list order; contiguous block t: offsets[t] ..).
// dir < 1 gathers L into K (a diagonal list block adds each element and
// its transposed one), dir >= 1 scatters K into L.
void mi_ordm1(double** L, double** K, const int32_t* lists, const int32_t* list_start, const int32_t* offsets,
              const int32_t* lcols, const int32_t* lrs, const int32_t* ltcols, const int32_t* ltrs,
              const int32_t* kcols, const int32_t* krs, int nL, int nK, int dir);

// The same between given L and K, the transposed pattern formed here.
void mi_ordm1o(double** L, double** K, const int32_t* lists, const int32_t* list_start, const int32_t* offsets,
               const int32_t* lcols, double unused, const int32_t* lrs, const int32_t* kcols, const int32_t* krs,
               int nL, int nK, int dir);
// A new list-block matrix holding K: the lower triangle of the list-block
// pairs K reaches (with an owner per list block, only this process's pairs
// by the parity rule, map as in mi_kmpp1).
SparseBlockMatrix* mi_ordm1a(double** K, const int32_t* lists, const int32_t* list_start, const int32_t* offsets,
                             const int32_t* kcols, const int32_t* krs, const int32_t* owner, const int32_t* map, int nL,
                             int nK);

}  // namespace qv
