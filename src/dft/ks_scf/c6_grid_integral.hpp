// The nonlocal dispersion report of the fitted SCF density (print key
// "VDW"): electrons on the coarse point set, a local-response molecular C6
// as a double sum over point pairs with its separable approximation, and
// the damped pairwise E6. Collective.
#pragma once

namespace qv {

void df6_print(const char* molecule, const char* fitbasis, const char* grid, const char* atomic, const char* alpha,
               const char* beta);
// X (3 per point), W, D (rho and gradient, 4 per point) of M points on the
// master; results on the master: N[0] all electrons, N[1] with the gradient
// cut-off, C6[0] the double sum, C6[1] its separable form, E6.
void df6_e(double* E6, double* C6, double* N, const double* X, const double* W, const double* D, int M);
// df6_print of the fitted SCF records (the post-SCF analysis calls it).
void vdw_print();

}  // namespace qv
