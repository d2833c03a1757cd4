// The C0 window functional (cE = 0, cF = 1) as a function of m x m mixing
// parameters X ((q, r) at q m + r) of reference orbitals C0: orbital q of
// C = C0 (1 + T(X)) is c0_q + sum_r T(q, r) c0_r, T(q, r) = X(q, r) - X(r, q)
// and T(r, q) = X(q, r) + X(r, q) for q < r (symmetric mixing above the
// diagonal, rotation below it). Collective where it multiplies.
#pragma once

#include <cstdint>

namespace qv {

// C = C + C T(X) (C as on entry).
void qm_t_xC0(double* C, const double* X, int n, int m);
// Windowed orbitals linearised at C0 from given w (n x m), A, B (3n x m):
// f, the gradient GX and (unless null) the diagonal Hessian estimate D.
void qm_t_fC0X(double* f, double* GX, double* D, const double* X, const double* F, const double* C0, double cS,
               double cW, const double* w, const double* A, const double* B, int n, int m);
// The same on a square basis (m functions) with exact windows about the
// centres R (updated).
void qm_t_fC0oX(double* f, double* GX, double* D, const double* X, const double* F, const double* C0, double d0,
                double d1, double cS, double cW, double* R, const double* xyz, const int32_t* offsets, int m,
                int natoms);
// Master: the pair terms of the value at C and the exact first (G2) and
// second (H2) derivatives of each pair term along its two parameters.
void qm_t_fC0hX(double* f, double* G2, double* H2, const double* F, const double* C, const double* w, double cS,
                const double* A, const double* B, int n, int m);
// Central-difference checks (1e-4) of the coefficient and mixing forms.
void qm_t_fC0o_test(const double* F, double* C, double* R, const double* xyz, const int32_t* offsets,
                    const int32_t* pivot, double d0, double d1, double cE, double cF, double cS, double cW, int n,
                    int m, int natoms);
void qm_t_fC0X_test(const double* F, const double* C0, const double* w, const double* A, const double* B, int n,
                    double cS, double cW, int m);
void qm_t_fC0oX_test(const double* F, const double* C0, double* R, const double* xyz, const int32_t* offsets, int m,
                     double d0, double d1, double cS, double cW, int natoms);

}  // namespace qv
