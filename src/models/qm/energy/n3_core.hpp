// The set-2 correction of the QM_N3 core matrix.
#pragma once

#include <cstdint>

namespace qv {

// H (packed over the N set-0 functions) += X2 with X2_ij = sum_k A2_ki v_k
// A2_kj over the N2 set-2 functions, A2 holding N runs of N2 ((i, k) at
// i N2 + k) and v one value per set-2 function; the diagonal atom blocks of
// X2 (off: n + 1 set-0 offsets) are left out. Collective; H, A2 and v count
// on the master.
void qm_n3_H2(double* H, const double* A2, const double* v, const int32_t* off, int N, int N2, int n);

}  // namespace qv
