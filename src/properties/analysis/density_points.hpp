// The electron density (or a Gaussian-probe density) of a packed density
// matrix at single points: value with derivatives, a Newton search onto a
// level surface, and the principal curvatures of that surface. Bohr, e/bohr^3.
#pragma once

namespace qv {

struct BasisBlock;

// Value and gradient (x, y, z) at the point, the Hessian (xx, xy, yy, xz, yz,
// zz) when H is not null. a <= 0: rho = sum D phi phi; a > 0: the probe density
// sum D s s with s_mu the overlap of mu with exp(-a |r - P|^2). D packed over
// the basis, whose extents bfsiz has set. Local to the caller.
void densfunc(double* value, double* g, double* H, const double* P, const BasisBlock* basis, const double* D, double a);
// Moves P onto rho = f: mode 0 (or no direction) along the gradient, > 0
// along d (1: turned downhill each step, 2: as given), < 0 within the plane
// normal to d. Returns 1 when a step falls within the tolerance, 0 after
// the iterations; g (or null) receives the last gradient.
int densval(double* P, const double* d, double* g, const BasisBlock* basis, const double* D, int mode, double f,
            double a, double tolerance, int iterations, int print);
// Frame (first and second principal directions, outward normal) and the two
// principal curvatures (ascending; -1/r on a sphere of radius r) of the
// level surface through P.
void denscurv(double* frame, double* curvatures, const double* P, const BasisBlock* basis, const double* D, double a);
// rho, its gradient, Hessian and third derivatives (xxx, xxy, xyy, yyy, xxz,
// xyz, yyz, xzz, yzz, zzz, into t: 10), and phi = |grad rho|^2 / 2 with its
// gradient and Hessian.
void dens1func(double* rho, double* g, double* H, double* t, double* phi, double* phi_g, double* phi_H, const double* P,
               const BasisBlock* basis, const double* D);

}  // namespace qv
