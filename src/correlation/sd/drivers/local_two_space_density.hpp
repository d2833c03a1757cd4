// The densities of LCCD+MP2: MP2 over the whole space with CCD in the inner
// block of localised orbitals.
#pragma once

namespace qv {

// Collective. TVVOO, ZVVOO the amplitudes and multipliers of the whole space
// (NO, NV); Tvvoo, Zvvoo receive their inner blocks (No, Nv). Out: FOO, FVV
// the one-particle blocks of the whole space; RVVOO the density of the whole
// exchange block; Roooo, Rvvoo, Rvovo, Rvvvv those of the inner CCD terms
// past the Fock ones. A and the Q records are created and freed here.
void r_D_LCCD_MP2(const char* FOO, const char* FVV, const char* RVVOO, const char* Roooo, const char* Rvvoo,
                  const char* Rvovo, const char* Rvvvv, const char* TVVOO, const char* ZVVOO, const char* Tvvoo,
                  const char* Zvvoo, const char* A, const char* Qoooo, const char* Qvvoo, const char* Qoo,
                  const char* Qvv, int NO, int NV, int No, int Nv);

}  // namespace qv
