// The determinant CI of every non-core orbital over a restricted reference
// (the theory words "CI(K)").
#pragma once
#include <cstdint>

namespace qv {

// K from a word "CI(K)" (digits from the fourth character, 0 for none);
// -1 when the word is not of that form.
int rCIn_level(const char* word);

// Collective. The core (the first Nc orbitals of cmo) folded into a core
// energy and Fock matrix, the integrals of the N - Nc active orbitals, the
// nstates lowest states of the CI with at most K excitations of Na, Nb
// active electrons. ints the stored AO integrals, hcore "H", dens
// receives the state's AO density (core and active, packed), enuc the
// nuclear repulsion; E[0 .. nstates-1] the total energies (master);
// conv[1] the threshold of the CI residual. Energies in Eh.
// With gradient != 0 (a closed shell, Na = Nb, canonical orbitals with
// energies orben): dens and wdens receive the relaxed density and the
// energy-weighted density of the state, the integral record its AO
// two-particle density; conv[0] and maxit bound the orbital response.
void rCIn_Energy(const char* ints, const char* hcore, const char* dens, const char* wdens, const char* cmo,
                 const char* orben, const double* enuc, double* E, int K, int Nc, int Na, int Nb, int N, int nstates,
                 int state, int gradient, int maxit, const double* conv);

}  // namespace qv
