// Per-atom multipole, charge-model and r^-6 kernels of the QM model: an
// atom's multipole order and Cartesian moments from its density block
// (term 0: set 0 x set 0, term 1: set 0 rows x set 1 columns, row-major),
// the Fock block of Cartesian potentials (the adjoint), the solid-harmonic
// interaction matrix in the bond frame, the per-atom r^-6 coefficient and
// its potential, -1/r^6, and the charge-model pair values.
#pragma once

namespace qv {

int qm_Ldii(const double* list, int Lc, int L0, int term);
void qm_dLii(double* moments, const double* D, const double* list, int Lc, int L0, int n, int term);
void qm_vLii(double* F, const double* V, const double* list, int Lc, int L0, int n, int term);
// Solid-harmonic interaction matrix, (Lb + 1)^2 rows (degrees at j) by
// (La + 1)^2 columns (degrees at i), first index fastest, built in the bond
// frame (qm_Uij_l of models/qm/fock builds it from the model Hessian's
// multipole tensors, on a floor above this folder).
void qm_Uij_cl(double* U, const double* xi, const double* xj, int La, int Lb);
void qm_d6ii(double* c6, const double* block, const double* ag6, int L);
void qm_v6ii(double* block, double V, const double* ag6, int L);
void qm_d6i(double* c6, const double* populations, const double* ag6, int L);
void qm_v6i(double* vector, double V, const double* ag6, int L);
void qm_u6ij(double* out, const double* xi, const double* xj);
void qm_u6xij(double* out, const double* xi, const double* xj);
// Charge-model pair value with derivatives by x_i (order 0 one, 1 three,
// 2 six doubles), and the per-atom term's value.
void qm_Aij(double* out, const double* xi, const double* xj, const char* p, const double* Ai, const double* Aj,
            double cutoff, int order);
void qm_Udij(double* out, const double* xi, const double* xj, const char* p, const double* Ai, const double* Aj,
             double cutoff);

}  // namespace qv
