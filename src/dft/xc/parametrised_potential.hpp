// The parametrised exchange-correlation potential of the names "VGGA",
// "VGGA#1" and "VT2" (vgga = 1): the Slater exchange potential of the
// density times a polynomial in bounded variables with the coefficients p of
// the functional descriptor. Evaluated by its own grid drivers, not by GGA.
//
// Point record: rho, drho/dx, drho/dy, drho/dz, tau (sum D grad phi . grad
// phi, no factor 1/2), q, w (q^2 <= rho w). c: the 32 parameters p(1) ...;
// n: the sizes of the descriptor, n[0 .. 2] powers per variable (1 to 8,
// checked by the reader of "dft"), n[4] the variant (0 VGGA, 1 VGGA#1, 2 VT2).
#pragma once

namespace qv {

// The potential V at one point (0 below rho = 1e-10).
void vxGGA(double* V, const double* point, const double* c, const int* n);
// Adds P dV/dc_k to g[k] for every parameter; below rho = 1e-10 sets P to 0
// and adds nothing.
void vxGGA_g(double* P, const double* point, double* g, const double* c, const int* n);

}  // namespace qv
