// The string CI's first-order response of an average under a change of the
// active integrals (see string_response.cpp). Collective.
#pragma once

namespace qv {

// D1 (packed no x no) and P1 (pairs of pairs) of the weighted states among
// the m roots of the string CI to level K held in TCI (energies ECI), under
// the integral change h1, V1 of the integrals h0, V0 the roots solve.
void string_ci_response(const char* h1, const char* V1, const char* h0, const char* V0, const char* TCI,
                        const char* ECI, const char* D1, const char* P1, const double* weights, int na, int nb, int no,
                        int K, int m);

}  // namespace qv
