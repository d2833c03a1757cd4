// The lowest roots from the Hamiltonian stored as a list of elements (record
// "ci.HI" of gci2_HI, one share per process): a block subspace iteration
// from the class-0 eigenvectors that adds, per iteration, one orthogonalised
// correction for every root not yet converged, and at every convergence, until
// two passes in a row lower no asked root, the configurations of low diagonal
// the subspace does not hold (gci_recheck).
#pragma once
#include <cstdint>

namespace qv {

// Roots into T (nroots x NT) and E (E0 included); X, Y, A the names of its
// scratch records. A root still above conv when the iteration ends says so in
// one line. Collective.
void DiskCI(const char* HI, const char* T, const char* E, const char* X, const char* Y, const char* A, double E0,
            double conv, int nroots, int64_t NT, int NT0);
// Packed leading n x n block of the stored matrix, on the master into M. Collective.
void gciHnnI(const char* HI, double* M, int n);
// The diagonal (n doubles) into record D on the master. Collective.
void gciEnI(const char* HI, const char* D, int64_t n);
// y_{k0+r} = H x_{k0+r}, r < k, vectors of n doubles in records X and Y on the master. Collective.
void gciHTnI(const char* HI, const char* X, const char* Y, int k0, int k, int64_t n);

}  // namespace qv
