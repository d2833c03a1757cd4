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

namespace qv {

// The records the CI step and its response share (roles as in ECASSCF).
struct CasscfTerms {
  const char *Hoo, *Roooo, *H1oo, *R1oooo, *D0, *P0, *D1, *P1, *TCI, *ECI, *FI, *F0, *F1, *Fnn1, *Dc, *D1nn, *Jt, *Kt,
      *R, *R1;
};

// 1/4 dE_w/dC (E_w = sum w_k E_k) against G of GCASSCF, and the derivative
// of G against its first-order change from YCASSCF (unit first-order
// orbitals), over the first nc + no orbitals, steps of 1e-4; prints "G:",
// "G0:", "H:", "H0:", "H-Ht:". Returns the largest of |G0| and |H0 - H|.
double test_GCASSCF(const char* H, const char* V, const char* C, const char* C1, const char* G, const char* G1,
                    double Enuc, double threshold, const CasscfTerms& t, const double* weights, int N, int nc, int no,
                    int na, int nb, int K, int m, int restricted, int explicit_ci);
// The orbital Hessian column by column from YCASSCF and mcG1vo (records
// "testX", "testY"); prints "X:", "Y:", "H:" and "H: max=" with H - H^T.
// Returns that largest asymmetry.
double test_GvoCASSCF(const char* V, const char* C, const char* C1, const char* G, const char* G1, const CasscfTerms& t,
                      const double* weights, int N, int nc, int no, int na, int nb, int K, int m, int nx, int U,
                      int restricted, int explicit_ci);

}  // namespace qv
