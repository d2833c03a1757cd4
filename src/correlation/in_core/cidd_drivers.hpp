// Spin-orbital CIDD over the bench's MO records: the variational energy of
// Phi0 + T2 + T2^2 / 2 (hartree), after CID; no record written.
#pragma once

namespace qv {

// The quadruples through factorised doubles-shaped products.
void s_ECIDD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double* E, int No, int Nv);
// The quadruples held explicitly (Nv^4 No^4 doubles, twice).
void s_ECIDD_n10(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
                 const char* Rvvvv, double* E, int No, int Nv);

}  // namespace qv
