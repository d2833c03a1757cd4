// Products with the H0 model Hessian and the model Newton step, without
// storing H0, over all processes. Cartesian vectors are 3n doubles; a set of
// m vectors is stored vector after vector.
#pragma once
#include <cstdint>

namespace qv {

// Y = (H0 + shift I) X for m vectors. Collective; Y, X, xyz and Z are read
// and written on the master.
void mm_H0x_n1(double* Y, const double* X, const double* xyz, const int32_t* Z, int n, int m, double shift);
// y approximately solves (H0 + shift I) y = -g by conjugate gradients, until
// the largest atomic length of the last correction is at most tolerance or
// after maxIterations passes; prints one line on the master. Collective.
void mm_H0y_n1(double* y, const double* g, const double* xyz, const int32_t* Z, int n, int maxIterations, double shift,
               double tolerance);
// Y += the product with X of the terms this process owns (domain[atom] ==
// Iproc): stretches by their higher atom, bends by the apex, out-of-plane
// terms by the centre, torsions by the higher atom of the central bond, over
// the stretch, bend and far neighbour lists (no self entries).
void mm_H0x_p(double* Y, const double* X, const double* xyz, const double* const* rows, const int32_t* stretchColumns,
              const int32_t* bendColumns, const int32_t* farColumns, const int32_t* stretchOffsets,
              const int32_t* bendOffsets, const int32_t* farOffsets, const int32_t* domain, int n, int m);

}  // namespace qv
