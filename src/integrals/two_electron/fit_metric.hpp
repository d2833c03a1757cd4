// Two-centre Coulomb integrals V_ab = (a|b) of one basis (the fit basis in
// practice), its products with vectors and its nuclear derivatives. Packed
// symmetric matrices (element (m, n), m >= n, at m(m+1)/2 + n); vector sets
// of count vectors of N values (element m of vector c at c N + m);
// gradients 3 per atom; packed Hessian over the coordinates 3 atom + k.
// Operator (kind, w): w <= 0 1/r; w > 0 and kind < 0 erfc(sqrt(w) r)/r;
// w > 0 and kind >= 0 the attenuated operator of that kind. Collective;
// inputs needed on the master only, outputs complete on the master only.
// Each returns the CPU time of its timer.
#pragma once

namespace qv {

struct BasisBlock;

// V (packed, overwritten) = (a|b); master alone.
double VbbNN(double* V, const BasisBlock* basis, int kind, double w);
// Y += V X, count vectors, 1/r; V is never formed.
double VbbDN(const BasisBlock* basis, const double* X, double* Y, int count);
// G += d/dR sum_c Y_c . (V X_c), operator (-1, w).
double VbbxDDN(double* G, const double* X, const double* Y, const BasisBlock* basis, int count, double w);
// O[c, q] (N values at (c 3 atoms + q) N) += (dV/dR_q) X_c, operator (-1, w).
double VbbxDN(double* O, const double* X, const BasisBlock* basis, int count, double w);
// G += d/dR sum_ab D_ab V_ab, D packed (both triangles implied).
double VbbxDNN(double* G, const double* D, const BasisBlock* basis, int kind, double w);
// H (packed) += d2/dR dR sum_c Y_c . (V X_c), 1/r.
double VbbxyDDN(double* H, const double* X, const double* Y, const BasisBlock* basis, int count);

}  // namespace qv
