// Active-space blocks in the packed forms of a determinant-CI engine, n
// active orbitals, pair index P(x, y) = x(x+1)/2 + y for x >= y. The
// all-active block is a sliced record of n slices of n^3 doubles,
// [x, y, z, s] (x fastest) holding (xz|ys); the canonical doubly packed
// array holds (ij|kl) at I(I+1)/2 + K, I = P(i, j) >= K = P(k, l).
// One-electron blocks: square n x n or the triangle [x, y], x <= y, at
// y(y+1)/2 + x.
#pragma once

namespace qv {

// Collective: the packed record (master) <- the distributed block.
void rsd_Rikjl(const char* packed, const char* block, int n);
// Collective: the distributed block <- the packed record, [x, y, z, s] =
// packed(P(s, y), P(x, z)).
void rsd_Pikjl(const char* packed, const char* block, int n);
// Master only: the triangle of the square one-electron block.
void rsd_Fij(const char* packed, const char* square, int n);
// Master only: the square one-electron block of the triangle (packed in, square out).
void rsd_Dij(const char* packed, const char* square, int n);

}  // namespace qv
