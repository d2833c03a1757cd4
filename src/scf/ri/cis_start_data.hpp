// Start data of density-fitted CIS on the stored three-index integrals: the
// orbital-energy differences of all single excitations, K unit start
// vectors, and the (m|nu i), (m|ji) integrals of the active occupied
// orbitals. Everything is released again; no excitation energies are
// computed. Collective.
#pragma once

namespace qv {

// Single excitations v = va oa (+ vb ob unrestricted), va = N - nc - oa.
long long cis_excitations(int nc, int oa, int ob, int N, int restricted);

// metric, PMM, convergence, energy and M are accepted and not used.
void EriCIS(const char* index, const char* values, const char* metric, const char* PMM, const char* Ca,
            const char* Cb, double convergence, const char* ea, const char* eb, const char* E0, const char* X,
            const char* Y, const char* half_a, const char* half_b, const char* oo_a, const char* oo_b, double* energy,
            int nc, int oa, int ob, int N, int M, int restricted, int K, int iterations);

}  // namespace qv
