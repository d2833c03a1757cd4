// The CCSD excited state's density and the source vector of its
// multipliers (layouts in ccsd_excited_density.cpp).
#pragma once

namespace qv {

// Collective. t, T the CCSD amplitudes, u, U the right and v, V the left
// vector of the state: the part of Doo, Dvo, Dvv (full blocks, master),
// Roooo, Pvooo, Pvvoo, Rvovo, Pvvvo and Rvvvv (null: skipped) bilinear in
// the two vectors, written over the records named. A, Qoooo, Qvooo, Qvvoo,
// Qoo, Qvo, Qvv: work records, created and freed here (they must not exist).
void r_D_CCSDSD(const char* Doo, const char* Dvo, const char* Dvv, const char* Roooo, const char* Pvooo,
                const char* Pvvoo, const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t,
                const char* T, const char* u, const char* U, const char* v, const char* V, const char* A,
                const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo, const char* Qvo,
                const char* Qvv, int No, int Nv);
// Collective. Yvo (master), Yvvoo = the derivative of <v,V| J(t, T) |u,U>
// with respect to the CCSD amplitudes (the source of the state's
// multipliers, without the ground state's own F and integrals). F the vo
// Fock block; work records as above.
void r_Y_CCSDSD(const char* F, const char* Rvooo, const char* Rvvoo, const char* Rvvvo, const char* Yvo,
                const char* Yvvoo, const char* t, const char* u, const char* U, const char* v, const char* V,
                const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo, const char* Qvo,
                const char* Qvv, int No, int Nv);

}  // namespace qv
