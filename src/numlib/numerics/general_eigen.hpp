// The eigenvalues of a general real matrix (the small projected matrices of
// the non-symmetric state iterations).
#pragma once
#include <vector>

namespace qv {

// The eigenvalues (wr + i wi, a complex pair as two entries of opposite wi)
// of the m x m matrix A (column-major), in no particular order.
void general_eigenvalues(std::vector<double> A, int m, std::vector<double>& wr, std::vector<double>& wi);

}  // namespace qv
