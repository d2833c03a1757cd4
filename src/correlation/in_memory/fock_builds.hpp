// Coulomb and exchange matrices from the in-memory list of unique
// two-electron integrals (packed (ij|kl), pairs IJ >= KL, as STVmem leaves it).
#pragma once

namespace qv {

// J (a = n(n+1)/2) = Coulomb matrix of 2D, K = minus the exchange matrix of
// D; both cleared first. Closed-shell Fock matrix: H + J + K (hartree).
void FJKrM(double* J, double* K, const double* D, const double* ERI, int n);
// J = Coulomb matrix of DA + DB, KA and KB = minus the exchange matrices of
// DA and DB; all cleared first. Spin Fock matrices H + J + KA, H + J + KB.
void FJKuM(double* J, double* KA, double* KB, const double* DA, const double* DB, const double* ERI, int n);

}  // namespace qv
