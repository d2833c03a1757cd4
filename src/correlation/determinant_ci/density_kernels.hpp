// Density kernels of the determinant CI: each adds, on the master, the
// contributions of one pair of blocks to the one-particle densities Da, Db
// (packed) and to the two-particle density D2 (pairs of pairs), summed over
// the index orderings of each slot and relative to the reference; ciD0
// completes them. Collective like the sigma kernels.
// Vector form: the ket block is block (ia, ib) of the ket vector, the bra block
// the named block of the bra vector; the lowering classes count both orders of
// their pair (factor 2), 00, a0 and b0 one.
// Matrix form: M holds one block of a symmetric determinant-space density
// matrix, rows block (ka, kb), columns the coupled block, M[I cols + J];
// off-diagonal blocks arrive doubled by the caller.
#pragma once

namespace qv {

void cin_D00(const double* bra, const double* ket, double* Da, double* Db, double* D2, int Na, int Nb, int n, int ia,
             int ib);                                                                              // bra (ia, ib)
void cin_Db0(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib);  // bra (ia-1, ib+1)
void cin_Da0(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib);  // bra (ia+1, ib-1)
void cin_D1a(const double* bra, const double* ket, double* Da, double* D2, int Na, int Nb, int n, int ia,
             int ib);  // bra (ia-1, ib)
void cin_D1b(const double* bra, const double* ket, double* Db, double* D2, int Na, int Nb, int n, int ia,
             int ib);  // bra (ia, ib-1)
void cin_D2aa(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib);  // bra (ia-2, ib)
void cin_D2ab(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib);  // bra (ia-1, ib-1)
void cin_D2bb(const double* bra, const double* ket, double* D2, int Na, int Nb, int n, int ia, int ib);  // bra (ia, ib-2)

void cin_D00nn(const double* M, double* Da, double* Db, double* D2, int Na, int Nb, int n, int ka, int kb);
void cin_Da0nn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb);              // columns (ka+1, kb-1)
void cin_D1ann(const double* M, double* Da, double* D2, int Na, int Nb, int n, int ka, int kb);  // columns (ka-1, kb)
void cin_D1bnn(const double* M, double* Db, double* D2, int Na, int Nb, int n, int ka, int kb);  // columns (ka, kb-1)
void cin_D2aann(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb);             // columns (ka-2, kb)
void cin_D2abnn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb);             // columns (ka-1, kb-1)
void cin_D2bbnn(const double* M, double* D2, int Na, int Nb, int n, int ka, int kb);             // columns (ka, kb-2)

}  // namespace qv
