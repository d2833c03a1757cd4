// The one-particle fit of the singlet CIS coupling.
#pragma once

namespace qv {

// Least-squares X (occupied) and Y (virtual), symmetric, with
// d_ij Y_ab - d_ab X_ij closest to the two-electron part of the singlet CIS
// matrix, 2 <ba|ji> - <bi|aj>; prints them packed ("Foo:", "Fvv:"), the
// null direction (X and Y the same multiple of the unit) left out. Foo and
// Fvv are read, not used.
void r_HCIS(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, int No, int Nv);

}  // namespace qv
