// The second-order occupied-virtual correction (second_order_vo.hpp,
// restricted open-shell form) as a function E2(T) of orbital-rotation
// amplitudes T: the reference orbitals C0 are rotated by U = 1 + k + k^2/2
// (k antisymmetric, k(u, l) = T(l, u) for a lower orbital l and an upper
// orbital u of the blocks sc, vc, vs of the restricted rotation vector),
// each space (closed nc, open ns, virtual) is made canonical in G again, and
// E2 is evaluated; with its gradient dE2/dT and, at T = 0, its second
// derivative along a direction. Orbitals orbital after orbital, n
// coefficients each; matrices packed over n.
#pragma once

namespace qv {

// e (n) and, when C is given, the rotated canonical orbitals C; with C null
// e_p = c0_p' F c0_p and T is not read.
void qm_CeT2osv_1p(double* e, double* C, const double* C0, const double* F, const double* T, int nc, int ns, int n);
// g = the gradient with respect to T of an energy whose gradient with
// respect to the orbitals C (qm_CeT2osv_1p's for the same C0, T) is W.
void qm_CeG2osv_1p(double* g, const double* W, const double* C, const double* C0, const double* T, int nc, int ns,
                   int n);
// E2(T) and g = dE2/dT (Fock pair Fc, Fs; canonical in G).
void qm_E2voT2_1p(double* E2, double* g, const double* T, const double* Fc, const double* Fs, const double* G,
                  const double* C0, int nc, int ns, int n);
// H = (d2E2/dT2) X at T = 0 (C0 canonical within each space in G).
void qm_E2voX0_1p(double* H, const double* X, const double* Fc, const double* Fs, const double* G, const double* C0,
                  int nc, int ns, int n);
// Checks printing the analytic values beside central differences (step
// 2^-16): the gradient at T = s times random numbers (T = 0 for s <= 0),
// and the second derivatives at T = 0, one unit direction after another.
void qm_E2voT2_test1_1p(const double* Fc, const double* Fs, const double* G, const double* C0, int nc, int ns,
                        double s, int n);
void qm_E2voT2_test2_1p(const double* Fc, const double* Fs, const double* G, const double* C0, int nc, int ns, int n);

}  // namespace qv
