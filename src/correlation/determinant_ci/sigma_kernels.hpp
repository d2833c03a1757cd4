// Sigma kernels of the determinant CI: each adds (H - E0) between one pair of
// blocks of a CI vector into the target block, on the master. Collective: all
// processes call with the same integers; off the master the arrays may be null.
// (ia, ib) are the levels of the block the sigma driver visits (the source for
// 00, a0, b0 and the lowering classes, the target for the raising classes).
// Fa, Fb: reference Fock matrices (packed); V: (pq|rs) as pairs of pairs.
#pragma once

namespace qv {

void cin_H00(double* sigma, const double* C, const double* Fa, const double* Fb, const double* V, int Na, int Nb,
             int n, int ia, int ib);  // (ia, ib) -> (ia, ib)
void cin_Ha0(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia, ib) -> (ia+1, ib-1)
void cin_Hb0(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia, ib) -> (ia-1, ib+1)
void cin_H1a(double* target, const double* source, const double* Fa, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia, ib) -> (ia-1, ib)
void cin_Ha1(double* target, const double* source, const double* Fa, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia-1, ib) -> (ia, ib)
void cin_H1b(double* target, const double* source, const double* Fb, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia, ib) -> (ia, ib-1)
void cin_Hb1(double* target, const double* source, const double* Fb, const double* V, int Na, int Nb, int n, int ia,
             int ib);  // (ia, ib-1) -> (ia, ib)
void cin_H2aa(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia, ib) -> (ia-2, ib)
void cin_H2ab(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia, ib) -> (ia-1, ib-1)
void cin_H2bb(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia, ib) -> (ia, ib-2)
void cin_Haa2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia-2, ib) -> (ia, ib)
void cin_Hab2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia-1, ib-1) -> (ia, ib)
void cin_Hbb2(double* target, const double* source, const double* V, int Na, int Nb, int n, int ia,
              int ib);  // (ia, ib-2) -> (ia, ib)

}  // namespace qv
