// Contractions of a dense four-index block V(i, j, k, l) (i fastest, at
// i + n_i (j + n_j (k + n_k l))) with a density block over one index of each
// pair, and the product fills of two density blocks over such a block. All
// outputs are added to.
#pragma once

namespace qv {

void qm_VijklDjl(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl);  // F(i,k) += V D(j,l)
void qm_VijklDik(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl);  // F(j,l) += V D(i,k)
void qm_VijklDil(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl);  // F(j,k) += V D(i,l)
void qm_VijklDjk(const double* V, const double* D, double* F, int ni, int nj, int nk, int nl);  // F(i,l) += V D(j,k)
// P(i,j,k,l) += x M(i,k) D(j,l); x D(i,k) M(j,l); x D(i,l) M(j,k); x M(i,l) D(j,k).
void qm_PijklDjl(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x);
void qm_PijklDik(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x);
void qm_PijklDil(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x);
void qm_PijklDjk(double* P, const double* D, const double* M, int ni, int nj, int nk, int nl, double x);

}  // namespace qv
