// Moves between dense matrices and sparse blocks. A block is row-major
// (element (r, c) at r cols + c), which is the column-by-column layout of
// its transpose, so each block goes through submat on the transpose of A:
// the same array with rows and columns exchanged and the storage code
// negated (1 <-> -1, 2 <-> -2, 3 <-> -3, 0 unchanged).
// The gather and scatter serve the processes one by one in rank order, each
// sending its row starts and column list first, so that the master can lay
// out their table before the data pass.
// Tests: tests/models/qm/sparse/block_arithmetic_test.cpp and
// tests/models/qm/sparse/sparse_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/sparse/sparse_moves.hpp"

#include <cstring>

#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }
int first(const int32_t* o, int b) { return o ? o[b] : b; }

int64_t dense_size(int R, int C, int code) {
  if (code == 1 || code == -1) return int64_t{R} * C;
  if (code == 3 || code == -3) return int64_t{R} * (R - 1) / 2;
  return int64_t{R} * (R + 1) / 2;
}

// Block (i, k) of A, rows(i) x cols(k), to or from the row-major blk.
void move_block(double* A, double* blk, const int32_t* co, const int32_t* ro, int R, int C, int code, int i, int k,
                int dir) {
  submat(A, blk, C, R, -code, co[k], first(ro, i), co[k + 1] - co[k], rows(ro, i), dir);
}

}  // namespace

void mi_movAnn(double* A, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
               int m, int n, int code, int pair, int dir) {
  const int R = ro ? ro[n] : n, C = co[m];
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j];
      move_block(A, table[j], co, ro, R, C, code, i, k, dir);
      if (pair && k != i)
        move_block(A, table[j] + int64_t{rows(ro, i)} * (co[k + 1] - co[k]), co, ro, R, C, code, k, i, dir);
    }
}

void mi_movANN(double* A, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
               int m, int n, int code, int pair, int dir) {
  const bool take = dir >= 1;
  if (!master) {
    mpi_message(const_cast<int32_t*>(rs), n + 1, kMsgInt32, 0, 's');
    mpi_message(const_cast<int32_t*>(cl), rs[n], kMsgInt32, 0, 's');
    const int count = mi_ann(nullptr, co, ro, cl, rs, n, pair);
    mpi_message(table[0], count, kMsgDouble, 0, take ? 'r' : 's');
    return;
  }
  const int R = ro ? ro[n] : n, C = co[m];
  if (!take) std::memset(A, 0, sizeof(double) * static_cast<size_t>(dense_size(R, C, code)));
  mi_movAnn(A, table, co, ro, cl, rs, m, n, code, pair, dir);
  for (int p = 1; p < Nproc; ++p) {
    auto* prs = arena_alloc<int32_t>(n + 1);
    mpi_message(prs, n + 1, kMsgInt32, p, 'r');
    const int e = prs[n];
    auto* pcl = arena_alloc<int32_t>(e > 0 ? e : 1);
    mpi_message(pcl, e, kMsgInt32, p, 'r');
    auto** ptab = arena_alloc<double*>(e > 0 ? e : 1);
    const int count = mi_ann(nullptr, co, ro, pcl, prs, n, pair);
    ptab[0] = arena_alloc<double>(count > 0 ? count : 1);
    mi_ann(ptab, co, ro, pcl, prs, n, pair);
    if (!take) mpi_message(ptab[0], count, kMsgDouble, p, 'r');
    mi_movAnn(A, ptab, co, ro, pcl, prs, m, n, code, pair, dir);
    if (take) mpi_message(ptab[0], count, kMsgDouble, p, 's');
    arena_free(prs);
  }
}

void mi_movA0n(double* A, double** store, const int32_t* co, const int32_t* ro, int n, int code, int dir) {
  const int R = ro ? ro[n] : n, C = co[n];
  for (int i = 0; i < n; ++i) move_block(A, store[i], co, ro, R, C, code, i, i, dir);
}

void mi_A0nn(double* A, const int32_t* o, int n) {
  for (int i = 0; i < n; ++i)
    for (int a = o[i]; a < o[i + 1]; ++a)
      for (int b = o[i]; b <= a; ++b) A[packed_index(a, b)] = 0.0;
}

}  // namespace qv
