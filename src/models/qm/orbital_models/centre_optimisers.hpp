// Optimisers and checks of the orbital-centre functional over combined
// vectors: the coefficients (layout of C) followed, when the centres take
// part (flag != 0), by the centres (layout of r). Collective; data and
// prints on the master.
#pragma once

#include <cstdint>

namespace qv {

// Conjugate directions with Hessian products and a bracketing line search.
void qm_t_fCn_opt1(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms, double a,
                   double b, double we, double wf, double ws, double wc, double wr, double wq, double conv, int norb,
                   int flag, int maxit);
// Restricted-step Newton on the Hessian of the free parameters.
void qm_t_fCn_opt2(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms, double a,
                   double b, double we, double wf, double ws, double wc, double wr, double wq, int norb, int flag,
                   int maxit);
// Central differences (2^-16) of the gradient by every coefficient and centre.
void qm_t_fCn_test1(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms,
                    int norb, double a, double b, double we, double wf, double ws, double wc, double wr, double wq);
// The Hessian product along (D, dr) against the difference of gradients.
void qm_t_fCn_test2(const double* F, const double* C, const double* D, const double* r, const double* dr,
                    const double* R, double a, double b, double we, double wf, double ws, double wc, double wr,
                    double wq, const int32_t* offsets, int natoms, int norb);
// The full Hessian over all coefficients and centres and its spectrum.
void qm_t_fCn_test3(const double* F, const double* C, const double* r, const double* R, const int32_t* offsets,
                    int natoms, double a, double b, double we, double wf, double ws, double wc, double wr, double wq,
                    int norb);

}  // namespace qv
