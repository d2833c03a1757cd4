// Hartree-Fock equations with stored four-index integrals by DIIS
// extrapolation of Fock matrices (closed shell, restricted open shell,
// unrestricted). Collective; the master prints one line per pass.
#pragma once

namespace qv {

// Record names as for EHFI, then the six DIIS records (Fock alpha, beta,
// error alpha, beta, reference orbitals alpha, beta), created and freed
// here; M stored vectors, L passes before the final one. Works on the
// orbital records in place. Prints " converged!" when the error norm drops
// below the threshold and " SCF not converged" when the limit ends the
// passes first; the last pass diagonalises its own Fock matrix alone.
void EHFI_diis(const char* S, const char* H, const char* X, const char* V, const char* Ca, const char* Cb,
               double threshold, const char* ea, const char* eb, const char* Da, const char* Db, const char* Fa,
               const char* Fb, const char* D, const char* W, const char* FJ, const char* diisFa, const char* diisFb,
               const char* diisGa, const char* diisGb, const char* diisCa, const char* diisCb, double* e, double* e1,
               double* ej, double* ex, const double* enuc, int na, int nb, int n, int restricted, int M, int L);

}  // namespace qv
