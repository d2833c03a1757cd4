// The restricted MO-basis blocks of the benches from the SCF orbitals, the AO
// Fock, overlap and dipole matrices and the stored AO integrals.
#pragma once

namespace qv {

// Fills Foo, Fvo, Fvv (four blocks each: Fock, x, y, z dipole; the dipole
// blocks only when X is given), Svv (vv block of C^T S C) and the plain
// integral blocks R(p,q,r,s) = <pq|rs> of the classes oooo, vooo, vvoo, vovo,
// vvvo, vvvv, all allocated by the caller. C: No orbitals of Cocc after its
// Nc core ones, then its Nv = N - Nc - No virtual ones, or with local set
// the N functions of Cvirt (Nv = N). Voo, Vvv and the three names after X
// are not touched. One process.
void rCIInt(const char* Foo, const char* Fvo, const char* Fvv, const char* Svv, const char* Roooo,
            const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
            const char* Voo, const char* Vvv, const char* Cocc, const char* Cvirt, const char* S, const char* F,
            const char* V, const char* X, const char* T, const char* J, const char* W, int N, int Nc, int No,
            int local);

}  // namespace qv
