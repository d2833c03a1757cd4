// Internally contracted CI (theory words CCI1, CCI2): per root the wave
// function is sum_mu X_mu tau_mu Psi0 over excitation operators applied to a
// fixed reference-space eigenvector Psi0, solved by a subspace iteration for
// C^T H C X = E C^T C X with C: X -> Psi.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Amplitudes of each class (L[k], k < nclass; L[nclass] their sum). Returns the total.
int64_t gci2_CX_count(int64_t* L, const ExcitationClass* classes, int nclass, int No, int Nf, int Nv);
// direction +1: CI vector g of record CI = C (amplitude vector h of record X);
// -1: amplitude vector h = C^T (CI vector g). C uses column r of record C0
// (the reference eigenvectors). Collective.
void gci2_CX(const char* CI, const char* X, const char* C0, const char* Ko, const int32_t* NTo,
             const ExcitationClass* classes, int Nm, int No, int Nf, int La, int Lb, int nclass, int g, int h, int r,
             int direction);
// Roots into T (nroots x NT) and E (E0 included). Root 0 is the lowest
// solution of its contracted space, a later root the solution with the
// largest weight on its own reference. The iteration runs in the
// orthonormalised operator space: each new direction is the residual mapped
// through the pseudo-inverse of the metric (directions with eigenvalues below
// 1e-12 of the largest dropped, in the metric and in the subspace), and a
// root whose projected CI residual is still above 1e-5 after 256 passes (or
// L) says so and ends the run without a result. Collective.
void gci2_ECCI(const char* Fm, const char* Rmm, const char* Ko, const char* T, const char* E, const int32_t* NTo,
               double E0, double conv, const ExcitationClass* classes, int Nm, int La, int Lb, int No, int Nf,
               int nclass, int nroots);

}  // namespace qv
