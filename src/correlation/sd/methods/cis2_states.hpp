// Closed-shell CIS(2): the reference and the single excitations with the
// doubles folded in to second order, by a subspace iteration whose first
// vector is the reference. Hartree.
#pragma once

namespace qv {

// The dressed Hamiltonian on the subspace vector (h0 reference amplitude,
// X1 singles): its singles part into Y1, the reference-row element into
// *out (master). F the vo Fock block; L, J, K, M the vooo, vovo, vvoo and
// vvvo integral blocks; Y2 doubles scratch. first != 0 forms the MP1 blocks
// Qoo, Qvv, which later calls reuse; T2 is left holding the MP1 doubles
// -K/D. h0 is read on the master. Collective.
void r_HT_CIS2(const char* eo, const char* ev, const char* F, const char* L, const char* J, const char* K,
               const char* M, const char* Qoo, const char* Qvv, const char* Qvo, const char* Y1, const char* Y2,
               const char* X1, const char* T2, double* out, const double* h0, int No, int Nv, int first);
// The n lowest states (E[j] = Eref + e_j, master), their reference
// coefficients into U0 (n doubles, master) and singles parts into U1 (n vo
// vectors, which hold the n - 1 lowest CIS vectors on entry; the start
// takes the guard's larger set of CIS vectors, found anew, and the final
// check those below the guard's retry bound over the states). couple = 1
// (CIS2) keeps the reference coupled to the singles, 0 (CIS2X) decouples
// it. The subspace holds at most n l vectors (No Nv + 1 when fewer); an
// unconverged iteration prints one line and its last roots stand. X1, Y1
// (vo), T2, Y2 (vvoo) and Qoo, Qvv, Qvo are scratch. Collective.
void r_E_CIS2(const char* eo, const char* ev, const char* F, const char* L, const char* J, const char* K, double thr,
              const char* M, const char* Qoo, const char* Qvv, const char* Qvo, const char* X1, const char* Y1,
              const char* T2, const char* Y2, const char* U0, const char* U1, const double* Eref, double* E, int No,
              int Nv, int couple, int n, int l);

}  // namespace qv
