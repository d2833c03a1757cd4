// The four-atom torsion term of the MM0 family for a chain i-k-l-j (k-l the
// central bond), with first and second derivatives; positions in bohr.
#pragma once

namespace qv {

// E = f0 f1 f2 [C0 + C1 F/D + C2 (2F^2 - G)/D^2 + C3 F (4F^2 - 3G)/D^3]
//   = f0 f1 f2 sum_n Cn s^n cos(n phi), with d1 = xi - xk, d0 = xk - xl,
// d2 = xj - xl, p = d1 x d0, q = d2 x d0, F = p.q, G = |p|^2 |q|^2,
// D = r1 r2 r0^2, Cn = u_n + lambda u_(n+4) r0 (lambda = b0 when b0 > 0, else
// 1) and radial factors f = mm0_fpe0(r; b, c, e) of the bonds i-k (1), j-l
// (2) and k-l (0). Gradients when gi is given, the ten blocks (packed block
// order over i, j, k, l; the block of a later atom b with an earlier a holds
// d2E/dx_b dx_a row by row) when gi and Hii are given.
void mm_fiklj(double* E, double* gi, double* gj, double* gk, double* gl, double* Hii, double b1, double b2, double b0,
              double c1, double c2, double c0, double e1, double e2, double* Hij, double* Hjj, double* Hik,
              double* Hjk, double* Hkk, double* Hil, double* Hjl, double* Hkl, double* Hll, const double* xi,
              const double* xj, const double* xk, const double* xl, const double* u, double e0);

}  // namespace qv
