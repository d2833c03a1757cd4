// Products with the Wilson B matrix of a coordinate list and the
// transformations between Cartesian and internal coordinates built on them.
//
// ncart = 3 N doubles per Cartesian vector; K entries of the list, one double
// each per internal vector. B: the CoordB rows of the list (12 doubles each,
// atoms i, j, k, l), read as a K x ncart matrix and never formed. B2: the
// CoordB2 rows (78 doubles each). w: K weights, W = diag(w). The metric is
// G = B^T W B + sum_k v_k v_k^T with v the rigid-body directions of the
// structure; G^-1 B^T W stands for the generalised inverse of B. Packed
// ncart x ncart matrices hold the lower triangle by rows; full ones column by
// column. Every routine that accumulates adds to its output.
#pragma once
#include <cstdint>

namespace qv {

// transpose 0: q += B x; otherwise x += B^T q. B: any rows laid out like CoordB.
void CoordMul(const double* B, double* x, double* q, const int32_t* list, int transpose);
// Row n of E (12 doubles, like CoordB) += (second derivatives of entry n) x.
void CoordMul3(const double* B2, const double* x, double* E, const int32_t* list);
// V (room for 6 ncart): the three translations, then the rotations about the
// centroid with eigenvalue >= 1e-8 (orthonormal); *m = 3 + rotations.
void CoordX6(double* V, const double* positions, int* m, int ncart);
// Whether the list holds linear bends on a coordinate axis (types 4, 5 with
// i = j): coordinates that turn with a bent molecule, so B sees rotations.
bool CoordAxisBends(const int32_t* list);
// M (packed ncart x ncart) becomes P M P, P = I - V V^T the projector off the
// rigid motions V of the structure (CoordX6) but the turn about the smallest
// axis of inertia: for a set with axis bends, a bend of the chain.
void CoordRigidOut(double* M, const double* positions, int ncart);
// y = G^-1 g by conjugate gradients (y may be g); warns when not solved to
// 1e-7 gmax sqrt(ncart). For a list with axis bends G and g are taken
// without their rigid parts (P G P + V V^T, P g, P as for CoordRigidOut).
void CoordInv(double* y, const double* g, const double* positions, const double* B, const double* w,
              const int32_t* list, int ncart, int K);
// gq = W B G^-1 gx (overwritten).
void CoordGr(double* gq, const double* gx, const double* positions, const double* B, const double* w,
             const int32_t* list, int ncart, int K);
// dx = G^-1 B^T W dq (overwritten).
void CoordXr(double* dx, const double* dq, const double* positions, const double* B, const double* w,
             const int32_t* list, int ncart, int K);
// M += B1^T W B2: full 0 packed, (i, j <= i) += (B1^T W B2)(j, i); full != 0
// column i at ncart i.
void CoordXX(double* M, const double* B1, const double* B2, const double* w, const int32_t* list, int ncart, int K,
             int full);
// H += sum_n g_n (second derivatives of entry n), stored as CoordXX stores.
void CoordXXr(double* H, const double* B2, const double* g, const int32_t* list, int ncart, int K, int full);

}  // namespace qv
