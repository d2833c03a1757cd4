// A binary tree of boxes over N point charges and the Coulomb energy over it
// with near pairs summed directly and far pairs through multipoles.
// Level k has 2^k boxes; box (k, i) has heap number 2^k - 1 + i. Boundaries:
// for level k its 2^k + 1 entries from position 2^k - 1 + k; box (k, i)
// covers the sorted points B[2^k - 1 + k + i] .. B[2^k - 1 + k + i + 1] - 1.
// Per box in heap order: centre (3), radius (1), moments and local expansion
// (ncomp(pmax) each).
#pragma once
#include <cstdint>

namespace qv {

// The number of levels for leaves of at most maxleaf points; with B not null
// also the boundaries (the first child takes the larger half), printed.
int mm_nbdiv(int32_t* B, int maxleaf, int N);
// perm = 0 .. N-1, then every box of levels 0 .. L - 2 sorted along its
// longest axis (X and perm permuted).
void mm_xbdiv(double* X, int32_t* perm, const int32_t* B, int N, int L);
// Sorts n points (and perm) by their coordinate along their longest axis.
void mm_zsort(int32_t* perm, double* X, int n);
// Centre (centroid) and radius (farthest point) of every box; prints the radii.
void mm_rbdiv(double* rad, double* cen, const double* X, const int32_t* B, int L);
// Moments of order p of every box about its centre (leaves directly, then
// upwards by translation).
void mm_dbdiv(double* M, const double* cen, const double* X, const double* q, const int32_t* B, int p, int L);
// The walk over box pairs: E += direct near energy, G += its gradient, V +=
// far potentials at the box centres (order chosen per pair from the accuracy
// table a, only where cheaper than the direct sum by the factor t); prints
// the counters.
void mm_b2div1(double* E, double* G, double* V, const double* q, const double* X, const double* M, double t,
               const double* rad, const double* cen, const int32_t* B, const double* a, int L, int pmax);
// Moves the local expansions down the tree and adds q grad phi at every charge to G.
void mm_d1bdiv(double* G, double* V, const double* cen, const double* X, const double* q, const int32_t* B, int p,
               int L);
// The list walk: near leaf pairs (as positions in B of the boxes' first
// boundaries) and far box pairs (heap numbers); null arrays only count.
void mm_b2div(int32_t* near, int32_t* far, int* nnear, int* nfar, const double* rad, const double* cen, double t,
              int L);

}  // namespace qv
