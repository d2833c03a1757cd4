// The closed-shell methods of the density-fitted AO-basis bench over its
// records: the fitted Fock matrix of the current orbitals ("HF") and the
// singlet singles matrix ("CIS"). R holds (pq|m) at (p N + q) M + m, A the
// inverse Coulomb metric (M x M), orbitals orbital-major (c_k(p) at k N + p);
// singles vectors x[i][a] at i Nv + a. Hartree.
#pragma once

namespace qv {

// F += J[D], J[D]_pq = sum (pq|m) A (m'|rs) D_rs, D the density of the
// first nocc orbitals without the factor 2 (N x N, accumulated).
void rin_FJnnoo(double* F, const double* C, const double* R, const double* A, int M, int N, int nocc);
// F -= K[D], K_pq = sum_k (kp|m) A (m'|kq) over the first nocc orbitals.
void rin_FKnnoo(double* F, const double* C, const double* R, const double* A, int M, int N, int nocc);
// F = H + 2 J[D] - K[D] of the first nocc orbitals (N x N), the Fock
// matrix every method of the bench builds.
void rin_Fnn(double* F, const double* H, const double* C, const double* R, const double* A, int M, int N, int nocc);
// y += H_CIS x over the No active occupied orbitals Co and the Nv virtual
// ones Cv: H(ia, jb) = d_ij F_ab - d_ab F_ij + 2 (ia|jb) - (ij|ab), the
// fitted integrals, F the AO Fock matrix (N x N).
void rin_H1T1(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
              const double* A, int M, int N, int No, int Nv);
// The same product by direct sums over every basis and fit index (a slow
// reference of rin_H1T1).
void rin_H1T1_n10(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
                  const double* A, int M, int N, int No, int Nv);
// Prints "F:", the fitted Fock matrix H + 2J - K of the first nocc orbitals
// over all orbitals (packed); diagonal on the orbitals of the same fitted
// SCF. Snn, E and Enuc are not used.
void ri_r_EHF(const char* Snn, const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* E,
              double Enuc, int M, int N, int nocc);
// Builds the singlet CIS matrix over the No x Nv excitations of the active
// orbitals column by column (core orbitals in the Fock matrix only),
// diagonalises it and prints "E:" (excitation energies, ascending) and "C:"
// (eigenvectors as rows). E and flag are not used.
void ri_r_ECIS(const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* E, int M, int N, int Nc,
               int No, int flag);

}  // namespace qv
