// Second-order occupied-virtual corrections of the AM model: the couplings
// of the SCF orbitals over the o functions (C, No x No in the orthonormal
// basis of the leading No columns of X) with the v functions divided by
// canonical orbital-energy differences and added to *E (hartree). Every
// form returns the correction densities Da, Db (packed N = No + Nv; dE/dh
// is Da + Db), Z = dE/dC (No x No) and, where there is an X, W = dE/dX
// (full N x N), which am_DscfN4_1p / am_DscfN4s_1p take on. Da and Db are
// also scratch on entry. nfail (or null) grows by 2 when the orbital
// energies are out of order; print != 0 the orbital-energy and energy
// lines. A zero orbital-energy difference drops its pair (counted, one line).
#pragma once

namespace qv {

// Couples the closed and open orbitals with the o-space virtual orbitals
// and the v functions (Eso, Evo, Evs), orbital energies from the Fock
// matrices.
void am_EvoN4_1p(const double* h, const double* V4, const double* X, const double* C, double* Da, double* Db,
                 double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int print);
// The v functions only (Evo, Evs).
void am_Evo1N4_1p(const double* h, const double* V4, const double* X, const double* C, double* Da, double* Db,
                  double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int print);
// The v functions only, orbital energies from the zeroth-order operator F0
// (packed N, function basis); D0 (packed N) the density that multiplies F0.
void am_Evo0N4_1p(const double* h, const double* V4, const double* F0, const double* X, const double* C, double* Da,
                  double* Db, double* D0, double* W, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv,
                  int print);
// The same with V4, F0 and the reference spin density Dref in the
// orthonormal basis (Fock matrices F0 + G(P - Dref); coulomb != 0 drops
// exchange); Da, Db, D0 returned in that basis; no X, no W.
void am_Evo0N4s_1p(const double* V4, const double* F0, const double* Dref, const double* C, double* Da, double* Db,
                   double* D0, double* Z, double* E, int* nfail, int Na, int Nb, int No, int Nv, int coulomb,
                   int print);

// Difference check of am_EvoN4_1p: prints the numerical derivatives by h, X
// and C ("D(num):", "Y(num):", "Z(num):") and their deviations from Da + Db,
// W and Z; returns the largest deviation.
double am_test_EvoN4_1p(const double* h, const double* V4, const double* X, const double* C, int Na, int Nb, int No,
                        int Nv);

}  // namespace qv
