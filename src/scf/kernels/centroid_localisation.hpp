// Localisation of a set of vectors by the centroid criterion.
#pragma once

namespace qv {

// X: three packed symmetric m x m matrices (x, y, z components of a
// dipole-type operator in the basis of the m vectors), one after the other,
// rotated in place; U (m x m, row l the new vector l over the old ones)
// maximises sum_j sum_c X_c(j, j)^2. centres (3 per vector, may be null)
// receives the diagonal elements. Jacobi sweeps with an angle threshold that
// starts at threshold and ends at a quarter of it; prints one summary line.
void local3oo(double* X, double* U, double* centres, int m, double threshold);
// Collective: orbitals first .. first + m - 1 of record C (n coefficients
// each) localised by the centroid criterion (threshold 1e-12) over the three
// packed dipole matrices of record Sxyz, written at the same places of
// record out (the other orbitals there untouched); U (m x m) to its record
// when named. Returns the "Localization" timer.
double localCno(const char* out, const char* U, const char* C, const char* Sxyz, int first, int m, int n);

}  // namespace qv
