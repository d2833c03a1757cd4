// Sparse kernels of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/sparse/sparse_layout.hpp"  // SparseBlockMatrix, mi_ma0, mi_ma1, mi_ma, mi_ann, mi_a0n ...: layouts
