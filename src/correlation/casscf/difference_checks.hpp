// Developer checks of CASSCF against central differences; no task calls
// them. Collective; the master prints.
#pragma once

namespace qv {

// The energy-weighted density "W" of ECASSCF against the derivative of the
// energy of state sA with respect to each packed element of the matrix
// record A (ECASSCF's first argument, the overlap), steps of 1e-4; prints
// both with their difference, then the largest element of Q^T (W - dE/dA) Q
// (Q = A C) and that matrix. The arguments are ECASSCF's, without the
// gradient flag; every run starts from the orbitals the previous one left.
void test_ECASSCF(const char* A, const char* H, const char* integrals, const char* Ca, const char* ea, const char* D,
                  double Enuc, double conv, const char* W, double* energies, const double* weights, int N, int nc,
                  int no, int na, int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci,
                  int iterations);

}  // namespace qv
