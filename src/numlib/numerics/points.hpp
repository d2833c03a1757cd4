// Routines on sets of points in three dimensions (bohr): centroid, farthest
// and nearest point, second-moment tensor, bounding box and cell grid, and
// atom-pair blocks of a packed Cartesian Hessian. Point k is xyz[3k .. 3k+2].
#pragma once
#include <cstdint>

namespace qv {

// Single 3-vectors (inline: they sit in the inner loops of the geometry code).
inline double r3dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// c = a x b; c may be a or b.
inline void r3cross(double* c, const double* a, const double* b) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}
// out = x M for the row vector x and the 3 x 3 matrix M stored by rows.
inline void r3apply(double* out, const double* x, const double* M) {
  for (int j = 0; j < 3; ++j) out[j] = x[0] * M[j] + x[1] * M[3 + j] + x[2] * M[6 + j];
}

// c not null: c = centroid; c null: the centroid is subtracted in place. n <= 0: c = 0.
void r3cent(double* c, double* xyz, int n);
// Index of the farthest (r3dmax) or nearest (r3dmin) point from p, ties to the
// later index; the distance into *d when d is not null. n <= 0: 0 and 0.
int r3dmax(double* dmax, const double* p, const double* xyz, int n);
int r3dmin(double* dmin, const double* p, const double* xyz, int n);
// Second-moment tensor about c, unit weights; T packed xx, xy, yy, xz, yz, zz.
void r3tens(double* T, const double* c, const double* xyz, int n);
void r3box(double* lo, double* hi, const double* xyz, int n);  // component min and max; n <= 0: zeros
// cells[k] = trunc((hi_k - lo_k) / h + 1); returns nx ny nz.
int r3nbox(int32_t* cells, const double* lo, const double* hi, double h);
// Points into the cells of size h from lo: cell q holds list[start[q] .. start[q+1]-1],
// increasing point index; start has nx ny nz + 1 entries.
void r3mbox(int32_t* list, int32_t* start, const int32_t* cells, const double* xyz, const double* lo, int n, double h);
// Adds x s (symmetric 3 x 3, packed) as atom-pair block (i, j) of the packed Hessian H.
void r3adds6ij(double* H, const double* s, int i, int j, double x);
// Adds x T (full 3 x 3, T(a, b) at T[a + 3b]) as H(3i + a, 3j + b); i == j adds x (T + T^T).
void r3adds9ij(double* H, const double* T, int i, int j, double x);

}  // namespace qv
