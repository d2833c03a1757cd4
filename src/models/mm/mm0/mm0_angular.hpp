// MM0 many-body angular factors of one three-atom (two arms at a vertex) or
// four-atom (three arms at a centre) tuple, with gradients (3 per atom) and
// Hessian blocks (diagonal blocks packed in six, off-diagonal blocks nine
// row by row, rows of the first-named atom), written, not added. Arm radial
// factors f(r; alpha, rho, cut) are mm0_fpe0.
#pragma once

namespace qv {

// Arms rJ = xJ - xI, rK = xK - xI: E = fJ fK sum_n C_n P_n(cos), C_n = t_n +
// alphaJ alphaK t_(n+4) (RJ - rhoJ)(RK - rhoK). Gradients with gJ; Hessian
// blocks (J,J), (K,J), (K,K), (I,J), (I,K), (I,I) with gJ and HJJ.
void mm0_fijk(double* E, double* gJ, double* gK, double* gI, double* HJJ, double* HKJ, double alphaJ, double alphaK,
              double rhoJ, double rhoK, double cutJ, double cutK, double* HKK, double* HIJ, double* HIK, double* HII,
              const double* xJ, const double* xK, const double* xI, const double* t);
// Arms a = xJ - xI, b = xK - xI, c = xL - xI: E = fJ fK fL (p0 + p1 T^2 /
// (2 Ra^2 Rb^2 Rc^2)), T = a.(b x c). Blocks in the atom order L, J, K, I.
void mm0_fijkl(double* E, double* gL, double* gJ, double* gK, double* gI, double* HLL, double alphaL, double alphaJ,
               double alphaK, double rhoL, double rhoJ, double rhoK, double cutL, double cutJ, double* HJL, double* HJJ,
               double* HKL, double* HKJ, double* HKK, double* HIL, double* HIJ, double* HIK, double* HII,
               const double* xL, const double* xJ, const double* xK, const double* xI, const double* p, double cutK);

}  // namespace qv
