// Checks of the single-process J and K contractions against the expanded
// four-index tensor of the same stores, printed only (no caller in the
// program; for a developer's bench). R: the term-0 store followed by the
// term-1 store (level 2 and more), off the combined offsets, N atoms,
// option the store's option word.
#pragma once

#include <cstdint>

namespace qv {

// "N=", then the J energy 1/2 tr(J(D) D) and the dot product of the
// expanded density products with the expanded tensor, each as "E=".
void qm_test_DJ(const double* D, const double* R, const int32_t* off, int N, int option);
// "N=", then for every unit density (e, index) and element (count, i) of
// its K matrix the value h and h minus the tensor reference, and the
// largest difference with the count of those above 1e-8 ("max= n=").
void qm_test_FK(const double* R, const int32_t* off, int N, int option);

}  // namespace qv
