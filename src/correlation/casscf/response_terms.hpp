// First-order change of the CI step's quantities when the orbitals move by
// C1 = C kappa ("first-order orbitals"): densities, Fock matrices, active
// integrals and the half-transformed generalized Fock matrix G1. Without an
// explicit CI matrix the CI vectors are not relaxed (D1 = P1 = 0) unless the string
// CI's are asked to.
#pragma once

namespace qv {

// D1a = C_I C1_I^T + C1_I C_I^T, D1b = (C_A D0 C1_A^T + C1_A D0 C_A^T)/2, two packed matrices.
void mcD1nn(const char* D1nn, const char* C, const char* C1, const char* D0, int N, int nc, int no);
// H1 = C_A^T F^I C1_A + C1_A^T F^I C_A + C_A^T F1a C_A (packed no x no). Master only.
void mcH1oo(const char* H1, const char* FI, const char* F1, const char* C, const char* C1, int N, int nc, int no);
// R1_tu[m, v] = (m v1|tu) + (m v|t1 u) + (m v|t u1) from the Coulomb- and exchange-type records. Master only.
void mcR1nooo(const char* R1, const char* Jt, const char* Kt, const char* C1, int N, int nc, int no);
// [(tu), (vw)] = (t1 u|vw) + (t u1|vw) + (tu|v1 w) + (tu|v w1). Master only.
void mcR1oooo(const char* R1oooo, const char* R, const char* C1, int N, int nc, int no);
// One-electron part of G1: F0 C1_i + (F1b + Fnn1 + F1a) C_i for the inactive
// columns, [(F^I C1_A + F1a C_A) D0 + (F^I C_A) D1]/2 for the active ones.
void mcG1no(const char* G1, const char* FI, const char* F0, const char* F1, const char* Fnn1, const char* C,
            const char* C1, const char* D0, const char* D1, int N, int nc, int no, int same_state);
// The whole response (collective). On the explicit-matrix route the CI
// relaxes (E1FCINN over the stored vectors TCI and energies ECI: the weighted
// states, or without weights the states sA, sB); with respond the string
// CI's weighted states relax (string_ci_response); elsewhere D1 = P1 = 0.
void YCASSCF(const char* V, const char* C, const char* C1, const char* G1, const char* H1, const char* R1oooo,
             const char* Hoo, const char* Roooo, const char* D0, const char* P0, const char* D1, const char* P1, const char* FI, const char* F0,
             const char* F1, const char* Fnn1, const char* D1nn, const char* Jt, const char* Kt, const char* R,
             const char* R1, const char* TCI, const char* ECI, const double* weights, int N, int nc, int no, int na,
             int nb, int K, int m, int sA, int sB, int restricted, int explicit_ci, int respond = 0);

}  // namespace qv
