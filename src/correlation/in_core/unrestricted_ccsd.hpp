// Unrestricted CCSD in coefficient form over the bench's MO records.
#pragma once

namespace qv {

// in: Fooa, Foob, Fvoa, Fvob, Fvva, Fvvb, then the 21 integral blocks
// Rooooaa, Roooobb, Rooooab, Rvoooaa, Rvooobb, Rvoooab, Rvoooba, Rvvooaa,
// Rvvoobb, Rvvooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba, Rvvvoaa, Rvvvobb,
// Rvvvoab, Rvvvoba, Rvvvvaa, Rvvvvbb, Rvvvvab. Writes the coefficients
// C1 = T1 and C2 = T2 + T1 T1 / 2 to T (Tvoa, Tvob, Tvvooaa, Tvvoobb,
// Tvvooab); *E the correlation energy; ends with the check lines "S12T12="
// and "E12T12=".
void u_ECCSD(const char* const in[27], const char* const T[5], double* E, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
