// The per-atom rotation parametrisation of the hybrid orbitals: block i of
// a block-diagonal store (one pointer per block, n_i x n_i by columns,
// n_i = offsets[i+1] - offsets[i]) is C0_i R(t_i), R the product of plane
// rotations of the block's angle segment (pair (j, k), j < k, at
// k(k-1)/2 + j; segments in block order), or an exponential polynomial of
// the generator K (K(k, j) = x_jk, K(j, k) = -x_jk). Gradients with respect
// to the blocks, G_i = dE/dC_i, turn into angle gradients through
// A(M)_jk = M(k, j) - M(j, k), the adjoint of K. X = K(x_i), Y = K(y_i),
// T = K(t_i), P = C0_i' G_i (C_i' G_i where the block is C). Outputs may be
// the input store C0.
#pragma once

#include <cstdint>

namespace qv {

// C = C0 R(t); Cx (or null) = C0 R'(t)[x].
void qm_Ctaa_1p(double* const* C, double* const* Cx, const double* const* C0, const double* t, const double* x,
                const int32_t* offsets, int n);
// C = Gram-Schmidt of C0 (I + T + T^2/2), columns in order.
void qm_Ct2aa_1p(double* const* C, const double* const* C0, const double* t, const int32_t* offsets, int n);
// C = C0 (I + T + T^2/2 + T^3/6), not orthonormalised.
void qm_Ct3aa_1p(double* const* C, const double* const* C0, const double* t, const int32_t* offsets, int n);
// Cx = C0 X.
void qm_Cxaa_1p(double* const* Cx, const double* const* C0, const double* x, const int32_t* offsets, int n);
// Cxx = C0 (XY + YX) / 2.
void qm_Cxxaa_1p(double* const* Cxx, const double* const* C0, const double* x, const double* y, const int32_t* offsets,
                 int n);
// Cx = C0 [Y + (YT + TY)/2 + (YT^2 + TYT + T^2 Y)/6].
void qm_Cx3aa_1p(double* const* Cx, const double* const* C0, const double* y, const double* t, const int32_t* offsets,
                 int n);
// Cxx = C0 [(XY + YX)/2 + ((XT + TX) Y + (YT + TY) X)/6], T = 0 for t null.
void qm_Cxx3aa_1p(double* const* Cxx, const double* const* C0, const double* x, const double* y, const double* t,
                  const int32_t* offsets, int n);
// g += A(C' G).
void qm_Gaa_1p(double* g, const double* const* G, const double* const* C, const int32_t* offsets, int n);
// g += A((X' P + P X') / 2).
void qm_Gx2aa_1p(double* g, const double* const* G, const double* const* C, const double* x, const int32_t* offsets,
                 int n);
// g = A(C' Gx) (+ the exact form's curvature at zero angles along x when x
// is given); segments overwritten.
void qm_Gxaa_1p(double* g, const double* const* Gx, const double* const* G, const double* const* C, const double* x,
                const int32_t* offsets, int n);
// g = A(M), M the adjoint of the third-order form's derivative at T on P.
void qm_Gt3aa_1p(double* g, const double* const* G, const double* const* C0, const double* t, const int32_t* offsets,
                 int n);
// g += A(dM), the change of that M along y (T = 0 for t null).
void qm_Gx3aa_1p(double* g, const double* const* G, const double* const* C0, const double* y, const double* t,
                 const int32_t* offsets, int n);
// g += A((X' P Y' + Y' P X' + (XY + YX) P + P (XY + YX)') / 6).
void qm_Gxx3aa_1p(double* g, const double* const* G, const double* const* C0, const double* x, const double* y,
                  const int32_t* offsets, int n);
// Same-group pairs: both orbitals of a block in one group of mapA (and of
// mapB, mapA when null; two int32 per global orbital, the group second).
// mode 0 selects them, other modes the rest. t0 zeroes the selected angles,
// it0 lists their global indices; both return the count.
int qm_t0Caa(double* t, const int32_t* offsets, const int32_t* mapA, const int32_t* mapB, int n, int mode);
int qm_it0Caa(int32_t* list, const int32_t* offsets, const int32_t* mapA, const int32_t* mapB, int n, int mode);

// Distributed forms: a block (or angle segment) is computed on the process
// owner[i] only and cleared on every other, so that a sum over the
// processes gives the whole result.
void qm_Ctaa(double* const* C, double* const* Cx, const double* const* C0, const double* t, const double* x,
             const int32_t* offsets, const int32_t* owner, int n);
void qm_Cxaa(double* const* Cx, const double* const* C0, const double* x, const int32_t* offsets, const int32_t* owner,
             int n);
void qm_Gaa(double* g, const double* const* G, const double* const* C, const int32_t* offsets, const int32_t* owner,
            int n);
void qm_Gxaa(double* g, const double* const* G, const double* const* Gx, const double* const* C, const double* x,
             const int32_t* offsets, const int32_t* owner, int n);
// g = rot2Cag(C0' G, t); with gx also gx = rot2Cagx(C0' G, t, x) + rot2Cag(C0' Gx, t).
void qm_Gtaa(double* g, double* gx, const double* const* G, const double* const* Gx, const double* const* C0,
             const double* t, const double* x, const int32_t* offsets, const int32_t* owner, int n);
// t = the angles of each owned block (a proper rotation is reproduced).
void qm_tCaa(double* t, const double* const* C, const int32_t* offsets, const int32_t* owner, int n);

}  // namespace qv
