// CIS2: the second-order effective Hamiltonian of the CIS space (the
// reference and the single excitations) with the doubles folded in over
// their orbital-energy denominators, diagonalised; its roots are the
// correlated ground state and the corrected CIS states, hartree above the
// reference determinant. Printed only.
#pragma once

#include <cstdint>

namespace qv {

// P = U^T Q packed (lower triangle), U and Q n x n by columns: the effective
// matrix over the zeroth-order states from their sigma vectors (CIS2, CIS3).
void cis_subspace_matrix(double* P, const double* U, const double* Q, int64_t n);

// The spin-orbital records (s_ECISD's order); the matrix built whole.
void s_ECIS2(const char* const in[9], int No, int Nv);
// The unrestricted blocks (u_ECISD's 27): the matrix built column by column
// from the second-order sigma vectors of the zeroth-order states.
void u_ECIS2(const char* const in[27], int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
