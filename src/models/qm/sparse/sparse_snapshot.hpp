// A copy of a sparse block matrix's pattern and values that outlives it: the
// drivers that release their arena work in stack order keep a result this
// way while the work under it goes, then lay it out again on top.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

struct SparseSnapshot {
  std::vector<int32_t> rows, cols;  // row starts (n + 1) and column list
  std::vector<double> data;         // the blocks, in table order
};

// The pattern and blocks of A over n atom rows.
SparseSnapshot sparse_snapshot(const SparseBlockMatrix* A, int n);

// A new matrix on the arena with the snapshot's pattern and blocks, its
// blocks sized by the column and row offsets co and ro.
SparseBlockMatrix* sparse_from_snapshot(const SparseSnapshot& s, const int32_t* co, const int32_t* ro, int n);

}  // namespace qv
