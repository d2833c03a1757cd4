// Second-order energies of the benches over the MO records (names of the
// record store, read whole); energies in hartree, relative to the SCF.
#pragma once

namespace qv {

// Spin-orbital MP2, diagonal denominators: prints " E2=" only.
void s_E2(const char* Foo, const char* Fvv, const char* Rvvoo, int No, int Nv);
// Unrestricted MP2, diagonal denominators: prints " E2=" only.
void u_E2(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvvooaa,
          const char* Rvvoobb, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb);
// Restricted MP2 with full Fock blocks (any orbitals): *E, and the unrelaxed
// densities Doo, Dvv, Pvvoo (derivatives of E by Foo, Fvv and Rvvoo).
void r_E2(const char* Foo, const char* Fvv, const char* Rvvoo, const char* Doo, const char* Dvv, const char* Pvvoo,
          double* E, int No, int Nv);
// r_E2 with the analysis of localised orbitals printed first: the Fock
// blocks, the orbital-specific virtuals of each diagonal pair, the energy of
// diagonal-denominator amplitudes, then the exact energy and the per-orbital
// virtual densities.
void r_E2o(const char* Foo, const char* Fvv, const char* Rvvoo, const char* Doo, const char* Dvv, const char* Pvvoo,
           double* E, int No, int Nv);
// The restricted Hylleraas functional of T with full Fock blocks (arrays):
// sum T~ [2R + Fvv T + T Fvv - Foo T - T Foo]; S2(R, T) at the solution.
void rci_E2var(const double* Foo, const double* Fvv, const double* R, const double* T, double* E, int No, int Nv);

}  // namespace qv
