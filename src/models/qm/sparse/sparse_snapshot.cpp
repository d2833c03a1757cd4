/*
 * Flattens a block matrix into three vectors and rebuilds it in stages that must run in this
 * order: the row starts go in before mi_ma1, the columns before mi_ma, and the values once table
 * exists.
 */
#include "models/qm/sparse/sparse_snapshot.hpp"

#include <algorithm>

namespace qv {

SparseSnapshot sparse_snapshot(const SparseBlockMatrix* A, int n) {
  // The blocks are copied as one contiguous run of count doubles from table[0].
  return {std::vector<int32_t>(A->row_start, A->row_start + n + 1),
          std::vector<int32_t>(A->col_list, A->col_list + A->row_start[n]),
          std::vector<double>(A->table[0], A->table[0] + A->count)};
}

SparseBlockMatrix* sparse_from_snapshot(const SparseSnapshot& s, const int32_t* co, const int32_t* ro, int n) {
  SparseBlockMatrix* A = mi_ma0(n);
  std::copy(s.rows.begin(), s.rows.end(), A->row_start);
  A = mi_ma1(A, n);
  std::copy(s.cols.begin(), s.cols.end(), A->col_list);
  A = mi_ma(A, co, ro, n, 0);
  std::copy(s.data.begin(), s.data.end(), A->table[0]);
  return A;
}

}  // namespace qv
