// The occupation spectrum of a packed density: on every process (the
// diagonalisation is shared; the master's D is read and it prints).
#pragma once

namespace qv {

// "oD:" with the largest, the No-th, the (No + 1)-th and the smallest
// eigenvalue (0 < No < n); level > 1 adds the two groups of eigenvalues as
// rows with their vectors ("o:", "C:"), any other nonzero level the groups
// as columns ("o:", "v:").
void qm_t_oD_print(const double* D, int n, int No, int level);

}  // namespace qv
