// What the polarisable MM0 sub-models share of their second derivatives.
#pragma once
#include <cstdint>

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

}  // namespace qv
