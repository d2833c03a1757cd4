// Orbital rotation by the exponential of an antisymmetric generator built
// from rotation amplitudes, and its power-series check. Orbital records are
// n x n, first index fastest, one orbital per column.
#pragma once

namespace qv {

// U = U0 exp(kappa) (master), kappa antisymmetric over core (Nc), occupied
// (No), virtual (Nv) orbitals: kappa(Nc+i, k) = Xoc_ik, kappa(Nc+No+a, k) =
// Xvc_ak, kappa(Nc+No+a, Nc+i) = Xvo_ai and their negated mirrors; Xoc, Xvc
// may be null. Collective (products and the diagonalisation of kappa^2).
void expTvo(const char* U, const char* U0, const char* Xoc, const char* Xvc, const char* Xvo, int n, int Nc, int No,
            int Nv);
// E = sum_{k=0}^{23} A^k / k! for an n x n A in memory (one process).
void test_expT(double* E, const double* A, int n);

}  // namespace qv
