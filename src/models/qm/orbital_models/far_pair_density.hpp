// The D0C test of the QM bench: occupied orbitals whose density has no
// elements between atoms at least r0 apart (far pairs), by a penalty model
// tr(F P) + w sum P_far^2 over occupied-virtual rotations, or by multipliers
// U on the far pairs maximising the occupied eigenvalue sum of F + S(U).
// Far-pair vectors hold one value per packed index of the list; S(v) is the
// packed matrix with v at those positions; rotations X(a, i) at a + nv i.
#pragma once

#include <cstdint>

namespace qv {

// Collective driver: mode 0 the penalty check, 1 the penalty continuation
// (w = 1 .. 512) then the multipliers, others the multipliers from U = 0.
void qm_t_D0Ctest(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int mode, double r0);
// The far-pair list (packed indices, pairs of atoms j < i with distance
// >= r0) into list unless null; returns its length.
int qm_t_ijr(int32_t* list, const double* xyz, const int32_t* offsets, int natoms, double r0);
// The largest interatomic distance.
double qm_t_rmax(const double* xyz, int natoms);
// Collective: the penalty energy and its rotation gradient (u = w P_far).
void qm_t_EwC(double* E, double* G, const double* F, const double* C, double* u, const int32_t* list, int n, int No,
              int L, double w);
// Collective: the derivative of that gradient along X.
void qm_t_EwCx(double* Y, const double* F, const double* C, const double* X, const int32_t* list, int n, int No, int L,
               double w);
// Collective restricted Newton minimisation of the penalty energy.
void qm_t_EwC_opt(double* C, const double* F, double* u, const int32_t* list, int n, int No, int L, int maxit,
                  double w, double conv);
// Collective central-difference check (angle step 2^-16).
void qm_t_EwC_test(const double* F, const double* C, const int32_t* list, int n, int No, int L, double w);
// Collective: the occupied eigenvalue sum of F + S(U) and its gradient
// 2 P_far; flag != 0 keeps the orbitals in the order of the current ones.
void qm_t_E0C(double* E, double* G, double* C, double* e, const double* F, const double* U, const int32_t* list, int n,
              int No, int L, int flag);
// Collective: the first-order change of that gradient along X; a degenerate
// occupied-virtual pair ends the run with one line naming it.
void qm_t_E0Cx(double* Y, const double* C, const double* e, const double* X, const int32_t* list, int n, int No,
               int L);
// Collective Newton maximisation over U.
void qm_t_E0C_opt(double* E, double* C, double* e, const double* F, double* U, const int32_t* list, int n, int No,
                  int L, int maxit, int flag, double conv);
// Collective: the k orbitals Cb diagonalised in F + S(U); printed.
void qm_t_E0C_diag(double* Cb, double* eb, const double* F, const double* U, const int32_t* list, int n, int k, int L);

}  // namespace qv
