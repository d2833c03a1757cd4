// The distance-weighted localisation functional of orbital rotations (the
// Cz test): x sum_k sum_{a>b} (1 - z_ab) p_ak p_bk over the atomic
// populations p of the orbitals, plus a Fock term selected by m (m > 0 the
// energy of the first m orbitals, m < 0 the squared couplings of all, 0
// none); derivatives with respect to the pair angles at zero, pair (i, j),
// i < j, at j (j - 1) / 2 + i.
#pragma once

#include <cstdint>

namespace qv {

// Master. Adds the penalty of one orbital c and its coefficient gradient.
void qm_t_fccz(double x, double* f, double* g, const double* c, const double* z, const int32_t* offsets, int natoms);
// Master. Adds the penalty's Hessian (at c) times the direction d to h.
void qm_t_fxccz(double x, double* h, const double* d, const double* c, const double* z, const int32_t* offsets,
                int natoms);
// Collective. *f and the angle gradient G (M (M - 1) / 2) of the M orbitals C.
void qm_t_fCCz(double x, double* f, double* G, const double* C, const double* F, const double* z,
               const int32_t* offsets, int M, int m, int natoms);
// Collective. The angle Hessian (its symmetric part) times the pair vector d.
void qm_t_fxCCz(double x, double* Hd, const double* d, const double* C, const double* F, const double* z,
                const int32_t* offsets, int M, int m, int natoms);
// Collective restricted Newton minimisation turning C in place, at most
// maxit iterations, converged when the largest angle gradient is at most
// threshold.
void qm_t_fCCz_opt2(double* C, const double* F, const double* z, const int32_t* offsets, int M, int m, double x,
                    double threshold, int natoms, int maxit);
// Collective: the penalty alone (x = 1, m = 0), threshold 2^-16, 256 iterations.
void qm_t_fCCz_opt2_penalty(double* C, const double* z, const int32_t* offsets, int M, int natoms);
// Collective central-difference check (angle step 2^-16) of the gradient and
// Hessian products at C.
void qm_t_fCCz_test(const double* C, const double* F, const double* z, const int32_t* offsets, int M, int m, double x,
                    int natoms);
// Master. The pair penalties (1 - z_ab) p_a p_b of one orbital.
void qm_t_Cz_print(const double* c, const double* z, const int32_t* offsets, int natoms);

}  // namespace qv
