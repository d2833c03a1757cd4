// The MM0 three-body energy: per vertex I and unordered pair (J, K) of its
// neighbour-row partners with usable arms and a flagged ec row, the angular
// factor of mm0_fijk.
#pragma once
#include <cstdint>

namespace qv {

// partners, codes: W per atom (mm0_Krr), ended by a negative partner.
void mm0_E0r3(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* partners,
              const int32_t* codes, const unsigned char* block, int W, int N);

}  // namespace qv
