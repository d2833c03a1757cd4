// Rotation-space kernels of the one-matrix orbital models, restricted
// open-shell form only (layout: rotation_space.hpp): orbital gradients of
// Fock-like pairs and coefficient gradients (FYx), first-order rotations by
// the orbital-energy denominators (XF), coefficient and density derivatives
// of rotations (DCx) and the change of the gradient under a rotation
// (FYxx). Sets of K items lie one after another.
#pragma once

namespace qv {

// X_k = -Y_k over the orbital-energy differences (the closed to virtual
// block halved); a rotation between orbitals of equal energies stays zero,
// their count printed in one line.
void qm_XF_1p(double* X, const double* Y, const double* e, int na, int nb, int n, int K);
// Y_k += gradient of (A_k, B_k) and of the coefficient gradient W_k (n n,
// dE/dc_p per orbital); each of A, B, W may be null.
void qm_FYx_1p(double* Y, const double* A, const double* B, const double* W, const double* C, int na, int nb, int n,
               int K);
// Cx_k = the first-order orbitals under X_k (overwritten); Px_k, Psx_k +=
// the density pair (either may be null).
void qm_DCx_1p(double* Px, double* Psx, double* Cx, const double* X, const double* C, int na, int nb, int n, int K);
// H[k M + m] += the gradient change of perturbation k under rotation X_m.
void qm_FYxx_1p(double* H, const double* X, const double* A, const double* B, const double* W, const double* C, int na,
                int nb, int n, int M, int K);

}  // namespace qv
