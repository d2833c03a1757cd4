// Configuration interaction with single substitutions on the stored
// integrals: the lowest excited states of a closed-shell (singlets) or an
// unrestricted reference, their relaxed difference, energy-weighted and
// transition densities for the gradient, the state-weighted density and the
// report of the states.
#pragma once

namespace qv {

// E: E[0] the reference energy on entry, E[r] of excited state r (hartree)
// on return, master; w: the Nstates weights of the states by state number
// (w[s] of excited state s; master). The records as
// their names say (slots of n^2 full or n(n+1)/2 packed doubles per state);
// tau: convergence threshold; f: subspace vectors per root. A restricted
// open-shell reference or a missing integral record stops the run.
// Collective.
void ECISI(const char* integrals, const char* Sxyz, const char* Ca, const char* Cb, const char* ea, const char* eb,
           double tau, const char* D, const char* DaT, const char* DbT, const char* DaN, const char* DbN,
           const char* WaCIS, const char* WbCIS, const char* FaT, const char* FbT, const char* DaX, const char* DbX,
           const char* TCIS, const char* YCIS, const char* XCIS, const char* TCISM, const char* YCISM, double* E,
           const double* w, int Na, int Nb, int N, int restricted, int Nstates, int f);

// The most transition densities one build of the eigenvalue passes holds
// (the slots "DaT" and "DbT" need beside the states): the guard's start set.
int cis_batch(int Nstates, int Na, int Nb, int N, int restricted);

}  // namespace qv
