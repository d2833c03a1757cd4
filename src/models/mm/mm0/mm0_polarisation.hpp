// What the polarisable MM0 sub-models share of their second derivatives.
#pragma once
#include <cstdint>

#include "models/mm/mm0/mm0_request.hpp"

namespace qv {

// Completes the packed charge second derivatives H2p (one-atom and
// response-block parts) with the polarisation's change of the multipoles
// per unit charge, and forms the polarisability sym(D Y_F) + sym(Z_F^T R')
// + 2 sym(dq_F^T phi_F) with the charge flow of the transfer matrix A and
// its pseudo-inverse Mp (zeros: the multipole part alone). keep (N N + 12 N,
// optional) receives H2 (dense), R', Z_F, dq_F and phi_F.
void mm0_polarisation_response(double* pol, double* H2p, const double* al, const double* al1, const double* b,
                               const double* c, const double* Vm0, const double* Vmm, const double* Dm,
                               const double* R, const double* A, const double* Mp, const int32_t* l, int N, int M,
                               bool vmm, double* keep);

// What the coordinate second derivatives read of the evaluation.
struct Mm0CoordinateTerms {
  const Mm0Request& q;
  const int32_t *t, *l, *nb, *codes;
  int W;
  const double* K;
  int N, M;
  bool vmm;
  const double *al, *al1, *Wb, *b, *c, *p, *d, *qq, *qp, *u, *x, *phi, *dq2, *Vdq2, *up, *X, *Wv, *Wh;
  const double *A, *V, *Mp, *Vm0, *Vmm, *Dm, *R, *keep;
  const double* Bc;  // sub-model 1: the constrained kernel (null: the transfer matrix of sub-model 2)
};

// The Hessian and dipole derivatives over the coordinates: the multipoles'
// change at fixed charges, then the charges' (through the transfer variables
// of sub-model 2, or the constrained kernel Bc of sub-model 1).
void mm0_coordinate_second_derivatives(const Mm0CoordinateTerms& z);

}  // namespace qv
