// Composite operations of the internal-coordinate optimiser: the change of
// the internal gradient along an internal step, the transport of the
// Cartesian Hessian to a new structure, and the non-redundant directions.
// Notation of b_matrix.hpp; packed matrices are lower triangles by rows.
#pragma once
#include <cstdint>

namespace qv {

// out (K) = W (B G^-1 d + E1 c), the first-order change of the internal
// gradient for the internal step y with curvature terms (a = G^-1 g,
// E1 = D2B(a), c = G^-1 B^T W y, E2 = D2B(c), d = H c - E1^T W B c
// - B^T W E1 c - E2^T W B a + E1^T W y). Ginv: packed G^-1, or null for
// CoordInv at positions.
void CoordHdR(double* out, const double* y, const double* H, const double* g, const double* Ginv,
              const double* positions, const double* B, const double* B2, const double* w, const int32_t* list,
              int ncart, int K);
// Hnew (packed) = the Cartesian Hessian Hold (packed, old structure, gradient
// g) carried to the new structure through the internal coordinates; P is the
// packed generalised inverse of the old metric.
void CoordHxxn(double* Hnew, const double* Hold, const double* g, const double* P, const double* q_old,
               const double* B_old, const double* B2_old, const double* q_new, const double* B_new,
               const double* B2_new, const double* w, const int32_t* list, int ncart, int K);
// count (*count) directions V (room for ncart x ncart) spanning the space the
// coordinates describe, each u/sqrt(lambda) of B^T W B; with nfix constraint
// vectors C (K doubles each) the coupling to the constraint space is removed
// and the constraint directions sorted last. Dependent constraints print
// their overlaps and stop. With the positions given, a list with axis bends
// (CoordAxisBends) gets directions without rigid motion: the rotations those
// bends see weakly would be variables of Cartesian length 1/sqrt(w sin^2).
void CoordVN3(double* V, const double* B, const double* w, const double* C, const int32_t* list, int* count,
              int ncart, int K, int nfix, const double* positions = nullptr);

}  // namespace qv
