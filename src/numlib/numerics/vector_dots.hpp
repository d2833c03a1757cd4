// Several of dot's sums side by side over one shared vector (vector.cpp):
// s[k] = dot(a[k], b, n) for k < m, each to dot's bit, the shared b read
// once for up to eight of them (a subspace's Gram rows).
#pragma once

#include <cstdint>

namespace qv {

void dots(double* s, const double* const* a, const double* b, int m, int64_t n);  // s[k] = dot(a[k], b, n)

}  // namespace qv
