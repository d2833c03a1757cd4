// Per-occupied analyses of the restricted virtual space, printed to
// standard output (the orbital-localised MP2 driver's report).
#pragma once
#include <cstdint>

namespace qv {

// Natural orbitals of the first-order amplitudes of each diagonal pair
// (i,i): sets block i of Cvvo (Nv x Nv, columns the orbitals over the given
// virtual orbitals), nv[i] the count of occupations not below threshold, and
// evo(.,i) the orbital energies after the kept and the dropped sets are each
// made canonical in Fvv. Fvv and every Rvvoo(.,.,i,i) must be symmetric.
void rci_Bvvo(const double* Foo, const double* Fvv, const double* Rvvoo, double* Cvvo, double* evo, int32_t* nv,
              double threshold, int No, int Nv);
// Prints for each occupied orbital i the eigenvalues of
// D(a,b) = T2t(a,c,k,i) T2(b,c,k,i) + T2(a,c,k,i) T2t(b,c,k,i).
void rci_Dvvo(const double* T2, int No, int Nv);

}  // namespace qv
