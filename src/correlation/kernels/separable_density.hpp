// Separable two-particle densities written over this process's integral
// block record (integrals/two_electron/integral_block_record.hpp): every
// value becomes the Coulomb and exchange product of two one-particle
// densities; codes, sizes and order stay. Collective (the master reads the
// densities and broadcasts them); records packed, N(N+1)/2 doubles.
#pragma once

namespace qv {

// Restricted: with B' = 2B - A, each value (mu nu|lam sig) becomes
// 8 (A_mn B'_ls + B'_mn A_ls) - 2 (A_ml B'_ns + A_nl B'_ms + A_ms B'_nl + A_ns B'_ml);
// A = B gives the Hartree-Fock density 16 A_mn A_ls - 4 (A_ml A_ns + A_ms A_nl).
void DJKrI(const char* record, const char* A, const char* B, int n);
// Unrestricted: P = Aa + Ab, P' = B'a + B'b; 2 (P_mn P'_ls + P_ls P'_mn) minus
// the exchange terms of each spin with (A^s, B'^s).
void DJKuI(const char* record, const char* Aa, const char* Ab, const char* Ba, const char* Bb, int n);

}  // namespace qv
