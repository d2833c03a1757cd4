// Density-fitted CIS with second-order corrections on the density-fitted
// AO-basis bench ("RI_R_CIS2"): the effective Hamiltonian over the
// reference and the singlet single excitations with the couplings through
// first-order doubles. Layouts as in ri_r_ehf.hpp; the doubles
// denominators are e_i + e_j - e_a - e_b with the diagonal Fock elements.
#pragma once

namespace qv {

// *y0 and y (No x Nv) accumulate the couplings through the first-order
// doubles of the reference component *x0 and the singles x.
void rin_H1X2T1(double* y0, double* y, const double* x0, const double* x, const double* Co, const double* Cv,
                const double* F, const double* R, const double* A, int M, int N, int No, int Nv);
// y += the second-order singles terms: E2 x minus the occupied and virtual
// blocks of the doubles' response, and the singles coupled through the
// first-order doubles they generate.
void rin_H1T12(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
               const double* A, int M, int N, int No, int Nv);
// Builds the No Nv + 1 square effective Hamiltonian column by column
// (singles scaled by 1/sqrt 2 going in, by sqrt 2 coming out), symmetrises
// and diagonalises it, prints "E:" (energies relative to the reference,
// ascending) and "C:" (eigenvectors as rows). E and flag are not used.
void ri_r_ECIS2(const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* E, int M, int N, int Nc,
                int No, int flag);

}  // namespace qv
