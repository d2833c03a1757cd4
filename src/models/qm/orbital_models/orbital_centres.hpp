// Orbital centres and window weights for one orbital with atom populations
// q: the window weight w(d) = (1 - s(x)) / 2, x = (2 / d1)(d - d0 + d1) - 1
// (s the smooth step of f01exp), 1 within d0 - d1 and 0 from d0 on; the
// plain centre sum q X / Q; the self-consistent centre R = sum f X / sum f
// with f = w(|R - X|)^2 q, found by restricted Newton steps on
// z(R) = R - B / S, with the derivatives of R by the populations by
// implicit differentiation. Coordinates in bohr, 3 per atom; 3 x 3 matrices
// column by column; packed 3 x 3 pairs in the order xx, yx, yy, zx, zy, zz.
#pragma once

#include <cstdint>

namespace qv {

// w of the point a seen from the atom at b, with dw = dw/da and d2w packed.
void qm_oij(double* w, double* dw, double* d2w, const double* a, const double* b, double d0, double d1);
// The plain centre: weights (and their derivatives) of the atoms about it,
// r_A = dR/dq_A and, with p, the terms p_A, s_A of the second derivative.
void qm_ro0n(double* w, double* g, double* h, double* r, double* p, double* s, double d0, double d1,
             const double* xyz, const double* q, int natoms);
// The residual z at R with J = dz/dR and K = d2z/dR dR (18 doubles).
void qm_zron(double* z, double* J, double* K, const double* R, const double* xyz, const double* q, double d0,
             double d1, int natoms);
// The population derivatives of the residual at R: dz/dq_A, the terms
// p_A, s_A of d2z/dq dq and V_A = d2z/dq_A dR.
void qm_z1ron(double* w, double* g, double* h, double* zq, double* p, double* s, double d0, double d1, double* V,
              const double* R, const double* xyz, const double* q, int natoms);
// The self-consistent centre R (from the atom of largest population when
// start != 0) with its weights and derivatives; 0 when converged, else -1.
int qm_ron(double* w, double* g, double* h, double* r, double* p, double* s, double d0, double d1, double* u,
           double* V, double* W, double* R, const double* xyz, const double* q, int natoms, int start);
// Central-difference checks of the residual's derivatives by R and of the
// centre's derivatives by the populations; printed.
void qm_zron_test(const double* R, const double* xyz, const double* q, int natoms, double d0, double d1);
void qm_ron_test(double* R, const double* xyz, double* q, int natoms, double d0, double d1);

}  // namespace qv
