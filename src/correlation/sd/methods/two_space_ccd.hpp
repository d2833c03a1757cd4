// CCD in an inner virtual space coupled with MP2 amplitudes over all
// virtuals (theory "CCD&MP2"). Energies in Eh.
#pragma once

namespace qv {

// Foo, Fuu Fock blocks and eo, eu their diagonals; Ruuoo the exchange
// integrals over all Nu virtuals, Roooo, Rvvoo, Rvovo, Rvvvv the inner ones
// (the first Nv virtuals); Tuuoo the amplitudes (caller's record,
// overwritten), Tvvoo inner scratch. *E = *Eref + <Tuuoo|Ruuoo> on the
// master after every iteration; at most maxit iterations (>= 1), K DIIS
// slots (>= 1). A run that reaches maxit says so in one line. Collective.
void r_E_CCD_MP2(const char* Foo, const char* Fuu, const char* eo, const char* eu, const char* Ruuoo, const char* Roooo,
                 double thr, const char* Rvvoo, const char* Rvovo, const char* Rvvvv, const char* Tuuoo,
                 const char* Tvvoo, const double* Eref, double* E, int No, int Nv, int Nu, int maxit, int K);

}  // namespace qv
