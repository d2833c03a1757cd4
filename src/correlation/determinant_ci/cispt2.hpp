// Multi-state CIS+PT2 of the active space: CIS over the single replacements
// of the reference and, for each state, the second-order energy of the
// double and triple replacements the Hamiltonian couples to it. Collective.
#pragma once
#include <cstdint>

namespace qv {

// Packed CIS matrix over the alpha singles then the beta singles, relative
// to the reference energy (master).
void ciH11(double* H11, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n);
// Prints E0, the CIS energies and vectors and, per state, the residual norms
// and the second-order terms. Ec: the constant energy (master); energies
// (nstates doubles, master, or null) takes each state's total energy.
void ECISPT2M(const char* one, const char* two, const double* Ec, int Na, int Nb, int n, int nstates,
              double* energies);

namespace ci {
// ECISPT2M with the total energy of every state (nstates doubles, master) and
// the residual norms (2 nstates: ra, rb) returned.
void cispt2(const char* one, const char* two, const double* Ec, int Na, int Nb, int n, int nstates, double* energies,
            double* residuals);
// y += x / (D - E) over block (ia, ib), leaving out (zero) the determinants
// whose denominator vanishes; returns their number (master).
int64_t first_order_block(double* y, const double* x, const double* Fa, const double* Fb, int Na, int Nb, double E,
                          int n, int ia, int ib);
}  // namespace ci

}  // namespace qv
