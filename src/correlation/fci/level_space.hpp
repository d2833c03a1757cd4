// The explicit Hamiltonian and the densities over the level-truncated layout
// of the determinant CI (blocks by excitation level, strings as holes and
// particles replaced in place, matrix elements relative to the reference
// energy E0). Collective; arrays on the master.
#pragma once

namespace qv {

// H packed over the NK determinants of level <= K, diagonal less *E0 (the
// reference determinant's energy, written).
void cin_HNN(double* H, double* E0, const double* h, const double* V, int Na, int Nb, int n, int K);
// D1, D2 (packed) of the packed determinant matrix P over that space,
// relative to the reference: the reference densities times tr P are left
// out unless withRef (then they enter once).
void cin_DNN(const double* P, double* D1, double* D2, int Na, int Nb, int n, int K, int withRef);

}  // namespace qv
