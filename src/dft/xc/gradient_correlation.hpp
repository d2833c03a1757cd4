// Gradient-corrected correlation (PBE, LYP), the local part of LYP, and the
// local terms that accompany a nonlocal C6 model (VV10's beta, VV1). Each
// adds its derivatives to the blocks of GGA (point_evaluator.hpp) up to the
// order and returns its energy density; blocks above the order may be null.
// ua, ub: the form variables (density, gradient) of each spin.
#pragma once

#include "dft/xc/gradient_blocks.hpp"
#include "dft/xc/local_correlation.hpp"

namespace qv {

// rho (eps_c + w H): PBE correlation with PW92 inside; the weight multiplies
// the gradient term H only.
double corPBE(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order);
// w times LYP correlation (the form without Laplacian terms); 0 when either
// density is below 1e-10.
double corLYP(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order);
// The gradient-free part of LYP (densities only).
double corLYP0(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb,
               double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order);
// corPBE for orders 0 to 2 as partials in (rho_a, rho_b, s_aa, s_ab, s_bb)
// added to P (sigma = s_aa + 2 s_ab + s_bb, the total gradient squared);
// c: cube_roots(rho_a, rho_b) (local_correlation.hpp), also below.
double corPBE_partials(LowPartials& P, double rho_a, double rho_b, double sigma, double w, int order,
                       const CubeRoots& c);
// w times corLYP (gradient true) or times its gradient-free part corLYP0
// (false) for orders 0 to 2, added to P; 0 below the same threshold.
double corLYP_partials(LowPartials& P, double rho_a, double rho_b, double s_aa, double s_ab, double s_bb, double w,
                       bool gradient, int order, const CubeRoots& c);

// rho beta, beta = (1/32) (3/b^2)^(3/4): the local constant of VV10.
double corVV0(const double* ua, const double* ub, double* v1a, double* v1b, int order, double b);
// K rho^(5/4), K = 3^(7/4) pi^(5/4) / (2^(13/2) p^3): the local term of VV1,
// with derivatives to third order.
double corVV1(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double p,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order);

}  // namespace qv
