// Point kernels of a density fitted in an auxiliary basis, rho = sum c_mu chi_mu:
// values and derivatives at a point from the fit-function values of bfval
// (stride s doubles per listed function), and the transposes that add point
// potentials to vectors over the fit functions. Density blocks of nuclear
// derivatives are 8 doubles (value, x, y, z, then 4 not touched).
#pragma once
#include <cstdint>

namespace qv {

constexpr int kDensityBlock = 8;

// out = sum c[idx] (chi, chi_x, chi_y, chi_z) (flag != 0, s >= 4) or
// (sum c chi, 0, 0, 0) (flag 0).
void grid_d0a(double* out, const double* c, const double* values, const int32_t* index, int s, int n, int flag);
// V[idx] += w (v0 chi + v1 chi_x + v2 chi_y + v3 chi_z) (flag != 0) or w v0 chi.
void grid_v0a(const double* v, const double* w, double* V, const double* values, const int32_t* index, int s, int n,
              int flag);
// grid_v0a of two potentials va, vb into Va, Vb (distinct vectors) in one
// pass over the values: both spins of a point.
void grid_v0a2(const double* va, const double* vb, const double* w, double* Va, double* Vb, const double* values,
               const int32_t* index, int s, int n, int flag);
// grid_d0a of m vectors c + u cstride into out + kDensityBlock u, and grid_v0a
// of m potentials v + kDensityBlock u into V + u vstride (distinct vectors),
// in one pass over the values; every sum adds in grid_d0a's and grid_v0a's order.
void grid_d0aN(double* out, const double* c, int64_t cstride, int m, const double* values, const int32_t* index, int s,
               int n, int flag);
void grid_v0aN(const double* v, const double* w, double* V, int64_t vstride, int m, const double* values,
               const int32_t* index, int s, int n, int flag);
// grid_d0a of m vectors c[u] into out[u] (4 doubles each written), four at a
// time in one pass over the values: the densities a point needs of several
// vectors (both spins, a reference and its perturbations) in one call.
void grid_d0aV(double* const* out, const double* const* c, int m, const double* values, const int32_t* index, int s,
               int n, int flag);
// grid_v0a of m potentials v[u] into V[u] (distinct vectors), four at a time
// in one pass over the values: the potentials of several vectors at a point.
void grid_v0aV(const double* const* v, const double* w, double* const* V, int m, const double* values,
               const int32_t* index, int s, int n, int flag);
// V[idx_k] += x chi_k^p for p = 2, 3, 4 (chi a plain vector); other p add nothing.
void grid_bn(double* V, const double* chi, const int32_t* index, int n, int p, double x);
// S[4 idx_k + j] += a[j] chi_k.
void grid_s0a(const double* a, double* S, const double* values, const int32_t* index, int s, int n);
// out[j] = sum U[4 idx_k + j] chi_k.
void grid_p0a(double* out, const double* U, const double* values, const int32_t* index, int s, int n);
// grid_d0a plus the first nuclear derivatives: blocks 3j + d (list position
// j, direction d) of d1 get slot 0 (flag 0, s >= 4) or slots 0-3 (s >= 10).
void grid_d1a(double* out, double* d1, const double* c, const double* values, const int32_t* index,
              const int32_t* offsets, int s, int L, int flag);
// The four sums p_j = sum U[4 idx + j] chi and slot j of the derivative blocks.
void grid_p1a(double* out, double* d1, const double* U, const double* values, const int32_t* index,
              const int32_t* offsets, int s, int L);
// grid_d1a plus the second nuclear derivatives d2 (3L x 3L blocks by rows;
// only blocks with column atom at or before the row atom are written).
void Rho2a(double* out, double* d1, double* d2, const double* c, const double* values, const int32_t* index,
           const int32_t* offsets, int s, int L, int flag);
// Nuclear derivatives of the grid_v0a contribution into q (3 natom vectors of
// nfit doubles, vector 3a + d): dv (blocks 3j + d) and dw (3 per list
// position) are the derivatives of the potential and of the weight; the point
// moves with the atom at list position own.
void grid_v1a(const double* v, const double* dv, const double* w, const double* dw, double* q, const double* values,
              const int32_t* index, const int32_t* offsets, const int32_t* atoms, int s, int n, int nfit, int own,
              int L, int flag);

}  // namespace qv
