// Points on the isodensity surface of the SCF density, one per direction of
// a Lebedev sphere, with the surface element and outward normal of each.
#pragma once

namespace qv {

// Collective; the master writes 7n doubles to the points record (positions,
// surface weights in bohr^2, unit normals). fa: the value f and the probe
// exponent a (Part of the density search); n a Lebedev size; cutoff sets the
// basis extents. Prints the area, volume and centre of each pass.
void isodens(const char* molecule, const char* basis, const char* density, const char* points, const double* fa, int n,
             double tolerance, double cutoff);
// Gradients to unit outward normals in place; surface weights W_i = omega_i
// r_i^3 / (d_i . n_i) about the centre, *area their sum; returns the volume
// sum omega_i r_i^3 / 3 (a surface each ray from the centre crosses once).
double surfx(double* volume, double* area, double* weights, const double* centre, const double* points,
             double* gradients, const double* omega, int n);
// Least-squares fit of the n points by the real spherical harmonics of
// degrees 0 to L of their unit directions, weighted: prints S = (WY)^T Y,
// p = (WY)^T R, the eigenvalues of S, the coefficients c (K x 3, K = (L+1)^2),
// the points and the residuals R - Y c (3 x n).
void testssurf(const double* points, const double* directions, const double* weights, int n, int L);

}  // namespace qv
