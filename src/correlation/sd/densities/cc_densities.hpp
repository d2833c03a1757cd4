// The densities of closed-shell CCD and CCSD from their amplitudes and
// multipliers
// (layouts in cc_densities.cpp).
#pragma once

namespace qv {

// Collective. T the amplitudes, Z the multipliers: Doo, Dvv (full != 0:
// full blocks, symmetrised; else their diagonals), Roooo, Pvvoo, Rvovo,
// Rvvvv (null: skipped) written over the records named. accumulate != 0
// adds to the one-particle records. A, Qoooo, Qvvoo, Qoo, Qvv: work
// records, created and freed here (they must not exist).
void r_D_CCD(const char* Doo, const char* Dvv, const char* Roooo, const char* Pvvoo, const char* Rvovo,
             const char* Rvvvv, const char* T, const char* Z, const char* A, const char* Qoooo, const char* Qvvoo,
             const char* Qoo, const char* Qvv, int No, int Nv, int full, int accumulate);
// CCSD: t, T the amplitudes, z, Z the multipliers; also Dvo (Nv x No),
// Pvooo and Pvvvo. accumulate != 0 adds to the one-particle records and to
// every first-written two-particle block and leaves out the terms linear in
// the amplitudes alone.
void r_D_CCSD(const char* Doo, const char* Dvv, const char* Dvo, const char* Roooo, const char* Pvooo, const char* Pvvoo,
              const char* Rvovo, const char* Pvvvo, const char* Rvvvv, const char* t, const char* T, const char* z,
              const char* Z, const char* A, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
              const char* Qvo, const char* Qvv, int No, int Nv, int full, int accumulate);
// The fourth-order singles T1 of CCD (doubles T2): Doo, Dvv (full != 0) or
// their diagonals, Pvooo, Pvvvo; accumulate != 0 adds, else overwrites.
void r_D_4S(const char* Doo, const char* Dvv, const char* Pvooo, const char* Pvvvo, const char* T1, const char* T2,
            int No, int Nv, int full, int accumulate);

}  // namespace qv
